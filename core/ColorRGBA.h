#ifndef QYX_COLORRGBA_H
#define QYX_COLORRGBA_H

namespace Qyx
{

// The default constructor leaves the channels unset: owners always assign them.
class ColorRGBA
{
public:
    ColorRGBA() {}
    ColorRGBA(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    float r, g, b, a;
};

}

#endif
