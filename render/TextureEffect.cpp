/*
 * Draws a geometry node with one texture and the effect's colour, through programs or the fixed
 * function, and streams the texture with its coordinate set number. The effect holds the settings,
 * and its passes read them afresh at each Apply. Only the choice of program and the skinned flag
 * are kept from Setup. Save and Load must handle the same values in the same order, parent data
 * first.
 */
#include "render/TextureEffect.h"

#include <new>

#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/ObjectSearch.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "render/ShaderPrograms.h"
#include "render/PassTechnique.h"
#include "scene/Camera.h"
#include "scene/GeometryNode.h"
#include "scene/SkinController.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(TextureEffect, ColorEffect)

const char* const TextureEffect::VertexProgramTable[9] = {
    TexturedVS, TexturedVS, TexturedVS,
    TexturedSwayVS, TexturedSwayVS, TexturedSwayVS,
    TexturedVS, TexturedSkinnedVS, TexturedSkinnedVS,
};

// One pixel program serves all nine entries, since sway and skinning only affect vertices. In the
// vertex table the skinned row begins with the plain TexturedVS, which is why Setup checks the
// level as well as the row.
const char* const TextureEffect::PixelProgramTable[9] = {
    TexturedPS, TexturedPS, TexturedPS,
    TexturedPS, TexturedPS, TexturedPS,
    TexturedPS, TexturedPS, TexturedPS,
};

TextureEffect::TextureEffect(const String& name) : TextureEffect(name, true)
{
}

// Passing false lets a derived class build its own list. The flag is needed because a call made in
// this constructor reaches TextureEffect's CreateTechniques, even when the object under
// construction is of a derived class.
TextureEffect::TextureEffect(const String& name, bool createTechniques)
    : ColorEffect(name, false), m_texCoordSet(0)
{
    if (createTechniques)
        CreateTechniques();
}

// Later insertions are tried earlier, so the shader pass comes first, the fixed function second
// and ColorEffect's techniques last. ColorEffect's version must therefore run before the two
// insertions.
void TextureEffect::CreateTechniques()
{
    ColorEffect::CreateTechniques();
    InsertPassTechnique<TextureEffectFixedPass>(this, TechniqueNeeds::FixedFunction(1));
    InsertPassTechnique<TextureEffectShaderPass>(this, TechniqueNeeds::Programs(SHADER_LEVEL_1));
}

// Calls GeometryNodeEffect's version directly, passing over ColorEffect, then hands the same time
// to the texture if there is one.
void TextureEffect::Update(double time)
{
    GeometryNodeEffect::Update(time);
    if (m_texture)
        m_texture->Update(time);
}

// Accepts any number and stores it clamped, so the passes ask the node only for sets from 0 to
// MAX_TEXCOORD_SET.
void TextureEffect::SetTexCoordSet(int32_t set)
{
    m_texCoordSet = ClampTexCoordSet(set);
    SetupPasses();
}

void TextureEffect::ShowSearchParts(ObjectSearch& search)
{
    ColorEffect::ShowSearchParts(search);
    search.Part(m_texture);
}

// Writes the parent data, the texture and then the set number, the order in which Load reads them
// back. The first failure is logged and answers 1, leaving what was already written in the stream.
int TextureEffect::Save(Stream& stream)
{
    const char* name = m_name.GetText();
    if (ColorEffect::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteObject(m_texture) != 0)
    {
        LogError("Невозможно сохранить текстуру. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    if (stream.WriteInt32(m_texCoordSet) != 0)
    {
        LogError("Невозможно сохранить номер набора текстурных координат. Имя[%s] ID[%d]", name, m_id);
        return 1;
    }
    return 0;
}

int TextureEffect::Load(Stream& stream)
{
    if (ColorEffect::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    Texture* texture = nullptr;
    // Every user of the texture checks its class: one of another class is left out.
    if (stream.ReadObjectOrNull<Texture>(texture) != 0)
    {
        stream.SetFailed();
        LogError("Невозможно загрузить текстуру. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // The texture may be null here, and that counts as a successful load. It is stored before the
    // set number is read, so a failure in that read leaves the new texture with the old set
    // number.
    SetTexture(texture);
    int32_t set = 0;
    if (stream.ReadInt32(set) != 0)
    {
        LogError("Невозможно загрузить номер набора текстурных координат. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // Going through the setter clamps a streamed number that is out of range and sets the passes
    // up once the texture is in place.
    SetTexCoordSet(set);
    return 0;
}

TextureEffectShaderPass::TextureEffectShaderPass(TextureEffect* effect)
    : GeometryNodeEffectPass(effect), m_textureEffect(effect), m_skinned(false)
{
    m_vertexShader = new (std::nothrow) VertexShader();
    m_pixelShader = new (std::nothrow) PixelShader();
}

void TextureEffectShaderPass::Setup()
{
    GeometryNodeEffectPass::Setup();
    int32_t row = ChoosePrograms(m_vertexShader, m_pixelShader, TextureEffect::VertexProgramTable,
                                 TextureEffect::PixelProgramTable);
    // The streams and constants follow the program: with sway and a controller together the
    // sway program runs on the node's own vertices, and level 1.x has no skinned program.
    Renderer* renderer = GlobalRenderer;
    // Without a renderer the level is SHADER_LEVEL_NONE, so the flag ends up false and Apply would
    // use the unskinned layout.
    int32_t level = renderer ? renderer->GetCaps().vertexShaderLevel : SHADER_LEVEL_NONE;
    m_skinned = row == ROW_SKINNED && (level == SHADER_LEVEL_2 || level == SHADER_LEVEL_3);
}

int TextureEffectShaderPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_textureEffect ? m_textureEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // Unlike the lit shader pass, this one needs no state block: its colour comes from the effect
    // itself.
    if (!node || !camera)
        return 1;
    TextureEffect& effect = *m_textureEffect;
    renderer->SetIndices(node->GetIndices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    renderer->SetVertexShader(m_vertexShader);

    const ColorRGBA& color = effect.color;
    const float colorConstant[4] = {color.r, color.g, color.b, color.a};
    float fogConstant[4];
    effect.GetFogConstant(fogConstant);
    SkinController* skin = effect.GetSkinController();
    // The two layouts put colour and fog in different places: c208 and c209 behind the bone
    // palette, or c8 and c9 right after the world constants. Choosing the wrong branch for the
    // program would make it read bones as colours, or the reverse.
    if (m_skinned && skin)
    {
        renderer->SetPositions(skin->GetBindVertices());
        renderer->SetBlendWeights(skin->GetWeights());
        renderer->SetBlendIndices(skin->GetBoneIndices());
        // The bones carry the world transform.
        SetMatrixConstant(0, camera->GetViewProjection());
        SetMatrixConstant(4, camera->GetView());
        SetBonePalette(8, *skin);
        SetVectorConstant(208, colorConstant);
        SetVectorConstant(209, fogConstant);
    }
    else
    {
        renderer->SetPositions(node->GetVertices());
        SetWorldConstants(*node, *camera);
        SetVectorConstant(8, colorConstant);
        SetVectorConstant(9, fogConstant);
    }
    // In the skinned layout c10 lies inside the palette that starts at c8. The write does not
    // collide because the sway row wins over the skinned one, which holds as long as Setup has run
    // since sway or the controller last changed.
    if (effect.GetSway())
    {
        float swayConstant[4];
        effect.GetSwayConstant(swayConstant);
        SetVectorConstant(10, swayConstant);
    }
    renderer->SetPixelShader(m_pixelShader);
    return 0;
}

TextureEffectFixedPass::TextureEffectFixedPass(TextureEffect* effect)
    : GeometryNodeEffectPass(effect), m_textureEffect(effect)
{
}

int TextureEffectFixedPass::Apply()
{
    Renderer* renderer = GlobalRenderer;
    GeometryNode* node = m_textureEffect ? m_textureEffect->GetOwner() : nullptr;
    Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!node || !camera)
        return 1;
    TextureEffect& effect = *m_textureEffect;
    // No program reads a colour constant here, so the effect's colour travels as a vertex stream,
    // filled again at each Apply to follow changes of the colour.
    ColorBuffer* colors = ColorEffect::FillVertexColors(node, effect.color);
    renderer->SetColors(colors);
    renderer->SetPositions(node->GetVertices());
    renderer->SetTexCoords(node->GetTexCoords(effect.GetTexCoordSet()), 0);
    renderer->SetTexture(effect.GetTexture(), 0);
    renderer->SetIndices(node->GetIndices());
    SetFixedTransforms(*node, *camera);
    return 0;
}

// Negative numbers become 0 and numbers above the maximum become the maximum: -3 gives 0, and
// MAX_TEXCOORD_SET + 2 gives MAX_TEXCOORD_SET.
int32_t TextureEffect::ClampTexCoordSet(int32_t set)
{
    if (set < 0)
        return 0;
    return set > TextureEffect::MAX_TEXCOORD_SET ? TextureEffect::MAX_TEXCOORD_SET : set;
}

// Writes the texture before its set number; LoadSecondTexture depends on that order.
int TextureEffect::SaveSecondTexture(Stream& stream, Texture* texture, int32_t set)
{
    if (stream.WriteObject(texture) != 0)
    {
        LogError("Невозможно сохранить текстуру. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteInt32(set) != 0)
    {
        LogError("Невозможно сохранить номер набора текстурных координат. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

// The caller's texture is replaced only after its read succeeds, but a later failure on the set
// number does not restore the old one. The number is handed back as read, so keeping it in range
// is up to the caller.
int TextureEffect::LoadSecondTexture(Stream& stream, Pointer<Texture>& texture, int32_t& set)
{
    Texture* loaded = nullptr;
    if (stream.ReadObjectOrNull<Texture>(loaded) != 0)
    {
        stream.SetFailed();
        LogError("Невозможно загрузить текстуру. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    texture = loaded;
    if (stream.ReadInt32(set) != 0)
    {
        LogError("Невозможно загрузить номер набора текстурных координат. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

// Reports the parent's links first, then the texture, the one link added at this level.
void TextureEffect::VisitLinks(LinkVisitor& visitor)
{
    ColorEffect::VisitLinks(visitor);
    visitor.Link(m_texture);
}

}
