/*
 * Holds a pair of floats, zero by default, compared exactly without a tolerance.
 */
#ifndef QYX_VECTOR2_H
#define QYX_VECTOR2_H

namespace Qyx
{

class Vector2
{
public:
    Vector2() : x(0.0f), y(0.0f) {}
    Vector2(float x_, float y_) : x(x_), y(y_) {}

    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }

    float x, y;
};

}

#endif
