// Feeds the launcher's settings reading arbitrary text: the limits before parsing, the parse
// and the ready flag.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/ManagerSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Kestrin::ManagerSettings::MeasureNesting(text);
    Kestrin::ManagerSettings settings;
    settings.Parse(text);
    settings.IsUpdateReady();
    return 0;
}
