#include "launcher/ManagerSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Kestrin
{

namespace
{

// What the XML reader takes for the first character of an element's name.
bool IsNameStart(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 127;
}

// How many bytes the reader takes as one character starting with c in a UTF-8 document: a
// lead byte carries the next ones along, whatever they are (even a '<' or a quote).
size_t CharacterLength(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0xF0)
        return 4;
    if (u >= 0xE0)
        return 3;
    if (u >= 0xC0)
        return 2;
    return 1;
}

// The whole file, read through one handle; false when it cannot be read or is too large.
bool ReadSmallFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    text.clear();
    char block[4096];
    size_t read = 0;
    bool fits = true;
    while ((read = std::fread(block, 1, sizeof(block), file)) > 0)
    {
        if (text.size() + read > ManagerSettings::MAXIMUM_SIZE)
        {
            fits = false;
            break;
        }
        text.append(block, read);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return fits && !failed;
}

// CR LF and lone CR become LF, as the XML reader's own file loading does.
std::string NormaliseLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\r')
        {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

}

bool ManagerSettings::Load(const std::string& path)
{
    m_document = TiXmlDocument();
    m_loaded = false;
    std::string bytes;
    if (!ReadSmallFile(path, bytes))
        return false;
    // The reader stops at the first NUL of a file.
    return Parse(NormaliseLineEnds(std::string(bytes.c_str())));
}

bool ManagerSettings::Parse(const std::string& text)
{
    m_document = TiXmlDocument();
    m_loaded = false;
    const std::string parsed(text.c_str());
    if (parsed.empty() || parsed.size() > MAXIMUM_SIZE || MeasureNesting(parsed) > MAXIMUM_NESTING)
        return false;
    // In UTF-8 the reader steps over a lead byte's following bytes without looking for the
    // end of the text, so a lead byte at the end takes it up to three bytes past the NUL: they
    // are NULs of the text's own.
    const std::string padded = parsed + std::string(3, '\0');
    m_document.Parse(padded.c_str());
    m_loaded = !m_document.Error();
    return m_loaded;
}

int32_t ManagerSettings::MeasureNesting(const std::string& text)
{
    const size_t size = text.size();
    int32_t depth = 0;
    int32_t deepest = 0;
    size_t i = 0;
    // Moves i past the next end, or to the end of the text.
    auto skipPast = [&](const char* end) {
        const size_t at = text.find(end, i);
        i = at == std::string::npos ? size : at + std::strlen(end);
    };
    while (i < size)
    {
        if (text[i] != '<' || i + 1 >= size)
        {
            i += CharacterLength(text[i]);
            continue;
        }
        const char next = text[i + 1];
        if (text.compare(i, 4, "<!--") == 0)
        {
            i += 4;
            skipPast("-->");
        }
        else if (text.compare(i, 9, "<![CDATA[") == 0)
        {
            i += 9;
            skipPast("]]>");
        }
        else if (next == '?' || next == '!')
        {
            i += 2;
            skipPast(">");
        }
        else if (next == '/')
        {
            depth = std::max(0, depth - 1);
            i += 2;
            skipPast(">");
        }
        else if (IsNameStart(next))
        {
            // A start tag runs to its '>'; a quoted value may hold '>' and '/'.
            char quote = 0;
            bool empty = false;
            for (++i; i < size; ++i)
            {
                const char c = text[i];
                if (quote)
                {
                    if (c == quote)
                        quote = 0;
                    else
                        i += CharacterLength(c) - 1;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    empty = text[i - 1] == '/';
                    ++i;
                    break;
                }
            }
            if (!empty)
                deepest = std::max(deepest, ++depth);
        }
        else
        {
            ++i;
        }
    }
    return deepest;
}

bool ManagerSettings::IsUpdateReady() const
{
    if (!m_loaded)
        return false;
    TiXmlHandle document(const_cast<TiXmlDocument*>(&m_document));
    const TiXmlElement* ready = document.FirstChild("Settings").FirstChild("Update").FirstChild("ready").ToElement();
    if (!ready)
        return false;
    // GetText is null when the element is empty or starts with something other than text.
    const char* text = ready->GetText();
    return text && std::strcmp(text, "1") == 0;
}

}
