/*
 * Stores one camera shot and works out which animation controllers move it. Only the camera link
 * and the two times are written; Load reads the camera first and lets FindControllers derive the
 * controller pointers from it, so they need no place in the stream.
 */
#include "scene/ScreensaverSet.h"

#include "core/Log.h"
#include "core/Stream.h"
#include "scene/TargetCameraController.h"

namespace Qyx
{

ScreensaverSet::ScreensaverSet() : StartTime(0.0), Duration(1.0)
{
}

ScreensaverSet::~ScreensaverSet()
{
}

namespace
{

// object must not be null. Null entries and controllers of other types are passed over, and null
// comes back when none fits.
AnimationController* FirstAnimationController(Object* object)
{
    for (int i = 0; i < object->GetControllerCount(); ++i)
    {
        Controller* controller = object->GetController(i);
        if (controller && controller->IsOfType(AnimationController::TYPE))
            return static_cast<AnimationController*>(controller);
    }
    return nullptr;
}

}

// For camera controllers [anim1, target, anim2], cameraController ends as anim2, since later
// matches overwrite earlier ones, while the search in a target's own list stops at its first
// match. A pointer without a match keeps its value.
void ScreensaverSet::FindControllers()
{
    if (!camera)
        return;
    for (int i = 0; i < camera->GetControllerCount(); ++i)
    {
        Controller* controller = camera->GetController(i);
        if (!controller)
            continue;
        if (controller->IsOfType(TargetCameraController::TYPE))
        {
            Node* target = static_cast<TargetCameraController*>(controller)->GetTarget();
            if (target)
            {
                if (AnimationController* found = FirstAnimationController(target))
                    targetController = found;
            }
        }
        if (controller->IsOfType(AnimationController::TYPE))
            cameraController = static_cast<AnimationController*>(controller);
    }
}

int ScreensaverSet::Save(Stream& stream)
{
    if (stream.WriteObject(camera) != 0)
    {
        LogError("Невозможно сохранить камеру сета контроллера скринсейвера.");
        return 1;
    }
    stream.WriteDouble(StartTime);
    stream.WriteDouble(Duration);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные сета контроллера скринсейвера.");
        return 1;
    }
    return 0;
}

// A link that fails leaves the set unchanged; a failure in the times comes after the camera has
// been replaced.
int ScreensaverSet::Load(Stream& stream)
{
    Camera* read = nullptr;
    if (stream.ReadObjectOf<Camera>(read) != 0)
    {
        LogError("Невозможно загрузить камеру сета контроллера скринсейвера.");
        return 1;
    }
    // Reading the link has read the camera with its controllers and their targets.
    camera = read;
    FindControllers();
    stream.ReadDouble(StartTime);
    stream.ReadDouble(Duration);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные сета контроллера скринсейвера.");
        return 1;
    }
    return 0;
}

}
