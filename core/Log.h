/*
 * Declares printf-style logging at four levels and the registration of the outputs that receive
 * each message.
 */
#ifndef QYX_LOG_H
#define QYX_LOG_H

#include <cstdint>

#if defined(__MINGW32__) && defined(__MINGW_PRINTF_FORMAT)
// MinGW can use its own printf, whose format rules differ from the Microsoft runtime's.
#define QYX_PRINTF_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#else
#define QYX_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

namespace Qyx
{

class MessageOutput;

enum LogLevel
{
    LOG_INFO = 0,
    LOG_WARNING = 1,
    LOG_ERROR = 2,
    LOG_CRITICAL = 3
};

// A message longer than this is cut (the buffer keeps its terminator).
const int32_t LOG_MESSAGE_SIZE = 4096;

void LogInfo(const char* format, ...) QYX_PRINTF_FORMAT(1, 2);
void LogWarning(const char* format, ...) QYX_PRINTF_FORMAT(1, 2);
void LogError(const char* format, ...) QYX_PRINTF_FORMAT(1, 2);
void LogCritical(const char* format, ...) QYX_PRINTF_FORMAT(1, 2);

// Returns 3 for null, and 0 even when the output is already registered.
int RegisterMessageOutput(MessageOutput* output);
// Returns 3 for null or an output that is not registered.
int UnregisterMessageOutput(MessageOutput* output);
int32_t GetMessageOutputCount();

}

#endif
