/*
 * Points the bound audio-library functions at local ones that play nothing, write most calls down
 * as text and give fixed or preset answers. The constructor resets the shared state, then swaps
 * the pointers and keeps the old ones in m_saved; Restore swaps them back. The call list and the
 * answers live at file level because the library's plain functions receive no object. All
 * recorders therefore share them, and they can still be read after Restore. Recorders that overlap
 * must be undone in reverse order, since the later one saved the earlier one's functions.
 */
#include "tests/scene/AudioCallRecorder.h"

#include <cstdio>
#include <cstdlib>

#include "core/SoundManager.h"

using namespace Qyx;

namespace QyxTest
{

namespace
{

std::vector<std::string> s_calls;
// The handle does not advance by itself: streams created one after another get the same number
// until SetNextStream changes it.
uint32_t s_nextStream = 7;
uint32_t s_active = AUDIO_INACTIVE;
uint32_t s_lastLength = 0;
uint8_t s_lastFirstByte = 0;

// The 64-bit parameter holds both signed and unsigned 32-bit arguments unchanged, so -1 prints as
// -1 and 4294967295 as itself.
std::string Int(int64_t value)
{
    return std::to_string(value);
}

// A null pointer prints as "null", which a test can tell from a zero vector, "(0, 0, 0)".
std::string Vec(const AudioVector* v)
{
    if (!v)
        return "null";
    return "(" + TraceReal(v->x) + ", " + TraceReal(v->y) + ", " + TraceReal(v->z) + ")";
}

void Call(const std::string& text)
{
    s_calls.push_back(text);
}

// Leaves no line in the call list, and neither do the device and error queries below, so tests
// need not expect them.
uint32_t QYX_AUDIO_CALL GetVersion()
{
    return AUDIO_VERSION;
}
AudioBool QYX_AUDIO_CALL Init(int32_t device, uint32_t frequency, uint32_t flags, void* window, const void* id)
{
    // Pointers are reduced to "ptr" or "null" because addresses change from run to run and could
    // not be compared as text.
    Call("BASS_Init(" + Int(device) + ", " + Int(frequency) + ", " + Int(flags) + ", " + (window ? "ptr" : "null") +
         ", " + (id ? "ptr" : "null") + ")");
    return 1;
}
int32_t QYX_AUDIO_CALL GetDevice()
{
    return 0;
}
const char* QYX_AUDIO_CALL GetDeviceDescription(int32_t)
{
    return "Recorder";
}
int32_t QYX_AUDIO_CALL ErrorGetCode()
{
    return 0;
}
AudioBool QYX_AUDIO_CALL Set3DFactors(float distance, float rollOff, float doppler)
{
    Call("BASS_Set3DFactors(" + TraceReal(distance) + ", " + TraceReal(rollOff) + ", " + TraceReal(doppler) + ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL Apply3D()
{
    Call("BASS_Apply3D()");
    return 1;
}
AudioBool QYX_AUDIO_CALL Set3DPosition(const AudioVector* position, const AudioVector* velocity,
                                       const AudioVector* front, const AudioVector* top)
{
    Call("BASS_Set3DPosition(" + Vec(position) + ", " + Vec(velocity) + ", " + Vec(front) + ", " + Vec(top) + ")");
    return 1;
}
uint32_t QYX_AUDIO_CALL StreamCreateFile(AudioBool memory, const void* file, uint32_t offset, uint32_t length,
                                         uint32_t flags)
{
    Call("BASS_StreamCreateFile(" + Int(memory) + ", " + (file ? "ptr" : "null") + ", " + Int(offset) + ", " +
         Int(length) + ", " + Int(flags) + ")");
    s_lastLength = length;
    // The byte is read during the call, as the caller's block may be gone by the time a test asks.
    // A null block or a length of 0 gives 0 without a read.
    s_lastFirstByte = (file && length > 0) ? *static_cast<const uint8_t*>(file) : 0;
    return s_nextStream;
}
AudioBool QYX_AUDIO_CALL StreamFree(uint32_t stream)
{
    Call("BASS_StreamFree(" + Int(stream) + ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL ChannelSetFlags(uint32_t channel, uint32_t flags)
{
    Call("BASS_ChannelSetFlags(" + Int(channel) + ", " + Int(flags) + ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL ChannelSet3DAttributes(uint32_t channel, int32_t mode, float minDistance, float maxDistance,
                                                int32_t inside, int32_t outside, int32_t outsideVolume)
{
    Call("BASS_ChannelSet3DAttributes(" + Int(channel) + ", " + Int(mode) + ", " + TraceReal(minDistance) + ", " +
         TraceReal(maxDistance) + ", " + Int(inside) + ", " + Int(outside) + ", " + Int(outsideVolume) + ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL ChannelSet3DPosition(uint32_t channel, const AudioVector* position,
                                              const AudioVector* orientation, const AudioVector* velocity)
{
    Call("BASS_ChannelSet3DPosition(" + Int(channel) + ", " + Vec(position) + ", " + Vec(orientation) + ", " +
         Vec(velocity) + ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL ChannelPlay(uint32_t channel, AudioBool restart)
{
    Call("BASS_ChannelPlay(" + Int(channel) + ", " + Int(restart) + ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL ChannelStop(uint32_t channel)
{
    Call("BASS_ChannelStop(" + Int(channel) + ")");
    return 1;
}
uint32_t QYX_AUDIO_CALL ChannelIsActive(uint32_t channel)
{
    Call("BASS_ChannelIsActive(" + Int(channel) + ")");
    // The answer is the preset state alone; ChannelPlay and ChannelStop do not change it.
    return s_active;
}
AudioBool QYX_AUDIO_CALL ChannelSetAttributes(uint32_t channel, int32_t frequency, int32_t volume, int32_t pan)
{
    Call("BASS_ChannelSetAttributes(" + Int(channel) + ", " + Int(frequency) + ", " + Int(volume) + ", " + Int(pan) +
         ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL SetConfig(uint32_t option, uint32_t value)
{
    Call("BASS_SetConfig(" + Int(option) + ", " + Int(value) + ")");
    return 1;
}
AudioBool QYX_AUDIO_CALL Free()
{
    Call("BASS_Free()");
    return 1;
}

// Saves the bound call and installs the recorder, or puts the saved call back.
template <typename F>
void Swap(F& bound, F recorder, void*& saved, bool install)
{
    // F is deduced from both the bound pointer and the recorder, so a recorder with a different
    // signature does not compile.
    if (install)
    {
        // Going through void* lets pointers of different types share one array. The other branch
        // casts back to the same F.
        saved = reinterpret_cast<void*>(bound);
        bound = recorder;
    }
    else
    {
        bound = reinterpret_cast<F>(saved);
    }
}

// Installing and restoring run through the same list, so each slot belongs to the same function
// both times. The list fills nineteen slots, and AUDIO_FUNCTION_COUNT must not be smaller; a new
// function needs a line here and a slot in the array.
void SwapAll(void* saved[AUDIO_FUNCTION_COUNT], bool install)
{
    int i = 0;
    Swap(BASS_GetVersion, &GetVersion, saved[i++], install);
    Swap(BASS_Init, &Init, saved[i++], install);
    Swap(BASS_GetDevice, &GetDevice, saved[i++], install);
    Swap(BASS_GetDeviceDescription, &GetDeviceDescription, saved[i++], install);
    Swap(BASS_ErrorGetCode, &ErrorGetCode, saved[i++], install);
    Swap(BASS_Set3DFactors, &Set3DFactors, saved[i++], install);
    Swap(BASS_Apply3D, &Apply3D, saved[i++], install);
    Swap(BASS_Set3DPosition, &Set3DPosition, saved[i++], install);
    Swap(BASS_StreamCreateFile, &StreamCreateFile, saved[i++], install);
    Swap(BASS_StreamFree, &StreamFree, saved[i++], install);
    Swap(BASS_ChannelSetFlags, &ChannelSetFlags, saved[i++], install);
    Swap(BASS_ChannelSet3DAttributes, &ChannelSet3DAttributes, saved[i++], install);
    Swap(BASS_ChannelSet3DPosition, &ChannelSet3DPosition, saved[i++], install);
    Swap(BASS_ChannelPlay, &ChannelPlay, saved[i++], install);
    Swap(BASS_ChannelStop, &ChannelStop, saved[i++], install);
    Swap(BASS_ChannelIsActive, &ChannelIsActive, saved[i++], install);
    Swap(BASS_ChannelSetAttributes, &ChannelSetAttributes, saved[i++], install);
    Swap(BASS_SetConfig, &SetConfig, saved[i++], install);
    Swap(BASS_Free, &Free, saved[i++], install);
}

}

// Tries one to nine significant digits and stops at the first text that strtof reads back as the
// same float; nine are enough for any finite float. 0.1f stops at "0.1", 0.25f needs two digits,
// and 10.0f gives "1e+01", which is how expected lines must spell it. A NaN equals nothing, so it
// runs through all nine rounds and keeps the last text.
std::string TraceReal(float value)
{
    char text[32];
    for (int precision = 1; precision <= 9; ++precision)
    {
        std::snprintf(text, sizeof(text), "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

AudioCallRecorder::AudioCallRecorder() : m_installed(true), m_saved()
{
    // The state outlives each recorder, so calls and answers left by an earlier test are cleared
    // before the functions are installed.
    s_calls.clear();
    s_nextStream = 7;
    s_active = AUDIO_INACTIVE;
    s_lastLength = 0;
    s_lastFirstByte = 0;
    SwapAll(m_saved, true);
}

AudioCallRecorder::~AudioCallRecorder()
{
    Restore();
}

void AudioCallRecorder::Restore()
{
    // Makes a second call harmless. The destructor also runs after an explicit Restore and would
    // otherwise overwrite pointers bound in the meantime.
    if (!m_installed)
        return;
    SwapAll(m_saved, false);
    m_installed = false;
}

const std::vector<std::string>& AudioCallRecorder::Calls() const
{
    // This is the live list, not a copy: later calls add to it and Clear empties it.
    return s_calls;
}

void AudioCallRecorder::Clear()
{
    // Only the lines go. The next handle, the active state and the details of the last stream stay
    // as they are.
    s_calls.clear();
}

void AudioCallRecorder::SetNextStream(uint32_t handle)
{
    s_nextStream = handle;
}

void AudioCallRecorder::SetActive(uint32_t state)
{
    s_active = state;
}

uint32_t AudioCallRecorder::LastStreamLength() const
{
    return s_lastLength;
}

uint8_t AudioCallRecorder::LastStreamFirstByte() const
{
    return s_lastFirstByte;
}

}
