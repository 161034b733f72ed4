/*
 * Confines a node's drawing to a film band by means of two passes that run in order. The first
 * stores the viewport size in the effect, sets the band, refreshes the camera matrices and returns
 * 0 so that the drawing follows; the second uses the stored size to undo the band. Both set the
 * viewport only while they record, so a changed film flag takes hold at the next recording.
 */
#include "render/PostRenderEffect.h"

#include <new>

#include "core/Log.h"
#include "core/Stream.h"
#include "core/Vector2.h"
#include "render/Renderer.h"
#include "render/PassTechnique.h"
#include "scene/Camera.h"
#include "scene/Vector3Buffer.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(PostRenderEffect, SceneNodeEffect)

namespace
{

void UpdateCameraMatrices(Renderer& renderer)
{
    Camera* camera = renderer.GetCamera();
    if (camera)
        camera->UpdateMatrices();
}

}

PostRenderEffect::PostRenderEffect(const String& name)
    : SceneNodeEffect(name), m_film(false), m_savedWidth(0.0f), m_savedHeight(0.0f)
{
    m_screenQuad = new (std::nothrow) Triangles(String());
    Vector3* positions = new (std::nothrow) Vector3[6]{
        Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(1.0f, -1.0f, 0.0f),
        Vector3(-1.0f, -1.0f, 0.0f), Vector3(-1.0f, 1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f)};
    // The vertex buffer takes over the array; if the quad or the buffer cannot be made, the array
    // is freed here. A missing quad is allowed for: BindQuad then passes null on.
    if (m_screenQuad && positions)
    {
        Vector3Buffer* vertices = new (std::nothrow) Vector3Buffer(6, positions);
        if (vertices)
            m_screenQuad->SetVertices(vertices);
        else
            delete[] positions;
    }
    else
    {
        delete[] positions;
    }
    // The letterbox pass has to come first, since it stores the size that the second pass
    // restores.
    InsertPassTechnique<LetterboxPass, FullViewportPass>(this, TechniqueNeeds::Nothing());
}

PostRenderEffect::~PostRenderEffect()
{
}

int PostRenderEffect::Save(Stream& stream)
{
    if (SceneNodeEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteBool(m_film) != 0)
    {
        LogError("Невозможно сохранить флаг фильма. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int PostRenderEffect::Load(Stream& stream)
{
    if (SceneNodeEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    // Read in the order Save wrote: parent data, then the flag.
    if (stream.ReadBool(m_film) != 0)
    {
        LogError("Невозможно загрузить флаг фильма. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

void PostRenderPass::BindQuad(Renderer& renderer)
{
    Triangles* quad = m_effect ? m_effect->GetScreenQuad() : nullptr;
    renderer.SetPositions(quad ? quad->GetVertices() : nullptr);
    renderer.SetCurrentGeometry(quad);
    renderer.SetTexture(m_effect ? m_effect->GetTexture() : nullptr, 0);
}

int LetterboxPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer || !m_effect)
        return 1;
    BindQuad(*renderer);
    if (IsRecording())
    {
        if (m_effect->GetFilm())
        {
            float w = static_cast<float>(renderer->GetViewportWidth());
            float h = static_cast<float>(renderer->GetViewportHeight());
            // At a height of 600 the band starts at 75 and is 450 high. The size is read before
            // this call, while it still describes the full viewport.
            renderer->SetViewport(Vector2(0.0f, PostRenderEffect::BAND_TOP * h),
                                  Vector2(w, PostRenderEffect::BAND_HEIGHT * h));
            m_effect->SetSavedSize(w, h);
            renderer->SetLetterbox(true);
        }
        else
        {
            renderer->SetLetterbox(false);
        }
    }
    // Recorded or replayed, the viewport is the band now: the aspect follows it.
    UpdateCameraMatrices(*renderer);
    // Only ends the recording.
    renderer->Draw(0);
    return 0;
}

int FullViewportPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer || !m_effect)
        return 1;
    BindQuad(*renderer);
    // Without the film flag no band was set and the saved size may still be the constructor's 0 by
    // 0, so it must not become a viewport.
    if (IsRecording() && m_effect->GetFilm())
        renderer->SetViewport(Vector2(0.0f, 0.0f),
                              Vector2(m_effect->GetSavedWidth(), m_effect->GetSavedHeight()));
    renderer->Draw(0);
    // 1 keeps the caller from drawing with this pass as well.
    return 1;
}

}
