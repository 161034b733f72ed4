/*
 * Builds the lakeside scene as a node tree from code: a Builder adds light, terrain, cabin,
 * plants, animals, sounds and cameras below one world node, and lists the texture and sound files
 * it refers to. One Height function shapes the ground, places the objects on it and feeds the
 * baked ground light picture, so these agree with one another. The Add methods pass work along
 * through members such as the sun, the yard, the shadow effect and the list of mirrored nodes, so
 * Build has to call them in its given order. Random scenery comes from seeded generators, and
 * motion comes from keyframed controllers that each play one whole track.
 */
#include "tools/qyxscene/LakesideScene.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Matrix3.h"
#include "core/Quaternion.h"
#include "core/Transform.h"
#include "render/ColorEffect.h"
#include "render/LightmapTexture1DLEffect.h"
#include "render/LightmapTextureEffect.h"
#include "render/NormalmapTexture1DLEffect.h"
#include "render/NormalmapTextureController.h"
#include "render/NormalmapTextureEffect.h"
#include "render/PostRenderEffect.h"
#include "render/ReflectiveQuietFlatWaterEffect.h"
#include "render/RenderScreenspaceReflectTextureController.h"
#include "render/RenderShadowmapEffectController.h"
#include "render/ShadowmapEffect.h"
#include "render/Texture1DLEffect.h"
#include "render/TextureEffect.h"
#include "scene/AnimationFrame.h"
#include "scene/Camera.h"
#include "scene/Image.h"
#include "scene/IntBuffer.h"
#include "scene/Light.h"
#include "scene/Lines.h"
#include "scene/NodeAnimation.h"
#include "scene/NodeAnimationController.h"
#include "scene/NodeKeyframe.h"
#include "scene/Points.h"
#include "scene/SceneNode.h"
#include "scene/ScreensaverController.h"
#include "scene/ScreensaverSet.h"
#include "scene/SkeletonAnimationController.h"
#include "scene/SkinController.h"
#include "scene/SoundNode.h"
#include "scene/SoundNodeAnimation.h"
#include "scene/SoundNodeAnimationController.h"
#include "scene/SoundNodeKeyframe.h"
#include "scene/TargetCameraController.h"
#include "scene/TargetLightController.h"
#include "scene/Texture.h"
#include "scene/Triangles.h"
#include "scene/Vector3Buffer.h"
#include "scene/Vector4Buffer.h"
#include "tools/qyxscene/MediaPictures.h"
#include "tools/qyxscene/MeshMaker.h"
#include "tools/qyxscene/Random.h"

using namespace Qyx;

namespace QyxMedia
{

namespace
{

const float PI = 3.14159265f;

// Cubic ease from 0 at e0 to 1 at e1, held flat outside that span. The edges may run downwards:
// Smooth(0, -14, -7) gives t = 0.5 and returns 0.5. The edges must differ, as their difference is
// the divisor.
float Smooth(float e0, float e1, float x)
{
    float t = std::max(0.0f, std::min(1.0f, (x - e0) / (e1 - e0)));
    return t * t * (3.0f - 2.0f * t);
}

// Works on a copy, so the caller's vector keeps its length.
Vector3 Normalised(Vector3 v)
{
    v.Normalize();
    return v;
}

// Catmull-Rom through the points, t in [0, 1] over the whole path.
Vector3 Spline(const std::vector<Vector3>& p, float t)
{
    // Needs at least two points. With four points there are three segments, so t = 0.5 gives f =
    // 1.5: segment 1, half-way between p[1] and p[2].
    int32_t segments = static_cast<int32_t>(p.size()) - 1;
    // Stopping just short of 1 keeps i at most segments - 1, so that p[i + 1] exists even at the
    // end of the path.
    float f = std::max(0.0f, std::min(0.9999f, t)) * segments;
    int32_t i = static_cast<int32_t>(f);
    float u = f - i;
    // The first and last points stand in for their missing neighbours, so the curve still starts
    // and ends on the given points.
    const Vector3& p0 = p[std::max(0, i - 1)];
    const Vector3& p1 = p[i];
    const Vector3& p2 = p[i + 1];
    const Vector3& p3 = p[std::min(segments, i + 2)];
    float u2 = u * u, u3 = u2 * u;
    return (p1.Scale(2.0f) + (p2 - p0).Scale(u) + (p0.Scale(2.0f) - p1.Scale(5.0f) + p2.Scale(4.0f) - p3).Scale(u2) +
            (p1.Scale(3.0f) - p0 - p2.Scale(3.0f) + p3).Scale(u3))
        .Scale(0.5f);
}

// The rotation whose model +z points along forward with +y kept up, in the engine's own
// convention: checked on a point, so that it holds whichever way the quaternion is read.
Quaternion Facing(const Vector3& forward)
{
    Vector3 d = Normalised(forward);
    // The side axis comes from crossing world up with the direction, so forward must not point
    // straight up or down: the cross product would be zero and leave no axis to normalise.
    Vector3 r = Normalised(Vector3(0, 1, 0).Cross(d));
    Vector3 u = Normalised(d.Cross(r));
    Quaternion q(Matrix3(r, u, d, true));
    Transform t(Vector3(0, 0, 0), q, Vector3(1, 1, 1));
    Vector3 z = t.Apply(Vector3(0, 0, 1));
    // If the turned z axis misses the wanted direction, the quaternion was read the other way
    // round. Negating x, y and z gives the inverse rotation, which then fits.
    if ((z - d).Length() > 0.01f)
        q = Quaternion(-q.x, -q.y, -q.z, q.w);
    return q;
}

// Angle in radians about an axis of any length but zero. The half angle is what a unit quaternion
// needs: a turn of PI about y gives (0, 1, 0) with w close to 0.
Quaternion AxisAngle(const Vector3& axis, float angle)
{
    Vector3 a = Normalised(axis);
    float s = std::sin(angle * 0.5f);
    return Quaternion(a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f));
}

// Whether p lies within reach of the polyline through points, on the ground plane.
bool NearPath(const Vector3& p, const std::vector<Vector3>& points, float reach)
{
    // Fewer than two points make no segment, and the answer is then false.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        Vector3 a = points[i], ab = points[i + 1] - points[i];
        // The foot of the perpendicular from p, as a fraction of the segment. Clamping it to 0..1
        // makes the ends round: beyond an end, the distance to that end point counts.
        float t = std::max(0.0f, std::min(1.0f, (p - a).Dot(ab) / ab.Dot(ab)));
        Vector3 d = p - (a + ab.Scale(t));
        // Height is left out of the distance and squares are compared, so no root is needed. The
        // fraction above does use y, which is why callers give p and the points a y of 0.
        if (d.x * d.x + d.z * d.z < reach * reach)
            return true;
    }
    return false;
}

// The controller plays its one animation across its whole track, a track taking period seconds.
void PlayWhole(AnimationController* controller, Animation* animation, int32_t mode, double period)
{
    // Key times run from 0 to 1, so the frame from 0.0 to 1.0 covers the whole animation and
    // TrackPeriod alone sets its speed.
    controller->AppendAnimation(animation);
    AnimationFrame frame;
    frame.animation = animation;
    frame.start = 0.0;
    frame.end = 1.0;
    frame.mode = mode;
    controller->AppendFrame(frame);
    controller->TrackPeriod = period;
}

// Same scale on the three axes. MeshMaker's Place, which moves the vertices of a mesh, shares this
// name, and the type of the first argument picks between them.
Transform Place(const Vector3& at, const Quaternion& rotation = Quaternion(), float scale = 1.0f)
{
    return Transform(at, rotation, Vector3(scale, scale, scale));
}

// The ground: a lake basin round the origin, a wavy shore about 30 units out, rising
// towards wooded hills.
float ShoreRadius(float x, float z)
{
    // The result depends on the angle alone, so callers may pass a point at any distance from the
    // origin. Whole multiples of the angle let the shore close without a step where atan2 jumps
    // from PI to -PI. The radius stays between 24.5 and 37.5.
    float a = std::atan2(z, x);
    return 31.0f + 4.0f * std::sin(3.0f * a) + 2.5f * std::sin(5.0f * a + 1.0f);
}

// Ground height at a point, with the lake surface at 0. It keeps no state, so the mesh, the placed
// objects and the baked light get the same value for the same x and z.
float Height(float x, float z)
{
    float r = std::sqrt(x * x + z * z);
    // Signed distance from the shore, measured along the ray from the origin: negative in the
    // lake, positive on land.
    float d = r - ShoreRadius(x, z);
    // Both branches give 0 at the shore, so they join without a step. Seven units into the lake
    // the bed is at -1.5, and from 14 units on at -3; eight units inland the bank is at about 1.0
    // and levels off towards 1.6.
    float h = d < 0.0f ? -3.0f * Smooth(0.0f, -14.0f, d) : 1.6f * (1.0f - std::exp(-d / 8.0f));
    // Hills start 25 units behind the shore and are at full strength from 75. The offset of 8
    // keeps the noise coordinates positive over the ground, from 5.5 to 10.5.
    h += 15.0f * Smooth(25.0f, 75.0f, d) * (0.6f + 0.4f * TileFbm(x / 40.0f + 8.0f, z / 40.0f + 8.0f, 64, 3, 5u));
    // Small bumps, centred on zero by the - 0.5, fade out within four units of the shore on the
    // lake side, so the bed stays smooth.
    h += (TileFbm(x / 9.0f + 50.0f, z / 9.0f + 50.0f, 256, 3, 7u) - 0.5f) * 0.8f * Smooth(-4.0f, 4.0f, d);
    return h;
}

// Used for one build and then dropped. The tree owns the parts; the builder keeps plain pointers
// to those that a later step needs again, so a step that reads one must run after the step that
// sets it.
class Builder
{
public:
    Builder(std::vector<std::string>& textures, std::vector<std::string>& sounds)
        : m_textureNames(textures), m_soundNames(sounds), m_random(2026u)
    {
    }

    Pointer<SceneNode> Build();

private:
    // Scene parts.
    void AddLight();
    void AddYard();
    void AddSky();
    void AddTerrain();
    void AddWater();
    void AddCabin();
    void AddForest();
    void AddRocks();
    void AddFireflies();
    void AddBird();
    void AddSounds();
    void AddCameraSets();

    // One texture object per file, shared by every effect that shows it.
    Texture* GetTexture(const std::string& file);
    // A height map that a controller turns into a normal map on its first update.
    Texture* GetBumpTexture(const std::string& file, float bump);
    template <typename E>
    E* Lit(E* effect, const ColorRGBA& diffuse, float specular = 0.0f);
    template <typename E>
    E* Foggy(E* effect);
    SceneNode* Group(const std::string& name, SceneNode* parent, int32_t slots = 8);
    Triangles* Instance(const std::string& name, Triangles* shape, GeometryNodeEffect* effect);
    NodeAnimationController* PathController(const std::string& name, const std::vector<Vector3>& points,
                                            int32_t keys, double period, int32_t mode, bool face);
    // Gives the point on the surface itself; callers subtract a little where an object should be
    // sunk in.
    Vector3 Ground(float x, float z) { return Vector3(x, Height(x, z), z); }

    // References to the caller's lists, filled while the scene is built, so both lists must
    // outlive the builder.
    std::vector<std::string>& m_textureNames;
    std::vector<std::string>& m_soundNames;
    // Keyed by the full path as passed in. GetBumpTexture also looks here to learn whether a file
    // is new.
    std::map<std::string, Pointer<Texture>> m_textures;
    // One stream for the forest, the rocks and the fireflies, in that order. Adding or removing a
    // draw, even for a place that is then rejected, shifts everything drawn after it.
    Random m_random;

    // Holds the tree while it is being built, and with it the nodes behind the plain pointers
    // below once they are attached.
    Pointer<SceneNode> m_root;
    SceneNode* m_world = nullptr;
    // Set by AddLight and read by AddYard and by Lit.
    Light* m_sun = nullptr;
    // Set by AddBird. AddSounds hangs the call on it and AddCameraSets aims a camera at it.
    SceneNode* m_bird = nullptr;
    // The shadowed yard round the cabin, and what casts into it.
    SceneNode* m_yard = nullptr;
    // Set by AddYard; AddCabin and AddForest then add the casters to it.
    ShadowmapEffect* m_shadow = nullptr;
    // What the water mirrors.
    std::vector<Node*> m_reflected;
    // Centre of the cabin's floor. The world and yard nodes are given no transform, so this serves
    // both as the cabin's local place and as a world position.
    Vector3 m_cabin;
    // Unit vector from the ground towards the sun, against the way the light travels.
    Vector3 m_sunDirection;
};

// Returns the texture already made for this path, or makes one and records the file, so a file is
// reported once however many effects use it.
Texture* Builder::GetTexture(const std::string& file)
{
    auto found = m_textures.find(file);
    if (found != m_textures.end())
        return found->second;
    Image* image = new Image();
    image->SetName(String(file.c_str()));
    image->SetFileName(String(file.c_str()));
    // The texture's name is the path without its folder and extension: Textures\sky.jpg becomes
    // sky. The cut is at the first backslash and the first dot; where a path has neither, the
    // whole text is kept.
    std::string name = file.substr(file.find('\\') + 1);
    name = name.substr(0, name.find('.'));
    Texture* texture = new Texture(String(name.c_str()), image, 0);
    m_textures[file] = texture;
    m_textureNames.push_back(file);
    return texture;
}

Texture* Builder::GetBumpTexture(const std::string& file, float bump)
{
    // Has to be asked before GetTexture, which enters the file in the map and would make it look
    // known.
    bool fresh = m_textures.find(file) == m_textures.end();
    Texture* texture = GetTexture(file);
    if (fresh)
    {
        // One controller per texture, attached on the first request. The first caller's bump
        // therefore holds for later ones, and a height map should be fetched through here from the
        // start, not through GetTexture.
        NormalmapTextureController* controller = new NormalmapTextureController(String("bump"));
        controller->SetBumpCoefficient(bump);
        texture->AttachController(controller);
    }
    return texture;
}

template <typename E>
E* Builder::Lit(E* effect, const ColorRGBA& diffuse, float specular)
{
    // AddLight must have run by now. The effect is returned with its own type, so calls can be
    // nested, as in Foggy(Lit(new ...)).
    effect->SetLight(m_sun);
    // Highlights are tinted by giving blue nine tenths of the strength: 0.3 becomes (0.3, 0.3,
    // 0.27).
    effect->SetMaterial(diffuse, ColorRGBA(0.55f, 0.55f, 0.62f, 1.0f), ColorRGBA(specular, specular, specular * 0.9f, 1),
                        ColorRGBA(0, 0, 0, 1), 24.0f);
    return effect;
}

template <typename E>
E* Builder::Foggy(E* effect)
{
    // One fog colour and strength for whatever passes through here, so that near and far surfaces
    // fade alike. AddSky sets a weaker fog on the hills afterwards.
    effect->SetFog(true);
    effect->SetFogParameters(ColorRGBA(0.62f, 0.50f, 0.58f, 1.0f), 0.0045f, 2.0f);
    return effect;
}

SceneNode* Builder::Group(const std::string& name, SceneNode* parent, int32_t slots)
{
    SceneNode* node = new SceneNode(String(name.c_str()), slots, 8);
    // With a null parent the node stays loose and the caller attaches it, as AddBird does with the
    // wings.
    if (parent)
        parent->AttachChild(node);
    return node;
}

// A further node on the same buffers, with its own name, transform and effect. Many trees thus
// cost one set of vertices, but changing a buffer through one instance would change them all.
Triangles* Builder::Instance(const std::string& name, Triangles* shape, GeometryNodeEffect* effect)
{
    Triangles* node = new Triangles(String(name.c_str()));
    node->SetVertices(shape->GetVertices());
    node->SetNormals(shape->GetNormals());
    node->SetTangents(shape->GetTangents());
    // Both coordinate sets are passed on, so an instance could also carry an effect that reads the
    // second set.
    for (int32_t set = 0; set < 2; ++set)
        node->SetTexCoords(set, shape->GetTexCoords(set));
    node->SetIndices(shape->GetIndices());
    // The bound is worked out from the vertices, so they must be set first.
    node->RefreshModelBound();
    node->SetEffect(effect);
    return node;
}

// Samples the spline into evenly timed keys. A looping path must repeat its first point as its
// last, and a path played once needs at least two keys because of the division by keys - 1.
NodeAnimationController* Builder::PathController(const std::string& name, const std::vector<Vector3>& points,
                                                 int32_t keys, double period, int32_t mode, bool face)
{
    NodeAnimation* animation = new NodeAnimation(String(name.c_str()));
    for (int32_t i = 0; i < keys; ++i)
    {
        // Key times stop short of 1: with 48 keys the last is at 47 / 48. In a loop the remaining
        // gap leads back to the first key, so no place is keyed twice.
        float t = static_cast<float>(i) / keys;
        NodeKeyframe* key = new NodeKeyframe();
        key->time = t;
        // A path played once is stretched so that its last key lands on its end: of 24 keys,
        // number 23 has time 0.958 but samples the spline at 1.0.
        key->translation = Spline(points, mode == ANIMATION_FRAME_LOOP ? t : t * keys / (keys - 1));
        if (face)
        {
            // The heading is the chord from half a key before to half a key after. At the first
            // key the lower end is held at 0, so only the forward half counts there.
            float t2 = std::min(0.999f, t + 0.5f / keys);
            float t1 = std::max(0.0f, t - 0.5f / keys);
            key->rotation = Facing(Spline(points, t2) - Spline(points, t1));
        }
        animation->AppendKey(key);
    }
    NodeAnimationController* controller = new NodeAnimationController(String((name + " path").c_str()));
    PlayWhole(controller, animation, mode, period);
    return controller;
}

void Builder::AddLight()
{
    // Low in the south-west, over the far shore: the cabin and the near trees catch it.
    m_sunDirection = Normalised(Vector3(-1.0f, 0.18f, 0.55f));
    m_sun = new Light(Light::DIRECTIONAL, String("Sun"));
    // MakeGroundLightPicture repeats these ambient and diffuse colours and the direction above.
    // Change them together, or the baked ground will no longer match the lit objects.
    m_sun->ambient = ColorRGBA(0.42f, 0.38f, 0.52f, 1.0f);
    m_sun->diffuse = ColorRGBA(1.0f, 0.72f, 0.48f, 1.0f);
    m_sun->specular = ColorRGBA(1.0f, 0.8f, 0.6f, 1.0f);
    // The direction has a y of about 0.156, so the light sits about 9 degrees above the horizon as
    // seen from the origin, 150 units away.
    m_sun->SetLocalTransform(Place(m_sunDirection.Scale(150.0f)));
    // A node at the origin for the light to point at. The target controller turns the light
    // towards it, so moving either one changes the direction of the light.
    SceneNode* aim = Group("sun aim", m_world, 1);
    aim->SetLocalTransform(Place(Vector3(0, 0, 0)));
    TargetLightController* target = new TargetLightController(String("sun aim"));
    target->SetTarget(aim);
    m_sun->AttachController(target);
    m_world->AttachChild(m_sun);
}

void Builder::AddYard()
{
    // On the east shore, its door and window towards the sunset.
    float cx = 44.0f, cz = -8.0f;
    // The floor is 0.3 above the ground at the cabin's centre. AddCabin repeats cx and cz for the
    // jetty, so the two pairs must stay equal.
    m_cabin = Vector3(cx, Height(cx, cz) + 0.3f, cz);
    // The low sun throws the cabin's and the near trees' long shadows over the yard.
    m_yard = Group("yard", m_world, 8);
    m_shadow = new ShadowmapEffect(String("sun shadows"));
    m_shadow->SetLight(m_sun);
    m_shadow->SetShadowColor(ColorRGBA(0.05f, 0.04f, 0.12f, 0.55f));
    m_shadow->AttachController(new RenderShadowmapEffectController(String("sun shadows")));
    // The effect hangs on the yard node, so whatever is to show the shadows goes below m_yard.
    // What casts them is listed separately through AddUnique.
    m_yard->AttachEffect(m_shadow);
}

void Builder::AddSky()
{
    SceneNode* sky = Group("sky", m_world, 4);
    m_reflected.push_back(sky);
    // A dome with the picture's horizon at 90 % of its height, a skirt below.
    Mesh dome;
    const int32_t sides = 48, rings = 20;
    const float radius = 450.0f;
    for (int32_t r = 0; r <= rings; ++r)
    {
        // v = 0 is the zenith and v = 0.9 the horizon, which is ring 18 of 20. The last ring, at v
        // = 1, lies 10 degrees below it.
        float v = static_cast<float>(r) / rings;
        float elevation = (1.0f - v / 0.9f) * 0.5f * PI;
        // One column more than there are sides: the first and last share a position but need u = 0
        // and u = 1, or the picture would run backwards across the last side.
        for (int32_t s = 0; s <= sides; ++s)
        {
            float a = 2.0f * PI * s / sides;
            Vector3 p(std::cos(elevation) * std::cos(a) * radius, std::sin(elevation) * radius,
                      std::cos(elevation) * std::sin(a) * radius);
            // Holding v under 1 keeps the lowest ring from reaching the top edge of the picture,
            // should the texture repeat.
            dome.Vertex(p, Vector2(static_cast<float>(s) / sides, std::min(0.999f, v)));
        }
    }
    for (int32_t r = 0; r < rings; ++r)
        for (int32_t s = 0; s < sides; ++s)
        {
            // A ring has sides + 1 vertices, so a + sides + 1 is the vertex below a, and a + sides
            // + 2 the one diagonally across.
            int32_t a = r * (sides + 1) + s;
            // The sum of two opposite corners points outwards from the dome's centre. Reversed, it
            // makes the quad face inwards, where the cameras are.
            Vector3 centre = dome.positions[a + sides + 2] + dome.positions[a];
            dome.Quad(a, a + 1, a + sides + 2, a + sides + 1, centre.Scale(-1.0f));
        }
    TextureEffect* effect = new TextureEffect(String("sky"));
    effect->SetTexture(GetTexture("Textures\\sky.jpg"));
    effect->color = ColorRGBA(1, 1, 1, 1);
    sky->AttachChild(MakeTriangles(String("sky dome"), dome, effect, false));

    // Distant hills all round, fading into the evening haze.
    Mesh hills;
    const int32_t steps = 96;
    for (int32_t s = 0; s <= steps; ++s)
    {
        float a = 2.0f * PI * s / steps;
        // Noise up to 0.3 counts as flat, which leaves gaps between the hills. Over the circle s /
        // 6 runs from 0 to 16, the same 16 that is passed as the tiling argument, so the ridge can
        // meet itself.
        float n = std::max(0.0f, TileFbm(s / 6.0f, 0.5f, 16, 4, 17u) - 0.3f) * 2.5f;
        // Squaring makes peaks stand out: n = 0.5 gives a height of 23, n = 1 gives 68, and the
        // gaps keep 8.
        float h = 8.0f + 60.0f * n * n;
        float r = 330.0f;
        // The foot goes below the water level so that no sky shows under the hills. u reaches 12
        // at the last column, a whole number of repeats, so the picture has no seam.
        hills.Vertex(Vector3(std::cos(a) * r, -5.0f, std::sin(a) * r), Vector2(s / 8.0f, 1.0f));
        hills.Vertex(Vector3(std::cos(a) * r, h, std::sin(a) * r), Vector2(s / 8.0f, 0.0f));
    }
    for (int32_t s = 0; s < steps; ++s)
    {
        // The angle of the middle of the strip, for a facing that points back at the lake.
        float a = 2.0f * PI * (s + 0.5f) / steps;
        hills.Quad(2 * s, 2 * s + 2, 2 * s + 3, 2 * s + 1, Vector3(-std::cos(a), 0, -std::sin(a)));
    }
    TextureEffect* hillEffect = Foggy(new TextureEffect(String("hills")));
    hillEffect->SetTexture(GetTexture("Textures\\hills.jpg"));
    hillEffect->color = ColorRGBA(1, 1, 1, 1);
    // Replaces the fog that Foggy has just set: at 330 units the ordinary strength would hide more
    // of the hills.
    hillEffect->SetFogParameters(ColorRGBA(0.62f, 0.50f, 0.58f, 1.0f), 0.0028f, 2.0f);
    sky->AttachChild(MakeTriangles(String("hills"), hills, hillEffect, false));

    // The first stars, on the side away from the sunset.
    Random random(404u);
    const int32_t count = 160;
    Vector3* stars = new Vector3[count];
    int32_t* indices = new int32_t[count];
    for (int32_t i = 0; i < count; ++i)
    {
        // The elevation is the arcsine of an even draw, which spreads the stars evenly over the
        // sphere and does not crowd them at the zenith. The range runs from about 14 to 79 degrees
        // up.
        float a = random.Range(0.0f, 2.0f * PI), e = std::asin(random.Range(0.25f, 0.98f));
        Vector3 d(std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a));
        // A star too near the sun's side is turned half a circle about the vertical. One turn is
        // enough: with y at most 0.98, the new dot product comes to about 0.11 or less.
        if (d.Dot(m_sunDirection) > 0.2f)
            d = Vector3(-d.x, d.y, -d.z);
        // Inside the dome of radius 450, so the sky does not cover the stars.
        stars[i] = d.Scale(420.0f);
        indices[i] = i;
    }
    Points* points = new Points(String("stars"));
    points->SetVertices(new Vector3Buffer(count, stars));
    points->SetIndices(new IntBuffer(count, indices));
    points->RefreshModelBound();
    ColorEffect* starEffect = new ColorEffect(String("stars"));
    starEffect->color = ColorRGBA(0.9f, 0.9f, 1.0f, 1.0f);
    points->SetEffect(starEffect);
    sky->AttachChild(points);
}

// Over the whole ground: u and v run with x and z from -100 to 100.
Vector2 GroundLightCoordinates(const Vector3& p) { return Vector2((p.x + 100.0f) / 200.0f, (p.z + 100.0f) / 200.0f); }

void Builder::AddTerrain()
{
    SceneNode* ground = Group("ground", m_world, 32);
    m_reflected.push_back(ground);
    // Five tiles of 40 units span -100 to 100, the range that GroundLightCoordinates and the baked
    // picture assume. Change one and the others must follow.
    const int32_t tiles = 5;
    const float size = 40.0f, start = -100.0f;
    // Of the 25 tiles, two go below the yard: with the cabin at x = 44 and z = -8, the test holds
    // for x0 = 20 and x0 = 60, both at z0 = -20.
    for (int32_t tz = 0; tz < tiles; ++tz)
        for (int32_t tx = 0; tx < tiles; ++tx)
        {
            float x0 = start + tx * size, z0 = start + tz * size;
            // Grid points are turned into world positions and then dropped onto the ground.
            // Neighbouring tiles work out their common edge from the same x and z, so no crack
            // opens between them.
            Mesh mesh = MakeGrid(20, 20, [&](float u, float v) { return Ground(x0 + u * size, z0 + v * size); },
                                 Vector3(0, 1, 0), 5.0f, 5.0f);
            // The second set is rewritten from world positions, so that the tiles show their own
            // parts of one light map: a vertex at the origin gets (0.5, 0.5).
            for (size_t i = 0; i < mesh.positions.size(); ++i)
                mesh.uv1[i] = GroundLightCoordinates(mesh.positions[i]);
            // The evening light and the hills' long shadows are baked into one light map.
            LightmapTextureEffect* effect = Foggy(new LightmapTextureEffect(String("grass")));
            effect->SetTexture(GetTexture("Textures\\grass.jpg"));
            effect->SetLightmap(GetTexture("Textures\\groundlight.jpg"));
            // Set 1 is the uv1 filled above; the grass picture keeps the repeating first set.
            effect->SetLightmapTexCoordSet(1);
            effect->color = ColorRGBA(1, 1, 1, 1);
            char name[32];
            std::snprintf(name, sizeof(name), "ground %d %d", tx, tz);
            // The tiles under the cabin and the jetty take the shadows.
            // The low sun throws them far to the east, up the slope behind the cabin.
            bool yard = x0 <= m_cabin.x + 30.0f && m_cabin.x < x0 + size && z0 <= m_cabin.z + 10.0f &&
                        m_cabin.z - 10.0f < z0 + size;
            (yard ? m_yard : ground)->AttachChild(MakeTriangles(String(name), mesh, effect, false));
        }
}

void Builder::AddWater()
{
    SceneNode* lake = Group("lake", m_world, 2);
    // A flat sheet at height 0, larger than the lake. The ground rises above it past the shore and
    // hides its edge.
    Mesh mesh = MakeGrid(8, 8, [](float u, float v) { return Vector3(-60.0f + 120.0f * u, 0.0f, -60.0f + 120.0f * v); },
                         Vector3(0, 1, 0), 4.0f, 4.0f);
    // The shore, the forest, the cabin and the sky mirrored in calm water.
    ReflectiveQuietFlatWaterEffect* effect = Foggy(new ReflectiveQuietFlatWaterEffect(String("water")));
    effect->SetTexture(GetTexture("Textures\\water.tga"));
    effect->SetNormalmap(GetBumpTexture("Textures\\ripples.jpg", 2.0f));
    effect->color = ColorRGBA(0.85f, 0.85f, 0.95f, 1);
    effect->waveScale = Vector2(6.0f, 6.0f);
    effect->waveSpeed = 0.4f;
    effect->distortion = 0.04f;
    effect->SetSorted(true);
    Texture* reflection = effect->GetReflectionTexture();
    // The effect brings its own reflection texture. The controllers on it are searched for the one
    // that renders the mirror image; if there is no texture, the loop does not run.
    for (int32_t i = 0; reflection && i < reflection->GetControllerCount(); ++i)
    {
        Controller* controller = reflection->GetController(i);
        // The check has to come before the cast below, which would otherwise treat another kind of
        // controller as the renderer.
        if (!controller->IsOfType(RenderScreenspaceReflectTextureController::TYPE))
            continue;
        RenderScreenspaceReflectTextureController* render = static_cast<RenderScreenspaceReflectTextureController*>(controller);
        // Takes the nodes collected so far, so whatever should be mirrored must be in m_reflected
        // before AddWater runs.
        for (Node* reflected : m_reflected)
            render->AddUnique(reflected);
    }
    lake->AttachChild(MakeTriangles(String("water"), mesh, effect, false));
}

void Builder::AddCabin()
{
    float cx = 44.0f, cz = -8.0f;
    SceneNode* cabin = Group("cabin", m_yard, 16);
    m_reflected.push_back(cabin);
    // From here the cabin's parts use local coordinates: floor at 0, lake towards -x. The jetty
    // further down is placed in world coordinates.
    cabin->SetLocalTransform(Place(m_cabin));

    // Walls: log texture with a baked light map on the second set.
    const float w = 4.0f, d = 3.0f, h = 2.6f;
    Mesh walls = MakeBox(Vector3(-w, 0, -d), Vector3(w, h, d), 2.0f);
    LightmapTextureEffect* wallEffect = Foggy(new LightmapTextureEffect(String("log walls")));
    wallEffect->SetTexture(GetTexture("Textures\\logs.jpg"));
    wallEffect->SetLightmap(GetTexture("Textures\\cabinlight.jpg"));
    wallEffect->SetLightmapTexCoordSet(1);
    wallEffect->color = ColorRGBA(1.0f, 0.92f, 0.82f, 1);
    Triangles* wallNode = MakeTriangles(String("walls"), walls, wallEffect, false);
    cabin->AttachChild(wallNode);
    // Walls, roof and chimney cast shadows. The windows and the door lie almost flush with the
    // walls and would add nothing to the outline.
    m_shadow->AddUnique(wallNode);

    // Gable roof, lit by the sun over its own light map.
    Mesh roof;
    const float overhang = 0.5f, ridge = 2.0f;
    // The eaves are half a unit outside the walls and 0.1 below their top, so the slopes close
    // over the wall edge without a gap. The ridge is at 4.6.
    Vector3 eaveA(-w - overhang, h - 0.1f, -d - overhang), eaveB(w + overhang, h - 0.1f, -d - overhang);
    Vector3 eaveC(w + overhang, h - 0.1f, d + overhang), eaveD(-w - overhang, h - 0.1f, d + overhang);
    Vector3 ridgeA(-w - overhang, h + ridge, 0), ridgeB(w + overhang, h + ridge, 0);
    // One slope per pass. The ridge corners are added again for the second slope, so that it has
    // its own normals and texture coordinates.
    for (int32_t side = 0; side < 2; ++side)
    {
        Vector3 e0 = side == 0 ? eaveA : eaveD, e1 = side == 0 ? eaveB : eaveC;
        int32_t a = roof.Vertex(e0, Vector2(0, 2), Vector2(0, 1));
        int32_t b = roof.Vertex(e1, Vector2(3, 2), Vector2(1, 1));
        int32_t c = roof.Vertex(ridgeB, Vector2(3, 0), Vector2(1, 0));
        int32_t e = roof.Vertex(ridgeA, Vector2(0, 0), Vector2(0, 0));
        roof.Quad(a, b, c, e, Vector3(0, 1, side == 0 ? -1.0f : 1.0f));
    }
    // The gable triangles between wall top and ridge. Their tip stops 0.1 below the ridge so that
    // it does not show through the shingles.
    for (int32_t end = 0; end < 2; ++end)
    {
        float x = end == 0 ? -w : w;
        int32_t a = roof.Vertex(Vector3(x, h, -d), Vector2(0, 1), Vector2(0, 1));
        int32_t b = roof.Vertex(Vector3(x, h, d), Vector2(1, 1), Vector2(1, 1));
        int32_t c = roof.Vertex(Vector3(x, h + ridge - 0.1f, 0), Vector2(0.5f, 0), Vector2(0.5f, 0));
        roof.Triangle(a, b, c, Vector3(end == 0 ? -1.0f : 1.0f, 0, 0));
    }
    LightmapTexture1DLEffect* roofEffect =
        Foggy(Lit(new LightmapTexture1DLEffect(String("roof")), ColorRGBA(0.9f, 0.85f, 0.85f, 1), 0.1f));
    roofEffect->SetTexture(GetTexture("Textures\\shingles.jpg"));
    roofEffect->SetLightmap(GetTexture("Textures\\cabinlight.jpg"));
    roofEffect->SetLightmapTexCoordSet(1);
    roofEffect->color = ColorRGBA(1, 1, 1, 1);
    // The slopes are single sheets, and the overhang can be seen from below.
    roofEffect->SetCull(false);
    Triangles* roofNode = MakeTriangles(String("roof"), roof, roofEffect, false);
    cabin->AttachChild(roofNode);
    m_shadow->AddUnique(roofNode);

    // A stone chimney, bump-mapped without a light of its own.
    Mesh chimney = MakeBox(Vector3(2.2f, 0, 0.6f), Vector3(3.2f, h + ridge + 1.2f, 1.6f), 1.0f);
    NormalmapTextureEffect* chimneyEffect = Foggy(new NormalmapTextureEffect(String("chimney")));
    chimneyEffect->SetTexture(GetTexture("Textures\\stone.jpg"));
    chimneyEffect->SetNormalmap(GetBumpTexture("Textures\\stonebump.jpg", 4.0f));
    chimneyEffect->color = ColorRGBA(0.85f, 0.8f, 0.8f, 1);
    Triangles* chimneyNode = MakeTriangles(String("chimney"), chimney, chimneyEffect, true);
    cabin->AttachChild(chimneyNode);
    m_shadow->AddUnique(chimneyNode);

    // Lamp-lit window and a door on the lake side.
    ColorEffect* glow = new ColorEffect(String("window glow"));
    glow->color = ColorRGBA(1.0f, 0.78f, 0.38f, 1.0f);
    // The box starts 0.02 inside the wall and stands 0.05 out of it. A pane level with the wall
    // would flicker against the logs.
    cabin->AttachChild(MakeTriangles(String("window"), MakeBox(Vector3(-w - 0.05f, 1.0f, 0.6f), Vector3(-w + 0.02f, 1.9f, 1.9f), 1.0f), glow, false));
    ColorEffect* glow2 = new ColorEffect(String("window glow"));
    glow2->color = ColorRGBA(1.0f, 0.74f, 0.34f, 1.0f);
    cabin->AttachChild(MakeTriangles(String("side window"), MakeBox(Vector3(-1.0f, 1.0f, -d - 0.05f), Vector3(0.6f, 1.9f, -d + 0.02f), 1.0f), glow2, false));
    TextureEffect* doorEffect = new TextureEffect(String("door"));
    doorEffect->SetTexture(GetTexture("Textures\\planks.jpg"));
    doorEffect->color = ColorRGBA(0.7f, 0.55f, 0.45f, 1);
    cabin->AttachChild(MakeTriangles(String("door"), MakeBox(Vector3(-w - 0.06f, 0.0f, -1.6f), Vector3(-w + 0.02f, 2.0f, -0.5f), 1.0f), doorEffect, false));

    // The jetty out into the lake, on posts.
    SceneNode* jetty = Group("jetty", m_yard, 24);
    m_reflected.push_back(jetty);
    // The deck runs from x = 20 over the water to x = 39, one unit short of the cabin's front
    // wall.
    float jx0 = cx - w - 1.0f, jx1 = 20.0f;
    Mesh deck = MakeBox(Vector3(jx1, 0.45f, cz - 1.2f), Vector3(jx0, 0.6f, cz + 1.2f), 1.0f);
    // Stretches v sixfold so that the plank picture repeats more often over the deck's faces.
    for (Vector2& uv : deck.uv0)
        uv = Vector2(uv.x, uv.y * 6.0f);
    Texture1DLEffect* deckEffect = Foggy(Lit(new Texture1DLEffect(String("deck")), ColorRGBA(0.9f, 0.85f, 0.8f, 1)));
    deckEffect->SetTexture(GetTexture("Textures\\planks.jpg"));
    deckEffect->color = ColorRGBA(1, 1, 1, 1);
    jetty->AttachChild(MakeTriangles(String("deck"), deck, deckEffect, false));
    // Shapes whose buffers the instances share; they are not in the scene themselves.
    Pointer<Triangles> post = MakeTriangles(String("post"), MakeLathe(6, 1, -2.5f, 0.9f, [](float) { return 0.12f; }, 1, 2, true), nullptr, false);
    // Seven posts on each side. The first stands at x = 20.3 and the last at 38.7, about 3.07
    // apart, so that both end pairs are 0.3 inside the deck.
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t side = 0; side < 2; ++side)
        {
            Texture1DLEffect* effect = Foggy(Lit(new Texture1DLEffect(String("post")), ColorRGBA(0.7f, 0.6f, 0.5f, 1)));
            effect->SetTexture(GetTexture("Textures\\bark.jpg"));
            effect->color = ColorRGBA(1, 1, 1, 1);
            Triangles* node = Instance("post", post, effect);
            node->SetLocalTransform(Place(Vector3(jx1 + 0.3f + i * (jx0 - jx1 - 0.6f) / 6.0f, 0, cz + (side ? 1.1f : -1.1f))));
            jetty->AttachChild(node);
        }

    // A rope rail along the jetty, in lines between the posts.
    Lines* rail = new Lines(String("rope"));
    // Must match the number of posts placed above, since the rope's points are worked out with the
    // same formula and belong at the posts.
    const int32_t posts = 7;
    Vector3* points = new Vector3[posts * 2];
    int32_t* indices = new int32_t[(posts - 1) * 4];
    // The two sides alternate: point i * 2 is on one side and i * 2 + 1 on the other. At 0.85 the
    // rope runs just under the post tops at 0.9.
    for (int32_t i = 0; i < posts; ++i)
        for (int32_t side = 0; side < 2; ++side)
            points[i * 2 + side] = Vector3(jx1 + 0.3f + i * (jx0 - jx1 - 0.6f) / 6.0f, 0.85f, cz + (side ? 1.1f : -1.1f));
    for (int32_t i = 0; i < posts - 1; ++i)
        for (int32_t side = 0; side < 2; ++side)
        {
            // Two indices make one line, from a post to the next on the same side. For i = 2 and
            // side = 1, entries 10 and 11 join points 5 and 7.
            indices[i * 4 + side * 2] = i * 2 + side;
            indices[i * 4 + side * 2 + 1] = (i + 1) * 2 + side;
        }
    rail->SetVertices(new Vector3Buffer(posts * 2, points));
    rail->SetIndices(new IntBuffer((posts - 1) * 4, indices));
    rail->RefreshModelBound();
    ColorEffect* ropeEffect = new ColorEffect(String("rope"));
    ropeEffect->color = ColorRGBA(0.45f, 0.38f, 0.28f, 1);
    rail->SetEffect(ropeEffect);
    jetty->AttachChild(rail);
}

void Builder::AddForest()
{
    SceneNode* forest = Group("forest", m_world, 64);
    m_reflected.push_back(forest);
    // Starts 0.3 below the ground so that no gap shows under a trunk on a slope, and narrows from
    // a radius of 0.32 to 0.12. The smart pointer holds this pattern while the instances are made.
    Pointer<Triangles> trunk = MakeTriangles(String("trunk"), MakeLathe(7, 3, -0.3f, 4.0f, [](float t) { return 0.32f - 0.2f * t; }, 2, 2, false), nullptr, false);
    // Needles in three tiers of crossed cards, leaves in a ball of cards.
    Mesh pineShape;
    // Four tiers, each smaller than the one below and set 1.6 higher, at 1.4, 3.0, 4.6 and 6.2,
    // which gives the pointed outline.
    for (int32_t tier = 0; tier < 4; ++tier)
    {
        Mesh cards = MakeCrossedQuads(3, 4.2f - tier * 0.9f, 3.2f - tier * 0.3f, tier * 0.5f);
        Place(cards, Vector3(0, 1.4f + tier * 1.6f, 0), 0.0f, 1.0f);
        pineShape.Append(cards);
    }
    Pointer<Triangles> pine = MakeTriangles(String("pine"), pineShape, nullptr, false);
    Mesh leafShape;
    for (int32_t i = 0; i < 3; ++i)
    {
        Mesh cards = MakeCrossedQuads(3, 4.6f, 4.0f, i * 0.6f);
        Place(cards, Vector3(0, 2.6f + i * 0.7f, 0), 0.0f, 1.0f - i * 0.15f);
        leafShape.Append(cards);
    }
    Pointer<Triangles> leaves = MakeTriangles(String("leaves"), leafShape, nullptr, false);
    Pointer<Triangles> grass = MakeTriangles(String("grass"), MakeCrossedQuads(3, 1.6f, 0.9f, 0.3f), nullptr, false);

    int32_t trees = 0, tufts = 0, attempts = 0;
    SceneNode* grove = nullptr;
    // Places are drawn at random and thrown away if they do not suit. The limit on attempts ends
    // the loop even when the rules leave too little room for 130 trees.
    while (trees < 130 && attempts < 5000)
    {
        ++attempts;
        float a = m_random.Range(0.0f, 2.0f * PI), r = m_random.Range(36.0f, 95.0f);
        float x = std::cos(a) * r, z = std::sin(a) * r;
        // Keeps trunks at least four units behind the shore.
        if (r < ShoreRadius(x, z) + 4.0f)
            continue;
        // A clear circle round the cabin, measured on the ground plane.
        if ((Vector3(x, 0, z) - Vector3(m_cabin.x, 0, m_cabin.z)).Length() < 11.0f)
            continue;
        // Keep the view from the jetty to the sunset open, and the walks of the cameras clear.
        if (x < -20.0f && std::fabs(z - 15.0f) < 25.0f && r < 60.0f)
            continue;
        // The points are the ground tracks of the forest and shore cameras in AddCameraSets. If
        // those paths move, these have to move with them, or a camera may pass through a tree.
        if (NearPath(Vector3(x, 0, z), {Vector3(-22, 0, 52), Vector3(-10, 0, 46), Vector3(2, 0, 43), Vector3(12, 0, 45)}, 6.0f) ||
            NearPath(Vector3(x, 0, z), {Vector3(28, 0, 26), Vector3(30, 0, 12), Vector3(29, 0, -4), Vector3(30, 0, -22)}, 5.0f))
            continue;
        // A new group for every twelve trees. The test comes after the rejections, so no group
        // stays empty, and it holds for tree 0, so grove is set before its first use.
        if (trees % 12 == 0)
            grove = Group("grove", forest, 16);
        bool isPine = m_random.Next() < 0.7f;
        float scale = m_random.Range(0.8f, 1.5f);
        char name[32];
        std::snprintf(name, sizeof(name), "%s %d", isPine ? "pine" : "birch", trees);
        SceneNode* tree = Group(name, grove, 2);
        tree->SetLocalTransform(Place(Ground(x, z), AxisAngle(Vector3(0, 1, 0), m_random.Range(0.0f, 2.0f * PI)), scale));

        Texture1DLEffect* bark = Foggy(Lit(new Texture1DLEffect(String("bark")), ColorRGBA(0.8f, 0.75f, 0.7f, 1)));
        bark->SetTexture(GetTexture("Textures\\bark.jpg"));
        bark->color = ColorRGBA(1, 1, 1, 1);
        Triangles* trunkNode = Instance("trunk", trunk, bark);
        tree->AttachChild(trunkNode);
        // Trunks within 30 units of the cabin cast into the yard; the crowns are not added as
        // casters.
        if ((Vector3(x, 0, z) - Vector3(m_cabin.x, 0, m_cabin.z)).Length() < 30.0f)
            m_shadow->AddUnique(trunkNode);

        // Cut-out cards keep the texture's alpha only unlit: the evening light is in the tint.
        TextureEffect* crown = Foggy(new TextureEffect(String(isPine ? "needles" : "leaves")));
        crown->SetTexture(GetTexture(isPine ? "Textures\\needles.tga" : "Textures\\leaves.tga"));
        // One factor for all three channels varies the brightness from tree to tree and leaves the
        // hue alone. This and the sway are why each crown has an effect of its own.
        float shade = m_random.Range(0.75f, 1.0f);
        crown->color = ColorRGBA(0.95f * shade, 0.82f * shade, 0.72f * shade, 1);
        // Texels are either drawn or dropped at the threshold, so the crossed cards need no
        // sorting by depth.
        crown->SetAlphaTest(true, 128);
        // The cards have no thickness and are seen from both sides.
        crown->SetCull(false);
        crown->SetSway(true);
        // The second value is drawn for each tree, so that the forest does not move in step.
        crown->SetSwayParameters(0.012f, m_random.Range(0.7f, 1.2f));
        tree->AttachChild(Instance("crown", isPine ? pine : leaves, crown));
        ++trees;
    }

    // Tufts of grass along the shore and in the clearing by the cabin.
    SceneNode* meadow = nullptr;
    // The trees have used up part of the count, and the tufts get a full allowance of their own.
    attempts = 0;
    while (tufts < 140 && attempts < 5000)
    {
        ++attempts;
        float a = m_random.Range(0.0f, 2.0f * PI), r = m_random.Range(28.0f, 60.0f);
        float x = std::cos(a) * r, z = std::sin(a) * r;
        // Drops places in the lake and on the wet edge: the water stands at 0, and the margin of
        // 0.15 keeps the blades out of it.
        if (Height(x, z) < 0.15f)
            continue;
        if (tufts % 20 == 0)
            meadow = Group("meadow", forest, 24);
        TextureEffect* blades = Foggy(new TextureEffect(String("grass")));
        blades->SetTexture(GetTexture("Textures\\blades.tga"));
        blades->color = ColorRGBA(0.9f, 0.85f, 0.8f, 1);
        blades->SetAlphaTest(true, 128);
        blades->SetCull(false);
        blades->SetSway(true);
        blades->SetSwayParameters(0.08f, m_random.Range(1.2f, 2.0f));
        Triangles* tuft = Instance("tuft", grass, blades);
        // Sunk by 0.05 so that the roots do not hover. The angle that gave the place also gives
        // the turn, which saves a draw.
        tuft->SetLocalTransform(Place(Ground(x, z) - Vector3(0, 0.05f, 0), AxisAngle(Vector3(0, 1, 0), a), m_random.Range(0.7f, 1.3f)));
        meadow->AttachChild(tuft);
        ++tufts;
    }
}

void Builder::AddRocks()
{
    SceneNode* rocks = Group("rocks", m_world, 32);
    for (int32_t i = 0; i < 28; ++i)
    {
        float a = m_random.Range(0.0f, 2.0f * PI);
        // A point on the unit circle first, as a direction; it is multiplied by the radius once
        // that is known.
        float x = std::cos(a), z = std::sin(a);
        // Between three units inside the shore and five outside, so that some rocks stand in the
        // water.
        float r = ShoreRadius(x * 30.0f, z * 30.0f) + m_random.Range(-3.0f, 5.0f);
        x *= r;
        z *= r;
        // A noise seed per rock, so that the shapes differ yet stay the same from run to run.
        uint32_t seed = 300u + i;
        Vector3 radii(m_random.Range(0.6f, 1.6f), m_random.Range(0.4f, 0.9f), m_random.Range(0.6f, 1.4f));
        Mesh shape = MakeBlob(14, 9, radii, [seed](const Vector3& d) {
            return 0.8f + 0.4f * TileFbm(d.x * 2.0f + 4.0f, d.z * 2.0f + d.y * 1.7f + 4.0f, 64, 3, seed);
        }, 2.0f);
        char name[32];
        std::snprintf(name, sizeof(name), "rock %d", i);
        GeometryNodeEffect* effect;
        // True for rocks 6, 13, 20 and 27, so four of the 28 are drawn without the sun.
        if (i % 7 == 6)
        {
            // A few lie in the shade of the trees: their bumps show without the sun.
            NormalmapTextureEffect* shaded = Foggy(new NormalmapTextureEffect(String("rock")));
            shaded->SetTexture(GetTexture("Textures\\rock.jpg"));
            shaded->SetNormalmap(GetBumpTexture("Textures\\rockbump.jpg", 5.0f));
            shaded->color = ColorRGBA(0.7f, 0.68f, 0.72f, 1);
            effect = shaded;
        }
        else
        {
            NormalmapTexture1DLEffect* lit =
                Foggy(Lit(new NormalmapTexture1DLEffect(String("rock")), ColorRGBA(0.9f, 0.9f, 0.88f, 1), 0.25f));
            lit->SetTexture(GetTexture("Textures\\rock.jpg"));
            lit->SetNormalmap(GetBumpTexture("Textures\\rockbump.jpg", 5.0f));
            lit->color = ColorRGBA(1, 1, 1, 1);
            effect = lit;
        }
        Triangles* rock = MakeTriangles(String(name), shape, effect, true);
        // Lowered a little so that the rounded underside meets the ground.
        rock->SetLocalTransform(Place(Ground(x, z) - Vector3(0, 0.2f, 0), AxisAngle(Vector3(0, 1, 0), a)));
        rocks->AttachChild(rock);
    }
}

void Builder::AddFireflies()
{
    SceneNode* swarm = Group("fireflies", m_world, 1);
    const int32_t count = 90;
    Vector3* points = new Vector3[count];
    int32_t* indices = new int32_t[count];
    for (int32_t i = 0; i < count; ++i)
    {
        // Positions are relative to the swarm's node. The controller below moves that node, and
        // the whole cloud drifts as one piece.
        float a = m_random.Range(0.0f, 2.0f * PI), r = m_random.Range(0.0f, 9.0f);
        points[i] = Vector3(std::cos(a) * r, m_random.Range(0.3f, 2.5f), std::sin(a) * r);
        indices[i] = i;
    }
    Points* flies = new Points(String("fireflies"));
    flies->SetVertices(new Vector3Buffer(count, points));
    flies->SetIndices(new IntBuffer(count, indices));
    flies->RefreshModelBound();
    ColorEffect* effect = new ColorEffect(String("fireflies"));
    effect->color = ColorRGBA(0.85f, 1.0f, 0.45f, 1.0f);
    flies->SetEffect(effect);
    swarm->AttachChild(flies);
    // They drift round the clearing before the cabin.
    Vector3 centre = m_cabin + Vector3(-8.0f, 0, 2.0f);
    std::vector<Vector3> loop;
    // Nine points, of which the last equals the first, as a looping path needs. The height goes up
    // and down three times a lap.
    for (int32_t i = 0; i <= 8; ++i)
    {
        float a = 2.0f * PI * i / 8;
        loop.push_back(centre + Vector3(std::cos(a) * 2.5f, 0.4f * std::sin(3.0f * a), std::sin(a) * 1.5f));
    }
    swarm->AttachController(PathController("fireflies", loop, 16, 40.0, ANIMATION_FRAME_LOOP, false));
}

void Builder::AddBird()
{
    // A diver circling the lake: a skinned body with two wings on their own bones.
    m_bird = Group("loon", m_world, 4);
    std::vector<Vector3> circle;
    // Thirteen points with the first repeated at the end. The oval is 24 by 20 units, so it stays
    // over the water, and the height swings between 5 and 9 twice a lap.
    for (int32_t i = 0; i <= 12; ++i)
    {
        float a = -2.0f * PI * i / 12;
        circle.push_back(Vector3(std::cos(a) * 24.0f, 7.0f + 2.0f * std::sin(2.0f * a), std::sin(a) * 20.0f));
    }

    SceneNode* body = Group("loon body", m_bird, 2);
    SceneNode* left = Group("loon left wing", nullptr, 1);
    SceneNode* right = Group("loon right wing", nullptr, 1);
    const Vector3 shoulder(0.2f, 0.05f, 0.0f);
    // The wing nodes sit at the shoulders, so that turning them swings the wings about the joint
    // and not about the middle of the body.
    left->SetLocalTransform(Place(Vector3(-shoulder.x, shoulder.y, 0)));
    right->SetLocalTransform(Place(shoulder));
    body->AttachChild(left);
    body->AttachChild(right);

    // Model: nose along +z, wings along x.
    Mesh mesh = MakeBlob(10, 7, Vector3(0.26f, 0.22f, 0.75f), [](const Vector3&) { return 1.0f; }, 1.0f);
    size_t bodyVertices = mesh.positions.size();
    Mesh head = MakeBlob(8, 5, Vector3(0.15f, 0.14f, 0.2f), [](const Vector3&) { return 1.0f; }, 1.0f);
    Place(head, Vector3(0, 0.16f, 0.78f), 0.0f, 1.0f);
    mesh.Append(head);
    // Taken after the head is appended, so that the head counts as body and follows that bone
    // alone.
    bodyVertices = mesh.positions.size();
    for (int32_t side = 0; side < 2; ++side)
    {
        float s = side == 0 ? -1.0f : 1.0f;
        // Five stations along the wing with a front and a back vertex each, from 0.15 to 1.65 out.
        // The wing narrows towards its tip.
        for (int32_t k = 0; k <= 4; ++k)
        {
            float t = k / 4.0f;
            float x = s * (0.15f + 1.5f * t), front = 0.32f - 0.15f * t, back = -0.3f + 0.1f * t * t;
            mesh.Vertex(Vector3(x, 0.05f, front), Vector2(t, 0));
            mesh.Vertex(Vector3(x, 0.05f, back), Vector2(t, 1));
        }
        // Index of this wing's first vertex, ten back from the end. It must follow the number of
        // stations.
        int32_t first = static_cast<int32_t>(mesh.positions.size()) - 10;
        for (int32_t k = 0; k < 4; ++k)
            mesh.Quad(first + 2 * k, first + 2 * k + 2, first + 2 * k + 3, first + 2 * k + 1, Vector3(0, 1, 0));
    }
    const int32_t count = static_cast<int32_t>(mesh.positions.size());
    Vector4* weights = new Vector4[count];
    Vector4* bones = new Vector4[count];
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3& p = mesh.positions[i];
        if (static_cast<size_t>(i) < bodyVertices)
        {
            weights[i] = Vector4(1, 0, 0, 0);
            bones[i] = Vector4(0, 0, 0, 0);
            continue;
        }
        // Blends the wing root from body to wing so that the joint bends without a tear. The
        // station at 0.525 gets about 0.93 of the wing bone and 0.07 of the body; the two weights
        // add up to 1.
        float w = Smooth(0.15f, 0.6f, std::fabs(p.x));
        weights[i] = Vector4(w, 1.0f - w, 0, 0);
        // First slot the wing bone, second slot bone 0, the body. The numbers are the order of the
        // AppendBone calls below: 0 body, 1 left, 2 right.
        bones[i] = Vector4(p.x < 0 ? 1.0f : 2.0f, 0, 0, 0);
    }
    Texture1DLEffect* effect = Lit(new Texture1DLEffect(String("feathers")), ColorRGBA(0.9f, 0.9f, 0.9f, 1), 0.3f);
    effect->SetTexture(GetTexture("Textures\\feathers.jpg"));
    effect->color = ColorRGBA(1, 1, 1, 1);
    effect->SetCull(false);
    Triangles* skin = MakeTriangles(String("loon skin"), mesh, effect, false);
    // The bind pose is the model itself: the skinned vertices start as a copy.
    Vector3* bind = new Vector3[count];
    // A buffer of its own, because the skinning writes the moved vertices to the mesh and has to
    // start from the untouched ones every time.
    for (int32_t i = 0; i < count; ++i)
        bind[i] = mesh.positions[i];
    SkinController* skinning = new SkinController(String("loon skin"));
    skinning->AppendBone(body, Transform::IDENTITY);
    // Takes a vertex from model space to the bone's space, so the offset is the opposite of the
    // wing's rest place. At rest the two cancel and the vertex stays where it was modelled.
    skinning->AppendBone(left, Place(Vector3(shoulder.x, -shoulder.y, 0)));
    skinning->AppendBone(right, Place(Vector3(-shoulder.x, -shoulder.y, 0)));
    skinning->SetWeights(new Vector4Buffer(count, weights));
    skinning->SetBoneIndices(new Vector4Buffer(count, bones));
    skinning->SetBindVertices(new Vector3Buffer(count, bind));
    skinning->SetNormals(skin->GetNormals());
    skin->AttachController(skinning);
    effect->SetSkinController(skinning);
    m_bird->AttachChild(skin);

    // The wing beat and the body's bob, one track for the skeleton.
    SkeletonAnimationController* skeleton = new SkeletonAnimationController(String("loon skeleton"));
    skeleton->TrackPeriod = 1.1;
    struct BoneTrack
    {
        Node* node;
        Vector3 rest;
        float sign;
    };
    // The keys set the whole translation of a bone, so the rest place has to be part of them;
    // without it both wings would slide to the middle of the body.
    const BoneTrack tracks[3] = {{body, Vector3(0, 0, 0), 0.0f}, {left, Vector3(-shoulder.x, shoulder.y, 0), 1.0f},
                                 {right, shoulder, -1.0f}};
    for (const BoneTrack& track : tracks)
    {
        NodeAnimation* flap = new NodeAnimation(String("flap"));
        for (int32_t k = 0; k < 12; ++k)
        {
            float t = k / 12.0f;
            NodeKeyframe* key = new NodeKeyframe();
            key->time = t;
            float beat = std::sin(2.0f * PI * t);
            // The body has sign 0 and so bobs without turning. It sinks while the beat is
            // positive, against the wings.
            key->translation = track.rest + Vector3(0, track.sign == 0.0f ? -0.08f * beat : 0.0f, 0);
            // Opposite signs make the wings mirror each other, up to 0.6 radians or about 34
            // degrees either way.
            key->rotation = AxisAngle(Vector3(0, 0, 1), track.sign * 0.6f * beat);
            flap->AppendKey(key);
        }
        NodeAnimationController* bone = new NodeAnimationController(String("flap"));
        // The same 1.1 seconds as the skeleton's own track, so one pass of the skeleton is one
        // wing beat.
        PlayWhole(bone, flap, ANIMATION_FRAME_LOOP, 1.1);
        // Switched off on its own, since the skeleton controller it is handed to below drives it.
        bone->SetActive(false);
        track.node->AttachController(bone);
        skeleton->AppendBoneController(bone);
    }
    m_bird->AttachController(skeleton);
    // The path last, so that it comes first among the bird's controllers: the camera set
    // that follows the bird takes its length from it.
    m_bird->AttachController(PathController("loon", circle, 48, 30.0, ANIMATION_FRAME_LOOP, true));
}

void Builder::AddSounds()
{
    SceneNode* sounds = Group("sounds", m_world, 8);
    SoundNode* music = new SoundNode(String("Music"));
    // No position and no Set3D: the music sounds the same from every camera.
    music->SetFileName(String("Sounds\\music.ogg"));
    music->SetLoop(true);
    music->SetVolume(80);
    sounds->AttachChild(music);

    struct Effect3D
    {
        const char* name;
        const char* file;
        Vector3 at;
        float minDistance;
        int32_t volume;
    };
    const Effect3D effects[3] = {
        {"birdsong", "Sounds\\birds.ogg", Vector3(-30.0f, 6.0f, 42.0f), 14.0f, 90},
        {"lapping water", "Sounds\\water.ogg", Vector3(22.0f, 0.3f, -8.0f), 6.0f, 80},
        {"crickets", "Sounds\\crickets.ogg", m_cabin + Vector3(-6.0f, 0.3f, 4.0f), 5.0f, 70},
    };
    for (const Effect3D& e : effects)
    {
        SoundNode* node = new SoundNode(String(e.name));
        node->SetFileName(String(e.file));
        node->Set3D(true);
        node->SetLoop(true);
        node->SetMinDistance(e.minDistance);
        node->SetVolume(e.volume);
        node->SetLocalTransform(Place(e.at));
        sounds->AttachChild(node);
    }

    // The diver calls now and then as it flies: a cue at the start of every lap and another
    // half-way round.
    SoundNode* call = new SoundNode(String("loon call"));
    call->SetFileName(String("Sounds\\loon.ogg"));
    call->Set3D(true);
    call->SetMinDistance(18.0f);
    call->SetVolume(100);
    SoundNodeAnimation* cue = new SoundNodeAnimation(String("calls"));
    // Start and stop alternate: over 30 seconds the call starts at 0 and 15 seconds and is cut at
    // 6 and 21. The times must stay in rising order.
    const float times[4] = {0.0f, 0.2f, 0.5f, 0.7f};
    for (int32_t k = 0; k < 4; ++k)
    {
        SoundNodeKeyframe* key = new SoundNodeKeyframe();
        key->time = times[k];
        key->play = k % 2 == 0;
        cue->AppendKey(key);
    }
    SoundNodeAnimationController* cues = new SoundNodeAnimationController(String("calls"));
    // The same period as the bird's lap in AddBird, so that the calls come at the same points of
    // the circle each time.
    PlayWhole(cues, cue, ANIMATION_FRAME_LOOP, 30.0);
    call->AttachController(cues);
    // As a child of the bird, the sound moves with it.
    m_bird->AttachChild(call);

    // Sound files are listed by hand, unlike textures, which GetTexture records. A new sound node
    // needs its file added here as well.
    for (const char* file : {"Sounds\\music.ogg", "Sounds\\birds.ogg", "Sounds\\water.ogg", "Sounds\\crickets.ogg",
                             "Sounds\\loon.ogg"})
        m_soundNames.push_back(file);
}

void Builder::AddCameraSets()
{
    ScreensaverController* saver = new ScreensaverController(String("camera sets"));
    SceneNode* rig = Group("cameras", m_world, 16);

    // One camera set. Either follow names a node to look at, or aim holds the path of a point to
    // look at; where follow is set, aim stays empty.
    struct Shot
    {
        const char* name;
        std::vector<Vector3> path;
        std::vector<Vector3> aim;
        double seconds;
        Node* follow;
    };
    const Vector3 jettyEnd(21.0f, 1.4f, -8.0f);
    std::vector<Shot> shots = {
        // Along the east shore towards the cabin, the sunset behind.
        {"shore", {Vector3(28, 3.0f, 26), Vector3(30, 3.2f, 12), Vector3(29, 3.5f, -4), Vector3(30, 3.8f, -22)},
         {m_cabin + Vector3(0, 2, 6), m_cabin + Vector3(0, 2.2f, 0), m_cabin + Vector3(0, 2, -6)}, 22.0, nullptr},
        // From the jetty across the water into the evening sky.
        {"jetty", {jettyEnd + Vector3(3, 0.4f, 0.6f), jettyEnd + Vector3(0, 0.3f, 0.3f), jettyEnd + Vector3(-3, 0.2f, 0)},
         {Vector3(-90, 10, 40), Vector3(-90, 8, 55), Vector3(-90, 7, 62)}, 20.0, nullptr},
        // High over the lake with the diver below.
        {"diver", {Vector3(-40, 16, -30), Vector3(-10, 18, -42), Vector3(20, 17, -38), Vector3(40, 15, -20)},
         {}, 24.0, m_bird},
        // Through the trees on the north shore, down to the rocks in the water.
        {"forest", {Vector3(-22, 3.5f, 52), Vector3(-10, 3.0f, 46), Vector3(2, 2.6f, 43), Vector3(12, 2.8f, 45)},
         {Vector3(-6, 0.4f, 31), Vector3(2, 0.4f, 30), Vector3(10, 0.6f, 30)}, 22.0, nullptr},
        // A crane shot rising over the west shore, the whole lake and the cabin beyond.
        {"panorama", {Vector3(-45, 4, -20), Vector3(-52, 10, -5), Vector3(-58, 20, 8), Vector3(-60, 28, 16)},
         {Vector3(0, 0, 0), Vector3(15, 0, -4), Vector3(30, 1, -6)}, 26.0, nullptr},
    };
    for (const Shot& shot : shots)
    {
        Camera* camera = new Camera(String(shot.name));
        camera->SetFieldOfView(0.9f);
        camera->SetNearDistance(0.3f);
        // Well beyond the dome at 450 units, so the sky is not cut off from any of the camera
        // positions.
        camera->SetFarDistance(1000.0f);
        Node* target = shot.follow;
        if (!target)
        {
            // The point looked at is a node with its own path over the same number of seconds, so
            // the pan and the camera move end together.
            SceneNode* aim = Group(std::string(shot.name) + " aim", rig, 1);
            aim->AttachController(PathController(std::string(shot.name) + " aim", shot.aim, 24, shot.seconds,
                                                 ANIMATION_FRAME_ONCE, false));
            target = aim;
        }
        // The aim runs after the path, which is attached last and so runs first.
        TargetCameraController* look = new TargetCameraController(String(shot.name));
        look->SetTarget(target);
        camera->AttachController(look);
        camera->AttachController(PathController(shot.name, shot.path, 32, shot.seconds, ANIMATION_FRAME_ONCE, false));
        rig->AttachChild(camera);
        ScreensaverSet set;
        set.camera = camera;
        set.StartTime = 0.0;
        // As long as the period of the path, so the set ends when its single run is over.
        set.Duration = shot.seconds;
        saver->AppendSet(set);
    }
    m_root->AttachController(saver);
}

Pointer<SceneNode> Builder::Build()
{
    // Each call would build a second tree and append to the shared lists again, so a builder is
    // good for one Build.
    m_root = new SceneNode(String("lakeside"), 4, 4);
    // The picture as at the cinema: a wide band with bars above and below.
    PostRenderEffect* film = new PostRenderEffect(String("film"));
    film->SetFilm(true);
    m_root->AttachEffect(film);
    m_world = Group("world", m_root, 16);

    // The light comes first because Lit and the yard need it, then the yard, whose cabin place and
    // shadow effect the terrain, cabin and forest use. The bird has to exist before the sounds and
    // the cameras.
    AddLight();
    AddYard();
    AddSky();
    AddTerrain();
    AddCabin();
    AddForest();
    AddRocks();
    AddFireflies();
    AddBird();
    AddSounds();
    AddWater();
    AddCameraSets();
    return m_root;
}

}

// Bakes sun and hill shadows into the picture that AddTerrain lays over the ground. Only the shape
// of the ground counts here: cabin and trees throw their shadows at run time.
PictureFile MakeGroundLightPicture()
{
    // The direction and colours from AddLight, written out again because no Builder exists here.
    const Vector3 sun = Normalised(Vector3(-1.0f, 0.18f, 0.55f));
    const float ambient[3] = {0.42f, 0.38f, 0.52f}, diffuse[3] = {1.0f, 0.72f, 0.48f};
    PictureFile file{"Textures\\groundlight.jpg", Picture(256, 256, 3)};
    for (int32_t py = 0; py < 256; ++py)
        for (int32_t px = 0; px < 256; ++px)
        {
            // Pixel 0 lies at -100 and pixel 255 at 100. Columns follow x and rows follow z, as in
            // GroundLightCoordinates.
            float x = -100.0f + 200.0f * px / 255.0f, z = -100.0f + 200.0f * py / 255.0f;
            const float e = 0.5f;
            // The normal from the height differences half a unit to each side. Ground rising
            // towards +x tilts it towards -x, and level ground gives (0, 1, 0).
            Vector3 normal = Normalised(Vector3(Height(x - e, z) - Height(x + e, z), 2.0f * e, Height(x, z - e) - Height(x, z + e)));
            float lit = std::max(0.0f, normal.Dot(sun));
            // Walk towards the sun: a hill in the way shades the point.
            float h = Height(x, z);
            // Steps of two units out to 88, by which the ray has climbed about 14. Once the point
            // is shaded, or faces away from the sun, the walk ends early.
            for (float t = 2.0f; t < 90.0f && lit > 0.0f; t += 2.0f)
            {
                // The start is lifted by 0.2 so that the ground right at the point does not shade
                // it.
                Vector3 p = Vector3(x, h + 0.2f, z) + sun.Scale(t);
                if (Height(p.x, p.z) > p.y)
                    lit *= 0.0f;
            }
            float k[3];
            // Shaded ground keeps the ambient colour (0.42, 0.38, 0.52). Level ground in the sun
            // has lit at about 0.156 and comes to about (0.64, 0.54, 0.63), slightly warmer.
            for (int32_t c = 0; c < 3; ++c)
                k[c] = ambient[c] + diffuse[c] * lit * 1.4f;
            file.picture.Set(px, py, k[0], k[1], k[2]);
        }
    return file;
}

// Appends to both lists without clearing them. The builder ends with this call, and the returned
// pointer keeps the scene alive.
Pointer<SceneNode> MakeLakesideScene(std::vector<std::string>& textures, std::vector<std::string>& sounds)
{
    Builder builder(textures, sounds);
    return builder.Build();
}

}
