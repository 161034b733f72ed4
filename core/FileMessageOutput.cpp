/*
 * Writes log messages as prefixed lines to a C stream that the object owns until its destructor
 * closes it. Either constructor can leave the stream null, so Print and the destructor test it
 * first.
 */
#include "core/FileMessageOutput.h"

#include "core/Log.h"

namespace Qyx
{

// An empty name falls back to the file name; an empty file name opens nothing.
FileMessageOutput::FileMessageOutput(const String& fileName, const String& name)
    : MessageOutput(name.GetLength() == 0 ? fileName : name), m_file(nullptr)
{
    if (fileName.GetLength() > 0)
        m_file = std::fopen(fileName.GetText(), "w");
}

FileMessageOutput::FileMessageOutput(std::FILE* file, const String& name) : MessageOutput(name), m_file(file)
{
}

FileMessageOutput::~FileMessageOutput()
{
    if (m_file)
        std::fclose(m_file);
}

void FileMessageOutput::Print(int level, const String& text)
{
    if (!m_file)
        return;
    const char* prefix;
    switch (level)
    {
    case LOG_INFO: prefix = "INFO. "; break;
    case LOG_WARNING: prefix = "WARNING. "; break;
    case LOG_ERROR: prefix = "ERROR. "; break;
    case LOG_CRITICAL: prefix = "CRITICAL ERROR. "; break;
    default: prefix = "UNKNOWN. "; break;
    }
    std::fputs(prefix, m_file);
    // Written by length, so percent signs in the text go out unchanged.
    std::fwrite(text.GetText(), 1, static_cast<size_t>(text.GetLength()), m_file);
    std::fputc('\n', m_file);
}

}
