#include "launcher/ManagerSettings.h"

#include <cstring>

namespace Kestrin
{

bool ManagerSettings::Load(const std::string& path)
{
    m_document = TiXmlDocument();
    m_loaded = m_document.LoadFile(path.c_str());
    return m_loaded;
}

bool ManagerSettings::Parse(const std::string& text)
{
    m_document = TiXmlDocument();
    m_document.Parse(text.c_str());
    m_loaded = !m_document.Error();
    return m_loaded;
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
