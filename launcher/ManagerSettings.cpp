#include "launcher/ManagerSettings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

namespace Kestrin
{

namespace
{

const size_t FAILED = std::string::npos;

// The reader's own tests on bytes (TinyXML 2.6 in the C locale).
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsNameStart(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 127;
}

bool IsNameCharacter(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether word stands at position i of text, compared as the reader does (ignoring the case of
// ASCII letters when asked).
bool WordAt(const std::string& text, size_t i, const char* word, bool ignoreCase)
{
    for (; *word; ++word, ++i)
    {
        const char c = i < text.size() ? text[i] : '\0';
        if (c == '\0' || (ignoreCase ? LowerAscii(c) != LowerAscii(*word) : c != *word))
            return false;
    }
    return true;
}

// What makes the XML reader slow: how deep it nests elements (each level is a call, and its
// walk grows with the depth), and the most attributes of one element (each is compared with
// every one before it).
struct ReaderLoad
{
    int32_t nesting = 0;
    int32_t attributes = 0;
};

// Walks a text the way the XML reader parses it, building nothing, to find the deepest
// element it would enter, failed ones included, and the most attributes it would read on one
// element. Where the reader stops with an error the walk stops too: nothing after that point
// can load the reader further. Every step of the reader that can carry it past a '<' is
// followed: comments, CDATA, declarations (whose quoted values may hold '>'), unknown tags,
// quoted and unquoted attribute values, character references (the reader takes "&#x" up to
// the next ';' when the digits before it after an 'x' are hexadecimal) and, in UTF-8, a lead
// byte's following bytes in text and values.
class ReaderWalk
{
public:
    // UTF-8 is the reader's only encoding that reads more than one byte at a time.
    ReaderWalk(const std::string& text, bool utf8, bool encodingKnown)
        : m_text(text), m_utf8(utf8), m_encodingKnown(encodingKnown)
    {
    }

    // The document level from position i.
    ReaderLoad Walk(size_t i);

private:
    enum NodeKind
    {
        NODE_DECLARATION,
        NODE_COMMENT,
        NODE_CDATA,
        NODE_UNKNOWN,
        NODE_ELEMENT
    };

    char At(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }
    bool StartsWith(size_t i, const char* word, bool ignoreCase = false) const { return WordAt(m_text, i, word, ignoreCase); }
    size_t SkipWhiteSpace(size_t i) const;
    NodeKind Identify(size_t i) const;
    size_t ReadName(size_t i) const;
    // The reader's text steps. value, where given, receives the text as the reader keeps
    // it in a byte encoding (a reference is one byte, an unknown one none).
    size_t ReadCharacter(size_t i, std::string* value) const;
    size_t ReadReference(size_t i, std::string* value) const;
    size_t ReadText(size_t i, const char* end, bool trim, std::string* value = nullptr) const;
    // name, where given, receives the attribute's name.
    size_t ReadAttribute(size_t i, std::string* value = nullptr, std::string* name = nullptr) const;
    // A node that holds no elements; for a declaration, utf8 tells what its encoding names.
    size_t ReadLeaf(NodeKind kind, size_t i, bool* utf8) const;

    const std::string& m_text;
    const bool m_utf8;
    const bool m_encodingKnown;
};

size_t ReaderWalk::SkipWhiteSpace(size_t i) const
{
    for (;;)
    {
        // In UTF-8 the reader also skips byte-order marks and the two non-characters U+FFFE
        // and U+FFFF wherever it skips white space.
        if (m_utf8 && StartsWith(i, "\xef") && (StartsWith(i + 1, "\xbb\xbf") || StartsWith(i + 1, "\xbf\xbe") ||
                                                 StartsWith(i + 1, "\xbf\xbf")))
            i += 3;
        else if (IsSpace(At(i)))
            ++i;
        else
            return i;
    }
}

ReaderWalk::NodeKind ReaderWalk::Identify(size_t i) const
{
    if (StartsWith(i, "<?xml", true))
        return NODE_DECLARATION;
    if (StartsWith(i, "<!--"))
        return NODE_COMMENT;
    if (StartsWith(i, "<![CDATA["))
        return NODE_CDATA;
    if (StartsWith(i, "<!"))
        return NODE_UNKNOWN;
    return IsNameStart(At(i + 1)) ? NODE_ELEMENT : NODE_UNKNOWN;
}

size_t ReaderWalk::ReadName(size_t i) const
{
    if (!IsNameStart(At(i)))
        return FAILED;
    while (IsNameCharacter(At(i)))
        ++i;
    return At(i) ? i : FAILED;
}

size_t ReaderWalk::ReadCharacter(size_t i, std::string* value) const
{
    const unsigned char lead = static_cast<unsigned char>(At(i));
    if (m_utf8 && lead >= 0xC2 && lead <= 0xF4)
        return i + (lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2);
    if (lead == '&')
        return ReadReference(i, value);
    if (value)
        *value += static_cast<char>(lead);
    return i + 1;
}

size_t ReaderWalk::ReadReference(size_t i, std::string* value) const
{
    if (At(i + 1) == '#' && At(i + 2))
    {
        const bool hex = At(i + 2) == 'x';
        if (hex && !At(i + 3))
            return FAILED;
        const size_t end = m_text.find(';', i + (hex ? 3 : 2));
        if (end == std::string::npos)
            return FAILED;
        // The digits are read backwards from the ';' to the nearest 'x' (or '#').
        unsigned long code = 0;
        unsigned long scale = 1;
        for (size_t j = end - 1; At(j) != (hex ? 'x' : '#'); --j, scale *= hex ? 16 : 10)
        {
            const char c = At(j);
            if (c >= '0' && c <= '9')
                code += scale * static_cast<unsigned long>(c - '0');
            else if (hex && IsHexDigit(c))
                code += scale * static_cast<unsigned long>(LowerAscii(c) - 'a' + 10);
            else
                return FAILED;
        }
        if (value)
            *value += static_cast<char>(code);
        return end + 1;
    }
    static const char* const NAMES[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    static const char CHARACTERS[] = "&<>\"'";
    for (size_t n = 0; n < 5; ++n)
    {
        if (StartsWith(i, NAMES[n]))
        {
            if (value)
                *value += CHARACTERS[n];
            return i + std::strlen(NAMES[n]);
        }
    }
    return i + 1;
}

size_t ReaderWalk::ReadText(size_t i, const char* end, bool trim, std::string* value) const
{
    if (trim)
        i = SkipWhiteSpace(i);
    while (i != FAILED && At(i) && !StartsWith(i, end))
        i = trim && IsSpace(At(i)) ? i + 1 : ReadCharacter(i, value);
    if (i == FAILED || !At(i))
        return FAILED;
    i += std::strlen(end);
    return At(i) ? i : FAILED;
}

size_t ReaderWalk::ReadAttribute(size_t i, std::string* value, std::string* name) const
{
    const size_t start = SkipWhiteSpace(i);
    i = ReadName(start);
    if (i == FAILED)
        return FAILED;
    if (name)
        name->assign(m_text, start, i - start);
    i = SkipWhiteSpace(i);
    if (At(i) != '=')
        return FAILED;
    i = SkipWhiteSpace(i + 1);
    const char quote = At(i);
    if (quote == '"')
        return ReadText(i + 1, "\"", false, value);
    if (quote == '\'')
        return ReadText(i + 1, "'", false, value);
    if (!quote)
        return FAILED;
    for (; At(i) && !IsSpace(At(i)) && At(i) != '/' && At(i) != '>'; ++i)
    {
        if (At(i) == '"' || At(i) == '\'')
            return FAILED;
        if (value)
            *value += At(i);
    }
    return i;
}

size_t ReaderWalk::ReadLeaf(NodeKind kind, size_t i, bool* utf8) const
{
    switch (kind)
    {
    case NODE_DECLARATION:
    {
        std::string encoding;
        for (i += 5; At(i);)
        {
            if (At(i) == '>')
            {
                // An encoding the reader does not know as UTF-8 is read byte by byte; the
                // value counts up to its first NUL.
                encoding = encoding.c_str();
                *utf8 = encoding.empty() || WordAt(encoding, 0, "utf-8", true) || WordAt(encoding, 0, "utf8", true);
                return i + 1;
            }
            i = SkipWhiteSpace(i);
            if (!At(i))
                break;
            const bool named = StartsWith(i, "encoding", true) && !StartsWith(i, "version", true);
            if (StartsWith(i, "version", true) || named || StartsWith(i, "standalone", true))
            {
                std::string value;
                i = ReadAttribute(i, &value);
                if (i == FAILED)
                    return FAILED;
                if (named)
                    encoding = value;
            }
            else
            {
                while (At(i) && At(i) != '>' && !IsSpace(At(i)))
                    ++i;
            }
        }
        return FAILED;
    }
    case NODE_COMMENT:
        for (i += 4; At(i) && !StartsWith(i, "-->"); ++i)
        {
        }
        return At(i) ? i + 3 : i;
    case NODE_CDATA:
        for (i += 9; At(i) && !StartsWith(i, "]]>"); ++i)
        {
        }
        return ReadText(i, "]]>", false);
    default:
        for (++i; At(i) && At(i) != '>'; ++i)
        {
        }
        return At(i) ? i + 1 : i;
    }
}

ReaderLoad ReaderWalk::Walk(size_t i)
{
    // The open elements' names (start and length), innermost last.
    std::vector<std::pair<size_t, size_t>> open;
    ReaderLoad load;
    for (i = SkipWhiteSpace(i); At(i); i = SkipWhiteSpace(i))
    {
        if (At(i) != '<')
        {
            // Text ends the document at its top level; inside an element it runs to a '<'.
            if (open.empty())
                break;
            i = ReadText(i, "<", true);
            if (i == FAILED)
                break;
            --i;
            continue;
        }
        if (!open.empty() && StartsWith(i, "</"))
        {
            const std::string endTag = "</" + m_text.substr(open.back().first, open.back().second);
            if (!StartsWith(i, endTag.c_str()))
                break;
            i = SkipWhiteSpace(i + endTag.size());
            if (At(i) != '>')
                break;
            ++i;
            open.pop_back();
            continue;
        }
        const NodeKind kind = Identify(i);
        if (kind != NODE_ELEMENT)
        {
            bool utf8 = m_utf8;
            i = ReadLeaf(kind, i, &utf8);
            if (i == FAILED)
                break;
            // The first declaration at the top names the encoding of the rest.
            if (kind == NODE_DECLARATION && open.empty() && !m_encodingKnown)
            {
                const ReaderLoad rest = ReaderWalk(m_text, utf8, true).Walk(i);
                load.nesting = std::max(load.nesting, rest.nesting);
                load.attributes = std::max(load.attributes, rest.attributes);
                return load;
            }
            continue;
        }

        load.nesting = std::max(load.nesting, static_cast<int32_t>(open.size()) + 1);
        const size_t name = SkipWhiteSpace(i + 1);
        i = ReadName(name);
        const size_t nameLength = i - name;
        // The attributes, up to "/>" or '>'; the reader refuses a name given twice.
        std::set<std::string> attributes;
        while (i != FAILED)
        {
            i = SkipWhiteSpace(i);
            if (At(i) == '/')
            {
                i = At(i + 1) == '>' ? i + 2 : FAILED;
                break;
            }
            if (At(i) == '>')
            {
                ++i;
                open.emplace_back(name, nameLength);
                break;
            }
            std::string attribute;
            i = At(i) ? ReadAttribute(i, nullptr, &attribute) : FAILED;
            if (i != FAILED && (!At(i) || !attributes.insert(attribute).second))
                i = FAILED;
            load.attributes = std::max(load.attributes, static_cast<int32_t>(attributes.size()));
        }
        if (i == FAILED)
            break;
    }
    return load;
}

ReaderLoad MeasureReaderLoad(const std::string& text)
{
    // The reader stops at the first NUL.
    const std::string read(text.c_str());
    // A byte-order mark makes the whole text UTF-8; without one the reader takes bytes until
    // the first declaration names an encoding.
    const bool bom = read.compare(0, 3, "\xef\xbb\xbf") == 0;
    return ReaderWalk(read, bom, bom).Walk(0);
}

// The whole file, read through one handle; false when it cannot be read or is too large. The
// path is UTF-8, which reaches any file name on Windows too.
bool ReadSmallFile(const std::string& path, std::string& text)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file)
        return false;
    text.clear();
    char block[4096];
    while (file.read(block, sizeof(block)), file.gcount() > 0)
    {
        const size_t read = static_cast<size_t>(file.gcount());
        if (text.size() + read > ManagerSettings::MAXIMUM_SIZE)
            return false;
        text.append(block, read);
    }
    return file.eof() && !file.bad();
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
    if (parsed.empty() || parsed.size() > MAXIMUM_SIZE)
        return false;
    const ReaderLoad load = MeasureReaderLoad(parsed);
    if (load.nesting > MAXIMUM_NESTING || load.attributes > MAXIMUM_ATTRIBUTES)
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
    return MeasureReaderLoad(text).nesting;
}

int32_t ManagerSettings::MeasureAttributes(const std::string& text)
{
    return MeasureReaderLoad(text).attributes;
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
