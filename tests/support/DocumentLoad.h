#ifndef QYX_DOCUMENTLOAD_H
#define QYX_DOCUMENTLOAD_H

#include <algorithm>
#include <cstdint>

#include <tinyxml.h>

namespace QyxTest
{

// How far the XML reader went into a document: how deep it nested the elements under root
// and the most attributes it kept on one element. It links every element it entered, a failed
// one too, so the depth is how deep its parse went.
struct DocumentLoad
{
    int32_t depth = 0;
    int32_t attributes = 0;
};

// Walked without recursion, for documents far deeper than a stack holds.
inline DocumentLoad MeasureDocument(const TiXmlNode& root)
{
    DocumentLoad load;
    int32_t depth = 0;
    const TiXmlNode* node = root.FirstChild();
    while (node)
    {
        const TiXmlElement* element = node->ToElement();
        if (element)
        {
            load.depth = std::max(load.depth, depth + 1);
            int32_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                ++attributes;
            load.attributes = std::max(load.attributes, attributes);
        }
        if (node->FirstChild())
        {
            depth += element != nullptr;
            node = node->FirstChild();
            continue;
        }
        while (node != &root && !node->NextSibling())
        {
            node = node->Parent();
            if (node != &root)
                depth -= node->ToElement() != nullptr;
        }
        node = node == &root ? nullptr : node->NextSibling();
    }
    return load;
}

}

#endif
