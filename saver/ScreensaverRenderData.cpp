/*
 * Builds the loading screen's resources, draws its frame and later lets everything go.
 * CreateRenderData fills the shared members with a unit quad, an effect, a camera and the
 * pictures. DrawLoadingScreen then uses that one quad for the full-screen picture and for the
 * corner pieces, swapping the effect's texture and the camera's projection between draws. Creation
 * has to come before drawing, and once DeleteRenderData has cleared the members a draw returns 1.
 */
#include "saver/ScreensaverApplication.h"

#include <new>

#include "core/FileManager.h"
#include "core/Log.h"
#include "core/Matrix4.h"
#include "render/Renderer.h"
#include "render/TextureEffect.h"
#include "scene/Image.h"
#include "scene/IntBuffer.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"

namespace Qyx
{

// The loading screen's render data and frame. The quad, its effect and the screen camera
// outlive the loading frame: the overlay and the scene's fade draw with them.

const Matrix4 ScreenProjection(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1);

const char* const LOADING_PICTURE = "loader.jpg";
// The order has to agree with the CORNER_ indices, because DrawLoadingScreen works out each
// piece's place from its index alone.
const char* const CORNER_PICTURES[CORNER_TEXTURE_COUNT] = {"4loader_ld.tga", "4loader_rd.tga", "4loader_lu.tga",
                                                          "4loader_ru.tga"};
// Indices 0 to 9 are the digits themselves; the letters and the dots follow.
const char* const DIGIT_PICTURES[DIGIT_TEXTURE_COUNT] = {
    "digit_0.tga", "digit_1.tga", "digit_2.tga", "digit_3.tga",   "digit_4.tga",
    "digit_5.tga", "digit_6.tga", "digit_7.tga", "digit_8.tga",   "digit_9.tga",
    "digit_a.tga", "digit_p.tga", "digit_m.tga", "digit_dot.tga", "digit_ddot.tga"};

namespace
{

// A missing file still gives a texture: the image logs its own failure and stays empty.
Texture* LoadPicture(const char* name)
{
    Image* image = new (std::nothrow) Image(FileManager::FindFile(String(name)), String());
    // Null here means that memory ran out, not that the file is missing.
    if (!image)
        return nullptr;
    return new (std::nothrow) Texture(String(), image, 0);
}

}

// Spreads the quad's 0..1 square over the whole viewport: ScreenProjection doubles a coordinate
// and subtracts 1, so 0 goes to -1, 0.5 to 0 and 1 to 1. With an identity view the combined matrix
// equals the projection.
void ScreensaverApplication::SetScreenProjection()
{
    ScreenCamera->SetView(Matrix4::IDENTITY);
    ScreenCamera->SetProjection(ScreenProjection);
    ScreenCamera->SetViewProjection(ScreenProjection);
}

// A failed allocation does not stop the build: the member stays null and DrawLoadingScreen tests
// for it. The result is that of OnCreateRenderData alone.
int ScreensaverApplication::CreateRenderData()
{
    ScreenQuad = new (std::nothrow) Triangles(String());
    if (ScreenQuad)
    {
        // Two triangles that repeat their shared corners, so the index list simply counts from 0
        // to 5.
        Vector3* positions = new (std::nothrow) Vector3[6]{
            Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(1, 0, 0),
            Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)};
        // v runs against y so that pictures stand upright.
        Vector2* coords = new (std::nothrow) Vector2[6]{Vector2(0, 1), Vector2(1, 0), Vector2(1, 1),
                                                        Vector2(0, 1), Vector2(0, 0), Vector2(1, 0)};
        int32_t* order = new (std::nothrow) int32_t[6]{0, 1, 2, 3, 4, 5};
        Vector3Buffer* vertices = positions ? new (std::nothrow) Vector3Buffer(6, positions) : nullptr;
        Vector2Buffer* texCoords = coords ? new (std::nothrow) Vector2Buffer(6, coords) : nullptr;
        IntBuffer* indices = order ? new (std::nothrow) IntBuffer(6, order) : nullptr;
        // An array is deleted here only when no buffer was made to take it; delete[] on a null
        // array does nothing.
        if (!vertices)
            delete[] positions;
        if (!texCoords)
            delete[] coords;
        if (!indices)
            delete[] order;
        if (vertices)
            vertices->SetDirty(true);
        if (texCoords)
            texCoords->SetDirty(true);
        if (indices)
            indices->SetDirty(true);
        ScreenQuad->SetVertices(vertices);
        ScreenQuad->SetTexCoords(0, texCoords);
        ScreenQuad->SetIndices(indices);

        ScreenQuad->UpdateSubtree(0.0, true);
        // An endless bound: the screen camera never culls the quad, wherever it is put.
        Pointer<SphereBoundingVolume> everywhere = new (std::nothrow) SphereBoundingVolume();
        if (everywhere && ScreenQuad->GetWorldBound())
        {
            everywhere->SetCentre(Vector3(0, 0, 0));
            everywhere->SetRadius(3.4028235e38f);
            ScreenQuad->GetWorldBound()->Merge(everywhere);
        }
    }

    ScreenEffect = new (std::nothrow) TextureEffect(String());
    // The quad draws with this shared effect, so a texture set on ScreenEffect later changes what
    // the quad shows.
    if (ScreenQuad)
        ScreenQuad->SetEffect(ScreenEffect);
    ScreenCamera = new (std::nothrow) Camera(String());

    LoadingTexture = LoadPicture(LOADING_PICTURE);
    LogInfo("LoadingTexture Loaded");
    for (int32_t i = 0; i < CORNER_TEXTURE_COUNT; ++i)
        CornerTextures[i] = LoadPicture(CORNER_PICTURES[i]);
    for (int32_t i = 0; i < DIGIT_TEXTURE_COUNT; ++i)
        DigitTextures[i] = LoadPicture(DIGIT_PICTURES[i]);

    // The hook runs last, after the quad, effect, camera and pictures have been set up.
    return OnCreateRenderData();
}

// Returns 1 when a needed object is missing or the frame cannot begin, and 0 once drawn. A
// finished call lets go of its pictures, so it is meant for one use after each CreateRenderData.
int ScreensaverApplication::DrawLoadingScreen()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer || !ScreenQuad || !ScreenEffect || !ScreenCamera)
        return 1;

    renderer->SetCamera(ScreenCamera);
    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0, 1, 0, 1), 1.0f, 0);
    if (renderer->BeginFrame() != 0)
    {
        LogError("Неудачно начало рендеринга.");
        return 1;
    }
    // BeginFrame has just worked the camera's matrices out from its own parameters.
    SetScreenProjection();

    ScreenEffect->SetTexture(LoadingTexture);
    ScreenEffect->color = ColorRGBA(1, 1, 1, 1);
    ScreenEffect->SetSorted(true);
    ScreenQuad->CullAndDraw(*renderer);
    // Flush before going on: the corner pieces reuse the same effect and camera, and a draw still
    // waiting could pick up their texture and projection.
    renderer->FlushSortedDraws();

    // Each corner piece at its own pixel size.
    const float width = static_cast<float>(renderer->GetViewportWidth());
    const float height = static_cast<float>(renderer->GetViewportHeight());
    for (int32_t i = 0; i < CORNER_TEXTURE_COUNT; ++i)
    {
        Texture* piece = CornerTextures[i];
        Image* image = piece ? piece->GetImage() : nullptr;
        // The piece's share of the viewport: 256 pixels in a width of 1024 give 0.25. Without an
        // image or a viewport size the share is 0, which avoids dividing by zero and shrinks the
        // quad to nothing.
        const float w = image && width > 0.0f ? static_cast<float>(image->GetWidth()) / width : 0.0f;
        const float h = image && height > 0.0f ? static_cast<float>(image->GetHeight()) / height : 0.0f;
        const bool right = i == CORNER_LOWER_RIGHT || i == CORNER_UPPER_RIGHT;
        const bool upper = i == CORNER_UPPER_LEFT || i == CORNER_UPPER_RIGHT;
        // Scales the unit quad and shifts it into its corner: with w = 0.25 a right-hand piece
        // runs from 0.75 to 1.
        const Matrix4 place(w, 0, 0, 0, 0, h, 0, 0, 0, 0, 1, 0, right ? 1.0f - w : 0.0f, upper ? 1.0f - h : 0.0f, 0, 1);
        // The placement is applied first, inside the 0..1 square, and the screen projection
        // second, so 0.75..1 ends up as 0.5..1.
        const Matrix4 projection = place * ScreenProjection;
        ScreenCamera->SetProjection(projection);
        ScreenCamera->SetViewProjection(projection);
        ScreenEffect->SetTexture(piece);
        ScreenQuad->CullAndDraw(*renderer);
        renderer->FlushSortedDraws();
    }

    renderer->EndFrame();

    // Only the loading and corner pictures go here; the digits, quad, effect and camera stay until
    // DeleteRenderData.
    LoadingTexture = nullptr;
    for (int32_t i = 0; i < CORNER_TEXTURE_COUNT; ++i)
        CornerTextures[i] = nullptr;
    // The effect still refers to the last corner piece and outlives this frame, so it is cleared
    // as well.
    ScreenEffect->SetTexture(nullptr);
    renderer->SetCamera(nullptr);
    return 0;
}

// The hook goes first, while the shared objects still exist. If it reports failure, nothing here
// is cleared and 1 is returned.
int ScreensaverApplication::DeleteRenderData()
{
    if (OnDeleteRenderData() != 0)
    {
        LogError("Невозможно удалить данные визуализации дочернего сейвера.");
        return 1;
    }
    ScreenQuad = nullptr;
    ScreenEffect = nullptr;
    ScreenCamera = nullptr;
    LoadingTexture = nullptr;
    for (int32_t i = 0; i < CORNER_TEXTURE_COUNT; ++i)
        CornerTextures[i] = nullptr;
    for (int32_t i = 0; i < DIGIT_TEXTURE_COUNT; ++i)
        DigitTextures[i] = nullptr;
    return 0;
}

}
