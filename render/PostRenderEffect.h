#ifndef QYX_POSTRENDEREFFECT_H
#define QYX_POSTRENDEREFFECT_H

#include "core/Pointer.h"
#include "render/Pass.h"
#include "render/SceneNodeEffect.h"
#include "scene/Texture.h"
#include "scene/Triangles.h"

namespace Qyx
{

// The letterbox: with the film flag set, everything below the node is drawn into a band of
// 75 % of the screen height, 12.5 % from the top, with the camera's aspect matched to it; the
// rest keeps the clear colour. The renderer's letterbox flag tells the reflection render.
// One technique of two passes: the band, then the full viewport back.
class PostRenderEffect : public SceneNodeEffect
{
    QYX_DECLARE_CLASS(PostRenderEffect)

public:
    explicit PostRenderEffect(const String& name = String());
    ~PostRenderEffect() override;

    // The band, in parts of the viewport's height: where it starts from the top, how high.
    static constexpr float BAND_TOP = 0.125f;
    static constexpr float BAND_HEIGHT = 0.75f;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    bool GetFilm() const { return m_film; }
    void SetFilm(bool film) { m_film = film; }

    // Only gives the passes a bound position stream while they record.
    Triangles* GetScreenQuad() const { return m_screenQuad; }
    // Nothing sets it: the passes bind nothing at stage 0.
    Texture* GetTexture() const { return m_texture; }

    // The viewport seen when the band was first recorded; the full viewport pass restores it.
    float GetSavedWidth() const { return m_savedWidth; }
    float GetSavedHeight() const { return m_savedHeight; }
    void SetSavedSize(float width, float height)
    {
        m_savedWidth = width;
        m_savedHeight = height;
    }

protected:
    Pointer<Triangles> m_screenQuad;
    Pointer<Texture> m_texture;
    bool m_film;
    float m_savedWidth;
    float m_savedHeight;
};

QYX_REGISTER_CLASS(PostRenderEffect)

// What both passes bind and how they tell a recording from a replay.
class PostRenderPass : public Pass
{
public:
    explicit PostRenderPass(PostRenderEffect* effect) : m_effect(effect) {}

protected:
    // The quad's positions and the effect's texture; the quad becomes the current geometry.
    void BindQuad(Renderer& renderer);
    // The renderer records a pass that has no device state yet; the viewports set then are
    // replayed with it on every later frame.
    bool IsRecording() const { return GetHandle() == nullptr; }

    PostRenderEffect* m_effect;
};

// Sets the band (when recording) and lets the node draw its children in it.
class LetterboxPass : public PostRenderPass
{
public:
    explicit LetterboxPass(PostRenderEffect* effect) : PostRenderPass(effect) {}
    int Apply() override;
};

// Puts the full viewport back (when recording); draws nothing more.
class FullViewportPass : public PostRenderPass
{
public:
    explicit FullViewportPass(PostRenderEffect* effect) : PostRenderPass(effect) {}
    int Apply() override;
};

}

#endif
