/*
 * Keeps the light a one-light effect shares with the scene, streams it, and turns it into the
 * vectors and colours its shader passes upload. OneLightValues takes a snapshot, so it has to be
 * computed again after the light, node or camera moves.
 */
#include "render/LightReference.h"

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/Matrix4.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"

namespace Qyx
{

LightReference::~LightReference() = default;

int32_t LightReference::GetLitProgramLevel()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer)
        return SHADER_LEVEL_NONE;
    const int32_t vertexLevel = renderer->GetCaps().vertexShaderLevel;
    const int32_t pixelLevel = renderer->GetCaps().pixelShaderLevel;
    // Relies on the levels being numbered in rising order: vertex level 2 with pixel level 1 gives
    // 1.
    return vertexLevel < pixelLevel ? vertexLevel : pixelLevel;
}

int LightReference::Save(Stream& stream)
{
    if (stream.WriteObject(m_light) != 0)
    {
        // With no light there is no name to log, but the failure is still returned.
        if (m_light)
            LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", m_light->GetName().GetText(), m_light->GetId());
        return 1;
    }
    return 0;
}

int LightReference::Load(Stream& stream)
{
    Light* light = nullptr;
    if (stream.ReadObjectOf<Light>(light) != 0)
    {
        // The light was read into a local, so a failed read leaves m_light as it was.
        stream.SetFailed();
        LogError("Невозможно загрузить источник света.");
        return 1;
    }
    SetLight(light);
    return 0;
}

void LightReference::ShowSearchParts(ObjectSearch& search)
{
    search.Part(m_light);
}

namespace
{

void Store(float out[4], const Vector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 1.0f;
}

void Store(float out[4], const ColorRGBA& c)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}

void OneLightValues::Compute(const Light* light, const GeometryNode& node, const Camera& camera)
{
    Matrix4 inverse = node.GetWorldTransform().ToMatrix4().Inverse();
    Vector3 toLight(0.0f, 0.0f, 1.0f);
    // The light's direction points the way it shines, and the programs want the way back to it:
    // (0, 0, -1) becomes (0, 0, 1).
    if (light)
        toLight = -light->GetWorldDirection();
    Store(lightWorld, toLight);
    Store(lightObject, light ? inverse.TransformDirection(toLight) : toLight);
    const Vector3 eye = camera.GetWorldTranslation();
    Store(eyeWorld, eye);
    // The eye is a point, so the node's translation counts, unlike for the light vector. For an
    // unrotated, unscaled node at (5, 0, 0), an eye at (5, 0, 10) becomes (0, 0, 10).
    Store(eyeObject, inverse.TransformPoint(eye));
    const ColorRGBA black(0.0f, 0.0f, 0.0f, 0.0f);
    Store(ambient, light ? light->ambient : black);
    Store(diffuse, light ? light->diffuse : black);
    Store(specular, light ? light->specular : black);
}

void LightReference::VisitLight(LinkVisitor& visitor)
{
    visitor.Link(m_light);
}

}
