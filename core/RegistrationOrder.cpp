/*
 * Turns a class or module name into its 1-based position in one of two fixed lists. Both public
 * lookups share one linear search and differ only in the table they pass. The tables and counts
 * are constant-initialised, so ranks can be asked for while other files' static objects are still
 * being constructed.
 */
#include "core/RegistrationOrder.h"

#include <cstring>

namespace Qyx
{

// Position is the rank: a name inserted in the middle moves all later ones up by one. The header's
// extern declaration gives this const array external linkage.
const char* const REGISTRATION_ORDER[] = {
    "Object", "Buffer", "Vector3Buffer", "BoundingVolume", "Node", "FloatBuffer", "IntBuffer",
    "ColorBuffer", "RenderStateBlock", "Pass", "Effect", "Controller", "Vector4Buffer",
    "SkinController", "GeometryNodeEffect", "GeometryNode", "FileManager", "InputManager",
    "ModuleManager", "CodecManager", "Image", "VolumeImage", "SceneNodeEffect", "SceneNode",
    "Font", "FontManager", "SoundManager", "Points", "Lines", "StripLines", "Triangles",
    "Camera", "Light", "SoundNode", "Animation", "AnimationController", "NodeAnimation",
    "NodeAnimationController", "TargetCameraController", "TargetLightController",
    "SkeletonAnimationController", "ScreensaverController", "PostUpdateController",
    "BaseTexture", "Texture", "SphereBoundingVolume", "RenderScreenspaceReflectTextureController",
    "Shader", "VertexShader", "PixelShader", "ShadowmapEffect", "RenderShadowmapEffectController",
    "NormalmapTextureController", "SoundNodeAnimation", "SoundNodeAnimationController",
    "CubeTexture", "Vector2Buffer", "OcclusionQuery", "VolumeTexture", "GeometryNodeEffectPass",
    "ColorEffect", "TextureEffect", "LightmapTextureEffect", "NormalmapTextureEffect",
    "ReflectiveQuietFlatWaterEffect", "Texture1DLEffect", "NormalmapTexture1DLEffect",
    "LightmapTexture1DLEffect", "PostRenderEffect",
};
// Taken from the array, so it follows edits; other files see no array size and need this count.
const int32_t REGISTRATION_ORDER_COUNT = sizeof(REGISTRATION_ORDER) / sizeof(REGISTRATION_ORDER[0]);

const char* const POST_INITIALIZE_ORDER[] = {
    "DirectX9", "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec",
    "STRSceneCodec", "RAR2FileCodec",
};
const int32_t POST_INITIALIZE_ORDER_COUNT = sizeof(POST_INITIALIZE_ORDER) / sizeof(POST_INITIALIZE_ORDER[0]);

// The match is exact and case-sensitive. "Qyx.Node" and "Node" both give 5, since "Node" stands at
// index 4.
static int32_t RankIn(const char* const* table, int32_t count, const char* name)
{
    if (!name)
        return 0;
    // Class names arrive as type names ("Qyx.Node").
    if (std::strncmp(name, "Qyx.", 4) == 0)
        name += 4;
    for (int32_t i = 0; i < count; ++i)
    {
        if (std::strcmp(table[i], name) == 0)
            return i + 1;
    }
    // 0 is free to mean unknown because a match returns at least 1.
    return 0;
}

int32_t GetRegistrationRank(const char* name)
{
    return RankIn(REGISTRATION_ORDER, REGISTRATION_ORDER_COUNT, name);
}

int32_t GetPostInitializeRank(const char* name)
{
    return RankIn(POST_INITIALIZE_ORDER, POST_INITIALIZE_ORDER_COUNT, name);
}

}
