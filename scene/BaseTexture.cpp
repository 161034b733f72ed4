/*
 * Gives textures their shared streaming steps, controller update and device release. Save and Load
 * of a plain texture are just SaveBase and LoadBase; the protected helpers let a kind with an
 * image add its own data after the base part. The device copy belongs to the renderer that
 * GetOwner returns, so it is released through that renderer.
 */
#include "scene/BaseTexture.h"

#include "core/Log.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "scene/Image.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(BaseTexture, Object)

BaseTexture::BaseTexture()
    : Object(String()), m_mipLevels(0)
{
}

BaseTexture::BaseTexture(const String& name, int32_t mipLevels)
    : Object(name), m_mipLevels(mipLevels)
{
}

BaseTexture::~BaseTexture()
{
    // The kinds release in their own destructors, before their image goes; this catches a
    // plain BaseTexture.
    ReleaseDeviceTexture();
}

void BaseTexture::ReleaseDeviceTexture()
{
    Renderer* owner = GetOwner();
    // No owner means that there is no renderer to ask, so a second call after the binding is gone
    // does nothing.
    if (owner)
        owner->ReleaseTexture(this);
}

void BaseTexture::Update(double time)
{
    RunControllers(time);
}

int BaseTexture::SaveBase(Stream& stream)
{
    if (Object::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteInt32(m_mipLevels) != 0)
    {
        LogError("Невозможно сохранить количество мип-мэпов текстуры. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int BaseTexture::LoadBase(Stream& stream)
{
    if (Object::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    int32_t mipLevels = 0;
    // The value is read although it is not used, because the stream must move past it to reach the
    // data that follows.
    if (stream.ReadInt32(mipLevels) != 0)
    {
        LogError("Невозможно загрузить количество мип-мэпов текстуры. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // Whatever was stored, a loaded texture asks for the full chain.
    m_mipLevels = 0;
    return 0;
}

int BaseTexture::SaveImageLink(Stream& stream, Image* image)
{
    if (stream.WriteObject(image) != 0)
    {
        LogError("Невозможно сохранить изображение текстуры. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

void BaseTexture::LogImageLoadFailure()
{
    LogError("Невозможно загрузить изображение текстуры. ID[%d] Имя[%s]", m_id, m_name.GetText());
}

void BaseTexture::LogLoaded()
{
    LogInfo("Текстура [%s] загружена.", m_name.GetText());
}

int BaseTexture::Save(Stream& stream)
{
    return SaveBase(stream);
}

int BaseTexture::Load(Stream& stream)
{
    if (LoadBase(stream) != 0)
        return 1;
    // Logged here and not in LoadBase, so that a kind with more data can report success after its
    // last read.
    LogLoaded();
    return 0;
}

}
