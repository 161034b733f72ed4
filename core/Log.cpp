#include "core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "core/Array.h"
#include "core/MessageOutput.h"
#include "core/Pointer.h"

namespace Qyx
{

namespace
{

// The output list must exist before any static registration logs and outlive every static
// destructor that logs, so it is built with the highest initialisation priority (first
// built, last destroyed). Its destruction releases the outputs and closes the log file.
struct MessageOutputList
{
    MessageOutputList() : outputs(1, 1) {}
    Array<Pointer<MessageOutput>> outputs;
};

MessageOutputList g_messageOutputs __attribute__((init_priority(101)));

void Dispatch(int level, const char* format, va_list args)
{
    if (g_messageOutputs.outputs.GetCount() == 0)
        return;
    char message[LOG_MESSAGE_SIZE];
    // vsnprintf always terminates, cutting the message to 4095 bytes.
    int length = std::vsnprintf(message, sizeof(message), format, args);
    if (length < 0)
        message[0] = 0;
    String text(message);
    // The text is handed to the outputs as data, never as a format.
    for (int32_t i = 0; i < g_messageOutputs.outputs.GetCount(); ++i)
        g_messageOutputs.outputs[i]->Print(level, text);
}

}

#define QYX_LOG_FUNCTION(function, level)          \
    void function(const char* format, ...)         \
    {                                              \
        va_list args;                              \
        va_start(args, format);                    \
        Dispatch(level, format, args);             \
        va_end(args);                              \
    }

QYX_LOG_FUNCTION(LogInfo, LOG_INFO)
QYX_LOG_FUNCTION(LogWarning, LOG_WARNING)
QYX_LOG_FUNCTION(LogError, LOG_ERROR)
QYX_LOG_FUNCTION(LogCritical, LOG_CRITICAL)

static int32_t FindOutput(MessageOutput* output)
{
    Array<Pointer<MessageOutput>>& outputs = g_messageOutputs.outputs;
    for (int32_t i = 0; i < outputs.GetCount(); ++i)
    {
        if (outputs[i] == output)
            return i;
    }
    return -1;
}

int RegisterMessageOutput(MessageOutput* output)
{
    if (!output)
        return 3;
    if (FindOutput(output) >= 0)
    {
        LogWarning("Объект вывода сообщений уже зарегестрирован. [%s]", output->GetName().GetText());
        return 0;
    }
    g_messageOutputs.outputs.Append(Pointer<MessageOutput>(output));
    LogInfo("Объект вывода сообщений зарегестрирован. [%s]", output->GetName().GetText());
    return 0;
}

int UnregisterMessageOutput(MessageOutput* output)
{
    int32_t index = output ? FindOutput(output) : -1;
    if (index < 0)
        return 3;
    // Keep the output alive while the list lets go of it.
    Pointer<MessageOutput> keep(output);
    LogInfo("Объект вывода сообщений разрегестрирован. [%s]", output->GetName().GetText());
    g_messageOutputs.outputs.RemoveAt(index);
    return 0;
}

int32_t GetMessageOutputCount()
{
    return g_messageOutputs.outputs.GetCount();
}

}
