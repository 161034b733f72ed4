// Feeds the launcher's settings reading arbitrary text: the limits before parsing, the parse
// and the ready flag.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/ManagerSettings.h"

namespace
{

// The launcher's stack is sized for the reader's deepest nesting within the size limit, since
// the nesting count can be fooled; a large text is parsed here on a stack as roomy for this
// build's larger frames. A small one (a level takes at least three bytes and under 1 KB of
// stack here) fits the fuzzer's own, and keeps the run fast.
constexpr size_t PARSE_STACK = 256u << 20;
constexpr size_t SMALL_TEXT = 16u << 10;

void* ParseText(void* argument)
{
    const std::string& text = *static_cast<const std::string*>(argument);
    Kestrin::ManagerSettings::MeasureNesting(text);
    Kestrin::ManagerSettings settings;
    settings.Parse(text);
    settings.IsUpdateReady();
    return nullptr;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size <= SMALL_TEXT)
    {
        ParseText(&text);
        return 0;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, PARSE_STACK);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, ParseText, &text) != 0)
        std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return 0;
}
