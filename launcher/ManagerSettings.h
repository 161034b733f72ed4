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
    // The XML reader recurses once per level of nesting, its walk slows with the depth, and
    // it compares each attribute of an element with all before it: a file larger, deeper or
    // with more attributes on one element than this is refused before it is parsed.
    static constexpr size_t MAXIMUM_SIZE = 256 * 1024;
    static constexpr int32_t MAXIMUM_NESTING = 100;
    static constexpr int32_t MAXIMUM_ATTRIBUTES = 100;

    // False when the file is missing, not well-formed, or beyond the limits above.
    bool Load(const std::string& path);
    // The same from text in memory (up to its first NUL, as from a file).
    bool Parse(const std::string& text);

    // True when the first Settings node has a first Update child, that one a first ready
    // child that is an element, and the element's text is exactly "1".
    bool IsUpdateReady() const;

    // How deep the XML reader would nest elements parsing this text (up to its first NUL),
    // found without parsing it: the reader's own steps are followed, so no comment, value,
    // reference or UTF-8 lead byte hides an element from the count. Every element the reader
    // would enter counts, an empty one or one where it stops with an error too.
    static int32_t MeasureNesting(const std::string& text);
    // The most attributes the reader would read on one element, measured the same way.
    static int32_t MeasureAttributes(const std::string& text);

    // The document as read, up to an error if there was one; empty when the text was refused.
    const TiXmlDocument& Document() const { return m_document; }

private:
    TiXmlDocument m_document;
    bool m_loaded = false;
};

}

#endif
