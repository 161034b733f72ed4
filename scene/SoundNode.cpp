/*
 * Plays a sound file through the BASS library and ties the channel to a place in the scene.
 * LoadSound copies the file into memory and opens a stream on the copy; the setters store their
 * value and pass it on only if a stream exists, so settings can be made on a silent node.
 * UpdateWorldState then moves and plays the channel. Load restores the stored fields first and
 * goes through LoadSound afterwards, because the sound data itself is not saved, only the file
 * name.
 */
#include "scene/SoundNode.h"

#include <cmath>
#include <new>

#include "core/File.h"
#include "core/FileManager.h"
#include "core/Log.h"
#include "core/MathConstants.h"
#include "core/SoundManager.h"
#include "core/Stream.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/SphereBoundingVolume.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(SoundNode, Node)

// The audio calls below are skipped while the library is not bound (no engine start): a
// node then behaves as one without a channel.

SoundNode::SoundNode(const String& name)
    : Node(name), m_is3D(false), m_enabled(true), m_stream(0), m_fileData(nullptr), m_loop(false),
      m_minDistance(QYX_FLT_MAX), m_reserved(0), m_volume(100)
{
}

SoundNode::~SoundNode()
{
    FreeSound();
}

// Clearing both members lets this run again at any time, as it does before each load and in the
// destructor.
void SoundNode::FreeSound()
{
    if (m_stream != 0 && BASS_StreamFree)
        BASS_StreamFree(m_stream);
    m_stream = 0;
    delete[] m_fileData;
    m_fileData = nullptr;
}

void SoundNode::SetVolume(int32_t volume)
{
    m_volume = volume;
    if (m_stream != 0 && BASS_ChannelSetAttributes)
        BASS_ChannelSetAttributes(m_stream, AUDIO_KEEP, volume, AUDIO_KEEP_PAN);
}

void SoundNode::SetLoop(bool loop)
{
    m_loop = loop;
    if (m_stream != 0 && BASS_ChannelSetFlags)
        BASS_ChannelSetFlags(m_stream, loop ? AUDIO_CHANNEL_LOOP : 0);
}

// The distance also sets the radius of the world bound in RefreshWorldBound. BASS holds 3D changes
// back until BASS_Apply3D is called.
void SoundNode::SetMinDistance(float distance)
{
    m_minDistance = distance;
    if (m_stream != 0 && BASS_ChannelSet3DAttributes && BASS_Apply3D)
    {
        BASS_ChannelSet3DAttributes(m_stream, AUDIO_3D_NORMAL, distance, AUDIO_KEEP_DISTANCE, AUDIO_KEEP, AUDIO_KEEP,
                                    AUDIO_KEEP);
        BASS_Apply3D();
    }
}

int SoundNode::LoadSound(File* file, bool is3D)
{
    // The old sound goes first, so a load that fails leaves the node silent instead of playing the
    // previous file.
    FreeSound();
    if (!file || file->Open(File::MODE_READ) != 0)
        return 3;
    uint32_t size = file->GetSize();
    if (size == 0 || !file->GetBuffer())
    {
        file->Close();
        return 3;
    }
    m_fileData = new (std::nothrow) uint8_t[size];
    if (!m_fileData)
    {
        file->Close();
        return 2;
    }
    file->SetPosition(0);
    if (file->Read(m_fileData, size) != 0)
    {
        file->Close();
        FreeSound();
        return 3;
    }
    m_is3D = is3D;
    // The leading 1 tells BASS that the pointer is the sound data in memory and not a file name.
    if (BASS_StreamCreateFile)
        m_stream = BASS_StreamCreateFile(1, m_fileData, 0, size, is3D ? AUDIO_STREAM_3D : 0);
    file->Close();
    if (m_stream == 0)
        LogWarning("Невозможно загрузить файл звука [%s]", file->GetName().GetText());

    // A new stream knows nothing of earlier settings, so the stored loop flag is applied again, as
    // is the minimum distance below.
    SetLoop(m_loop);
    if (is3D && BASS_Apply3D)
        BASS_Apply3D();
    m_fileName = file->GetName();
    SetMinDistance(m_minDistance);
    return 0;
}

void SoundNode::UpdateWorldState(double time)
{
    // Must come first, so that the world translation read below belongs to this update.
    Node::UpdateWorldState(time);
    if (!m_enabled || m_stream == 0)
        return;
    if (m_is3D && BASS_ChannelSet3DPosition && BASS_Apply3D)
    {
        // Relative to the camera, where the listener is; without one, from the origin.
        Vector3 position = GetWorldTranslation();
        Renderer* renderer = GlobalRenderer;
        Camera* camera = renderer ? renderer->GetCamera() : nullptr;
        // Only the translation is subtracted, not the camera's rotation: a node at (10, 0, 5) with
        // the camera at (4, 0, 5) is placed at (6, 0, 0).
        if (camera)
            position = position - camera->GetWorldTranslation();
        AudioVector where = {position.x, position.y, position.z};
        BASS_ChannelSet3DPosition(m_stream, &where, nullptr, nullptr);
        BASS_Apply3D();
    }
    // The 0 means no restart: a channel that is already playing carries on instead of jumping back
    // to its start at every update.
    if (BASS_ChannelPlay)
        BASS_ChannelPlay(m_stream, 0);
}

void SoundNode::RefreshWorldBound()
{
    if (!m_updateWorldBound || !m_worldBound || !m_worldBound->IsOfType(SphereBoundingVolume::TYPE))
        return;
    // The sphere of radius minDistance around the origin, moved into the world: the radius
    // follows the x scale. Scaled as a product rather than through a vector length, so that
    // the default FLT_MAX stays finite, and written in place: a temporary volume would take
    // an object id every frame.
    SphereBoundingVolume* sphere = static_cast<SphereBoundingVolume*>(m_worldBound.Get());
    sphere->SetCentre(m_worldTransform.ApplyWithTranslation(Vector3(0.0f, 0.0f, 0.0f)));
    float scale = m_worldTransform.isIdentity ? 1.0f : m_worldTransform.scale.x;
    // A mirrored node has a negative scale, and a radius must not be: distance 5 with an x scale
    // of -2 gives 10.
    sphere->SetRadius(std::fabs(m_minDistance * scale));
}

void SoundNode::Draw(Renderer&)
{
}

// The fields are written without single checks and the stream's state is tested once at the end.
// Load reads them in this same order.
int SoundNode::Save(Stream& stream)
{
    if (Node::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    stream.WriteBool(m_loop);
    stream.WriteFloat(m_minDistance);
    stream.WriteInt32(static_cast<int32_t>(m_reserved));
    stream.WriteBool(m_is3D);
    stream.WriteText(m_fileName);
    stream.WriteBool(m_enabled);
    stream.WriteInt32(m_volume);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные источника звука. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int SoundNode::Load(Stream& stream)
{
    if (Node::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    int32_t reserved = 0;
    stream.ReadBool(m_loop);
    stream.ReadFloat(m_minDistance);
    stream.ReadInt32(reserved);
    stream.ReadBool(m_is3D);
    stream.ReadText(m_fileName);
    stream.ReadBool(m_enabled);
    stream.ReadInt32(m_volume);
    m_reserved = static_cast<uint32_t>(reserved);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные источника звука. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }

    // A file that cannot be found is no failure: the node loads silent and keeps its settings. One
    // that is found but cannot be read fails the load.
    File* file = FileManager::FindFile(m_fileName);
    if (!file)
    {
        LogWarning("Невозможно найти файл [%s] для источника звука. ID[%d] Имя[%s]", m_fileName.GetText(), m_id,
                   m_name.GetText());
        return 0;
    }
    if (LoadSound(file, m_is3D) != 0)
    {
        LogError("Невозможно загрузить звук источника звука. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    // LoadSound does not pass the volume on to the new stream, so the restored value is applied
    // here.
    SetVolume(m_volume);
    SetMinDistance(m_minDistance);
    return 0;
}

}
