#include "saver/SceneScreensaver.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/FileManager.h"
#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/SoundManager.h"
#include "render/Pass.h"
#include "render/Renderer.h"
#include "render/SceneNodeEffect.h"
#include "render/Technique.h"
#include "scene/Node.h"
#include "scene/SceneNode.h"
#include "scene/ScreensaverController.h"
#include "scene/SoundNode.h"

namespace Qyx
{

namespace
{

const char* const SCENE_FILE = "Main.STR";
const char* const MUSIC_NODE = "Music";
// Looked up by name: shadow-map effects need depth textures, whatever class draws them.
const char* const SHADOWMAP_TYPE = "Qyx.ShadowmapEffect";

bool IsMusic(const String& name)
{
    // The length is compared first because memcmp reads exactly five bytes. "Music2" and "music"
    // both fail.
    return name.GetLength() == 5 && std::memcmp(name.GetText(), MUSIC_NODE, 5) == 0;
}

bool IsShadowmapEffect(const Object* object)
{
    // Starts at the object's own type and climbs through the parents, so types derived from the
    // shadow-map effect match too.
    for (const TypeRecord* type = object->GetType(); type; type = type->GetParent())
    {
        if (std::strcmp(type->GetName().GetText(), SHADOWMAP_TYPE) == 0)
            return true;
    }
    return false;
}

}

SceneScreensaver::SceneScreensaver() : controller(nullptr)
{
}

const char* const SceneScreensaver::SETTINGS_PICTURE_FILE = "settings.bmp";

SceneScreensaver::~SceneScreensaver()
{
    RemoveSettingsPicture();
    fadeEffect = nullptr;
    // Covers a scene that is still held because DeleteData has not run.
    ReleaseObjectGraph(sceneRoot);
    sceneRoot = nullptr;
}

// HandleInput in the base class has already decided whether the event ends the run; this result is
// merely passed on as its return value.
int SceneScreensaver::OnInput(const InputEvent*)
{
    return 0;
}

int SceneScreensaver::OnDefaultsApplied()
{
    return 0;
}

int SceneScreensaver::OnSettingsLogged()
{
    return 0;
}

int SceneScreensaver::ParseExtraSetting(const String&, const String&)
{
    // FilmResolution, OldFilmPower and whatever else the resource holds are accepted.
    return 0;
}

int SceneScreensaver::ReadExtraSettings(RegistryKey)
{
    return 0;
}

int SceneScreensaver::WriteExtraSettings(RegistryKey)
{
    return 0;
}

void SceneScreensaver::OnSettingsDialogFilled()
{
}

int SceneScreensaver::OnEngineStarted()
{
    return 0;
}

int SceneScreensaver::OnEngineStopping()
{
    return 0;
}

int SceneScreensaver::UpdateScene(double dt)
{
    // A missing root, or one that is not a Node, is passed over and the frame still counts as a
    // success.
    Node* root = dynamic_cast<Node*>(static_cast<Object*>(sceneRoot));
    if (root)
        root->UpdateSubtree(dt, true);
    return 0;
}

float SceneScreensaver::ComputeFadeAlpha(const ScreensaverController* controller)
{
    if (!controller)
        return 0.0f;
    const int32_t current = controller->GetCurrentSet();
    // An index outside the controller's sets means no set is running, so nothing is darkened.
    if (current < 0 || current >= controller->GetSetCount())
        return 0.0f;
    return ComputeFadeAlpha(controller->GetSet(current), controller->GetElapsed());
}

// Duration is compared with elapsed directly, so it is an end time on the same clock as StartTime,
// not a length counted from it. With StartTime 0 and Duration 10, elapsed 0.4 gives 0.6, elapsed 5
// gives 0 and elapsed 9.25 gives 0.25. With Duration 1.2, elapsed 0.5 leaves 0.7 and gives 0.3,
// where the fade-in would have given 0.5.
float SceneScreensaver::ComputeFadeAlpha(const ScreensaverSet& set, double elapsed)
{
    // The fade-out comes first: in a short set it wins.
    const double remaining = set.Duration - elapsed;
    if (remaining <= 1.0)
        return static_cast<float>(1.0 - remaining);
    const double since = elapsed - set.StartTime;
    if (since <= 1.0)
        return static_cast<float>(1.0 - since);
    return 0.0f;
}

int SceneScreensaver::RenderScene()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer)
        return 0;
    Node* root = dynamic_cast<Node*>(static_cast<Object*>(sceneRoot));
    if (root)
        root->CullAndDraw(*renderer);
    // The scene's sorted draws have to be out before the camera changes and the fade quad is laid
    // over them.
    renderer->FlushSortedDraws();

    // Held by a Pointer, so the scene's camera can be put back after the screen camera has
    // replaced it.
    Pointer<Camera> kept = renderer->GetCamera();
    if (ScreenCamera && ScreenQuad && fadeEffect)
    {
        renderer->SetCamera(ScreenCamera);
        SetScreenProjection();
        // The overlay leaves the quad at its last glyph.
        Transform local = ScreenQuad->GetLocalTransform();
        local.scale = Vector3(1, 1, 1);
        local.translation = Vector3(0, 0, 0);
        local.isIdentity = false;
        ScreenQuad->SetLocalTransform(local);
        ScreenQuad->UpdateWorldTransform();
        fadeEffect->color = ColorRGBA(0, 0, 0, ComputeFadeAlpha(controller));
        ScreenQuad->SetEffect(fadeEffect);
        ScreenQuad->CullAndDraw(*renderer);
        // The fade effect is marked as sorted, so this flush has to come before the effect and the
        // camera are switched back.
        renderer->FlushSortedDraws();
        // The quad is shared with the overlay, which is drawn after this method returns, so its
        // usual effect is restored.
        ScreenQuad->SetEffect(ScreenEffect);
    }
    renderer->SetCamera(kept);
    return 0;
}

int SceneScreensaver::OnCreateRenderData()
{
    fadeEffect = new (std::nothrow) ColorEffect(String());
    // Running out of memory here only costs the fade: RenderScene tests fadeEffect and leaves the
    // quad out.
    if (!fadeEffect)
        return 0;
    fadeEffect->SetSorted(true);
    Technique* technique = fadeEffect->GetCurrentTechnique();
    if (technique)
    {
        for (int32_t i = 0; i < technique->GetPassCount(); ++i)
        {
            Pass* pass = technique->GetPass(i);
            if (pass)
                pass->Setup();
        }
    }
    return 0;
}

int SceneScreensaver::OnDeleteRenderData()
{
    fadeEffect = nullptr;
    return 0;
}

// Returns 1 both when the file is not found and when it does not load, which makes CreateSaver
// give up. A seed variable without leading digits counts as 0, since that is what strtoul returns.
int SceneScreensaver::CreateData()
{
    File* file = FileManager::FindFile(String(SCENE_FILE));
    if (!file)
    {
        LogError("Невозможно найти файл данных скринсейвера.");
        return 1;
    }
    // The scene picks its first camera set while it loads, from the generator the engine
    // seeded from the clock; a test that needs the same order every run names its own seed.
    if (const char* seed = std::getenv("VELLMORA_SET_SEED"))
        std::srand(static_cast<unsigned>(std::strtoul(seed, nullptr, 10)));
    Object* loaded = nullptr;
    if (LoadSceneFromFile(file, &loaded) != 0)
    {
        LogError("Невозможно загрузить данные скринсейвера из файла.");
        return 1;
    }
    return TakeScene(loaded);
}

int SceneScreensaver::TakeScene(Object* root)
{
    sceneRoot = root;
    controller = nullptr;
    if (!sceneRoot)
        return 0;

    Renderer* renderer = GlobalRenderer;
    if (renderer && !renderer->GetCaps().depthTextures)
    {
        // From the groups that list them: an effect that two groups share goes from both,
        // whichever of them its owner link names.
        ObjectArray groups(1, 1);
        sceneRoot->CollectObjectsOfType(&SceneNode::TYPE, groups);
        for (int32_t i = 0; i < groups.GetCount(); ++i)
        {
            SceneNode* group = static_cast<SceneNode*>(groups[i]);
            for (int32_t index = 0; index < group->GetEffectCount();)
            {
                SceneNodeEffect* effect = group->GetEffect(index);
                if (IsShadowmapEffect(effect))
                    group->DetachEffect(effect);
                else
                    ++index;
            }
        }
    }

    if (!settings.SFX)
    {
        ObjectArray sounds(1, 1);
        sceneRoot->CollectObjectsOfType(&SoundNode::TYPE, sounds);
        for (int32_t i = 0; i < sounds.GetCount(); ++i)
        {
            SoundNode* sound = static_cast<SoundNode*>(sounds[i]);
            if (IsMusic(sound->GetName()))
                continue;
            sound->SetVolume(0);
            sound->SetEnabled(false);
            if (sound->GetStream() != 0 && BASS_ChannelStop)
                BASS_ChannelStop(sound->GetStream());
        }
    }

    // The music keeps playing silently, so switching it on later needs no restart.
    SoundNode* music = dynamic_cast<SoundNode*>(sceneRoot->FindObjectByName(String(MUSIC_NODE)));
    if (music && !settings.Music)
        music->SetVolume(0);

    ObjectArray controllers(1, 1);
    sceneRoot->CollectObjectsOfType(&ScreensaverController::TYPE, controllers);
    controller = controllers.GetCount() > 0 ? static_cast<ScreensaverController*>(controllers[0]) : nullptr;
    return 0;
}

int SceneScreensaver::DeleteData()
{
    // The controller lived in the scene: no dangling link. The scene goes whole, also where
    // its links point back up (a camera aimed at its own group).
    controller = nullptr;
    ReleaseObjectGraph(sceneRoot);
    sceneRoot = nullptr;
    return 0;
}

int SceneScreensaver::CacheData()
{
    return 0;
}

}
