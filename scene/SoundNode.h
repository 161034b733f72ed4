#ifndef QYX_SOUNDNODE_H
#define QYX_SOUNDNODE_H

#include <cstdint>

#include "scene/Node.h"

namespace Qyx
{

class File;

// A sound source: a sound file played as an audio-library stream from the node's own copy of
// the file, and for a 3D node positioned every update relative to the renderer's camera
// (the listener sits at the camera). Enabled nodes keep their channel playing; whoever
// disables one also stops its channel.
class SoundNode : public Node
{
    QYX_DECLARE_CLASS(SoundNode)

public:
    explicit SoundNode(const String& name = String());
    ~SoundNode() override;

    // 0, 2 (no memory for the copy) or 3 (no file, or one that cannot be read). A file the
    // library cannot play still gives 0 and a silent node.
    int LoadSound(File* file, bool is3D);

    void SetVolume(int32_t volume);
    void SetLoop(bool loop);
    void SetMinDistance(float distance);

    void UpdateWorldState(double time) override;
    void RefreshWorldBound() override;
    void Draw(Renderer& renderer) override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    const String& GetFileName() const { return m_fileName; }
    void SetFileName(const String& fileName) { m_fileName = fileName; }
    bool Is3D() const { return m_is3D; }
    void Set3D(bool is3D) { m_is3D = is3D; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    uint32_t GetStream() const { return m_stream; }
    bool GetLoop() const { return m_loop; }
    float GetMinDistance() const { return m_minDistance; }
    int32_t GetVolume() const { return m_volume; }
    uint32_t GetReserved() const { return m_reserved; }
    void SetReserved(uint32_t reserved) { m_reserved = reserved; }

protected:
    // The stream first: the library reads from the copy until the stream is gone.
    void FreeSound();

    String m_fileName;
    bool m_is3D;
    bool m_enabled;
    uint32_t m_stream;
    uint8_t* m_fileData;
    bool m_loop;
    float m_minDistance;
    // Carried through the stream untouched.
    uint32_t m_reserved;
    int32_t m_volume;
};

QYX_REGISTER_CLASS(SoundNode)

}

#endif
