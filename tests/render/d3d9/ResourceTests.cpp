/*
 * Drives the renderer with textures, buffers, shaders and render targets, then asks the Direct3D 9
 * device what it actually holds. Binding or drawing a resource makes its device object, which
 * GetHandle returns for the tests to check for format, pool, size and bytes. The dirty flag ties
 * the tests together: a finished upload clears it, a failed one leaves it set, and a change made
 * to the data directly goes unseen until it is set. Target pushes and pops must pair up, and
 * references that the device hands out are released by the test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/OcclusionQuery.h"
#include "scene/ColorBuffer.h"
#include "scene/CubeTexture.h"
#include "scene/IntBuffer.h"
#include "scene/VolumeTexture.h"
#include "tests/render/d3d9/D3D9TestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using namespace QyxTest;

namespace
{

using Resources = DeviceTest;

// The bytes of level 0, row by row without the pitch's gap.
std::vector<uint8_t> LevelBytes(IDirect3DTexture9* texture, int32_t rowBytes, int32_t rows)
{
    // An empty result means the lock failed, so a comparison with the expected bytes fails instead
    // of reading through an unset pointer.
    std::vector<uint8_t> bytes;
    D3DLOCKED_RECT locked;
    // The read-only flag keeps the runtime from marking a managed level as changed, so looking at
    // the bytes does not trigger another upload to video memory.
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return bytes;
    for (int32_t r = 0; r < rows; ++r)
    {
        // Pitch is the distance in bytes between row starts and may exceed rowBytes, so rows are
        // found by Pitch while only rowBytes of each are copied.
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + r * locked.Pitch;
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    texture->UnlockRect(0);
    return bytes;
}

// Checks the row order, the channel order and the filler byte of an RGB upload in one comparison.
TEST_F(Resources, TextureRowsArriveBottomRowLast)
{
    Pointer<Texture> texture =
        new Texture(String("rows"), MakeImage(2, 2, IMAGE_FORMAT_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 1);
    renderer->SetTexture(texture, 0);
    IDirect3DTexture9* deviceTexture = static_cast<IDirect3DTexture9*>(texture->GetHandle());
    ASSERT_NE(deviceTexture, nullptr);
    D3DSURFACE_DESC desc;
    deviceTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // The image's second row comes first on the device, and each texel is stored blue, green, red:
    // (7, 8, 9) becomes 9, 8, 7, with 255 in the unused fourth byte. The first image row, starting
    // with (1, 2, 3), ends up last.
    const std::vector<uint8_t> expected = {9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(LevelBytes(deviceTexture, 8, 2), expected);
    IDirect3DBaseTexture9* stage = nullptr;
    device->GetTexture(0, &stage);
    EXPECT_EQ(stage, deviceTexture);
    // GetTexture adds a reference to what it returns, so it has to be given back or the texture
    // would outlive its owner.
    if (stage)
        stage->Release();
}

// One-byte images keep a single alpha byte per texel, while RGBA ones swap red and blue and keep
// alpha last: (1, 2, 3, 4) reads back as 3, 2, 1, 4. Both images are one row high, so row order
// plays no part.
TEST_F(Resources, AlphaAndRgbaImages)
{
    Pointer<Texture> alpha = new Texture(String("a"), MakeImage(2, 1, IMAGE_FORMAT_BYTE, {17, 34}), 1);
    Pointer<Texture> rgba = new Texture(String("rgba"), MakeImage(1, 1, IMAGE_FORMAT_RGBA, {1, 2, 3, 4}), 1);
    renderer->SetTexture(alpha, 0);
    renderer->SetTexture(rgba, 1);
    IDirect3DTexture9* alphaTexture = static_cast<IDirect3DTexture9*>(alpha->GetHandle());
    IDirect3DTexture9* rgbaTexture = static_cast<IDirect3DTexture9*>(rgba->GetHandle());
    ASSERT_NE(alphaTexture, nullptr);
    ASSERT_NE(rgbaTexture, nullptr);
    D3DSURFACE_DESC desc;
    alphaTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8);
    EXPECT_EQ(LevelBytes(alphaTexture, 2, 1), (std::vector<uint8_t>{17, 34}));
    rgbaTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(LevelBytes(rgbaTexture, 4, 1), (std::vector<uint8_t>{3, 2, 1, 4}));
}

TEST_F(Resources, FullMipChainIsCountedBack)
{
    Pointer<Texture> texture =
        new Texture(String("big"), MakeImage(256, 256, IMAGE_FORMAT_RGB, std::vector<uint8_t>(256 * 256 * 3, 90)), 0);
    renderer->SetTexture(texture, 0);
    // The texture was made with a level count of 0 and now reports the real one: 256, 128, 64, 32,
    // 16, 8, 4, 2, 1 is nine levels.
    EXPECT_EQ(texture->GetMipLevels(), 9);
    // D3DXFilterTexture filled the small levels from level 0.
    IDirect3DTexture9* deviceTexture = static_cast<IDirect3DTexture9*>(texture->GetHandle());
    ASSERT_NE(deviceTexture, nullptr);
    D3DLOCKED_RECT locked;
    // Level 8 is the last of the nine and a single texel. The image is uniformly 90, so averaging
    // has to give 90 again, whatever the filter.
    ASSERT_EQ(deviceTexture->LockRect(8, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[1], 90);
    deviceTexture->UnlockRect(8);
}

TEST_F(Resources, FailedLockLeavesTheTextureDirty)
{
    Pointer<Texture> texture = new Texture(String("locked"), MakeImage(1, 1, IMAGE_FORMAT_RGB, {10, 20, 30}), 1);
    renderer->SetTexture(texture, 0);
    IDirect3DTexture9* deviceTexture = static_cast<IDirect3DTexture9*>(texture->GetHandle());
    ASSERT_NE(deviceTexture, nullptr);
    // Writing into the image does not set the flag by itself, hence the explicit SetDirty.
    texture->GetImage()->GetData()[0] = 99;
    texture->SetDirty(true);

    D3DLOCKED_RECT held;
    // A level that is already locked cannot be locked again, so holding this lock makes the
    // renderer's own upload fail.
    ASSERT_EQ(deviceTexture->LockRect(0, &held, nullptr, 0), D3D_OK);
    renderer->SetTexture(texture, 0);
    EXPECT_TRUE(texture->IsDirty());
    deviceTexture->UnlockRect(0);

    // Because the flag survived the failure, simply binding again repeats the upload. The new red
    // value 99 then shows as the third byte.
    renderer->SetTexture(texture, 0);
    EXPECT_FALSE(texture->IsDirty());
    EXPECT_EQ(LevelBytes(deviceTexture, 4, 1), (std::vector<uint8_t>{30, 20, 99, 255}));
}

TEST_F(Resources, TexturesWithoutDeviceObjectsUnsetTheStage)
{
    Pointer<Texture> picture = new Texture(String("p"), MakeImage(1, 1, IMAGE_FORMAT_RGB, {1, 2, 3}), 1);
    VolumeImage* slices = MakeCubeImage(2, {0, 0, 0, 0, 0, 0});
    Pointer<VolumeTexture> volume = new VolumeTexture(String("v"), slices, 1);
    Pointer<Texture> empty = new Texture(String("e"), nullptr, 1);
    struct Case
    {
        BaseTexture* texture;
        const char* what;
    };
    const Case cases[] = {{volume, "volume"}, {empty, "no image"}, {nullptr, "null"}};
    for (const Case& c : cases)
    {
        // A real texture goes into the stage first, so a renderer that merely ignored the next
        // call would leave it there and fail the check.
        renderer->SetTexture(picture, 2);
        renderer->SetTexture(c.texture, 2);
        // Starts as a non-null dummy, so a null afterwards must have been written by GetTexture.
        IDirect3DBaseTexture9* stage = reinterpret_cast<IDirect3DBaseTexture9*>(1);
        device->GetTexture(2, &stage);
        EXPECT_EQ(stage, nullptr) << c.what;
    }
    EXPECT_FALSE(volume->IsBound());
    EXPECT_TRUE(empty->IsDirty());
}

TEST_F(Resources, CubeTextureGoesThroughSystemMemory)
{
    Pointer<CubeTexture> cube =
        new CubeTexture(String("cube"), MakeCubeImage(8, {0x102030, 0x405060, 1, 2, 3, 0xA0B0C0}), 1);
    renderer->SetTexture(cube, 0);
    IDirect3DCubeTexture9* deviceTexture = static_cast<IDirect3DCubeTexture9*>(cube->GetHandle());
    ASSERT_NE(deviceTexture, nullptr);
    D3DSURFACE_DESC desc;
    deviceTexture->GetLevelDesc(0, &desc);
    // A default-pool cube texture that is not dynamic cannot be locked, so its description is
    // checked here rather than its bytes.
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_FALSE(cube->IsDirty());
    EXPECT_EQ(cube->GetMipLevels(), 1);
}

TEST_F(Resources, IndicesAreThirtyTwoBitsOnThisDevice)
{
    // 70000 does not fit in 16 bits and would be cut to 4464, so reading it back unchanged proves
    // the indices kept their full width.
    int32_t* values = new int32_t[3]{0, 70000, 2};
    Pointer<IntBuffer> indices = new IntBuffer(3, values);
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    node->SetIndices(indices);
    Attach(node);
    DrawNode(node);
    IDirect3DIndexBuffer9* buffer = static_cast<IDirect3DIndexBuffer9*>(indices->GetHandle());
    ASSERT_NE(buffer, nullptr);
    D3DINDEXBUFFER_DESC desc;
    buffer->GetDesc(&desc);
    // Wine's MaxVertexIndex is 16777215.
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    // Three indices of four bytes each.
    EXPECT_EQ(desc.Size, 12u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const int32_t*>(data)[1], 70000);
    buffer->Unlock();
}

TEST_F(Resources, ColourBufferLayoutFollowsThePixelShaderLevel)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f));
    Attach(node);
    DrawNode(node);
    IDirect3DVertexBuffer9* buffer = static_cast<IDirect3DVertexBuffer9*>(node->GetColors()->GetHandle());
    ASSERT_NE(buffer, nullptr);
    D3DVERTEXBUFFER_DESC desc;
    buffer->GetDesc(&desc);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    // Without pixel shaders each colour is packed into four bytes, 16 for the quad: alpha 0.8
    // gives 204 (CC), red 0.2 gives 51 (33), green 66 and blue 99 in hex. Otherwise each vertex
    // holds four floats, 64 bytes in all, and element 1 is the first vertex's green.
    if (renderer->GetCaps().pixelShaderLevel == SHADER_LEVEL_NONE)
    {
        EXPECT_EQ(desc.Size, 16u);
        EXPECT_EQ(static_cast<const uint32_t*>(data)[3], 0xCC336699u);
    }
    else
    {
        EXPECT_EQ(desc.Size, 64u);
        EXPECT_EQ(static_cast<const float*>(data)[1], 0.4f);
    }
    buffer->Unlock();
}

TEST_F(Resources, ShaderThatDoesNotAssembleIsReportedOnceAndNotRetried)
{
    Pointer<VertexShader> shader = new VertexShader;
    // The assembler takes no exponent notation.
    shader->SetProgram("vs_1_1\ndcl_position v0\nmov oPos, c1e-5\n");
    ScopedLogCapture log;
    renderer->SetVertexShader(shader);
    // The second bind must find the recorded failure and neither assemble nor log again. This
    // holds at every shader level, since the failure is in the text and not in the device.
    renderer->SetVertexShader(shader);
    size_t errors = 0;
    for (const LogLine& line : log.Lines())
        errors += line.level == LOG_ERROR ? 1 : 0;
    EXPECT_EQ(errors, 1u);
    EXPECT_TRUE(shader->HasAssemblyFailed());
    EXPECT_EQ(shader->GetHandle(), nullptr);
    IDirect3DVertexShader9* bound = reinterpret_cast<IDirect3DVertexShader9*>(1);
    device->GetVertexShader(&bound);
    EXPECT_EQ(bound, nullptr);

    // A new text is assembled.
    shader->SetProgram("vs_1_1\ndcl_position v0\nmov oPos, v0\n");
    renderer->SetVertexShader(shader);
    // Creating the shader needs device support, so success is expected only where vertex shaders
    // exist.
    if (renderer->GetCaps().vertexShaderLevel != SHADER_LEVEL_NONE)
    {
        EXPECT_NE(shader->GetHandle(), nullptr);
    }
    device->SetVertexShader(nullptr);
}

TEST_F(Resources, NewProgramTextReleasesTheDeviceShader)
{
    if (renderer->GetCaps().pixelShaderLevel == SHADER_LEVEL_NONE)
        GTEST_SKIP() << "no pixel shaders on this device";
    Pointer<PixelShader> shader = new PixelShader;
    shader->SetProgram("ps.1.1\nmov r0, v0\n");
    renderer->SetPixelShader(shader);
    ASSERT_NE(shader->GetHandle(), nullptr);
    // Taken while the device shader exists, as the baseline for the count dropping by one below.
    const int32_t resources = renderer->CountResources();
    renderer->SetPixelShader(nullptr);
    shader->SetProgram("ps.1.1\ndef c0, 1, 0, 0, 1\nmov r0, c0\n");
    EXPECT_EQ(shader->GetHandle(), nullptr);
    EXPECT_TRUE(shader->IsDirty());
    EXPECT_EQ(renderer->CountResources(), resources - 1);
    // The first four floats of the identity matrix, 1, 0, 0, 0, go into register 0. The array read
    // back into starts at zero, so the 1 has to come from the device.
    renderer->SetPixelShaderConstants(0, Matrix4::IDENTITY.m, 1);
    float constant[4] = {};
    device->GetPixelShaderConstantF(0, constant, 1);
    EXPECT_EQ(constant[0], 1.0f);
}

TEST_F(Resources, TargetThatCannotBeMadeStillPairsItsPop)
{
    Pointer<Texture> imageless = new Texture(String("no image"), nullptr, 1);
    // Each GetRenderTarget call adds a reference. This one is held to the end, so the pointer
    // stays valid for both comparisons.
    IDirect3DSurface9* before = nullptr;
    device->GetRenderTarget(0, &before);
    renderer->PushTextureTarget(imageless);
    // A failed push still takes a stack entry, otherwise the caller's matching pop would remove
    // somebody else's target.
    EXPECT_EQ(renderer->GetRenderTargetDepth(), 1);
    IDirect3DSurface9* during = nullptr;
    device->GetRenderTarget(0, &during);
    EXPECT_EQ(during, before);
    during->Release();
    EXPECT_EQ(renderer->GetViewportWidth(), WIDTH);

    // An ordinary texture pushed on top of it discards too (nothing drawn above a target
    // that cannot be made may land beneath it); it comes off first, the failed entry after.
    Pointer<Texture> target = new Texture(String("t"), new Image(String(""), IMAGE_FORMAT_RGBA, 8, 8), 1);
    renderer->PushTextureTarget(target);
    EXPECT_EQ(renderer->GetRenderTargetDepth(), 2);
    EXPECT_EQ(renderer->GetViewportWidth(), WIDTH);
    EXPECT_TRUE(renderer->IsDiscarding());
    // Pushing null acts as a pop. It removes the ordinary texture, but the failed entry is still
    // below, so drawing stays discarded until the second pop.
    renderer->PushTextureTarget(nullptr);
    EXPECT_TRUE(renderer->IsDiscarding());
    EXPECT_EQ(renderer->GetViewportWidth(), WIDTH);
    renderer->PushTextureTarget(nullptr);
    EXPECT_EQ(renderer->GetRenderTargetDepth(), 0);
    EXPECT_FALSE(renderer->IsDiscarding());
    IDirect3DSurface9* after = nullptr;
    device->GetRenderTarget(0, &after);
    EXPECT_EQ(after, before);
    after->Release();
    before->Release();
    // A pop of an empty stack is harmless.
    renderer->PopRenderTarget();
}

TEST_F(Resources, CubeFaceTargetsTakeTheDrawing)
{
    Pointer<CubeTexture> cube = new CubeTexture(String("faces"), MakeCubeImage(8, {0, 0, 0, 0, 0, 0}), 1);
    renderer->PushCubeFaceTarget(2, cube);
    ASSERT_EQ(renderer->GetRenderTargetDepth(), 1);
    EXPECT_EQ(renderer->GetViewportWidth(), 8);
    renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // A null cube pops whatever is on top; the face number given need not match the one pushed.
    renderer->PushCubeFaceTarget(0, nullptr);
    EXPECT_EQ(renderer->GetViewportWidth(), WIDTH);

    IDirect3DCubeTexture9* deviceTexture = static_cast<IDirect3DCubeTexture9*>(cube->GetHandle());
    ASSERT_NE(deviceTexture, nullptr);
    IDirect3DSurface9* face = nullptr;
    // Direct3D orders the faces +X, -X, +Y, -Y, +Z, -Z, so face 2 pushed above is positive Y, and
    // the yellow of the clear must appear there.
    ASSERT_EQ(deviceTexture->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &face), D3D_OK);
    Pixels pixels;
    EXPECT_TRUE(ReadSurface(device, face, pixels));
    face->Release();
    ASSERT_EQ(pixels.width, 8);
    EXPECT_TRUE(NearColor(pixels.At(3, 3), 0xFFFFFF00u));

    // A face outside the six pushes an empty entry.
    renderer->PushCubeFaceTarget(6, cube);
    EXPECT_EQ(renderer->GetViewportWidth(), WIDTH);
    // The rejected face also took an entry, so it needs its own pop to bring the depth back to 0.
    renderer->PushCubeFaceTarget(0, nullptr);
    EXPECT_EQ(renderer->GetRenderTargetDepth(), 0);
}

TEST_F(Resources, ReleasingABufferFreesItsDeviceBuffer)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    Attach(node);
    DrawNode(node);
    Buffer* colors = node->GetColors();
    ASSERT_NE(colors->GetHandle(), nullptr);
    const int32_t resources = renderer->CountResources();
    renderer->ReleaseBuffer(colors);
    EXPECT_EQ(colors->GetHandle(), nullptr);
    // With its device copy gone the buffer must count as dirty, so that the next use uploads it in
    // full.
    EXPECT_TRUE(colors->IsDirty());
    EXPECT_EQ(renderer->CountResources(), resources - 1);
    // Releasing what is not bound only clears the record.
    renderer->ReleaseBuffer(colors);
    EXPECT_EQ(renderer->CountResources(), resources - 1);
}

TEST_F(Resources, ReplayUploadsOnlyWhatChanged)
{
    Pointer<Triangles> node = MakeQuad(-1.0f, 1.0f, 1.0f, -1.0f, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    // The returned effect is kept because its pass shows at the end whether the recording was
    // still valid.
    TestEffect* effect = Attach(node);
    Pixels pixels;
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFFFF0000u));
    ColorBuffer* colors = static_cast<ColorBuffer*>(node->GetColors());
    IDirect3DVertexBuffer9* deviceColors = static_cast<IDirect3DVertexBuffer9*>(colors->GetHandle());
    ASSERT_NE(deviceColors, nullptr);

    // Changed without telling the renderer: the replayed frame keeps the device copy.
    for (int i = 0; i < 4; ++i)
        colors->GetElements()[i] = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    // Still red: a replay goes by the dirty flag and does not compare contents.
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFFFF0000u));

    // Marked dirty: the replay uploads into the same device buffer, without recording anew.
    colors->SetDirty(true);
    DrawNode(node, &pixels);
    EXPECT_TRUE(NearColor(pixels.At(WIDTH / 2, HEIGHT / 2), 0xFF00FF00u));
    EXPECT_FALSE(colors->IsDirty());
    // The same pointer as before shows that the contents were rewritten in place. A new buffer
    // would leave the recorded frame referring to the old one.
    EXPECT_EQ(colors->GetHandle(), deviceColors);
    EXPECT_FALSE(effect->GetTestPass()->IsDirty());
}

}
