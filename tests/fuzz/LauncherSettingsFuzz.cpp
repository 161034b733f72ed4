// Feeds the launcher's settings reading arbitrary text: the limits before parsing, the parse
// and the ready flag. A text the limits let through must never take the reader deeper than
// the nesting limit or past the attribute limit, and the counts before parsing must never be
// below what the reader itself does.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/ManagerSettings.h"
#include "tests/support/DocumentLoad.h"

namespace
{

// A small text (a level takes at least three bytes and under 1 KB of stack here) is also
// parsed without the limits, on the fuzzer's own stack, to hold the count against the
// reader's real depth. A large one is only parsed within the limits, on a stack as roomy as
// the launcher's, since the reader's own walk slows with the square of a large depth.
constexpr size_t PARSE_STACK = 256u << 20;
constexpr size_t SMALL_TEXT = 16u << 10;

void Fail(const char* what, int32_t counted, int32_t read)
{
    std::fprintf(stderr, "%s: counted %d, read %d\n", what, counted, read);
    std::abort();
}

void* ParseText(void* argument)
{
    const std::string& text = *static_cast<const std::string*>(argument);
    const int32_t nesting = Kestrin::ManagerSettings::MeasureNesting(text);
    const int32_t attributes = Kestrin::ManagerSettings::MeasureAttributes(text);
    Kestrin::ManagerSettings settings;
    settings.Parse(text);
    settings.IsUpdateReady();
    const QyxTest::DocumentLoad parsed = QyxTest::MeasureDocument(settings.Document());
    if (parsed.depth > Kestrin::ManagerSettings::MAXIMUM_NESTING)
        Fail("a parsed document is deeper than the limit", nesting, parsed.depth);
    if (parsed.attributes > Kestrin::ManagerSettings::MAXIMUM_ATTRIBUTES)
        Fail("a parsed element has more attributes than the limit", attributes, parsed.attributes);

    if (text.size() <= SMALL_TEXT)
    {
        TiXmlDocument document;
        document.Parse((std::string(text.c_str()) + std::string(3, '\0')).c_str());
        const QyxTest::DocumentLoad read = QyxTest::MeasureDocument(document);
        if (nesting < read.depth)
            Fail("the nesting count is below the reader's depth", nesting, read.depth);
        if (attributes < read.attributes)
            Fail("the attribute count is below the reader's", attributes, read.attributes);
    }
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
