#ifndef KESTRIN_MANAGERSETTINGS_H
#define KESTRIN_MANAGERSETTINGS_H

#include <string>

#include <tinyxml.h>

namespace Kestrin
{

// The manager's settings file, of which the launcher reads one flag: Settings/Update/ready.
class ManagerSettings
{
public:
    // False when the file is missing or not well-formed.
    bool Load(const std::string& path);
    // The same from text in memory.
    bool Parse(const std::string& text);

    // True when the first Settings node has a first Update child, that one a first ready
    // child that is an element, and the element's text is exactly "1".
    bool IsUpdateReady() const;

private:
    TiXmlDocument m_document;
    bool m_loaded = false;
};

}

#endif
