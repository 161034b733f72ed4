/*
 * Turns library calls into lines of text and appends them to a log file. The static helpers make
 * the text of single values, Line joins those into one call without a line end, and Write adds the
 * line end and flushes. Follow decides which file is open; while none is, Write does nothing.
 */
#include "audio/AudioTrace.h"

#include <charconv>

namespace QyxAudio
{

AudioTrace::AudioTrace()
    : m_file(nullptr)
{
}

AudioTrace::~AudioTrace()
{
    if (m_file)
        std::fclose(m_file);
}

void AudioTrace::Follow(const char* path)
{
    const char* wanted = path ? path : "";
    // Following the current path again leaves the open file alone, so the call may be repeated
    // freely.
    if (m_path == wanted)
        return;
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_path = wanted;
    // Binary, so that every system writes the same "\n" line ends.
    if (!m_path.empty())
        m_file = std::fopen(m_path.c_str(), "ab");
}

void AudioTrace::Write(const std::string& line)
{
    if (!m_file)
        return;
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
    // Without the flush, lines would wait in the stdio buffer, unseen by another reader of the
    // file and lost in a crash.
    std::fflush(m_file);
}

std::string AudioTrace::Integer(int64_t value)
{
    return std::to_string(value);
}

std::string AudioTrace::Real(float value)
{
    char text[32];
    // to_chars adds no terminating null, so the string ends at result.ptr. Nine digits with sign,
    // point and exponent come to 15 characters, well within 32.
    std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

std::string AudioTrace::Vector(const Qyx::AudioVector* value)
{
    if (!value)
        return "null";
    return "(" + Real(value->x) + ", " + Real(value->y) + ", " + Real(value->z) + ")";
}

std::string AudioTrace::Pointer(const void* value)
{
    return value ? "ptr" : "null";
}

std::string AudioTrace::Text(const char* value)
{
    return value ? "\"" + std::string(value) + "\"" : "null";
}

std::string AudioTrace::Line(const char* function, std::initializer_list<std::string> arguments,
                             const std::string& result, int32_t error)
{
    std::string line = function;
    line += '(';
    bool first = true;
    for (const std::string& argument : arguments)
    {
        if (!first)
            line += ", ";
        line += argument;
        first = false;
    }
    line += ") = ";
    line += result;
    if (error != Qyx::AUDIO_ERROR_NONE)
        line += " error " + std::to_string(error);
    return line;
}

}
