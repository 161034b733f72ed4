#ifndef QYX_DEVICEPRIMITIVES_H
#define QYX_DEVICEPRIMITIVES_H

#include <cstdint>

namespace Qyx
{

// Direct3D 9's primitive types (D3DPRIMITIVETYPE).
enum DevicePrimitiveType : uint32_t
{
    DPT_POINTLIST = 1,
    DPT_LINELIST = 2,
    DPT_LINESTRIP = 3,
    DPT_TRIANGLELIST = 4,
    DPT_TRIANGLESTRIP = 5
};

// The device primitive type of a PrimitiveKind and how many primitives n indices make.
class DevicePrimitives
{
public:
    // False for a kind the device does not draw; the type is then 0.
    static bool GetType(int32_t kind, uint32_t& type);
    // Points n, lines n / 2, strip lines n - 1, triangles n / 3, triangle strip n - 2; never
    // negative, so a strip too short for one primitive draws nothing.
    static int32_t GetCount(int32_t kind, int32_t indexCount);
};

}

#endif
