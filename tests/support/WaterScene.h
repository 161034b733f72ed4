#ifndef QYX_TEST_WATERSCENE_H
#define QYX_TEST_WATERSCENE_H

#include "render/RenderScreenspaceReflectTextureController.h"
#include "render/ShadowmapEffect.h"
#include "scene/SceneNode.h"
#include "scene/Triangles.h"

namespace QyxTest
{

// A shore and its water under the sun's shadow map: the root's ShadowmapEffect casts from the
// rock, and the water's reflection controller draws the rock and the water and names the
// water as its plane node, so the graph holds itself alive (water node -> water effect ->
// reflection texture -> controller -> water node) until it is taken apart.
struct WaterScene
{
    WaterScene();

    Qyx::SceneNode* root;
    Qyx::Triangles* rock;
    Qyx::Triangles* water;
    Qyx::ShadowmapEffect* shadows;
    Qyx::RenderScreenspaceReflectTextureController* reflection;
};

}

#endif
