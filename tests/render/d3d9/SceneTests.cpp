// A small scene end to end: built in memory, saved as "Main.STR", packed into an archive by
// our RAR writer, attached to the file system, loaded through the STR codec and drawn for
// several frames in the engine's own window by the renderer of the "DirectX9" module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CodecManager.h"
#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/FileManager.h"
#include "core/LinkVisitor.h"
#include "core/MemoryFile.h"
#include "core/Stream.h"
#include "core/SystemWindow.h"
#include "codecs/STRSceneCodec.h"
#include "render/RenderStateBlock.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneNode.h"
#include "scene/Vector3Buffer.h"
#include "tests/render/d3d9/D3D9TestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/rar/RarWriter.h"

using namespace Qyx;

namespace QyxTest
{

// The test effect as a scene class: it streams whether it is lit, and the test points its
// settings at the scene's light after loading.
class SceneTestEffect : public TestEffect
{
    QYX_DECLARE_CLASS(SceneTestEffect)

public:
    int Save(Stream& stream) override
    {
        if (GeometryNodeEffect::Save(stream) != 0)
            return 1;
        return stream.WriteBool(lit);
    }
    int Load(Stream& stream) override
    {
        if (GeometryNodeEffect::Load(stream) != 0)
            return 1;
        return stream.ReadBool(lit);
    }

    bool lit = false;
};

QYX_IMPLEMENT_CLASS(SceneTestEffect, Qyx::GeometryNodeEffect)
QYX_REGISTER_CLASS(SceneTestEffect)

}

using namespace QyxTest;
using QyxTools::RarWriter;

namespace
{

const int32_t WIDTH = 160;
const int32_t HEIGHT = 120;

Triangles* MakeScenePanel(const char* name, float left, float right, const ColorRGBA& color, bool lit)
{
    // A panel 2 high in the plane z = 0, facing the camera at z = -5.
    Triangles* panel = MakeQuad(left, 1.0f, right, -1.0f, color, 0.0f);
    panel->SetName(String(name));
    if (lit)
    {
        Vector3* normals = new Vector3[4];
        for (int i = 0; i < 4; ++i)
            normals[i] = Vector3(0.0f, 0.0f, -1.0f);
        panel->SetNormals(new Vector3Buffer(4, normals));
    }
    SceneTestEffect* effect = new SceneTestEffect;
    effect->lit = lit;
    panel->SetEffect(effect);
    return panel;
}

SceneNode* MakeScene()
{
    SceneNode* root = new SceneNode(String("root"));
    Camera* camera = new Camera(String("camera"));
    Transform eye;
    eye.translation = Vector3(0.0f, 0.0f, -5.0f);
    eye.isIdentity = false;
    camera->SetLocalTransform(eye);
    root->AttachChild(camera);
    Light* sun = new Light(Light::DIRECTIONAL, String("sun"));
    sun->diffuse = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    sun->ambient = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    sun->specular = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    root->AttachChild(sun);
    root->AttachChild(MakeScenePanel("lit", -2.5f, -0.5f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), true));
    root->AttachChild(MakeScenePanel("coloured", 0.5f, 2.5f, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), false));
    return root;
}

std::vector<uint8_t> SceneFileBytes(Object* root)
{
    STRSceneCodec codec;
    const std::string path = MakeTempDir("scene") + "/Main.STR";
    File file{String(path.c_str())};
    EXPECT_EQ(codec.Save(&file, root), 0);
    return ReadFileBytes(path);
}

class Scene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        for (const char* name : {"STRSceneCodec", "RAR2FileCodec"})
            ASSERT_EQ(CodecManager::LoadCodec(String(name), nullptr), 0) << name;
        ASSERT_EQ(LoadRenderer(String("DirectX9")), 0);
        renderer = static_cast<DirectX9Renderer*>(GlobalRenderer.Get());
    }
    void TearDown() override
    {
        root.Reset();
        if (renderer)
            renderer->CloseWindow();
        ReleaseRenderer();
        EngineTerminate();
    }

    DirectX9Renderer* renderer = nullptr;
    GraphHolder root;
};

TEST_F(Scene, ArchivedSceneIsDrawnFrameAfterFrame)
{
    // The scene file inside an archive, attached as the program attaches its media.
    {
        Pointer<Object> built = MakeScene();
        RarWriter writer;
        writer.AddFile("Main.STR", SceneFileBytes(built));
        const std::vector<uint8_t> archive = writer.Write();
        MemoryFile* file = new MemoryFile(String("Media.rar2"));
        uint8_t* bytes = new uint8_t[archive.size()];
        std::memcpy(bytes, archive.data(), archive.size());
        file->SetSource(bytes, static_cast<uint32_t>(archive.size()));
        ASSERT_EQ(FileManager::AttachArchive(file, String("")), 0);
    }
    File* sceneFile = FileManager::FindFile(String("Main.STR"));
    ASSERT_NE(sceneFile, nullptr);
    Object* loaded = nullptr;
    ASSERT_EQ(LoadSceneFromFile(sceneFile, &loaded), 0);
    root.Reset(loaded);
    ASSERT_TRUE(root->IsOfType(SceneNode::TYPE));
    SceneNode* scene = static_cast<SceneNode*>(root.Get());

    Camera* camera = static_cast<Camera*>(scene->FindObjectByName(String("camera")));
    Light* sun = static_cast<Light*>(scene->FindObjectByName(String("sun")));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(sun, nullptr);
    ObjectArray effects(4, 4);
    scene->CollectObjectsOfType(&SceneTestEffect::TYPE, effects);
    ASSERT_EQ(effects.GetCount(), 2);
    for (int32_t i = 0; i < effects.GetCount(); ++i)
    {
        SceneTestEffect* effect = static_cast<SceneTestEffect*>(effects[i]);
        effect->settings.useCamera = true;
        effect->settings.shaders = !effect->lit;
        effect->settings.colors = !effect->lit;
        effect->settings.normals = effect->lit;
        effect->settings.light = effect->lit ? sun : nullptr;
        if (effect->lit)
        {
            effect->settings.states = [](RenderStateBlock& block) {
                block.diffuse = ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f);
                block.ambient = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            };
        }
    }

    // The engine's own window, windowed.
    const int32_t mode = FindWindowedMode(*renderer);
    ASSERT_GE(mode, 0);
    ASSERT_EQ(renderer->OpenWindow(mode, String("vellmora"), nullptr, 0, 0, WIDTH, HEIGHT), 0);
    IDirect3DDevice9* device = renderer->GetDevice();
    ASSERT_NE(device, nullptr);
    renderer->SetCamera(camera);

    const int32_t frames = 5;
    void* recorded = nullptr;
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        PumpMessages();
        scene->UpdateSubtree(0.02, true);
        renderer->Clear(CLEAR_COLOR | CLEAR_DEPTH, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        ASSERT_EQ(renderer->BeginFrame(), 0);
        scene->CullAndDraw(*renderer);
        Pixels pixels;
        ASSERT_TRUE(ReadRenderTarget(device, pixels));
        ASSERT_EQ(renderer->EndFrame(), 0);

        // The camera at z = -5 sees the panels at depth 5: x' = 0.3018 x, y' = 0.4024 y on
        // the screen, so the lit panel is near pixel (44, 60) and the coloured one near
        // (116, 60), with black between them and above.
        EXPECT_TRUE(NearColor(pixels.At(44, 60), 0xFFFF7F00u, 4)) << "frame " << frame;
        EXPECT_TRUE(NearColor(pixels.At(116, 60), 0xFF00FF00u)) << "frame " << frame;
        EXPECT_TRUE(NearColor(pixels.At(80, 60), 0xFF000000u)) << "frame " << frame;
        EXPECT_TRUE(NearColor(pixels.At(44, 10), 0xFF000000u)) << "frame " << frame;

        // Recorded on the first frame, replayed after it.
        SceneTestEffect* effect = static_cast<SceneTestEffect*>(effects[0]);
        ASSERT_NE(effect->GetTestPass(), nullptr);
        if (frame == 0)
            recorded = effect->GetTestPass()->GetHandle();
        EXPECT_EQ(effect->GetTestPass()->GetHandle(), recorded);
        EXPECT_EQ(effect->GetTestPass()->applyCount, frame + 1);
    }
    EXPECT_NE(recorded, nullptr);
}

}
