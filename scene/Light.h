#ifndef QYX_LIGHT_H
#define QYX_LIGHT_H

#include <cstdint>

#include "core/ColorRGBA.h"
#include "scene/Node.h"

namespace Qyx
{

// A light source placed and aimed by its world transform. It does nothing itself during
// update or draw: the lit effects hand it to the renderer, which builds the device light.
class Light : public Node
{
    QYX_DECLARE_CLASS(Light)

public:
    enum LightType : int32_t
    {
        // Directional along (0, 0, 1), whatever the node's rotation.
        FIXED_DIRECTIONAL = 0,
        // Directional along the node's world direction.
        DIRECTIONAL = 1,
        POINT = 2,
        SPOT = 3
    };

    Light();
    Light(int32_t lightType, const String& name);

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The spot cones the device takes: 2 and 2.1 times the angle.
    float GetInnerCone() const { return 2.0f * angle; }
    float GetOuterCone() const { return 2.1f * angle; }
    // (constant, linear, quadratic) when attenuation is on, else (1, 0, 0).
    Vector3 GetDeviceAttenuation() const;
    // Where a directional or spot light shines: (0, 0, 1) for the fixed kind, else the
    // node's world direction.
    Vector3 GetDeviceDirection() const;
    // The square root of the largest float: in effect unlimited.
    static const float DEVICE_RANGE;

    int32_t lightType;
    ColorRGBA ambient;
    ColorRGBA diffuse;
    ColorRGBA specular;
    float attenuationConstant;
    float attenuationLinear;
    float attenuationQuadratic;
    bool attenuationEnabled;
    float falloff;
    float angle;
};

QYX_REGISTER_CLASS(Light)

}

#endif
