/*
 * Darkens the parts of a scene subtree that a light cannot see by drawing the subtree's geometry
 * again over itself with a depth-map lookup. The shadow technique collects the receivers when it
 * is built. The scene pass lets the node draw its children with their own effects, then the
 * receiver pass blends the shadow colour over the same pixels. Both take what they need from the
 * shared effect, and the receiver pass shades only if the map was drawn in the current frame. The
 * fallback pass leaves the children unshadowed. Save and Load keep the settings in one fixed
 * order.
 */
#include "render/ShadowmapEffect.h"

#include <cstdio>
#include <new>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/GeometryNodeEffect.h"
#include "render/GeometryNodeEffectPass.h"
#include "render/PassTechnique.h"
#include "render/PixelShader.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "render/VertexShader.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"
#include "scene/Image.h"
#include "scene/IntBuffer.h"
#include "scene/SceneNode.h"
#include "scene/SkinController.h"
#include "scene/Vector3Buffer.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(ShadowmapEffect, SceneNodeEffect)

// 2^-126.
const float ShadowmapEffect::INITIAL_RECEIVER_RADIUS = 1.17549435e-38f;

namespace
{

// A bound of this radius is infinite.
const float INFINITE_RADIUS = 3.4028235e38f;

// Edge length in texels of the square map a new effect starts with, 128 x 128; SetShadowmap and
// Load put another in its place.
const int32_t DEFAULT_SHADOWMAP_SIZE = 128;

// A sphere the fit can frame: an infinite one says nothing of where the receivers are, and
// one without size would be divided by.
bool IsUsableRadius(float radius)
{
    // Both comparisons are strict, so 0, negative values and the infinite radius fail, and so does
    // NaN, which compares false with everything. The tiny initial radius passes because it is
    // still above 0.
    return radius > 0.0f && radius < INFINITE_RADIUS;
}

// Collects the receivers once it has its passes: they are the subtree's geometry nodes at
// the first draw.
class ShadowmapTechnique : public PassTechnique<ShadowmapEffect, ShadowmapScenePass, ShadowmapReceiverPass>
{
public:
    explicit ShadowmapTechnique(ShadowmapEffect* effect)
        // The receiver programs need programs of some level besides the depth textures;
        // without them the subtree draws unshadowed.
        : PassTechnique(effect, TechniqueNeeds{SHADER_LEVEL_1, 2, 0, true})
    {
    }
    bool Build() override
    {
        // The receivers are gathered only after the passes were built; a failed build leaves the
        // list untouched.
        if (!PassTechnique::Build())
            return false;
        m_effect->CollectReceivers();
        return true;
    }
};

// Two triangles covering x and y from -1 to 1: corners 0 to 2 fill the lower right half, 3 to 5
// the upper left. Returns null if any allocation failed, and whatever was made by then is freed.
Pointer<Triangles> MakeScreenQuad()
{
    Pointer<Triangles> quad = new (std::nothrow) Triangles(String());
    Vector3* positions = new (std::nothrow) Vector3[6]{
        Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(1.0f, -1.0f, 0.0f),
        Vector3(-1.0f, -1.0f, 0.0f), Vector3(-1.0f, 1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f)};
    int32_t* indices = new (std::nothrow) int32_t[6]{0, 1, 2, 3, 4, 5};
    Pointer<Vector3Buffer> vertices = positions ? new (std::nothrow) Vector3Buffer(6, positions) : nullptr;
    Pointer<IntBuffer> indexBuffer = indices ? new (std::nothrow) IntBuffer(6, indices) : nullptr;
    // A buffer that was made owns its array; the array is deleted here only when no buffer took it
    // over.
    if (!vertices)
        delete[] positions;
    if (!indexBuffer)
        delete[] indices;
    if (!quad || !vertices || !indexBuffer)
        return nullptr;
    quad->SetVertices(vertices);
    quad->SetIndices(indexBuffer);
    return quad;
}

// The quad as the current geometry with its streams, for a pass that records.
void BindScreenQuad(Renderer& renderer, Triangles* quad)
{
    renderer.SetCurrentGeometry(quad);
    // A null quad, left by a failed allocation, binds null streams instead of being dereferenced.
    renderer.SetIndices(quad ? quad->GetIndices() : nullptr);
    renderer.SetPositions(quad ? quad->GetVertices() : nullptr);
}

}

// A new effect is usable at once: it has a default map with its colour target, a quad and both
// techniques. Running out of memory does not stop the construction; the members concerned stay
// null and the passes and setters test for them.
ShadowmapEffect::ShadowmapEffect(const String& name)
    : SceneNodeEffect(name), m_textureProjection(true), m_warp(false), m_depthBias(0.0f), m_slopeScaleBias(3.0f),
      m_cosineThreshold(0.95f), m_shadowColor(0.0f, 0.0f, 0.0f, 0.5f), m_mapFrame(0), m_hasMap(false)
{
    // Until a usable receiver is found the bound is a point-like sphere at the origin. Its radius
    // is tiny but not 0, so a fit that divides by it stays defined.
    m_receiverBound.SetCentre(Vector3(0.0f, 0.0f, 0.0f));
    m_receiverBound.SetRadius(INITIAL_RECEIVER_RADIUS);
    m_screenQuad = MakeScreenQuad();
    if (!m_screenQuad)
        LogWarning("Нет памяти для экранного прямоугольника. Имя[%s] ID[%d]", m_name.GetText(), m_id);

    Pointer<Image> image =
        new (std::nothrow) Image(String(), IMAGE_FORMAT_DEPTH, DEFAULT_SHADOWMAP_SIZE, DEFAULT_SHADOWMAP_SIZE);
    Pointer<Texture> shadowmap = image ? new (std::nothrow) Texture(String(), image, 0) : nullptr;
    if (shadowmap)
    {
        // Goes through the setter so that the matching colour target is made as well.
        SetShadowmap(shadowmap);
        char text[32];
        std::snprintf(text, sizeof(text), "Shadowmap %d", shadowmap->GetId());
        shadowmap->SetName(String(text));
    }

    // The fallback asks nothing of the device, so a technique remains for a device that fails the
    // needs of the shadow technique.
    InsertPassTechnique<ShadowmapFallbackPass>(this, TechniqueNeeds::Nothing());
    InsertTechnique(new (std::nothrow) ShadowmapTechnique(this));
}

ShadowmapEffect::~ShadowmapEffect()
{
}

// Replaces the map and makes a colour target to go with it. The old target is dropped first, since
// its size belonged to the old map; a null map therefore leaves the effect with neither.
void ShadowmapEffect::SetShadowmap(Texture* shadowmap)
{
    m_shadowmap = shadowmap;
    m_colorTarget = nullptr;
    if (!shadowmap)
        return;
    Image* depth = shadowmap->GetImage();
    int32_t width = depth ? depth->GetWidth() : 0;
    int32_t height = depth ? depth->GetHeight() : 0;
    // The colour target copies the depth image's size, 128 x 128 for the default map. Direct3D 9
    // does not accept a depth surface smaller than the colour target it is used with.
    Pointer<Image> image = new (std::nothrow) Image(String(), IMAGE_FORMAT_RGBA, width, height);
    if (image)
        m_colorTarget = new (std::nothrow) Texture(String(), image, 0);
    if (!m_colorTarget)
        LogWarning("Нет памяти для цели рендеринга карты теней. Имя[%s] ID[%d]", m_name.GetText(), m_id);
}

// Refits the bound to the receivers' world spheres. The first usable sphere overwrites the old
// bound and the later ones are merged into it, so the result does not grow from call to call. With
// no usable sphere the old bound stays.
void ShadowmapEffect::ComputeReceiverBound()
{
    // Kept by value, because the first copy below overwrites the bound.
    const Vector3 centre = m_receiverBound.GetCenter();
    const float radius = m_receiverBound.GetRadius();
    bool first = true;
    for (int32_t i = 0; i < m_receivers.GetObjectCount(); ++i)
    {
        Node* node = static_cast<Node*>(m_receivers.GetObjectAt(i));
        BoundingVolume* bound = node ? node->GetWorldBound() : nullptr;
        if (!bound || bound->GetKind() != BOUNDING_VOLUME_SPHERE)
            continue;
        // Skipped spheres do not count as the first: for radii 0, 2 and infinite, the bound
        // becomes the sphere of radius 2 alone.
        if (!IsUsableRadius(static_cast<SphereBoundingVolume*>(bound)->GetRadius()))
            continue;
        if (first)
            m_receiverBound.CopyFrom(bound);
        else
            m_receiverBound.Merge(bound);
        first = false;
    }
    // Far-apart spheres may merge into an infinite one: the previous bound stands then.
    if (!IsUsableRadius(m_receiverBound.GetRadius()))
    {
        m_receiverBound.SetCentre(centre);
        m_receiverBound.SetRadius(radius);
    }
}

// Rebuilds the receiver list from the owner's subtree as it is now. Geometry attached later
// receives no shadow until this runs again, and an effect without an owner ends with an empty
// list.
void ShadowmapEffect::CollectReceivers()
{
    m_receivers.RemoveAll();
    if (!m_owner)
        return;
    ObjectArray nodes(16, 16);
    m_owner->CollectObjectsOfType(&GeometryNode::TYPE, nodes);
    // A node reached by more than one path is entered once; drawn twice, it would be darkened
    // twice.
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        m_receivers.AddUnique(nodes[i]);
}

void ShadowmapEffect::ShowSearchParts(ObjectSearch& search)
{
    Effect::ShowSearchParts(search);
    // A name search stops at the effect's own controllers.
    if (search.IsCollecting())
        search.Part(m_shadowmap);
}

// The order here is the file format, and Load reads in the same one: base data, light, map,
// colour, warp flag, the two biases, cosine threshold, object list. The colour target, the quad
// and the collected receivers are not written, since they are made again from other data.
int ShadowmapEffect::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (SceneNodeEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_light) != 0)
    {
        LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_shadowmap) != 0)
    {
        LogError("Невозможно сохранить шадамап. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    const float color[4] = {m_shadowColor.r, m_shadowColor.g, m_shadowColor.b, m_shadowColor.a};
    // These writes are not checked one by one; the stream's state after the last of them answers
    // for the group.
    stream.Write4Float(color);
    stream.WriteBool(m_warp);
    stream.WriteFloat(m_depthBias);
    stream.WriteFloat(m_slopeScaleBias);
    stream.WriteFloat(m_cosineThreshold);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    // This is the effect's own ObjectList base, not m_receivers.
    if (ObjectList::Save(stream) != 0)
    {
        LogError("Невозможно сохранить узлы. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

// Reads what Save wrote, in the same order. A failure returns 1 at once and leaves the values read
// so far in place.
int ShadowmapEffect::Load(Stream& stream)
{
    if (SceneNodeEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    Light* light = nullptr;
    if (stream.ReadObjectOf<Light>(light) != 0)
    {
        stream.SetFailed();
        LogError("Невозможно загрузить источник света. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    SetLight(light);
    Texture* shadowmap = nullptr;
    if (stream.ReadObjectOf<Texture>(shadowmap) != 0)
    {
        stream.SetFailed();
        LogError("Невозможно загрузить карту теней. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // Replaces the constructor's default map and makes a colour target of the loaded map's size.
    // If a null map was read, the effect has no map afterwards and the receiver pass adds no
    // shadow.
    SetShadowmap(shadowmap);
    // Each value is kept as soon as it is read; the group is checked once.
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int failed = stream.Read4Float(color);
    if (failed == 0)
        m_shadowColor = ColorRGBA(color[0], color[1], color[2], color[3]);
    // The results are combined with |=, which does not short-circuit, so the remaining reads are
    // still made after one has failed.
    failed |= stream.ReadBool(m_warp);
    failed |= stream.ReadFloat(m_depthBias);
    failed |= stream.ReadFloat(m_slopeScaleBias);
    failed |= stream.ReadFloat(m_cosineThreshold);
    if (failed != 0 || stream.GetState() != 0)
    {
        LogError("Невозможно загрузить цвет тени. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (ObjectList::Load(stream) != 0)
    {
        LogError("Невозможно загрузить узлы. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

// Records the quad in place of real geometry and returns 0, after which the children are drawn.
// Their depth must be in place before the receiver pass, which draws only where depths are equal.
int ShadowmapScenePass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer || !m_effect)
        return 1;
    BindScreenQuad(*renderer, m_effect->GetScreenQuad());
    // Only ends the recording; the node then draws its children with their own effects.
    renderer->Draw(0);
    return 0;
}

// Stands in for both shadow passes where the device lacks what they need. It sets the quad as the
// current geometry without binding its streams, and returns 0 so that the children are drawn as
// usual.
int ShadowmapFallbackPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    if (!renderer || !m_effect)
        return 1;
    renderer->SetCurrentGeometry(m_effect->GetScreenQuad());
    renderer->Draw(0);
    return 0;
}

ShadowmapReceiverPass::ShadowmapReceiverPass(ShadowmapEffect* effect) : m_effect(effect)
{
    // The order must match PROGRAM_STATIC, PROGRAM_SWAY and PROGRAM_SKINNED, because
    // ChooseProgram's result indexes the shaders made from this table.
    const char* const programs[3] = {ShadowReceiverVS, ShadowReceiverSwayVS, ShadowReceiverSkinnedVS};
    for (int32_t i = 0; i < 3; ++i)
    {
        m_vertexShaders[i] = new (std::nothrow) VertexShader();
        if (m_vertexShaders[i])
            m_vertexShaders[i]->SetProgram(programs[i]);
    }
    m_pixelShader = new (std::nothrow) PixelShader();
    if (m_pixelShader)
        m_pixelShader->SetProgram(ShadowReceiverPS);
    // A single element that serves as both blend weights and blend indices while the quad is
    // recorded; the quad has neither. The buffer owns the array once it is made.
    Vector4* one = new (std::nothrow) Vector4[1];
    m_blendStandIn = one ? new (std::nothrow) Vector4Buffer(1, one) : nullptr;
    if (one && !m_blendStandIn)
        delete[] one;

    RenderStateBlock* block = m_renderStateBlock;
    if (block)
    {
        // The result is source x alpha + destination x (1 - alpha). With the default colour (0, 0,
        // 0, 0.5), a hidden pixel of 0.8 becomes 0 x 0.5 + 0.8 x 0.5 = 0.4. A lit pixel has its
        // alpha scaled to 0 and keeps its value.
        block->alphaBlend = true;
        block->sourceBlend = BLEND_SOURCE_ALPHA;
        block->destinationBlend = BLEND_ONE_MINUS_SOURCE_ALPHA;
        // The receivers' depth is already in the buffer from their own drawing. Testing for
        // equality shades just the visible surface, which holds only if the receiver program
        // computes bit for bit the same position as the material did.
        block->depthWrite = false;
        block->depthFunction = COMPARE_EQUAL;
        // Stage 1, because the pixel program samples t1 and the vertex programs write oT1. The
        // lookup divides by the fourth coordinate, and clamping makes points outside the map take
        // its edge texels.
        TextureStageState& stage = block->stages[1];
        stage.addressU = ADDRESS_CLAMP;
        stage.addressV = ADDRESS_CLAMP;
        stage.addressW = ADDRESS_CLAMP;
        stage.texGenMode = TEXGEN_PROJECTED;
    }
}

bool ShadowmapReceiverPass::IsComplete() const
{
    return Pass::IsComplete() && m_vertexShaders[0] && m_vertexShaders[1] && m_vertexShaders[2] && m_pixelShader &&
           m_blendStandIn;
}

VertexShader* ShadowmapReceiverPass::GetVertexShader(int32_t program) const
{
    if (program < 0 || program > 2)
        return nullptr;
    return m_vertexShaders[program];
}

int32_t ShadowmapReceiverPass::ChooseProgram(const GeometryNodeEffect& effect)
{
    // The material's own choice (sway before skinning; a controller the effect dropped
    // skins on the processor): anything else moves the vertices and fails the depth test.
    int32_t row = GeometryNodeEffectPass::GetProgramRow(effect);
    if (row == GeometryNodeEffectPass::ROW_SWAY)
        return PROGRAM_SWAY;
    if (row == GeometryNodeEffectPass::ROW_SKINNED)
    {
        Renderer* renderer = GlobalRenderer;
        ShaderLevel level = renderer ? renderer->GetCaps().vertexShaderLevel : SHADER_LEVEL_NONE;
        // The skinned receiver is a vs_2_0 program, so level 1 is not enough. The levels are named
        // one by one because SHADER_LEVEL_NONE is 4, above the real ones: a "greater or equal"
        // test would accept a device without shaders.
        if (level == SHADER_LEVEL_2 || level == SHADER_LEVEL_3)
            return PROGRAM_SKINNED;
    }
    return PROGRAM_STATIC;
}

// Records the quad, then draws each receiver itself with the program that matches its material. It
// returns 1 on every path, unlike the scene pass, whose 0 lets the node draw its children.
int ShadowmapReceiverPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!renderer || !m_effect)
        return 1;
    BindScreenQuad(*renderer, m_effect->GetScreenQuad());
    renderer->SetBlendWeights(m_blendStandIn);
    renderer->SetBlendIndices(m_blendStandIn);
    renderer->Draw(0);
    // Without a light or a map drawn this frame there is nothing to compare with: the
    // subtree stays as its own effects drew it.
    if (!camera || !m_effect->GetLight() || !m_effect->GetShadowmap() ||
        !m_effect->HasMapOfFrame(renderer->GetFrameNumber()))
        return 1;

    // The map and the pixel program are the same for all receivers and are set once; the vertex
    // program and its constants change with the receiver.
    renderer->SetTexture(m_effect->GetShadowmap(), 1);
    renderer->SetPixelShader(m_pixelShader);
    const Matrix4& projection = m_effect->GetTextureProjection();
    const ColorRGBA shadow = m_effect->GetShadowColor();
    const float color[4] = {shadow.r, shadow.g, shadow.b, shadow.a};
    const ObjectList& receivers = m_effect->GetReceivers();
    for (int32_t i = 0; i < receivers.GetObjectCount(); ++i)
    {
        GeometryNode* receiver = static_cast<GeometryNode*>(receivers.GetObjectAt(i));
        // A geometry node without an effect has no material placement to match and is passed over.
        GeometryNodeEffect* effect = receiver ? receiver->GetEffect() : nullptr;
        if (!effect)
            continue;
        int32_t program = ChooseProgram(*effect);
        renderer->SetVertexShader(m_vertexShaders[program]);
        renderer->SetCurrentGeometry(receiver);
        SkinController* skin = effect->GetSkinController();
        if (program == PROGRAM_SKINNED && skin)
        {
            // No world matrix is uploaded here: the palette itself has to take the bind vertices
            // to world space, where both the view projection and the texture projection start.
            GeometryNodeEffectPass::SetMatrixConstant(0, camera->GetViewProjection());
            // Four registers a bone from c4 on: 50 bones fill c4 to c203, just below the
            // projection at c204. The skinned material programs start their palette at c8 instead.
            GeometryNodeEffectPass::SetBonePalette(4, *skin);
            GeometryNodeEffectPass::SetMatrixConstant(204, projection);
            GeometryNodeEffectPass::SetVectorConstant(208, color);
            // The vertices are the controller's bind pose, since the program does the skinning;
            // the node's own vertices would be the wrong input.
            renderer->DrawIndexedStreams(skin->GetBindVertices(), receiver->GetIndices(), skin->GetWeights(),
                                         skin->GetBoneIndices());
            continue;
        }
        Matrix4 world = receiver->GetWorldTransform().ToMatrix4();
        // Vectors are rows here, so the world matrix stands on the left and is applied first. The
        // second product takes the same model-space vertex to its place in the shadow map.
        GeometryNodeEffectPass::SetMatrixConstant(0, world * camera->GetViewProjection());
        GeometryNodeEffectPass::SetMatrixConstant(4, world * projection);
        GeometryNodeEffectPass::SetVectorConstant(8, color);
        if (program == PROGRAM_SWAY)
        {
            // The material's sway constant as it is, so both programs move the vertex alike.
            float sway[4];
            effect->GetSwayConstant(sway);
            // The receiver program reads amplitude, speed and time from c9, the register after the
            // colour; the material's sway programs read theirs from c10.
            GeometryNodeEffectPass::SetVectorConstant(9, sway);
        }
        renderer->DrawIndexedStreams(receiver->GetVertices(), receiver->GetIndices(), nullptr, nullptr);
    }
    return 1;
}

// Covers more than Save does: the colour target, the quad and the collected receivers are links
// too, although they are not streamed. The ObjectList base and m_receivers are separate lists, so
// both are walked.
void ShadowmapEffect::VisitLinks(LinkVisitor& visitor)
{
    SceneNodeEffect::VisitLinks(visitor);
    visitor.Link(m_light);
    visitor.Link(m_shadowmap);
    visitor.Link(m_colorTarget);
    visitor.Link(m_screenQuad);
    VisitObjects(visitor);
    m_receivers.VisitObjects(visitor);
}

}
