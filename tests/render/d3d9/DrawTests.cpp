/*
 * Draws small scenes through the renderer on a Direct3D 9 device and checks the outcome in pixels
 * read back, device state, log lines and resource counts. A test builds a node, gives it an effect
 * with Attach, adjusts the effect's settings and draws with DrawNode, or with DrawFrame when it
 * needs its own calls inside the frame. A pass records its states and vertex declaration when it
 * first draws and replays them later, so settings changed after a draw need SetupPasses to take
 * effect. Render targets form a stack: a push of nullptr is the pop.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/DevicePacking.h"
#include "render/OcclusionQuery.h"
#include "render/RenderStateBlock.h"
#include "scene/CubeTexture.h"
#include "scene/IntBuffer.h"
#include "scene/StripLines.h"
#include "scene/ColorBuffer.h"
#include "scene/Light.h"
#include "scene/Vector3Buffer.h"
#include "scene/VolumeImage.h"
#include "tests/render/d3d9/D3D9TestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxTest;

namespace
{

const ColorRGBA RED(1.0f, 0.0f, 0.0f, 1.0f);
// Pixels that no drawing reached are expected to have this colour, so a comparison with it tells
// "nothing was drawn here" from a wrong colour.
const uint32_t BLUE_ARGB = 0xFF0000FFu;

using Draw = DeviceTest;

// Binds the cube to stage 0 three times and unbinds it: the errors logged that name it.
int ErrorsOverThreeBinds(WindowedRenderer* renderer, CubeTexture* cube, const char* name)
{
    // The capture starts before the first bind and ends with the function, so errors logged while
    // the cube was built are not counted.
    ScopedLogCapture log;
    for (int bind = 0; bind < 3; ++bind)
        renderer->SetTexture(cube, 0);
    // The unbind lies inside the capture too, so an error it logged under the cube's name would
    // also count. It leaves stage 0 empty for whatever the test does next.
    renderer->SetTexture(nullptr, 0);
    int errors = 0;
    for (const LogLine& line : log.Lines())
        errors += line.level == LOG_ERROR && line.text.find(name) != std::string::npos;
    return errors;
}

TEST_F(Draw, VertexColoursReachThePixels)
{
    // One triangle over the left half, red at the top, green at the bottom.
    Pointer<Triangles> node = MakeTriangles(
        {Vector3(-1.0f, 1.0f, 0.5f), Vector3(0.0f, 1.0f, 0.5f), Vector3(-1.0f, -1.0f, 0.5f)},
        {ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f)});
    Attach(node);
    Pixels pixels;
    DrawNode(node, &pixels);
    // Near the top almost all red; three quarters down mostly green (7/8 of the way).
    EXPECT_TRUE(NearColor(pixels.At(1, 1), 0xFFFF0000u, 8));
    // Seven eighths of the way from red to green leaves 255 / 8 = 32 (0x20) of red and gives 255 *
    // 7 / 8 = 223 (0xDF) of green. The tolerance is wider here because both channels change from
    // row to row.
    EXPECT_TRUE(NearColor(pixels.At(1, 56), 0xFF20DF00u, 12));
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 1, HEIGHT / 2), BLUE_ARGB));
}

TEST_F(Draw, ShadersOfTheDeviceLevelDrawVertexColours)
{
    // The arguments are left, top, right and bottom in clip space, so this quad covers the middle
    // half of the screen each way. The centre pixel is inside it and pixel (2, 2) is outside.
    Pointer<Triangles> node = MakeQuad(-0.5f, 0.5f, 0.5f, -0.5f, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    TestEffect* effect = Attach(node);
    effect->settings.shaders = true;
    // An effect that failed to build its shaders might still draw through the fixed pipeline with
    // the right colours. The log is therefore checked for errors as well as the pixels.
    ScopedLogCapture log;
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFF00FF00u));
    EXPECT_TRUE(NearColor(pixels.At(2, 2), BLUE_ARGB));
    for (const LogLine& line : log.Lines())
        EXPECT_NE(line.level, LOG_ERROR) << line.text;
    IDirect3DVertexShader9* shader = nullptr;
    // Whether a shader is in force depends on the device, so the expectation follows its caps: no
    // vertex shader level means the fixed pipeline and a null pointer, any other level means a
    // shader must be set.
    device->GetVertexShader(&shader);
    if (renderer->GetCaps().vertexShaderLevel == SHADER_LEVEL_NONE)
    {
        EXPECT_EQ(shader, nullptr);
    }
    else
    {
        EXPECT_NE(shader, nullptr);
    }
    // GetVertexShader adds a reference to the shader it hands out, which has to be given back
    // here. With no shader set there is nothing to release.
    if (shader)
        shader->Release();
}

TEST_F(Draw, ColourChannelsOutsideTheRangeAreClamped)
{
    // The channels cover the cases: 2.0 is above the range and becomes 255, -1.0 is below it and
    // becomes 0, and 0.5 lies inside and must come through as 0.5 * 255 = 127 (0x7F). Without the
    // clamp, packing 2.0 or -1.0 into a byte could wrap to an unrelated value.
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(2.0f, -1.0f, 0.5f, 3.0f));
    Attach(node);
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFFFF007Fu));
}

TEST_F(Draw, LitMaterialTakesTheLightsColour)
{
    // A directional light along +z onto a quad facing -z: N.L = 1.
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    Vector3* normals = new Vector3[4];
    for (int i = 0; i < 4; ++i)
        normals[i] = Vector3(0.0f, 0.0f, -1.0f);
    node->SetNormals(new Vector3Buffer(4, normals));
    Pointer<Light> light = new Light(Light::FIXED_DIRECTIONAL, String("sun"));
    light->diffuse = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    light->ambient = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    light->specular = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    TestEffect* effect = Attach(node);
    // The vertices are red, but the colour stream is switched off, so the pixel has to come from
    // the light and the material. Any red in the result would mean the vertex colours were still
    // used.
    effect->settings.colors = false;
    effect->settings.normals = true;
    effect->settings.light = light;
    // With a white light at N.L = 1 and no ambient or specular from the light, the result is the
    // material's diffuse colour itself: 0, 0.5 * 255 = 127 and 255, which is the 0x007FFF expected
    // below.
    effect->settings.states = [](RenderStateBlock& block) {
        block.diffuse = ColorRGBA(0.0f, 0.5f, 1.0f, 1.0f);
        block.ambient = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    };
    Pixels pixels;
    DrawFrame(
        [&]() {
            node->Draw(*renderer);
            // The light went off with the draw, and lighting with the last light.
            EXPECT_EQ(renderer->GetLights().GetCount(), 0);
            // Starts at the opposite of the expected value, so a query that wrote nothing could
            // not pass the check.
            DWORD lighting = TRUE;
            device->GetRenderState(D3DRS_LIGHTING, &lighting);
            EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
        },
        &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFF007FFFu, 4));
}

TEST_F(Draw, BlendingMixesWithTheClearColour)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 0.0f, 0.0f, 0.5f));
    TestEffect* effect = Attach(node);
    effect->settings.states = [](RenderStateBlock& block) {
        block.alphaBlend = true;
        block.sourceBlend = BLEND_SOURCE_ALPHA;
        block.destinationBlend = BLEND_ONE_MINUS_SOURCE_ALPHA;
    };
    Pixels pixels;
    DrawNode(node, &pixels);
    // Source alpha 0.5 takes half of the quad's red and one minus it takes half of the blue
    // behind: 255 * 0.5 = 127.5 in both channels. The tolerance of 3 allows for rounding either
    // way.
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFF7F0080u, 3));
}

TEST_F(Draw, CullingAndTheMirrorFlag)
{
    // Clockwise on screen: kept by the default counter-clockwise culling.
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    TestEffect* effect = Attach(node);
    struct Case
    {
        bool cull;
        int32_t cullMode;
        bool mirror;
        bool drawn;
    };
    // The quad's winding stays the same in all the rows; only the cull mode and the mirror change
    // which side is dropped. In the third row the mirror turns counter-clockwise culling round, so
    // the quad that the first row keeps is gone.
    const Case cases[] = {
        {true, CULL_COUNTER_CLOCKWISE, false, true},
        {true, CULL_CLOCKWISE, false, false},
        {true, CULL_COUNTER_CLOCKWISE, true, false},
        {true, CULL_CLOCKWISE, true, true},
        // The mirror turns the winding over even when the block does not cull.
        {false, CULL_COUNTER_CLOCKWISE, false, true},
        {false, CULL_COUNTER_CLOCKWISE, true, false},
    };
    for (const Case& c : cases)
    {
        effect->settings.states = [&](RenderStateBlock& block) {
            block.cull = c.cull;
            block.cullMode = c.cullMode;
        };
        // The pass has recorded the previous row's cull mode by now. Without a new setup it would
        // replay that block and the row would test the wrong mode.
        effect->SetupPasses();
        renderer->SetMirror(c.mirror);
        Pixels pixels;
        DrawNode(node, &pixels);
        // The mirror belongs to the renderer and not to the effect, so it is switched off before
        // the checks and does not stay on after the last row.
        renderer->SetMirror(false);
        EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), c.drawn ? 0xFFFF0000u : BLUE_ARGB))
            << "cull " << c.cull << " mode " << c.cullMode << " mirror " << c.mirror;
    }
}


// Stage 0 reads its texture point-sampled, so texels come out exactly.
void PointSampled(RenderStateBlock& block)
{
    // Both filters are set so that the result does not depend on whether a quad enlarges or
    // shrinks its texture. Linear filtering would blend neighbouring texels and the colours could
    // not be compared exactly.
    block.stages[0].magnificationFilter = FILTER_NEAREST;
    block.stages[0].minificationFilter = FILTER_NEAREST;
    // Clamping keeps a coordinate that falls on or just over the edge at the edge texel, where
    // wrapping would fetch the one on the opposite side.
    block.stages[0].addressU = ADDRESS_CLAMP;
    block.stages[0].addressV = ADDRESS_CLAMP;
}

TEST_F(Draw, TexturedQuadShowsThePictureUpright)
{
    // Stored bottom row first: red, green at the bottom; blue, white at the top.
    Pointer<Texture> texture = new Texture(
        String("picture"), MakeImage(2, 2, IMAGE_FORMAT_RGB, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}), 0);
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    TestEffect* effect = Attach(node);
    effect->settings.textures = {texture};
    effect->settings.texCoordSets = {0};
    effect->settings.shaders = true;
    effect->settings.states = PointSampled;
    Pixels pixels;
    DrawNode(node, &pixels);
    // Pixel rows count from the top, so HEIGHT - 8 is near the bottom of the screen. The first
    // texel stored, red, must show at the bottom left; a picture uploaded without regard to the
    // row order would show blue there.
    EXPECT_TRUE(NearColor(pixels.At(8, HEIGHT - 8), 0xFFFF0000u));
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 8, HEIGHT - 8), 0xFF00FF00u));
    EXPECT_TRUE(NearColor(pixels.At(8, 8), 0xFF0000FFu));
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 8, 8), 0xFFFFFFFFu));
    // Two levels: the device made the whole chain, the texture knows.
    EXPECT_EQ(texture->GetMipLevels(), 2);
    EXPECT_FALSE(texture->IsDirty());
}

TEST_F(Draw, CubeTextureIsSampledByDirection)
{
    // One colour for each face, in the order the faces are stored. The two directions used below
    // pick the first colour, red for +X, and the last, cyan for -Z, so both ends of the order are
    // checked.
    const std::vector<uint32_t> faces = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    Pointer<CubeTexture> cube = new CubeTexture(String("sky"), MakeCubeImage(4, faces), 0);
    // The left half looks along +X, the right half along -Z.
    Pointer<Triangles> left = MakeQuad(-1.0f, 1.0f, 0.0f, -1.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    Pointer<Triangles> right = MakeQuad(0.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    const Vector3 directions[2] = {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f)};
    Triangles* nodes[2] = {left, right};
    for (int n = 0; n < 2; ++n)
    {
        Vector3* coordinates = new Vector3[4];
        // All four corners carry the same direction. Interpolation then changes nothing across the
        // quad, and the whole quad reads the same spot of one face.
        for (int i = 0; i < 4; ++i)
            coordinates[i] = directions[n];
        nodes[n]->SetTexCoords(0, new Vector3Buffer(4, coordinates));
        TestEffect* effect = Attach(nodes[n]);
        effect->settings.textures = {cube};
        effect->settings.texCoordSets = {0};
        effect->settings.states = PointSampled;
    }
    Pixels pixels;
    DrawFrame(
        [&]() {
            left->Draw(*renderer);
            right->Draw(*renderer);
        },
        &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 4, HEIGHT / 2), 0xFFFF0000u));
    EXPECT_TRUE(NearColor(pixels.At(3 * WIDTH / 4, HEIGHT / 2), 0xFF00FFFFu));
    EXPECT_FALSE(cube->IsDirty());
    // Faces of 4 x 4 shrink through 2 x 2 to 1 x 1: three levels.
    EXPECT_EQ(cube->GetMipLevels(), 3);
}

TEST_F(Draw, CubeImageOfFiveFacesIsRefusedOnce)
{
    const std::vector<uint32_t> faces = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    // The image starts out with all six faces and the texture is built from it in that state. The
    // depth is cut only afterwards, so the refusal tested is the one made at binding.
    VolumeImage* image = MakeCubeImage(4, faces);
    Pointer<CubeTexture> cube = new CubeTexture(String("short"), image, 0);
    // A face short by the time the renderer reads it.
    image->SetDepth(5);
    EXPECT_EQ(ErrorsOverThreeBinds(renderer, cube, "short"), 1);
    // A refused cube still counts as dealt with. If it stayed dirty, each bind would try it again
    // and log the same error, and the count above would be 3.
    EXPECT_FALSE(cube->IsDirty());
}

TEST_F(Draw, CubeTextureOfAnotherImageIsRefusedOnce)
{
    // Each would be read past its pixels as six faces of width x width: a flat picture, and
    // faces taller than wide.
    VolumeImage* oblong = new VolumeImage;
    oblong->SetName(String("oblong"));
    oblong->SetWidth(4);
    oblong->SetHeight(8);
    oblong->SetFormat(IMAGE_FORMAT_RGB);
    oblong->SetDepth(6);
    // The size is asked for only after width, height, format and depth are set, since it is worked
    // out from them. In RGB that is 4 * 8 * 6 * 3 = 576 bytes.
    oblong->SetData(new uint8_t[static_cast<size_t>(oblong->GetDataSize())]);
    std::memset(oblong->GetData(), 0x7F, static_cast<size_t>(oblong->GetDataSize()));
    Image* flat = new Image(String("flat"), IMAGE_FORMAT_RGB, 4, 4);
    std::memset(flat->GetData(), 0x7F, static_cast<size_t>(flat->GetDataSize()));
    // The list needs one element type, so the volume image is cast to its base class for it to
    // stand beside the flat one.
    for (Image* image : {static_cast<Image*>(oblong), flat})
    {
        SCOPED_TRACE(image->GetName().GetText());
        Pointer<CubeTexture> cube = new CubeTexture(String("odd"), image, 0);
        // Makes sure the texture took the image when it was built. Had it been turned down there,
        // the binds below would test a cube without an image and not this refusal.
        ASSERT_EQ(cube->GetImage(), image);
        EXPECT_EQ(ErrorsOverThreeBinds(renderer, cube, "odd"), 1);
        EXPECT_FALSE(cube->IsDirty());
    }
}

TEST_F(Draw, RenderToTextureThenSampleIt)
{
    // The image only gives the target its size and format. Its pixels are left unset because the
    // clear inside the frame covers them before anything is sampled.
    Pointer<Texture> target = new Texture(String("target"), new Image(String(""), IMAGE_FORMAT_RGB, 16, 16), 1);
    // Red over the target's left half, drawn while the target is pushed.
    Pointer<Triangles> half = MakeQuad(-1.0f, 1.0f, 0.0f, -1.0f, RED);
    Attach(half);
    Pointer<Triangles> screen = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    TestEffect* effect = Attach(screen);
    // The screen quad samples the same texture that the half quad is drawn into. That works
    // because it is drawn only after the pop, when the texture is no longer the render target.
    effect->settings.textures = {target};
    effect->settings.texCoordSets = {0};
    effect->settings.shaders = true;
    effect->settings.states = PointSampled;
    Pixels pixels;
    DrawFrame(
        [&]() {
            renderer->PushTextureTarget(target);
            // A push also sets the viewport to the target's size, and the pop below has to bring
            // the back buffer's size back. Otherwise the screen quad would be drawn into a 16 x 16
            // corner.
            EXPECT_EQ(renderer->GetViewportWidth(), 16);
            EXPECT_EQ(renderer->GetViewportHeight(), 16);
            // Reading the target while drawing into it is refused: the stage keeps its texture.
            renderer->SetTexture(target, 0);
            // The pointer starts as an invalid non-null value, so that reading null proves the
            // device wrote it and that no texture is bound. A null result carries no reference to
            // release.
            IDirect3DBaseTexture9* stage = reinterpret_cast<IDirect3DBaseTexture9*>(1);
            device->GetTexture(0, &stage);
            EXPECT_EQ(stage, nullptr);
            renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
            // The quad's clip coordinates now span the target, so its left half is texels 0 to 7
            // of 16. The rest keeps the green of the clear, and the screen shows both halves
            // enlarged.
            half->Draw(*renderer);
            renderer->PushTextureTarget(nullptr);
            EXPECT_EQ(renderer->GetViewportWidth(), WIDTH);
            EXPECT_EQ(renderer->GetViewportHeight(), HEIGHT);
            screen->Draw(*renderer);
        },
        &pixels);
    EXPECT_TRUE(NearColor(pixels.At(8, HEIGHT / 2), 0xFFFF0000u));
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 8, HEIGHT / 2), 0xFF00FF00u));
    // The renderer's clear colour is that of the last clear of colour, the target's.
    EXPECT_EQ(renderer->GetClearColor(), ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(Draw, TargetWithoutADepthSurfaceStillTakesItsOwnDrawing)
{
    // Makes the renderer fail when it asks for a depth surface, which leaves the target with a
    // colour surface only.
    renderer->failDepthSurfaces = true;
    Pointer<Texture> target = new Texture(String("no depth"), new Image(String(""), IMAGE_FORMAT_RGBA, 16, 16), 1);
    Pointer<Triangles> half = MakeQuad(-1.0f, 1.0f, 0.0f, -1.0f, RED);
    Attach(half);
    Pixels screen;
    {
        QyxTest::ScopedLogCapture log;
        DrawFrame(
            [&]() {
                renderer->PushTextureTarget(target);
                EXPECT_EQ(renderer->GetViewportWidth(), 16);
                // Colour and depth asked for: the colour is still cleared.
                renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
                half->Draw(*renderer);
                renderer->PushTextureTarget(nullptr);
            },
            &screen);
        EXPECT_TRUE(
            log->Contains(LOG_WARNING, "Невозможно создать буфер глубины для текстуры [no depth]: рисование без глубины."));
    }
    // Nothing reached the back buffer, and its depth surface is in force again.
    EXPECT_TRUE(NearColor(screen.At(4, HEIGHT / 2), BLUE_ARGB));
    EXPECT_TRUE(NearColor(screen.At(WIDTH - 4, HEIGHT / 2), BLUE_ARGB));
    IDirect3DSurface9* depth = nullptr;
    // The device reports an error when no depth surface is bound, so D3D_OK and a non-null pointer
    // together show that the pop put one back. The call adds a reference, released below.
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_NE(depth, nullptr);
    depth->Release();

    Pixels texels;
    ASSERT_TRUE(ReadTexture(device, target, texels));
    ASSERT_EQ(texels.width, 16);
    // The quad covers texels 0 to 7 in red and leaves 8 to 15 in the green of the clear, so texels
    // 3 and 12 are well inside each half.
    EXPECT_TRUE(NearColor(texels.At(3, 8), 0xFFFF0000u));
    EXPECT_TRUE(NearColor(texels.At(12, 8), 0xFF00FF00u));
}

TEST_F(Draw, TargetThatCannotBeMadeDiscardsWhatIsDrawnIntoIt)
{
    // With no image there is no size or format from which to make a colour target, so the push
    // cannot succeed.
    Pointer<Texture> imageless = new Texture(String("no image"), nullptr, 1);
    Pointer<Triangles> whole = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    Attach(whole);
    Pixels screen;
    QyxTest::ScopedLogCapture log;
    DrawFrame(
        [&]() {
            renderer->PushTextureTarget(imageless);
            renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
            whole->Draw(*renderer);
            // The failed push still takes its place on the stack and needs its own pop. Until then
            // the renderer throws away clears and draws.
            renderer->PushTextureTarget(nullptr);
        },
        &screen);
    // Neither the clear nor the quad fell through to the back buffer; one line says so.
    EXPECT_TRUE(NearColor(screen.At(WIDTH / 2, HEIGHT / 2), BLUE_ARGB));
    size_t lines = 0;
    // Counts whole lines instead of asking whether one exists, because the push, the clear and the
    // draw could each have reported the same failure.
    for (const QyxTest::LogLine& line : log.Lines())
        lines += line.text == "Невозможно рисовать в текстуру [no image]: рисование пропущено." ? 1 : 0;
    EXPECT_EQ(lines, 1u);

    // Drawing goes on as usual after the pop.
    DrawNode(whole, &screen);
    EXPECT_TRUE(NearColor(screen.At(WIDTH / 2, HEIGHT / 2), 0xFFFF0000u));
}

TEST_F(Draw, DepthTargetThatCannotBeMadeDiscardsWhatIsDrawnIntoIt)
{
    // A depth image without size cannot be made; the render meant for it never reaches the
    // back buffer's colour or depth.
    Pointer<Texture> sizeless = new Texture(String("no size"), new Image(String(""), IMAGE_FORMAT_DEPTH_TARGET, 0, 0), 1);
    // The two depths decide the outcome: 0.1 is nearer than 0.5. If the discarded quad had reached
    // the back buffer's depth, the far quad would fail the depth test and the centre would not
    // turn green.
    Pointer<Triangles> nearQuad = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED, 0.1f);
    Attach(nearQuad);
    Pointer<Triangles> farQuad = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 0.5f);
    Attach(farQuad);
    Pixels screen;
    QyxTest::ScopedLogCapture log;
    DrawFrame(
        [&]() {
            renderer->PushDepthTarget(sizeless, 1.0f, 1.0f);
            nearQuad->Draw(*renderer);
            renderer->PushDepthTarget(nullptr, 0.0f, 1.0f);
            // Had the near quad written the depth in force, this one would be hidden.
            farQuad->Draw(*renderer);
        },
        &screen);
    EXPECT_TRUE(NearColor(screen.At(WIDTH / 2, HEIGHT / 2), 0xFF00FF00u));
    // Back at zero once the pushes and pops match, even though the push itself failed.
    EXPECT_EQ(renderer->GetRenderTargetDepth(), 0);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно рисовать в текстуру [no size]: рисование пропущено."));
}

TEST_F(Draw, TargetsPushedAboveOneThatDiscardsDiscardToo)
{
    // A depth target without an image takes the viewport's size and could be made; a colour
    // target of 16 x 16 likewise. Above a target that cannot be made, neither may take the
    // drawing into the surfaces beneath.
    struct Row
    {
        const char* what;
        bool depth;
    };
    for (const Row& row : {Row{"depth target", true}, Row{"colour target", false}})
    {
        SCOPED_TRACE(row.what);
        Pointer<Texture> imageless = new Texture(String("no image"), nullptr, 1);
        // The two rows need different images for the target above to be one that could be made: a
        // depth target may go without, while a colour target needs a real size.
        Pointer<Texture> above = row.depth ? new Texture(String("depth"), nullptr, 1)
                                           : new Texture(String("colour"),
                                                         new Image(String(""), IMAGE_FORMAT_RGBA, 16, 16), 1);
        Pointer<Triangles> whole = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
        Attach(whole);
        Pixels screen;
        DrawFrame(
            [&]() {
                renderer->PushTextureTarget(imageless);
                if (row.depth)
                    renderer->PushDepthTarget(above, 0.0f, 1.0f);
                else
                    renderer->PushTextureTarget(above);
                renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
                whole->Draw(*renderer);
                // The pops run in the reverse order of the pushes, and each has the kind of its
                // push: the upper target goes first, then the one without an image.
                if (row.depth)
                    renderer->PushDepthTarget(nullptr, 0.0f, 1.0f);
                else
                    renderer->PushTextureTarget(nullptr);
                renderer->PushTextureTarget(nullptr);
                EXPECT_EQ(renderer->GetRenderTargetDepth(), 0);
            },
            &screen);
        // Looks at the whole screen and not just at the centre. A leak through a 16 x 16 viewport
        // would mark only a corner, which a single centre pixel would miss.
        EXPECT_EQ(CountOtherThan(screen, BLUE_ARGB), 0);
        // Nothing was made for the target above either.
        EXPECT_EQ(above->GetHandle(), nullptr);
    }
}

TEST_F(Draw, ATargetThatCannotBeMadeIsToldOnceUntilItChangesAndIsTriedAgain)
{
    Pointer<Texture> target = new Texture(String("later"), nullptr, 1);
    const std::string line = "Невозможно рисовать в текстуру [later]: рисование пропущено.";
    // Each call opens a fresh capture and draws one frame with the given number of pushes, so the
    // result counts only the lines of that frame.
    auto linesOverPushes = [&](int pushes) {
        QyxTest::ScopedLogCapture log;
        DrawFrame([&]() {
            for (int push = 0; push < pushes; ++push)
            {
                renderer->PushTextureTarget(target);
                renderer->Clear(CLEAR_COLOR, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
                renderer->PushTextureTarget(nullptr);
            }
        });
        int lines = 0;
        for (const QyxTest::LogLine& logged : log.Lines())
            lines += logged.text == line ? 1 : 0;
        return lines;
    };
    // A screensaver pushes its targets every frame: one line, not one a push.
    EXPECT_EQ(linesOverPushes(3), 1);
    // The target has not changed since the frame before, so the failure already told stays quiet
    // across frames and not just within one.
    EXPECT_EQ(linesOverPushes(2), 0);
    // Another image that cannot be made either is told again, once.
    target->SetImage(new Image(String(""), IMAGE_FORMAT_RGBA, 0, 0));
    EXPECT_EQ(linesOverPushes(2), 1);
    // Every push still tries: an image that can be made takes the drawing at once.
    target->SetImage(new Image(String(""), IMAGE_FORMAT_RGBA, 16, 16));
    EXPECT_EQ(linesOverPushes(1), 0);
    Pixels texels;
    ASSERT_TRUE(ReadTexture(device, target, texels));
    ASSERT_EQ(texels.width, 16);
    // The quiet after a reported failure must not turn into giving up. The green of the clear in
    // the texture shows that this push made the target and drew into it.
    EXPECT_TRUE(NearColor(texels.At(8, 8), 0xFF00FF00u));
}

TEST_F(Draw, TextureUsedOrdinarilyIsMadeAgainAsATarget)
{
    Pointer<Texture> texture =
        new Texture(String("both"), MakeImage(2, 2, IMAGE_FORMAT_RGB, std::vector<uint8_t>(12, 200)), 0);
    DrawFrame([&]() {
        renderer->SetTexture(texture, 0);
        // GetHandle hands over the texture's own pointer without a reference for the caller, so
        // there is nothing to release here.
        IDirect3DTexture9* ordinary = static_cast<IDirect3DTexture9*>(texture->GetHandle());
        // A failed ASSERT inside the lambda returns from the lambda only, not from the whole test.
        ASSERT_NE(ordinary, nullptr);
        D3DSURFACE_DESC desc;
        ordinary->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, 0u);
        // Usage and pool are fixed when a Direct3D 9 texture is created, and a render target
        // cannot live in the managed pool. The push therefore has to replace this texture with a
        // new one.
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

        renderer->PushTextureTarget(texture);
        // The handle is fetched again because the push made a new texture. The earlier pointer
        // must not be used past this point.
        IDirect3DTexture9* target = static_cast<IDirect3DTexture9*>(texture->GetHandle());
        ASSERT_NE(target, nullptr);
        target->GetLevelDesc(0, &desc);
        EXPECT_NE(desc.Usage & D3DUSAGE_RENDERTARGET, 0u);
        // As a target the texture has a single level, where the same 2 x 2 picture used ordinarily
        // would have two.
        EXPECT_EQ(texture->GetMipLevels(), 1);
        EXPECT_EQ(renderer->GetViewportWidth(), 2);
        renderer->PushTextureTarget(nullptr);
    });
}

TEST_F(Draw, DepthTextureHoldsDepthBetweenPushes)
{
    // No image is given, so the push has to make one from the viewport's size.
    Pointer<Texture> depth = new Texture(String("shadow"), nullptr, 0);
    Pointer<Triangles> nearQuad = MakeQuad(-1.0f, 1.0f, 0.0f, -1.0f, RED, 0.2f);
    Attach(nearQuad);
    Pointer<Triangles> farQuad = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 0.8f);
    Attach(farQuad);
    Pixels pixels;
    DrawFrame(
        [&]() {
            IDirect3DSurface9* original = nullptr;
            // Keeps the depth surface in force before the push, to compare with after the pop. The
            // reference it adds is held until then.
            device->GetDepthStencilSurface(&original);

            renderer->PushDepthTarget(depth, 2.0f, 1.5f);
            // The image was made for the viewport; the texture is the device's depth format.
            ASSERT_NE(depth->GetImage(), nullptr);
            EXPECT_EQ(depth->GetImage()->GetFormat(), IMAGE_FORMAT_DEPTH_TARGET);
            EXPECT_EQ(depth->GetImage()->GetWidth(), WIDTH);
            IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(depth->GetHandle());
            ASSERT_NE(texture, nullptr);
            IDirect3DSurface9* level = nullptr;
            IDirect3DSurface9* current = nullptr;
            texture->GetSurfaceLevel(0, &level);
            device->GetDepthStencilSurface(&current);
            // Both calls add a reference to the surface they return. Equal pointers mean the
            // device draws its depth straight into the texture's top level and not into a surface
            // beside it.
            EXPECT_EQ(current, level);
            D3DSURFACE_DESC desc;
            level->GetDesc(&desc);
            EXPECT_EQ(desc.Format, D3DFMT_D24S8);
            level->Release();
            current->Release();
            DWORD bias = 0;
            DWORD slope = 0;
            device->GetRenderState(D3DRS_DEPTHBIAS, &bias);
            device->GetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, &slope);
            // Render states are DWORDs, so Direct3D 9 takes these floats by their bit patterns.
            // The bias of 2.0 is scaled by a small constant on the way, while the slope of 1.5
            // goes through as it is.
            EXPECT_EQ(bias, DevicePacking::FloatBits(2.0f * 5.9604652e-8f));
            EXPECT_EQ(slope, DevicePacking::FloatBits(1.5f));

            // The depth of a new texture is undefined, so it is cleared to the farthest value
            // before the near quad is tested against it.
            renderer->Clear(CLEAR_DEPTH, clearColor, 1.0f, 0);
            nearQuad->Draw(*renderer);
            renderer->PushDepthTarget(nullptr, 0.0f, 0.0f);
            device->GetDepthStencilSurface(&current);
            EXPECT_EQ(current, original);
            current->Release();
            original->Release();
            device->GetRenderState(D3DRS_DEPTHBIAS, &bias);
            device->GetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, &slope);
            // The pop takes the bias and slope back to zero. Left in force, they would shift the
            // depth of what is drawn next.
            EXPECT_EQ(bias, 0u);
            EXPECT_EQ(slope, 0u);

            // The far quad is hidden where the depth texture holds the near one.
            renderer->PushDepthTarget(depth, 0.0f, 0.0f);
            farQuad->Draw(*renderer);
            renderer->PushDepthTarget(nullptr, 0.0f, 0.0f);
        },
        &pixels);
    // Only the depth surface is swapped by a depth target, and colour still goes to the back
    // buffer. That is why the near quad's red shows here although it was drawn while the texture
    // was pushed.
    EXPECT_TRUE(NearColor(pixels.At(8, HEIGHT / 2), 0xFFFF0000u));
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 8, HEIGHT / 2), 0xFF00FF00u));
}

TEST_F(Draw, PassIsRecordedAgainAfterSetup)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 0.0f, 0.0f, 0.5f));
    TestEffect* effect = Attach(node);
    Pixels pixels;
    DrawNode(node, &pixels);
    // The vertex alpha of 0.5 has no effect yet, because blending is off unless the block turns it
    // on. The change to a mixed colour further down therefore proves that the new block is in use.
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFFFF0000u));
    TestPass* pass = effect->GetTestPass();
    ASSERT_NE(pass, nullptr);
    EXPECT_FALSE(pass->IsDirty());
    // The count after the first recording is the baseline. A replay that made anything new, or a
    // second recording that left the old objects behind, would raise it.
    const int32_t resources = renderer->CountResources();

    // The same pass again replays what it recorded.
    DrawNode(node, &pixels);
    EXPECT_EQ(renderer->CountResources(), resources);

    effect->settings.states = [](RenderStateBlock& block) {
        block.alphaBlend = true;
        block.sourceBlend = BLEND_SOURCE_ALPHA;
        block.destinationBlend = BLEND_ONE_MINUS_SOURCE_ALPHA;
    };
    effect->SetupPasses();
    EXPECT_TRUE(pass->IsDirty());
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFF7F0080u));
    EXPECT_FALSE(pass->IsDirty());
    // The old block and declaration went; the new ones took their places.
    EXPECT_EQ(renderer->CountResources(), resources);
}

TEST_F(Draw, ReplayRestoresTheRecordedDeviceState)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    TestEffect* effect = Attach(node);
    effect->settings.viewportOrigin = Vector2(8.0f, 4.0f);
    effect->settings.viewportSize = Vector2(32.0f, 16.0f);
    effect->settings.states = [](RenderStateBlock& block) {
        block.alphaTest = true;
        block.alphaReference = 7;
        block.alphaFunction = COMPARE_GREATER;
        block.depthFunction = COMPARE_ALWAYS;
        // One filter value of the renderer stands for two sampler states on the device: point for
        // minification and linear between mip levels. Both are checked after the replay.
        block.stages[2].minificationFilter = FILTER_NEAREST_LINEAR_MIP;
        block.stages[2].addressV = ADDRESS_BORDER;
    };
    DrawNode(node);

    // Something else changes the device in between.
    device->SetRenderState(D3DRS_ALPHAREF, 200);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetSamplerState(2, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    D3DVIEWPORT9 full = {0, 0, WIDTH, HEIGHT, 0.0f, 1.0f};
    device->SetViewport(&full);

    DrawFrame([&]() {
        node->Draw(*renderer);
        DWORD value = 0;
        device->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
        EXPECT_EQ(value, static_cast<DWORD>(TRUE));
        device->GetRenderState(D3DRS_ALPHAREF, &value);
        EXPECT_EQ(value, 7u);
        device->GetRenderState(D3DRS_ALPHAFUNC, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_GREATER));
        device->GetRenderState(D3DRS_ZFUNC, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_ALWAYS));
        device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
        // With no texture on stage 0 the colour is simply the vertex diffuse, so the stage selects
        // its first argument. The operation was disabled above and has to come back with the
        // replay.
        EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG1));
        device->GetTextureStageState(0, D3DTSS_COLORARG1, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTA_DIFFUSE));
        device->GetSamplerState(2, D3DSAMP_MINFILTER, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
        device->GetSamplerState(2, D3DSAMP_MIPFILTER, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
        device->GetSamplerState(2, D3DSAMP_ADDRESSV, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_BORDER));
        D3DVIEWPORT9 viewport;
        device->GetViewport(&viewport);
        // The viewport is part of what the pass puts back: it was set to the full screen in
        // between and must return to the effect's 32 x 16 at (8, 4).
        EXPECT_EQ(viewport.X, 8u);
        EXPECT_EQ(viewport.Y, 4u);
        EXPECT_EQ(viewport.Width, 32u);
        EXPECT_EQ(viewport.Height, 16u);
    });
    // One application recorded in the first frame and one replayed in the second. The pass is
    // counted both times but stays recorded.
    EXPECT_EQ(effect->GetTestPass()->applyCount, 2);
    EXPECT_FALSE(effect->GetTestPass()->IsDirty());
}

TEST_F(Draw, EmptyDrawPutsItsNewStatesInForceAtOnce)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    TestEffect* effect = Attach(node);
    effect->settings.endWithEmptyDraw = true;
    effect->settings.states = [](RenderStateBlock& block) {
        block.cullMode = CULL_CLOCKWISE;
        block.fog = true;
    };
    Pixels pixels;
    DrawFrame(
        [&]() {
            node->Draw(*renderer);
            // Zero is neither of the values expected below, so a query that wrote nothing fails
            // the check.
            DWORD cull = 0;
            DWORD fog = 0;
            device->GetRenderState(D3DRS_CULLMODE, &cull);
            device->GetRenderState(D3DRS_FOGENABLE, &fog);
            // Direct3D 9 only stores state calls made while a state block is being recorded.
            // Finding the new cull mode and fog on the device shows that the block was closed and
            // applied within this very draw, not first at the next one.
            EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CW));
            EXPECT_EQ(fog, static_cast<DWORD>(TRUE));
        },
        &pixels);
    // The pass drew nothing itself, and the node drew nothing for it.
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), BLUE_ARGB));
    EXPECT_FALSE(effect->GetTestPass()->IsDirty());
    // The pass's handle is its vertex declaration. It exists although no triangle was drawn, so
    // the empty draw is enough to complete a recording.
    EXPECT_NE(effect->GetTestPass()->GetHandle(), nullptr);
}

TEST_F(Draw, PassThatNeverDrawsDoesNotSwallowTheNextPass)
{
    Pointer<Triangles> silent = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    TestEffect* silentEffect = Attach(silent);
    // A recording normally ends with a draw, and this pass never makes one. Left open, it would
    // take in the states of the next pass instead of letting them reach the device.
    silentEffect->settings.drawsNothing = true;
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 0.0f, -1.0f, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    Attach(node);
    Pixels pixels;
    DrawFrame(
        [&]() {
            silent->Draw(*renderer);
            node->Draw(*renderer);
        },
        &pixels);
    // The second node draws over the left half only. Green there shows that its own states and
    // draw went through, and blue on the right shows that the silent quad left nothing behind.
    EXPECT_TRUE(NearColor(pixels.At(8, HEIGHT / 2), 0xFF00FF00u));
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 8, HEIGHT / 2), BLUE_ARGB));
    // The silent pass was never recorded: it tries again next time.
    EXPECT_TRUE(silentEffect->GetTestPass()->IsDirty());
}

TEST_F(Draw, EmptyStreamIsLeftOutAndTheRestDraws)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    // No colours to make a device buffer from: the quad draws in its material's colour.
    node->SetColors(new ColorBuffer(0, nullptr));
    TestEffect* effect = Attach(node);
    ScopedLogCapture log;
    Pixels pixels;
    DrawNode(node, &pixels);
    // Only tells that something was drawn, since the material's colour is not set by this test.
    EXPECT_FALSE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), BLUE_ARGB));
    TestPass* pass = effect->GetTestPass();
    EXPECT_FALSE(pass->IsDirty());
    IDirect3DVertexDeclaration9* declaration = static_cast<IDirect3DVertexDeclaration9*>(pass->GetHandle());
    ASSERT_NE(declaration, nullptr);
    // Room for the longest declaration Direct3D 9 allows plus its end marker, which GetDeclaration
    // counts among the elements.
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
    UINT count = MAXD3DDECLLENGTH + 1;
    ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
    // Position and the end: the colour attribute is left out.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(elements[0].Usage, D3DDECLUSAGE_POSITION);

    // Replayed, not recorded again: one warning for the two frames.
    DrawNode(node, &pixels);
    EXPECT_FALSE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), BLUE_ARGB));
    int warnings = 0;
    for (const LogLine& line : log.Lines())
        warnings += line.level == LOG_WARNING;
    EXPECT_EQ(warnings, 1);

    // New colours mark the pass for recording again, and they reach the pixels.
    ColorRGBA* colors = new ColorRGBA[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    node->SetColors(new ColorBuffer(4, colors));
    effect->SetupPasses();
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFF00FF00u));
}

TEST_F(Draw, IndicesThatCannotBeMadeSkipTheDraw)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    // An empty index buffer is not the same as a missing colour stream: a quad can go without
    // colours, but without its indices there is no telling which vertices form the triangles, so
    // the whole draw is dropped.
    node->SetIndices(new IntBuffer(0, nullptr));
    Attach(node);
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), BLUE_ARGB));
}

TEST_F(Draw, NullStreamStillDeclaresItsAttribute)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    // A null stream is treated differently from an empty buffer: the attribute stays in the
    // declaration and its stream is left unbound, whereas an empty buffer has its attribute left
    // out.
    node->SetColors(nullptr);
    TestEffect* effect = Attach(node);
    // Asks for a coordinate set that the node was not given. The set's number must arrive as the
    // usage index 3, even though it is the third element of the declaration.
    effect->settings.texCoordSets = {3};
    DrawNode(node);
    IDirect3DVertexDeclaration9* declaration = static_cast<IDirect3DVertexDeclaration9*>(
        effect->GetTestPass()->GetHandle());
    ASSERT_NE(declaration, nullptr);
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
    UINT count = MAXD3DDECLLENGTH + 1;
    ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
    // Position, colour, texture coordinates 3, and the end.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(elements[0].Usage, D3DDECLUSAGE_POSITION);
    EXPECT_EQ(elements[0].Type, D3DDECLTYPE_FLOAT3);
    EXPECT_EQ(elements[1].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(elements[1].Stream, 1);
    // The colour's layout follows the device: without pixel shaders it is a packed four-byte
    // colour, otherwise four floats. Declaration and buffer have to agree on this, or colours
    // would be read with the wrong stride.
    const bool bytes = renderer->GetCaps().pixelShaderLevel == SHADER_LEVEL_NONE;
    EXPECT_EQ(elements[1].Type, bytes ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_FLOAT4);
    EXPECT_EQ(elements[2].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(elements[2].UsageIndex, 3);
    EXPECT_EQ(elements[2].Type, D3DDECLTYPE_FLOAT2);
    // Starts as an invalid non-null pointer, so null afterwards means that the device reported
    // stream 1 as unbound.
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset = 0;
    UINT stride = 0;
    device->GetStreamSource(1, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(Draw, TriangleListDrawsEveryThirdIndexWithAllVertices)
{
    // 8 vertices, 12 indices: two quads, left and right.
    Pointer<Triangles> node = MakeTriangles(
        {Vector3(-1.0f, 1.0f, 0.5f), Vector3(-0.5f, 1.0f, 0.5f), Vector3(-0.5f, -1.0f, 0.5f), Vector3(-1.0f, -1.0f, 0.5f),
         Vector3(0.5f, 1.0f, 0.5f), Vector3(1.0f, 1.0f, 0.5f), Vector3(1.0f, -1.0f, 0.5f), Vector3(0.5f, -1.0f, 0.5f)},
        {RED}, {}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    Attach(node);
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(4, HEIGHT / 2), 0xFFFF0000u));
    // The quads end at -0.5 and begin at 0.5, so the centre stays clear. Twelve indices make four
    // triangles, and the right quad needs the last two of them and vertices 4 to 7: a count that
    // was too small would lose it.
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), BLUE_ARGB));
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 4, HEIGHT / 2), 0xFFFF0000u));
}

TEST_F(Draw, HardwareLightsTakeTheLightsData)
{
    Pointer<Light> spot = new Light(Light::SPOT, String("spot"));
    spot->diffuse = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    spot->specular = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    spot->ambient = ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f);
    spot->angle = 0.25f;
    spot->falloff = 2.0f;
    spot->attenuationEnabled = false;
    Transform place;
    place.translation = Vector3(1.0f, 2.0f, 3.0f);
    // The flag is cleared by hand because the translation is written straight into the field. Left
    // set, it would say that the transform does nothing.
    place.isIdentity = false;
    spot->SetWorldTransform(place);
    Pointer<Light> point = new Light(Light::POINT, String("point"));
    point->attenuationEnabled = true;
    point->attenuationConstant = 0.5f;
    point->attenuationLinear = 0.25f;
    point->attenuationQuadratic = 0.125f;
    point->SetWorldTransform(place);

    DrawFrame([&]() {
        // The light joins the list before it is enabled, and its place there is its slot on the
        // device: the spot gets 0 and the point light 1.
        renderer->GetLights().Append(spot);
        renderer->EnableLight(spot);
        renderer->GetLights().Append(point);
        renderer->EnableLight(point);
        D3DLIGHT9 light;
        ASSERT_EQ(device->GetLight(0, &light), D3D_OK);
        EXPECT_EQ(light.Type, D3DLIGHT_SPOT);
        EXPECT_EQ(light.Diffuse.g, 0.25f);
        EXPECT_EQ(light.Position.x, 1.0f);
        EXPECT_EQ(light.Position.z, 3.0f);
        EXPECT_EQ(light.Direction.z, 1.0f);
        // The light holds half the cone's angle and Direct3D 9 wants the full one, so the inner
        // cone is 2 * 0.25 = 0.5. The outer cone is slightly wider at 2.1 * 0.25 = 0.525.
        EXPECT_FLOAT_EQ(light.Theta, 0.5f);
        EXPECT_FLOAT_EQ(light.Phi, 2.1f * 0.25f);
        EXPECT_EQ(light.Falloff, 2.0f);
        // About the square root of the largest float, which is the greatest range Direct3D 9
        // accepts for a light.
        EXPECT_FLOAT_EQ(light.Range, 1.8446743e19f);
        // With attenuation switched off the factors are 1 and 0, so the light keeps its full
        // strength at any distance. The point light below passes its own factors on.
        EXPECT_EQ(light.Attenuation0, 1.0f);
        EXPECT_EQ(light.Attenuation1, 0.0f);
        ASSERT_EQ(device->GetLight(1, &light), D3D_OK);
        EXPECT_EQ(light.Type, D3DLIGHT_POINT);
        EXPECT_EQ(light.Attenuation0, 0.5f);
        EXPECT_EQ(light.Attenuation2, 0.125f);
        EXPECT_EQ(light.Falloff, 1.0f);
        BOOL enabled = FALSE;
        device->GetLightEnable(1, &enabled);
        EXPECT_TRUE(enabled);

        // Disabling mirrors enabling: the light leaves the list first, then DisableLight, which
        // takes no argument, switches off the slot just past the lights that remain.
        renderer->GetLights().RemoveAt(1);
        renderer->DisableLight();
        device->GetLightEnable(1, &enabled);
        EXPECT_FALSE(enabled);
        DWORD lighting = FALSE;
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
        // The spot is still on, so lighting as a whole stays enabled. It goes off only with the
        // last light, as the second half checks.
        EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
        renderer->GetLights().RemoveAt(0);
        renderer->DisableLight();
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
        EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
    });
}

TEST_F(Draw, DirectionalLightsShineAlongTheirDeviceDirection)
{
    // A quarter turn about y: the turning kind shines along +x, the fixed kind along +z.
    Transform turned;
    // The half angle of 45 degrees gives sine and cosine 0.70710678 each, a turn of 90 degrees
    // about y that carries +z to +x.
    turned.rotation = Quaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    turned.isIdentity = false;
    // The transform has a separate flag for its rotation, which must be cleared too for the turn
    // to count.
    turned.isRotationIdentity = false;
    Pointer<Light> fixed = new Light(Light::FIXED_DIRECTIONAL, String("fixed"));
    Pointer<Light> turning = new Light(Light::DIRECTIONAL, String("turning"));
    fixed->SetWorldTransform(turned);
    turning->SetWorldTransform(turned);

    DrawFrame([&]() {
        renderer->GetLights().Append(fixed);
        renderer->EnableLight(fixed);
        renderer->GetLights().Append(turning);
        renderer->EnableLight(turning);
        D3DLIGHT9 light;
        ASSERT_EQ(device->GetLight(0, &light), D3D_OK);
        EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
        // The fixed light ignores the transform, so its direction can be compared exactly. The
        // turning one goes through float arithmetic and is compared with a small margin.
        EXPECT_EQ(light.Direction.x, 0.0f);
        EXPECT_EQ(light.Direction.z, 1.0f);
        EXPECT_FLOAT_EQ(light.Range, Light::DEVICE_RANGE);
        ASSERT_EQ(device->GetLight(1, &light), D3D_OK);
        EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
        EXPECT_NEAR(light.Direction.x, 1.0f, 1e-6);
        EXPECT_NEAR(light.Direction.z, 0.0f, 1e-6);
        // Taken off from the last slot to the first, so that the number of lights left always
        // names the slot to switch off.
        renderer->GetLights().RemoveAt(1);
        renderer->DisableLight();
        renderer->GetLights().RemoveAt(0);
        renderer->DisableLight();
    });
}

TEST_F(Draw, OcclusionQueryCountsTheDrawnPixels)
{
    Pointer<Triangles> node = MakeQuad(-0.5f, 0.5f, 0.5f, -0.5f, RED);
    Attach(node);
    Pointer<OcclusionQuery> query = new OcclusionQuery;
    DrawFrame([&]() {
        renderer->BeginQuery(query);
        node->Draw(*renderer);
        renderer->EndQuery(query);
    });
    // Read after the frame has ended. The quad spans half the screen in each direction, so a
    // quarter of the pixels pass.
    EXPECT_EQ(query->GetVisiblePixels(), static_cast<uint32_t>((WIDTH / 2) * (HEIGHT / 2)));
    // Null is accepted by both calls and does nothing, so callers need not check for it.
    renderer->BeginQuery(nullptr);
    renderer->EndQuery(nullptr);
}

TEST_F(Draw, FailedDeclarationDropsTheWholeRecording)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    TestEffect* effect = Attach(node);
    renderer->failDeclarations = true;
    Pixels pixels;
    DrawNode(node, &pixels);
    // Without a declaration the vertices cannot be read, so the draw is skipped and the screen
    // keeps its clear colour.
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), BLUE_ARGB));
    TestPass* pass = effect->GetTestPass();
    // Neither half of the recording is kept, so the next application records afresh.
    EXPECT_EQ(pass->GetHandle(), nullptr);
    // The state block is dropped along with the declaration. If it survived alone, a later replay
    // would set the states without any vertex layout to go with them.
    EXPECT_EQ(pass->GetRenderStateBlock()->GetHandle(), nullptr);
    EXPECT_TRUE(pass->IsDirty());

    renderer->failDeclarations = false;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFFFF0000u));
    EXPECT_NE(pass->GetHandle(), nullptr);
    EXPECT_NE(pass->GetRenderStateBlock()->GetHandle(), nullptr);
}

TEST_F(Draw, PrimitivesWithoutIndicesStartAtTheFirstVertex)
{
    // Vertices top left, top right, bottom right, bottom left: one triangle is the upper
    // right half.
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    TestEffect* effect = Attach(node);
    // Limits the draw to vertices 0, 1 and 2, which are top left, top right and bottom right.
    // Starting anywhere else would fill another half, so one corner is expected red and the
    // opposite one blue.
    effect->settings.primitiveCount = 1;
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH - 8, 8), 0xFFFF0000u));
    EXPECT_TRUE(NearColor(pixels.At(8, HEIGHT - 8), BLUE_ARGB));
}

TEST_F(Draw, StreamsGivenDirectlyDrawWithTheDeclarationInForce)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, RED);
    TestEffect* effect = Attach(node);
    // The pass declares position and colour, ends its recording, then draws the node's
    // buffers itself.
    effect->settings.endWithEmptyDraw = true;
    effect->settings.afterEmptyDraw = [&](Renderer& r) {
        r.DrawIndexedStreams(node->GetVertices(), node->GetIndices(), nullptr, nullptr);
    };
    Pixels pixels;
    // The first frame records the pass and the second replays it. In both the pass must leave its
    // declaration in force for the draw that follows.
    for (int frame = 0; frame < 2; ++frame)
    {
        DrawNode(node, &pixels);
        EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFFFF0000u)) << "frame " << frame;
    }
}

TEST_F(Draw, StripLineOfOneIndexDrawsNothing)
{
    Pointer<StripLines> node = new StripLines;
    Vector3* points = new Vector3[2]{Vector3(-1.0f, 0.0f, 0.5f), Vector3(1.0f, 0.0f, 0.5f)};
    node->SetVertices(new Vector3Buffer(2, points));
    ColorRGBA* colors = new ColorRGBA[2]{RED, RED};
    node->SetColors(new ColorBuffer(2, colors));
    // A strip of n indices makes n - 1 lines, so a single index makes none. The two vertices are
    // there, which means a count taken from them instead would draw a line.
    node->SetIndices(new IntBuffer(1, new int32_t[1]{0}));
    Attach(node);
    Pixels pixels;
    DrawNode(node, &pixels);
    // Samples the row every seventh pixel, since a stray line could be shorter than the full
    // width.
    for (int32_t x = 0; x < WIDTH; x += 7)
        EXPECT_TRUE(NearColor(pixels.At(x, HEIGHT / 2), BLUE_ARGB)) << x;
    // Two indices make the line.
    node->SetIndices(new IntBuffer(2, new int32_t[2]{0, 1}));
    DrawNode(node, &pixels);
    // The line lies at y = 0, exactly between the two middle rows of pixels. Either row may
    // receive it, so red in one of them is enough.
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFFFF0000u, 8) ||
                NearColor(pixels.At(WIDTH / 2, HEIGHT / 2 - 1), 0xFFFF0000u, 8));
}

}
