/*
 * Supplies the audio tests with their sound files, reference samples and small system helpers. A
 * media name is joined to the folder from the environment, turned into a native path and read
 * whole into memory, and references are then assembled from those bytes into 16-bit samples.
 * Separately, Ogg data can be split into page spans, and a span used to renew the checksum of a
 * page edited in place.
 */
#include "tests/audio/AudioTestMedia.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "audio/OggPageReader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace AudioTest
{

const MediaFile MONO = {"mono.ogg", 1, 22050, 33075};
// The last number counts samples per channel: 0.25 s at 44100 Hz is 11025, so the decoded file
// holds 22050 values.
const MediaFile STEREO = {"stereo.ogg", 2, 44100, 11025};
const MediaFile NOISE = {"noise.ogg", 1, 8000, 48000};
const MediaFile STEREO22 = {"stereo22.ogg", 2, 22050, 44100};
const MediaFile LOOP = {"loop.ogg", 1, 44100, 44100};
const MediaFile PEAK = {"peak.ogg", 1, 44100, 44100};
const MediaFile LONG = {"long.ogg", 2, 44100, 882000};

std::string NativePath(const std::string& path)
{
#ifdef _WIN32
    // Only absolute paths change: "/tmp/a.ogg" becomes "Z:\tmp\a.ogg", while a relative or empty
    // path comes back as given.
    if (path.empty() || path[0] != '/')
        return path;
    std::string native = "Z:" + path;
    for (char& c : native)
    {
        if (c == '/')
            c = '\\';
    }
    return native;
#else
    return path;
#endif
}

std::string MediaPath(const char* name)
{
    const char* folder = std::getenv("QYX_AUDIO_MEDIA");
    return NativePath(std::string(folder ? folder : "media") + "/" + name);
}

std::vector<uint8_t> ReadMedia(const char* name)
{
    // A file that cannot be opened gives an empty vector rather than an error, so callers check
    // for empty.
    std::ifstream in(MediaPath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int16_t> ReadReference(const char* name)
{
    std::string raw(name);
    // Swaps the last four characters, "mono.ogg" to "mono.raw", so the name must end in a
    // three-letter extension.
    raw.replace(raw.size() - 4, 4, ".raw");
    std::vector<uint8_t> bytes = ReadMedia(raw.c_str());
    std::vector<int16_t> samples(bytes.size() / 2);
    // Low byte first: 0x00 0x80 gives 0x8000, which is -32768. An odd last byte is dropped.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return samples;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TempPath(const std::string& name)
{
#ifdef _WIN32
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The process id keeps test processes running side by side from sharing a file.
    return std::string(folder) + "qyxaudio-" + std::to_string(GetCurrentProcessId()) + "-" + name;
#else
    return "/tmp/qyxaudio-" + std::to_string(getpid()) + "-" + name;
#endif
}

void SetEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

std::vector<PageSpan> Pages(const std::vector<uint8_t>& data)
{
    std::vector<PageSpan> pages;
    size_t offset = 0;
    while (offset + 27 <= data.size())
    {
        size_t segments = data[offset + 26];
        // The segment table must lie inside the data before its lengths are summed.
        if (offset + 27 + segments > data.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += data[offset + 27 + i];
        // Two segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
        size_t size = 27 + segments + body;
        if (offset + size > data.size())
            break;
        pages.push_back(PageSpan{offset, size});
        offset += size;
    }
    return pages;
}

void FixCrc(std::vector<uint8_t>& data, const PageSpan& page)
{
    uint32_t crc = QyxAudio::OggPageReader::PageCrc(data.data() + page.offset, page.size);
    // The checksum sits in bytes 22 to 25 of the page, low byte first.
    for (int i = 0; i < 4; ++i)
        data[page.offset + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

}
