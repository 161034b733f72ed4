#ifndef QYX_LIGHTREFERENCE_H
#define QYX_LIGHTREFERENCE_H

#include "core/Object.h"
#include "core/Pointer.h"
#include "scene/Light.h"

namespace Qyx
{

class Camera;
class GeometryNode;
class Stream;

// The second base of the one-light effects: the scene light they light with, shared with
// the scene. A plain record; the effects override its operations with their own and call
// these for the light's part (OneLightEffect).
class LightReference
{
public:
    LightReference() = default;
    virtual ~LightReference();

    // The light as an object link (-1 for none).
    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);
    // The light, for its holder's searches (ObjectSearch).
    virtual void ShowSearchParts(ObjectSearch& search);
    // The light, for its holder's VisitLinks.
    void VisitLight(LinkVisitor& visitor);

    // The lit vertex programs hand their pixel programs the vectors and colours those read, so
    // both come from one column: the lower of the device's two levels (a 1.x vertex program
    // beside a 2.0 pixel program would leave the pixel program's inputs unset).
    static int32_t GetLitProgramLevel();

    void SetLight(Light* light) { m_light = light; }
    Light* GetLight() const { return m_light; }

protected:
    Pointer<Light> m_light;

private:
    LightReference(const LightReference&) = delete;
    LightReference& operator=(const LightReference&) = delete;
};

// What the one-light shader passes upload about the light and the eye. Every light counts
// as directional here, shining along its node's world z axis; without one the colours are
// black and the vector points along z.
struct OneLightValues
{
    // Towards the light, in world space and in the node's object space (w = 1).
    float lightWorld[4];
    float lightObject[4];
    // The camera's position, in world space and in the node's object space (w = 1).
    float eyeWorld[4];
    float eyeObject[4];
    float ambient[4];
    float diffuse[4];
    float specular[4];

    void Compute(const Light* light, const GeometryNode& node, const Camera& camera);
};

}

#endif
