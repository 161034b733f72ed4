#ifndef QYX_SCREENSAVERSET_H
#define QYX_SCREENSAVERSET_H

#include "core/Pointer.h"
#include "scene/AnimationController.h"
#include "scene/Camera.h"

namespace Qyx
{

class Stream;

// One camera shot of a ScreensaverController: the camera, the animation controllers that move
// it and its target (both found among the camera's controllers at load), when the fade-in
// starts and how long the shot lasts. A plain record; copying it shares the three objects.
class ScreensaverSet
{
public:
    ScreensaverSet();
    virtual ~ScreensaverSet();

    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);

    // The last animation controller of the camera, and the first of the target of its last
    // target controller whose target has one.
    void FindControllers();

    Pointer<Camera> camera;
    Pointer<AnimationController> cameraController;
    Pointer<AnimationController> targetController;
    double StartTime;
    double Duration;
};

}

#endif
