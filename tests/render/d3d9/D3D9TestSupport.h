#ifndef QYX_TESTS_RENDER_D3D9_D3D9TESTSUPPORT_H
#define QYX_TESTS_RENDER_D3D9_D3D9TESTSUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Matrix4.h"
#include "core/Vector2.h"
#include "core/Pointer.h"
#include "render/GeometryNodeEffect.h"
#include "render/LightReference.h"
#include "render/Pass.h"
#include "render/PixelShader.h"
#include "render/Technique.h"
#include "render/TextureEffect.h"
#include "render/VertexShader.h"
#include "render/d3d9/DirectX9Renderer.h"
#include "scene/BaseTexture.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/Texture.h"
#include "scene/Triangles.h"
#include "scene/VolumeImage.h"

namespace QyxTest
{

// What the device of this test program reports. The program runs under several names; Wine's
// per-program settings (HKCU\Software\Wine\AppDefaults\<name>\Direct3D) lower the shader
// model for all but the plain one.
struct ShaderLevelVariant
{
    const char* suffix;
    // MaxShaderModelVS/PS; negative: not set.
    int32_t maxShaderModel;
    Qyx::ShaderLevel vertexLevel;
    Qyx::ShaderLevel pixelLevel;
};
extern const ShaderLevelVariant SHADER_LEVEL_VARIANTS[4];
// The variant this program runs as (by its file name).
const ShaderLevelVariant& CurrentVariant();
std::string ProgramBaseName();

// The windowed entry with a 32-bit back buffer with alpha and a D24S8 depth buffer, else the
// first windowed one; -1 when there is none.
int32_t FindWindowedMode(const Qyx::Renderer& renderer);

// The Direct3D 9 renderer with a plain Win32 window standing in for the engine's system
// window, and a way to add modes that the adapter does not list. The window is hidden unless
// asked for: on Xvfb without a window manager, hiding or destroying a shown window costs
// Wine two seconds, and the device draws into its back buffer either way.
class WindowedRenderer : public Qyx::DirectX9Renderer
{
public:
    explicit WindowedRenderer(bool visible = false) : m_visible(visible) {}
    ~WindowedRenderer() override;
    void AddMode(const Qyx::VideoMode& mode);
    int32_t FindWindowedMode() const { return QyxTest::FindWindowedMode(*this); }
    // Device objects in the resource table.
    int32_t CountResources() const { return GetResourceCount(); }
    // While set, every vertex declaration fails to be made.
    bool failDeclarations = false;
    // While set, no render target gets a depth surface of its own.
    bool failDepthSurfaces = false;
    // Capabilities that Wine cannot lower through its settings: changes what CreateDevice
    // filled before it returns (so before any buffer is made).
    std::function<void(Qyx::RendererCaps&)> capsOverride;

    int CreateDevice(int32_t modeIndex, const Qyx::String& title, Qyx::WindowHandle hostWindow, int32_t x, int32_t y,
                     int32_t width, int32_t height) override;

protected:
    int CreateRenderWindow(const Qyx::String& title, Qyx::WindowHandle hostWindow, bool fullScreen,
                           int32_t colorBits, int32_t x, int32_t y, int32_t width, int32_t height) override;
    int DestroyRenderWindow() override;
    HRESULT CreateDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
    HRESULT CreateDepthSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface9** out) override;

private:
    bool m_visible;
};

// Pixels of a surface as 0xAARRGGBB, row 0 at the top.
struct Pixels
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(int32_t x, int32_t y) const { return argb[static_cast<size_t>(y) * width + x]; }
};
// GetRenderTargetData into a system-memory copy; 32-bit formats only.
bool ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface, Pixels& out);
bool ReadRenderTarget(IDirect3DDevice9* device, Pixels& out);
// Level 0 of the texture's device texture; false when it has none.
bool ReadTexture(IDirect3DDevice9* device, Qyx::Texture* texture, Pixels& out);

// Colours compared channel by channel with a tolerance, alpha left out unless asked.
testing::AssertionResult NearColor(uint32_t actual, uint32_t expected, int32_t tolerance = 3, bool alpha = false);
std::string ColorText(uint32_t argb);
// How many pixels are not near the colour.
int32_t CountOtherThan(const Pixels& pixels, uint32_t argb);

// What a test pass binds and how it ends.
struct TestPassSettings
{
    bool colors = true;
    bool normals = false;
    // Texture-coordinate sets bound from the node.
    std::vector<int32_t> texCoordSets;
    // Textures by stage (null: none bound).
    std::vector<Qyx::BaseTexture*> textures;
    // Unlit shaders of the device's level (position, colour, texture coordinate 0 when a
    // texture is bound); fixed function at level 4.
    bool shaders = false;
    // The node's world transform and the renderer camera's view and projection; otherwise
    // identities, so that positions are clip-space coordinates.
    bool useCamera = false;
    Qyx::Light* light = nullptr;
    // Viewport set by the pass, when its size is not zero.
    Qyx::Vector2 viewportOrigin{0.0f, 0.0f};
    Qyx::Vector2 viewportSize{0.0f, 0.0f};
    // Draw(0) and answer 1 instead of letting the node draw.
    bool endWithEmptyDraw = false;
    // Answer 1 without any draw (the recording is left open).
    bool drawsNothing = false;
    // Draw this many primitives without indices and answer 1 (when above 0).
    int32_t primitiveCount = 0;
    // Run after the empty draw that ended the recording.
    std::function<void(Qyx::Renderer&)> afterEmptyDraw;
    // Anything more the pass does inside its Apply.
    std::function<void(Qyx::Renderer&)> extra;
    // Changes to the pass's block, made by Setup.
    std::function<void(Qyx::RenderStateBlock&)> states;
};

class TestEffect;

// A pass whose Apply binds what its settings name.
class TestPass : public Qyx::Pass
{
public:
    explicit TestPass(TestEffect* effect);
    ~TestPass() override;
    int Apply() override;
    void Setup() override;
    int32_t applyCount = 0;

private:
    TestEffect* m_effect;
    Qyx::Pointer<Qyx::VertexShader> m_vertexShader;
    Qyx::Pointer<Qyx::PixelShader> m_pixelShader;
};

class TestTechnique : public Qyx::Technique
{
public:
    explicit TestTechnique(TestEffect* effect);
    bool Build() override;

private:
    TestEffect* m_effect;
};

class TestEffect : public Qyx::GeometryNodeEffect
{
public:
    TestEffect();
    TestPassSettings settings;
    // The one pass, once the technique is chosen (first draw).
    TestPass* GetTestPass() const;
};

// A node of triangles from clip-space positions, one colour a vertex (or one for all),
// texture coordinates of set 0 when given, and indices 0..n-1 when none are given.
Qyx::Triangles* MakeTriangles(const std::vector<Qyx::Vector3>& positions, const std::vector<Qyx::ColorRGBA>& colors,
                              const std::vector<Qyx::Vector2>& texCoords = {},
                              const std::vector<int32_t>& indices = {});
// An image of the given pixels (rows bottom row first), and a cube image of six square faces
// of one colour each (+X, -X, +Y, -Y, +Z, -Z).
Qyx::Image* MakeImage(int32_t width, int32_t height, int32_t format, const std::vector<uint8_t>& pixels);
Qyx::VolumeImage* MakeCubeImage(int32_t edge, const std::vector<uint32_t>& faceColors);

// Two triangles covering the rectangle, clockwise as seen (so drawn with the default
// culling); texture coordinates (0,0) at the top left, (1,1) at the bottom right.
Qyx::Triangles* MakeQuad(float left, float top, float right, float bottom, const Qyx::ColorRGBA& color,
                         float z = 0.5f);

// The Direct3D 9 renderer with a small windowed device: the global renderer for each test.
class DeviceTest : public testing::Test
{
protected:
    static constexpr int32_t WIDTH = 64;
    static constexpr int32_t HEIGHT = 64;

    void SetUp() override;
    void TearDown() override;

    // Clear (colour and depth), BeginScene, draw, read the target back, EndScene.
    void DrawFrame(const std::function<void()>& draw, Pixels* pixels = nullptr);
    void DrawNode(Qyx::GeometryNode* node, Pixels* pixels = nullptr);
    // The node with a new TestEffect, which the node holds.
    TestEffect* Attach(Qyx::GeometryNode* node);
    // Closes the window and answers what the device's last Release returns (0 when the
    // renderer left no reference behind).
    ULONG CloseAndReleaseDevice();

    WindowedRenderer* renderer = nullptr;
    IDirect3DDevice9* device = nullptr;
    Qyx::ColorRGBA clearColor{0.0f, 0.0f, 1.0f, 1.0f};
};

// 0xFFRRGGBB.
uint32_t Argb(int r, int g, int b);

// A skin of the node's four vertices on one bone that moves them by (1, 0, 0), attached to
// the node; bind pose = the node's positions, normals along -z, tangents along +x.
Qyx::SkinController* AttachOneBoneSkin(Qyx::Triangles* node, Qyx::Pointer<Qyx::SceneNode>& bone);

// A device test whose camera's matrices are identities, so that positions are clip-space
// coordinates, with a directional light along +z (the way the camera looks) and a white
// texture for the lit effects.
class ClipSpaceTest : public DeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Ma (0.2), Md (0.5), no specular or emissive colour, the white texture, and the light
    // where the effect has one.
    void PrepareLit(Qyx::TextureEffect* effect, Qyx::LightReference* reference);

    Qyx::Pointer<Qyx::Camera> camera;
    Qyx::Pointer<Qyx::Light> light;
    Qyx::Pointer<Qyx::Texture> white;
};

}

#endif
