#ifndef QYX_TESTS_SCENE_AUDIOCALLRECORDER_H
#define QYX_TESTS_SCENE_AUDIOCALLRECORDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioLibrary.h"

namespace QyxTest
{

// Puts recording functions in place of the bound audio-library calls for its lifetime and
// puts the previous ones back at Restore (or destruction). Each call is kept as one line in
// the library's own trace form without the result: "BASS_ChannelPlay(7, 0)".
class AudioCallRecorder
{
public:
    AudioCallRecorder();
    ~AudioCallRecorder();
    void Restore();

    const std::vector<std::string>& Calls() const;
    void Clear();
    // What the next streams created get (0: creation fails), and what ChannelIsActive answers.
    void SetNextStream(uint32_t handle);
    void SetActive(uint32_t state);
    // The length and first byte of the block the last stream was created from.
    uint32_t LastStreamLength() const;
    uint8_t LastStreamFirstByte() const;

private:
    bool m_installed;
    void* m_saved[Qyx::AUDIO_FUNCTION_COUNT];
};

// The shortest text that reads back as the same float, as the library's trace writes it.
std::string TraceReal(float value);

}

#endif
