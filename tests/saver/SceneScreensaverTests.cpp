/*
 * Hands small hand-built scenes to a SceneScreensaver and checks what it does to them and what it
 * draws, with a recording renderer in place of a real one. Most tests share a fixture that starts
 * the engine, installs the renderer and makes the saver, in that order. A test first sets the
 * renderer's capabilities or the saver's settings, because TakeScene applies them to the scene it
 * is given. Afterwards it looks at the node tree, the sound nodes, or the calls that the renderer
 * and the audio recorder kept. The fade is checked both as a plain calculation and through the
 * colours of the drawn quad.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codecs/STRSceneCodec.h"
#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/EngineFunctions.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "render/SceneNodeEffect.h"
#include "render/ShadowmapEffect.h"
#include "saver/SceneScreensaver.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"
#include "scene/ScreensaverSet.h"
#include "scene/ScreensaverController.h"
#include "scene/SoundNode.h"
#include "scene/ColorBuffer.h"
#include "tests/saver/TestScreensaver.h"
#include "tests/scene/AudioCallRecorder.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using TestScreensaverBase = QyxTest::TestScreensaver;

namespace
{

// Stands in for the shadow-map effect: only its class name matters here.
class FakeShadowmapEffect : public SceneNodeEffect
{
public:
    static const TypeRecord TYPE;
    const TypeRecord* GetType() const override { return &TYPE; }
};
// This name makes the saver treat the fake as a shadow-map effect, while the parent record still
// marks it as a scene-node effect.
const TypeRecord FakeShadowmapEffect::TYPE("Qyx.ShadowmapEffect", &SceneNodeEffect::TYPE);

class SceneScreensaverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine comes first: the renderer and the saver are set up on top of it.
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = QyxTest::InstallRecordingRenderer();
        renderer->Caps().maxSimultaneousTextures = 8;
        saver = new SceneScreensaver();
    }
    void TearDown() override
    {
        // Tests leave a camera or the screen quad set in the renderer. These are let go first,
        // then the saver, and only then the renderer and the engine, so that the saver's objects
        // are released while both still exist.
        renderer->SetCurrentGeometry(nullptr);
        renderer->SetCamera(nullptr);
        saver = nullptr;
        ReleaseRenderer();
        EngineTerminate();
    }

    // root with a shadow effect, a plain effect, a sound effect, "music" and "Music".
    SceneNode* MakeScene()
    {
        SceneNode* root = new SceneNode(String("root"));
        SceneNode* group = new SceneNode(String("group"));
        root->AttachChild(group);
        // The group holds the effects; these members are plain pointers that the next MakeScene
        // call overwrites. Once a scene has lost its shadow effect, the pointer to it must not be
        // used.
        shadow = new FakeShadowmapEffect();
        plain = new SceneNodeEffect(String("plain"));
        group->AttachEffect(plain);
        group->AttachEffect(shadow);
        // Two of the names differ only in case, which shows whether the music is found by its
        // exact name.
        for (const char* name : {"wind", "music", "Music"})
        {
            SoundNode* sound = new SoundNode(String(name));
            // Starts audible and enabled, so that a change to either by TakeScene can be seen.
            sound->SetVolume(80);
            sound->SetEnabled(true);
            group->AttachChild(sound);
        }
        return root;
    }
    SoundNode* Sound(const char* name)
    {
        // Needs a scene that was already taken, since the root is used without a check. Gives null
        // when the name is missing or belongs to another kind of node.
        return dynamic_cast<SoundNode*>(saver->GetSceneRoot()->FindObjectByName(String(name)));
    }
    SceneNode* Group() { return dynamic_cast<SceneNode*>(saver->GetSceneRoot()->FindObjectByName(String("group"))); }

    QyxTest::RecordingRenderer* renderer = nullptr;
    Pointer<SceneScreensaver> saver;
    SceneNodeEffect* shadow = nullptr;
    SceneNodeEffect* plain = nullptr;
};

}

TEST_F(SceneScreensaverTest, MainSceneLoadsThroughTheFileManager)
{
    ASSERT_EQ(CodecManager::LoadCodec(String("STRSceneCodec"), nullptr), 0);
    {
        QyxTest::ScopedLogCapture log;
        // Nothing is attached to the file manager yet, so loading has to fail with a message. The
        // same saver succeeds further down, so a failed attempt does not spoil it.
        EXPECT_EQ(saver->CreateData(), 1);
        EXPECT_TRUE(log->ContainsText("Невозможно найти файл данных скринсейвера."));
    }

    // The scene is saved with the codec to a temporary file and read back as bytes, so the memory
    // file below holds just what the codec writes.
    SceneNode* scene = new SceneNode(String("root"));
    scene->AttachChild(new Camera(String("eye")));
    Pointer<Object> hold = scene;
    std::string path = QyxTest::MakeTempDir("scene") + "/Main.STR";
    File written{String(path.c_str())};
    STRSceneCodec codec;
    ASSERT_EQ(codec.Save(&written, scene), 0);
    std::vector<uint8_t> bytes = QyxTest::ReadFileBytes(path);

    Directory* media = new Directory(String("Media.rar2"));
    MemoryFile* file = new MemoryFile(String("Main.STR"));
    // The file stays in the file manager's tree after this test's locals are gone, so it gets a
    // heap array of its own rather than the vector's storage.
    uint8_t* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    file->SetSource(copy, static_cast<uint32_t>(bytes.size()));
    media->AttachFile(file);
    ASSERT_EQ(FileManager::GetRoot()->AttachDirectory(media), 0);

    ASSERT_EQ(saver->CreateData(), 0);
    ASSERT_NE(saver->GetSceneRoot(), nullptr);
    EXPECT_EQ(saver->GetSceneRoot()->GetName(), String("root"));
    EXPECT_NE(saver->GetSceneRoot()->FindObjectByName(String("eye")), nullptr);
    // A scene without a controller is valid: loading succeeds and the controller stays null.
    EXPECT_EQ(saver->GetController(), nullptr);
    EXPECT_EQ(saver->DeleteData(), 0);
    EXPECT_EQ(saver->GetSceneRoot(), nullptr);
}

TEST_F(SceneScreensaverTest, WithoutDepthTexturesOnlyShadowEffectsAreDetached)
{
    renderer->Caps().depthTextures = false;
    ASSERT_EQ(saver->TakeScene(MakeScene()), 0);
    ASSERT_EQ(Group()->GetEffectCount(), 1);
    // Compared before the next MakeScene call points the member at another effect.
    EXPECT_EQ(Group()->GetEffect(0), plain);

    Pointer<SceneScreensaver> other = new SceneScreensaver();
    // Both savers use the same renderer, so the capability is changed before the second scene is
    // taken. This time both effects stay.
    renderer->Caps().depthTextures = true;
    ASSERT_EQ(other->TakeScene(MakeScene()), 0);
    SceneNode* group = dynamic_cast<SceneNode*>(other->GetSceneRoot()->FindObjectByName(String("group")));
    EXPECT_EQ(group->GetEffectCount(), 2);
}

// A file that names one group in two slots of the root: the group's shadow-map effect, which
// only the group holds, was collected twice and freed by the first of two detaches.
TEST_F(SceneScreensaverTest, AGroupNamedInTwoSlotsOfALoadedSceneIsTakenOnceAndLosesItsShadowsOnce)
{
    renderer->Caps().depthTextures = false;
    // Makes a root with two child slots, of which only the first is filled below.
    Pointer<SceneNode> built = new SceneNode(String("root"), 2, 1);
    SceneNode* group = new SceneNode(String("group"));
    group->AttachEffect(new ShadowmapEffect(String("shadows")));
    ASSERT_EQ(built->SetChild(0, group), 0);
    Stream out(0, 4096);
    ASSERT_EQ(out.WriteObject(built), 0);
    // The record ends with the root's second slot, empty: it names the group instead.
    std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    // Makes sure that the last four bytes really are the empty slot's id, -1 or FF FF FF FF,
    // before they are overwritten. If the record's layout changes, the test stops here instead of
    // damaging some other field.
    ASSERT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), std::vector<uint8_t>(4, 0xFF));
    const int32_t id = group->GetId();
    std::memcpy(&bytes[bytes.size() - 4], &id, 4);
    Stream in(static_cast<uint32_t>(bytes.size()), 16);
    in.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing left the position at the end; reading has to start at the first byte.
    in.SetPosition(0);

    QyxTest::ScopedLogCapture log;
    Object* loaded = nullptr;
    ASSERT_EQ(in.ReadObject(loaded), 0);
    ASSERT_EQ(saver->TakeScene(loaded), 0);
    SceneNode* root = dynamic_cast<SceneNode*>(saver->GetSceneRoot());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 2);
    // The second mention of the group is refused while loading. The slot itself remains, so the
    // child count is still 2.
    EXPECT_EQ(root->GetChild(1), nullptr);
    ASSERT_EQ(Group(), root->GetChild(0));
    EXPECT_EQ(Group()->GetEffectCount(), 0);
    // Uses the id of the loaded group, which is a different object from the one built above.
    const std::string refused = "Дочерний узел уже содержится другим узлом; слот оставлен пустым. ID["
                              + std::to_string(Group()->GetId()) + "]";
    int warnings = 0;
    for (const QyxTest::LogLine& line : log->lines)
        warnings += line.level == LOG_WARNING && line.text.compare(0, refused.size(), refused) == 0;
    // Exactly one warning: the first slot is accepted silently and only the second is refused.
    EXPECT_EQ(warnings, 1);
}

// Scene-node effects may be shared: every group that lists one lets it go, whichever of
// them its owner link names.
TEST_F(SceneScreensaverTest, AShadowEffectTwoGroupsShareGoesFromBoth)
{
    renderer->Caps().depthTextures = false;
    SceneNode* root = new SceneNode(String("root"));
    SceneNode* first = new SceneNode(String("first"));
    SceneNode* second = new SceneNode(String("second"));
    root->AttachChild(first);
    root->AttachChild(second);
    SceneNodeEffect* shared = new FakeShadowmapEffect();
    // The shared effect goes in ahead of the plain one, so its removal has to move the plain
    // effect down to index 0.
    first->AttachEffect(shared);
    second->AttachEffect(shared);
    first->AttachEffect(new SceneNodeEffect(String("plain")));
    ASSERT_EQ(saver->TakeScene(root), 0);
    EXPECT_EQ(first->GetEffectCount(), 1);
    EXPECT_EQ(first->GetEffect(0)->GetName(), String("plain"));
    EXPECT_EQ(second->GetEffectCount(), 0);
}

TEST_F(SceneScreensaverTest, SoundSettingsSilenceEffectsOrTheMusic)
{
    struct Case
    {
        bool music;
        bool sfx;
        int32_t windVolume, lowerVolume, musicVolume;
        bool windEnabled, lowerEnabled, musicEnabled;
    };
    // The second row, music on and effects off, takes "wind" and "music" from 80 to 0 and disables
    // them, while "Music" keeps 80. With the music off, "Music" drops to 0 but stays enabled.
    const Case cases[] = {
        {true, true, 80, 80, 80, true, true, true},
        // Only the exact name "Music" is the music.
        {true, false, 0, 0, 80, false, false, true},
        {false, true, 80, 80, 0, true, true, true},
        {false, false, 0, 0, 0, false, false, true},
    };
    for (const Case& c : cases)
    {
        // Each case needs a new saver whose settings are in place before it takes the scene.
        saver = new SceneScreensaver();
        saver->settings.Music = c.music;
        saver->settings.SFX = c.sfx;
        ASSERT_EQ(saver->TakeScene(MakeScene()), 0);
        EXPECT_EQ(Sound("wind")->GetVolume(), c.windVolume) << c.music << c.sfx;
        EXPECT_EQ(Sound("music")->GetVolume(), c.lowerVolume) << c.music << c.sfx;
        EXPECT_EQ(Sound("Music")->GetVolume(), c.musicVolume) << c.music << c.sfx;
        EXPECT_EQ(Sound("wind")->IsEnabled(), c.windEnabled) << c.music << c.sfx;
        EXPECT_EQ(Sound("music")->IsEnabled(), c.lowerEnabled) << c.music << c.sfx;
        EXPECT_EQ(Sound("Music")->IsEnabled(), c.musicEnabled) << c.music << c.sfx;
    }
}

TEST(SceneScreensaverFade, AlphaFadesInAfterTheStartAndOutInTheLastSecond)
{
    ScreensaverSet set;
    set.StartTime = 0.0;
    set.Duration = 10.0;
    // The alpha falls from 1 to 0 over the first second: 1 - 0.25 = 0.75. At 9.5 of 10 seconds
    // half a second is left, so it has risen again to 1 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(SceneScreensaver::ComputeFadeAlpha(set, 0.25), 0.75f);
    EXPECT_FLOAT_EQ(SceneScreensaver::ComputeFadeAlpha(set, 5.0), 0.0f);
    EXPECT_FLOAT_EQ(SceneScreensaver::ComputeFadeAlpha(set, 9.5), 0.5f);
    // A short set: the fade-out wins.
    set.Duration = 1.5;
    EXPECT_FLOAT_EQ(SceneScreensaver::ComputeFadeAlpha(set, 0.75), 0.25f);
    // Without a controller there are no camera sets to fade between, so the alpha is 0.
    EXPECT_FLOAT_EQ(SceneScreensaver::ComputeFadeAlpha(static_cast<const ScreensaverController*>(nullptr)), 0.0f);
}

TEST_F(SceneScreensaverTest, RenderSceneDrawsTheFadeOverTheWholeScreenAndKeepsTheCamera)
{
    // Makes the fade effect, the screen quad and its effect, all of which are used below.
    ASSERT_EQ(saver->CreateRenderData(), 0);
    ASSERT_NE(saver->GetFadeEffect(), nullptr);
    EXPECT_TRUE(saver->GetFadeEffect()->IsSorted());
    ASSERT_EQ(saver->TakeScene(MakeScene()), 0);
    Pointer<Camera> scene = new Camera(String("scene"));
    // Stands for the camera the scene was drawn with; the fade must leave it current.
    renderer->SetCamera(scene);
    // The overlay left the quad at a glyph.
    saver->ScreenQuad->SetLocalTransform(Transform(Vector3(0.5f, 0.5f, 0), Quaternion(), Vector3(0.04f, 0.075f, 1)));
    // Drops the calls made during the setup, so that the matrices found below come from
    // RenderScene.
    renderer->ClearCalls();

    EXPECT_EQ(saver->RenderScene(), 0);

    const QyxTest::RendererCall* world = renderer->Find("SetWorldMatrix");
    ASSERT_NE(world, nullptr);
    // The identity matrix: the glyph's offset and scale are gone, and the quad covers its full
    // unit square again.
    EXPECT_EQ(world->floats, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const QyxTest::RendererCall* projection = renderer->Find("SetProjectionMatrix");
    ASSERT_NE(projection, nullptr);
    // Maps the unit square to the whole screen: x becomes 2x - 1, so 0 goes to -1 and 1 goes to 1,
    // and y likewise.
    EXPECT_EQ(projection->floats, (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}));
    EXPECT_EQ(saver->GetFadeEffect()->color.a, 0.0f);
    // The quad is shared with other screen drawing, so it must carry its usual effect again after
    // the fade.
    EXPECT_EQ(saver->ScreenQuad->GetEffect(), saver->ScreenEffect.Get());
    EXPECT_EQ(renderer->GetCamera(), scene.Get());

    EXPECT_EQ(saver->DeleteRenderData(), 0);
    EXPECT_EQ(saver->GetFadeEffect(), nullptr);
}

TEST_F(SceneScreensaverTest, SilencedEffectsStopTheirChannelsAndTheMusicPlaysOnSilently)
{
    QyxTest::AudioCallRecorder audio;
    SceneNode* root = new SceneNode(String("root"));
    uint32_t stream = 7;
    for (const char* name : {"wind", "Music"})
    {
        uint8_t* bytes = new uint8_t[4]{1, 2, 3, 4};
        MemoryFile file{String("a.ogg")};
        file.SetSource(bytes, 4);
        SoundNode* sound = new SoundNode(String(name));
        // Sets the stream handle that the next load receives: 7 for "wind" and 8 for "Music".
        audio.SetNextStream(stream++);
        ASSERT_EQ(sound->LoadSound(&file, false), 0) << name;
        root->AttachChild(sound);
    }
    // Forgets the calls made by loading, leaving only those that TakeScene causes.
    audio.Clear();
    saver->settings.SFX = false;
    saver->settings.Music = false;
    ASSERT_EQ(saver->TakeScene(root), 0);
    // The third argument is the volume, 0 for both; -1 and -101 tell BASS to leave frequency and
    // pan as they are. Only stream 7 is also stopped.
    const std::vector<std::string> calls = {
        "BASS_ChannelSetAttributes(7, -1, 0, -101)",
        "BASS_ChannelStop(7)",
        "BASS_ChannelSetAttributes(8, -1, 0, -101)",
    };
    EXPECT_EQ(audio.Calls(), calls);
    // Releases the saver and its sounds while the recorder still exists; it is a local and would
    // be gone before TearDown.
    saver = nullptr;
}

TEST(SceneScreensaverRenderData, AFailingHookKeepsTheRenderData)
{
    struct Refusing : TestScreensaverBase
    {
        // A non-zero result from this hook reports failure to DeleteRenderData.
        int OnDeleteRenderData() override { return 1; }
    };
    Pointer<Refusing> saver = new Refusing();
    // Gives the saver something to lose, so the last check can tell that nothing was released.
    saver->ScreenCamera = new Camera(String());
    QyxTest::ScopedLogCapture log;
    // The hook is asked before anything is released, and its failure code is passed on to the
    // caller.
    EXPECT_EQ(saver->DeleteRenderData(), 1);
    EXPECT_TRUE(log->ContainsText("Невозможно удалить данные визуализации дочернего сейвера."));
    EXPECT_NE(saver->ScreenCamera, nullptr);
}

// The fade through the scene's own camera-set controller: two sets of four seconds, the
// first shown from the start. What is checked is the alpha the fade quad is drawn with.
TEST_F(SceneScreensaverTest, TheFadeFollowsTheCameraSetsOfTheScenesController)
{
    ASSERT_EQ(saver->CreateRenderData(), 0);
    SceneNode* root = new SceneNode(String("root"));
    Pointer<ScreensaverController> shots = new ScreensaverController(String("shots"));
    for (const char* name : {"first", "second"})
    {
        ScreensaverSet set;
        set.camera = new Camera(String(name));
        root->AttachChild(set.camera);
        set.StartTime = 0.0;
        set.Duration = 4.0;
        shots->AppendSet(set);
    }
    root->AttachController(shots);
    ASSERT_EQ(saver->TakeScene(root), 0);
    ASSERT_EQ(saver->GetController(), shots.Get());
    shots->Reset();
    // Remembers the index that Reset chose instead of assuming it; later steps only ask whether
    // the current set differs.
    const int32_t first = shots->GetCurrentSet();
    ASSERT_GE(first, 0);

    // The alpha of the colours the last draw used.
    auto drawnAlpha = [&]() -> float {
        // Keeps the last SetColors call and reads the first vertex's alpha. Returns -1 when no
        // colours were set, a value that no step expects.
        const QyxTest::RendererCall* colours = nullptr;
        for (const QyxTest::RendererCall& call : renderer->calls)
            if (call.name == "SetColors")
                colours = &call;
        if (!colours || colours->objects.empty() || !colours->objects[0])
            return -1.0f;
        return static_cast<const ColorBuffer*>(colours->objects[0])->GetElements()[0].a;
    };
    // The times are increments, so the steps fall at 0.25, 2, 3.5 and 4.25 seconds. At 3.5 half a
    // second of the first set is left, giving 0.5. At 4.25 the second set is 0.25 seconds old,
    // giving 0.75.
    const struct
    {
        double dt;
        float alpha;
        bool secondSet;
    } steps[] = {
        {0.25, 0.75f, false},  // fading in
        {1.75, 0.0f, false},
        {1.5, 0.5f, false},    // fading out in the last second
        {0.75, 0.75f, true},   // the other set, a quarter second in
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "after " << step.dt << " s more");
        ASSERT_EQ(saver->UpdateScene(step.dt), 0);
        EXPECT_EQ(shots->GetCurrentSet() != first, step.secondSet);
        // Without this, a step that drew no fade would pass on the colours of the step before.
        renderer->ClearCalls();
        ASSERT_EQ(saver->RenderScene(), 0);
        EXPECT_NEAR(drawnAlpha(), step.alpha, 1e-5f);
    }
    EXPECT_GT(drawnAlpha(), 0.0f);
}
