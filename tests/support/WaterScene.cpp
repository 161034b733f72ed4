#include "tests/support/WaterScene.h"

#include "render/ReflectiveQuietFlatWaterEffect.h"
#include "render/RenderShadowmapEffectController.h"
#include "render/TextureEffect.h"
#include "scene/Light.h"

using namespace Qyx;

namespace QyxTest
{

WaterScene::WaterScene()
{
    root = new SceneNode(String("shore"));
    Light* sun = new Light(Light::DIRECTIONAL, String("sun"));
    root->AttachChild(sun);
    rock = new Triangles(String("rock"));
    rock->SetEffect(new TextureEffect(String("stone")));
    root->AttachChild(rock);
    water = new Triangles(String("water"));
    ReflectiveQuietFlatWaterEffect* effect = new ReflectiveQuietFlatWaterEffect(String("lake"));
    water->SetEffect(effect);
    root->AttachChild(water);

    shadows = new ShadowmapEffect(String("sun shadows"));
    shadows->SetLight(sun);
    shadows->AddUnique(rock);
    shadows->AttachController(new RenderShadowmapEffectController(String("sun shadows")));
    root->AttachEffect(shadows);

    // The controller the water effect made for its reflection texture.
    reflection = static_cast<RenderScreenspaceReflectTextureController*>(effect->GetReflectionTexture()->GetController(0));
    reflection->SetPlaneNode(water);
    reflection->AddUnique(rock);
    reflection->AddUnique(water);
}

}
