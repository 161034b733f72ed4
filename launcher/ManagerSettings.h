#ifndef KESTRIN_MANAGERSETTINGS_H
#define KESTRIN_MANAGERSETTINGS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <tinyxml.h>

namespace Kestrin
{

// The manager's settings file, of which the launcher reads one flag: Settings/Update/ready.
class ManagerSettings
{
public:
    // The XML reader recurses once per level of nesting, so a file deeper or larger than
    // this is refused before it is parsed. The launcher's stack is sized so that even a file
    // that fools the nesting count cannot overflow it within the size limit.
    static constexpr size_t MAXIMUM_SIZE = 256 * 1024;
    static constexpr int32_t MAXIMUM_NESTING = 100;

    // False when the file is missing, not well-formed, or beyond the limits above.
    bool Load(const std::string& path);
    // The same from text in memory (up to its first NUL, as from a file).
    bool Parse(const std::string& text);

    // True when the first Settings node has a first Update child, that one a first ready
    // child that is an element, and the element's text is exactly "1".
    bool IsUpdateReady() const;

    // The deepest nesting of elements in an XML text, counted without parsing it: comments,
    // CDATA sections, declarations and quoted attribute values do not count, and a UTF-8 lead
    // byte takes its following bytes along, as the reader does in text and values.
    static int32_t MeasureNesting(const std::string& text);

private:
    TiXmlDocument m_document;
    bool m_loaded = false;
};

}

#endif
