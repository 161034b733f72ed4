#ifndef QYX_FONT_H
#define QYX_FONT_H

#include "core/Object.h"

namespace Qyx
{

// The base of the engine's fonts. This system draws no text through fonts, so the class has
// nothing of its own; it exists for the font manager's table.
class Font : public Object
{
    QYX_DECLARE_CLASS(Font)

public:
    explicit Font(const String& name = String()) : Object(name) {}
    ~Font() override {}
};

QYX_REGISTER_CLASS(Font)

}

#endif
