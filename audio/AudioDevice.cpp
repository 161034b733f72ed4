#include "audio/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "audio/AudioClock.h"
#include "audio/AudioLog.h"
#include "audio/OggVorbisInfo.h"
#include "audio/WaveAudioOutput.h"

using namespace Qyx;

namespace QyxAudio
{

namespace
{

const int32_t NULL_DEVICE = 0;
const int32_t OUTPUT_DEVICE = 1;
const char* const NULL_DEVICE_DESCRIPTION = "No sound output";
// Device 0 catches up at most ten of the output's buffers at once, more than the slowest
// frame of a program that still runs: after a clock that jumped (a machine that slept) the
// rest is dropped, as a real device drops what its starved queue could not hold, and no
// call pays for more.
const double MAX_PUMP_SECONDS = 10 * WaveAudioOutput::BUFFER_MILLISECONDS / 1000.0;
// Counted in frames, not samples: Pump's scratch buffer holds twice as many int16_t, one per
// stereo side.
const uint32_t PUMP_CHUNK = 4096;

// In field order: at the origin, not moving, facing +z, with +y as the top.
const AudioListener DEFAULT_LISTENER = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
const Audio3DFactors DEFAULT_FACTORS = {1.0f, 1.0f, 1.0f};

const int32_t MIN_FREQUENCY = 100;
const int32_t MAX_FREQUENCY = 200000;
// Output rates: the PCM rates waveOut devices play, from the telephone's to 192 kHz. Each
// output buffer and each catch-up is a number of frames at this rate, so a rate far above
// it would make the mixer work for minutes.
const uint32_t MIN_OUTPUT_RATE = 8000;
const uint32_t MAX_OUTPUT_RATE = 192000;

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// A float argument: negative keeps the setting, NaN is no value at all.
enum FloatArgument
{
    FLOAT_KEEP,
    FLOAT_SET,
    FLOAT_INVALID
};

// A place, direction or speed: every component a finite number.
bool IsFinite(const AudioVector* vector)
{
    return !vector || (std::isfinite(vector->x) && std::isfinite(vector->y) && std::isfinite(vector->z));
}

// NaN has to be tested first: it compares false with everything, so the last line would class it
// as FLOAT_SET. Zero is a value to set, not a request to keep.
FloatArgument Classify(float value)
{
    if (std::isnan(value))
        return FLOAT_INVALID;
    return value < 0.0f ? FLOAT_KEEP : FLOAT_SET;
}

}

typedef std::lock_guard<std::recursive_mutex> Guard;

AudioDevice::AudioDevice(AudioClock& clock, AudioOutputFactory outputFactory, AudioLog* log)
    : m_clock(clock), m_outputFactory(outputFactory), m_log(log), m_outputLost(false), m_outputLostAt(0.0),
      m_pumpStart(0.0), m_pumpedFrames(0),
      m_error(AUDIO_ERROR_NONE), m_open(false), m_flags(0), m_outputRate(0), m_window(nullptr), m_streamVolume(100),
      m_nextHandle(1)
{
    ResetSpace();
}

// The output must be stopped before the members go. They are destroyed in reverse order of
// declaration, so the streams and the lock that Render uses would be gone before m_output.
AudioDevice::~AudioDevice()
{
    CloseOutput();
}

void AudioDevice::CloseOutput()
{
    // Stopped outside the lock: the output's thread may be waiting for it.
    std::unique_ptr<AudioOutput> output;
    {
        Guard guard(m_lock);
        output = std::move(m_output);
        m_outputLost = false;
    }
    if (output)
        output->Stop();
}

void AudioDevice::Abandon()
{
    std::unique_ptr<AudioOutput> output;
    {
        Guard guard(m_lock);
        output = std::move(m_output);
    }
    if (output)
        output->Abandon();
}

void AudioDevice::OutputFailed(const char* reason)
{
    Guard guard(m_lock);
    // An output that Free is closing has nothing left to hand over.
    if (!m_output || m_outputLost)
        return;
    m_outputLost = true;
    m_outputLostAt = m_clock.Now();
    m_outputLostReason = reason ? reason : "";
}

void AudioDevice::TakeOverLostOutput()
{
    if (!m_outputLost || !m_output)
        return;
    m_outputLost = false;
    std::string name = m_output->Description();
    // The output's thread told of the failure under this lock and has ended since or is
    // ending: waiting for it here cannot block.
    m_output->Stop();
    m_output.reset();
    m_pumpStart = m_outputLostAt;
    m_pumpedFrames = 0;
    if (m_log)
    {
        std::string text = "The sound output [" + name + "] failed (" + m_outputLostReason + "): going on as \""
                         + NULL_DEVICE_DESCRIPTION + "\"";
        m_log->Warning(text.c_str());
    }
}

// The caller must hold m_lock: m_playing takes raw pointers out of m_streams, good only while no
// stream can be freed. The list is rebuilt on each call, so pointers left from an earlier mix are
// not used again.
void AudioDevice::RenderLocked(int16_t* samples, uint32_t frames)
{
    m_playing.clear();
    for (auto& entry : m_streams)
    {
        if (entry.second->IsPlaying())
            m_playing.push_back(entry.second.get());
    }
    m_mixer.Mix(m_playing.data(), m_playing.size(), m_streamVolume, m_outputRate, samples, frames);
}

void AudioDevice::Render(int16_t* samples, uint32_t frames)
{
    Guard guard(m_lock);
    if (!m_open)
    {
        // The buffer is filled with silence rather than left as it was, since the caller will use
        // its contents either way. Two samples make a frame, hence the doubling.
        std::fill(samples, samples + static_cast<size_t>(frames) * 2, int16_t(0));
        return;
    }
    RenderLocked(samples, frames);
}

void AudioDevice::Pump()
{
    TakeOverLostOutput();
    if (!m_open || m_output)
        return;
    double now = m_clock.Now();
    double elapsed = now - m_pumpStart;
    if (!(elapsed > 0.0))
        return;
    uint64_t due = static_cast<uint64_t>(std::floor(elapsed * m_outputRate));
    if (due <= m_pumpedFrames)
        return;
    uint64_t frames = due - m_pumpedFrames;
    uint64_t most = static_cast<uint64_t>(MAX_PUMP_SECONDS * m_outputRate);
    m_pumpedFrames = due;
    if (frames > most)
        frames = most;
    m_discard.resize(static_cast<size_t>(PUMP_CHUNK) * 2);
    while (frames > 0)
    {
        uint32_t chunk = frames < PUMP_CHUNK ? static_cast<uint32_t>(frames) : PUMP_CHUNK;
        RenderLocked(m_discard.data(), chunk);
        frames -= chunk;
    }
}

double AudioDevice::OutputLatency()
{
    Guard guard(m_lock);
    return m_output ? m_output->BufferedSeconds() : 0.0;
}

// Returns false so that a caller can set the error and leave in one statement; NoStream does the
// same for calls that answer with a handle.
bool AudioDevice::Fail(int32_t error)
{
    m_error = error;
    return false;
}

uint32_t AudioDevice::NoStream(int32_t error)
{
    m_error = error;
    return 0;
}

bool AudioDevice::Succeed()
{
    m_error = AUDIO_ERROR_NONE;
    return true;
}

// Pending and applied copies are reset together; otherwise the next Apply3D could bring back
// settings from before the reset.
void AudioDevice::ResetSpace()
{
    m_pendingListener = DEFAULT_LISTENER;
    m_appliedListener = DEFAULT_LISTENER;
    m_pendingFactors = DEFAULT_FACTORS;
    m_appliedFactors = DEFAULT_FACTORS;
}

bool AudioDevice::Init(int32_t device, uint32_t frequency, uint32_t flags, void* window)
{
    Guard guard(m_lock);
    Pump();
    if (device != AUDIO_DEFAULT_DEVICE && device != NULL_DEVICE && device != OUTPUT_DEVICE)
        return Fail(AUDIO_ERROR_DEVICE);
    if (frequency == 0)
        return Fail(AUDIO_ERROR_PARAMETER);
    if (frequency < MIN_OUTPUT_RATE || frequency > MAX_OUTPUT_RATE)
        return Fail(AUDIO_ERROR_FORMAT);
    // The program opens the device once without a window and again with its render window.
    if (m_open)
    {
        m_window = window;
        return Succeed();
    }
    m_outputLost = false;
    if (device != NULL_DEVICE)
    {
        std::unique_ptr<AudioOutput> output(m_outputFactory ? m_outputFactory() : nullptr);
        if (output && output->Start(*this, frequency))
            m_output = std::move(output);
        else if (device == OUTPUT_DEVICE)
            return Fail(AUDIO_ERROR_DEVICE);
    }
    m_window = window;
    m_open = true;
    m_flags = flags;
    m_outputRate = frequency;
    m_pumpStart = m_clock.Now();
    m_pumpedFrames = 0;
    return Succeed();
}

bool AudioDevice::Free()
{
    {
        Guard guard(m_lock);
        Pump();
        if (!m_open)
            return Fail(AUDIO_ERROR_INIT);
    }
    CloseOutput();
    Guard guard(m_lock);
    m_streams.clear();
    m_mixer.Reset();
    ResetSpace();
    m_open = false;
    m_flags = 0;
    m_outputRate = 0;
    m_window = nullptr;
    return Succeed();
}

int32_t AudioDevice::Device()
{
    Guard guard(m_lock);
    TakeOverLostOutput();
    if (!m_open)
        return -1;
    return m_output ? OUTPUT_DEVICE : NULL_DEVICE;
}

const char* AudioDevice::DeviceDescription(int32_t device)
{
    Guard guard(m_lock);
    if (device == AUDIO_DEFAULT_DEVICE)
        device = Device() == OUTPUT_DEVICE ? OUTPUT_DEVICE : NULL_DEVICE;
    if (device == NULL_DEVICE)
        return NULL_DEVICE_DESCRIPTION;
    if (device == OUTPUT_DEVICE && m_output)
        return m_output->Description();
    return "";
}

// Tests for an open device first, so a closed one reports AUDIO_ERROR_INIT and not a lack of 3D.
bool AudioDevice::Check3D()
{
    if (!m_open)
        return Fail(AUDIO_ERROR_INIT);
    if (!(m_flags & AUDIO_INIT_3D))
        return Fail(AUDIO_ERROR_NO_3D);
    return true;
}

bool AudioDevice::Set3DFactors(float distance, float rollOff, float doppler)
{
    Guard guard(m_lock);
    Pump();
    if (!Check3D())
        return false;
    // The three values are classified before any is stored, so a rejected call changes nothing.
    // With (2, -1, 0) the distance factor becomes 2, the roll-off stays and the Doppler factor
    // becomes 0.
    FloatArgument d = Classify(distance);
    FloatArgument r = Classify(rollOff);
    FloatArgument p = Classify(doppler);
    // A distance factor is metres per unit: zero has no meaning.
    if (d == FLOAT_INVALID || r == FLOAT_INVALID || p == FLOAT_INVALID || (d == FLOAT_SET && distance == 0.0f))
        return Fail(AUDIO_ERROR_PARAMETER);
    if (d == FLOAT_SET)
        m_pendingFactors.distance = distance;
    if (r == FLOAT_SET)
        m_pendingFactors.rollOff = rollOff;
    if (p == FLOAT_SET)
        m_pendingFactors.doppler = doppler;
    return Succeed();
}

bool AudioDevice::Set3DPosition(const AudioVector* position, const AudioVector* velocity, const AudioVector* front,
                                const AudioVector* top)
{
    Guard guard(m_lock);
    Pump();
    if (!Check3D())
        return false;
    // An orientation is both vectors or neither. A vector that is not finite would place the
    // listener nowhere: the call is refused whole and the last good values stay.
    if ((front == nullptr) != (top == nullptr) || !IsFinite(position) || !IsFinite(velocity) || !IsFinite(front)
        || !IsFinite(top))
        return Fail(AUDIO_ERROR_PARAMETER);
    if (position)
        m_pendingListener.position = *position;
    if (velocity)
        m_pendingListener.velocity = *velocity;
    if (front)
    {
        m_pendingListener.front = *front;
        m_pendingListener.top = *top;
    }
    return Succeed();
}

bool AudioDevice::Apply3D()
{
    Guard guard(m_lock);
    Pump();
    if (!Check3D())
        return false;
    // The applied copies are kept as well as passed on, because AddStream gives them to streams
    // created later.
    m_appliedListener = m_pendingListener;
    m_appliedFactors = m_pendingFactors;
    for (auto& entry : m_streams)
        entry.second->Apply3D(m_appliedListener, m_appliedFactors);
    return Succeed();
}

// When ownedData is not empty, data must point into it: moving a vector hands over its buffer, so
// the pointer stays good inside the stream.
uint32_t AudioDevice::AddStream(const uint8_t* data, size_t size, uint32_t flags, std::vector<uint8_t> ownedData)
{
    OggVorbisInfo info;
    if (OggVorbisInfo::Read(data, size, info) != OGG_OK)
    {
        return NoStream(AUDIO_ERROR_FORMAT);
    }
    // Handles are not reused before the counter wraps, so a freed handle stays unknown.
    uint32_t handle = m_nextHandle;
    // Zero is skipped because it means failure. After handle 4294967295 the counter wraps to 0,
    // and the search goes on from 1 past handles still in use.
    while (handle == 0 || m_streams.count(handle))
        ++handle;
    flags &= AUDIO_STREAM_3D | AUDIO_CHANNEL_LOOP;
    std::unique_ptr<AudioStream> stream(new AudioStream(handle, flags, info, data, size, std::move(ownedData)));
    // The pages are sound, but the decoder must take the headers too.
    if (!stream->Open())
        return NoStream(AUDIO_ERROR_FORMAT);
    // A new 3D channel is heard from the listener as it stands.
    stream->Apply3D(m_appliedListener, m_appliedFactors);
    m_streams.emplace(handle, std::move(stream));
    // Advanced only once the stream is in the table, so a failed creation does not use up a
    // handle.
    m_nextHandle = handle + 1;
    Succeed();
    return handle;
}

uint32_t AudioDevice::CreateStream(const void* data, uint32_t offset, uint32_t length, uint32_t flags)
{
    Guard guard(m_lock);
    Pump();
    if (!m_open)
        return NoStream(AUDIO_ERROR_INIT);
    // The size of the caller's block cannot be found out here, so a length of 0 is refused, unlike
    // in CreateFileStream.
    if (!data || length == 0)
        return NoStream(AUDIO_ERROR_PARAMETER);
    if ((flags & AUDIO_STREAM_3D) && !(m_flags & AUDIO_INIT_3D))
        return NoStream(AUDIO_ERROR_NO_3D);
    try
    {
        return AddStream(static_cast<const uint8_t*>(data) + offset, length, flags, std::vector<uint8_t>());
    }
    catch (const std::bad_alloc&)
    {
        return NoStream(AUDIO_ERROR_MEMORY);
    }
}

uint32_t AudioDevice::CreateFileStream(const char* path, uint32_t offset, uint32_t length, uint32_t flags)
{
    Guard guard(m_lock);
    Pump();
    if (!m_open)
        return NoStream(AUDIO_ERROR_INIT);
    if (!path)
        return NoStream(AUDIO_ERROR_PARAMETER);
    if ((flags & AUDIO_STREAM_3D) && !(m_flags & AUDIO_INIT_3D))
        return NoStream(AUDIO_ERROR_NO_3D);
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return NoStream(AUDIO_ERROR_FILE);
    try
    {
        std::vector<uint8_t> bytes;
        bool read = std::fseek(file, 0, SEEK_END) == 0;
        long end = read ? std::ftell(file) : -1;
        // At least one byte must lie past the offset, so an empty file fails with
        // AUDIO_ERROR_FILE.
        read = end >= 0 && static_cast<unsigned long>(end) > offset;
        if (read)
        {
            size_t available = static_cast<size_t>(end) - offset;
            // For a file of 1000 bytes and an offset of 200, a length of 0 or 900 gives 800 bytes
            // and a length of 300 gives 300.
            size_t size = length && length < available ? length : available;
            bytes.resize(size);
            read = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0
                && std::fread(bytes.data(), 1, size, file) == size;
        }
        std::fclose(file);
        if (!read)
            return NoStream(AUDIO_ERROR_FILE);
        // Both are read before the call, because arguments are evaluated in no fixed order and the
        // move could empty the vector first.
        const uint8_t* data = bytes.data();
        size_t size = bytes.size();
        return AddStream(data, size, flags, std::move(bytes));
    }
    catch (const std::bad_alloc&)
    {
        std::fclose(file);
        return NoStream(AUDIO_ERROR_MEMORY);
    }
}

bool AudioDevice::FreeStream(uint32_t handle)
{
    Guard guard(m_lock);
    Pump();
    if (!Channel(handle))
        return false;
    m_streams.erase(handle);
    return Succeed();
}

AudioStream* AudioDevice::FindStream(uint32_t handle)
{
    auto found = m_streams.find(handle);
    return found == m_streams.end() ? nullptr : found->second.get();
}

// The caller must hold m_lock for as long as it uses the pointer, since FreeStream or Free could
// otherwise destroy the stream.
AudioStream* AudioDevice::Channel(uint32_t handle)
{
    // Every channel call comes through here: bring the streams up to the present first.
    Pump();
    if (!m_open)
    {
        Fail(AUDIO_ERROR_INIT);
        return nullptr;
    }
    AudioStream* stream = FindStream(handle);
    if (!stream)
        Fail(AUDIO_ERROR_HANDLE);
    return stream;
}

bool AudioDevice::SetChannelFlags(uint32_t handle, uint32_t flags)
{
    Guard guard(m_lock);
    Pump();
    AudioStream* stream = Channel(handle);
    if (!stream)
        return false;
    // Only looping can change after creation.
    stream->SetLoop((flags & AUDIO_CHANNEL_LOOP) != 0);
    return Succeed();
}

bool AudioDevice::SetChannel3DAttributes(uint32_t handle, int32_t mode, float minDistance, float maxDistance,
                                         int32_t insideAngle, int32_t outsideAngle, int32_t outsideVolume)
{
    Guard guard(m_lock);
    AudioStream* stream = Channel(handle);
    if (!stream)
        return false;
    if (!stream->Is3D())
        return Fail(AUDIO_ERROR_NO_3D);
    FloatArgument low = Classify(minDistance);
    FloatArgument high = Classify(maxDistance);
    // The range test relies on the modes lying between AUDIO_KEEP and AUDIO_3D_OFF. It stands
    // before the first write, so a refused call leaves the attributes alone.
    if (mode < AUDIO_KEEP || mode > AUDIO_3D_OFF || low == FLOAT_INVALID || high == FLOAT_INVALID)
        return Fail(AUDIO_ERROR_PARAMETER);
    Audio3DAttributes& attributes = stream->Pending3DAttributes();
    if (mode != AUDIO_KEEP)
        attributes.mode = mode;
    if (low == FLOAT_SET)
        attributes.minDistance = minDistance;
    if (high == FLOAT_SET)
        attributes.maxDistance = maxDistance;
    // Angles and volume are clamped rather than refused: an angle of 400 becomes 360.
    if (insideAngle != AUDIO_KEEP)
        attributes.insideAngle = Clamp(insideAngle, 0, 360);
    if (outsideAngle != AUDIO_KEEP)
        attributes.outsideAngle = Clamp(outsideAngle, 0, 360);
    if (outsideVolume != AUDIO_KEEP)
        attributes.outsideVolume = Clamp(outsideVolume, 0, 100);
    return Succeed();
}

bool AudioDevice::SetChannel3DPosition(uint32_t handle, const AudioVector* position, const AudioVector* orientation,
                                       const AudioVector* velocity)
{
    Guard guard(m_lock);
    AudioStream* stream = Channel(handle);
    if (!stream)
        return false;
    if (!stream->Is3D())
        return Fail(AUDIO_ERROR_NO_3D);
    // Not finite: refused whole, the channel keeps its last good place.
    if (!IsFinite(position) || !IsFinite(orientation) || !IsFinite(velocity))
        return Fail(AUDIO_ERROR_PARAMETER);
    Audio3DPlacement& placement = stream->PendingPlacement();
    if (position)
        placement.position = *position;
    if (orientation)
        placement.orientation = *orientation;
    if (velocity)
        placement.velocity = *velocity;
    return Succeed();
}

bool AudioDevice::PlayChannel(uint32_t handle, bool restart)
{
    Guard guard(m_lock);
    AudioStream* stream = Channel(handle);
    if (!stream)
        return false;
    // A restart while the sound plays: the old pass fades out as the new one comes in.
    if (restart && stream->IsPlaying())
        m_mixer.FadeOut(*stream, m_streamVolume, m_outputRate);
    if (!stream->Play(restart))
        return Fail(AUDIO_ERROR_FORMAT); // the sound broke while playing
    return Succeed();
}

bool AudioDevice::StopChannel(uint32_t handle)
{
    Guard guard(m_lock);
    AudioStream* stream = Channel(handle);
    if (!stream)
        return false;
    m_mixer.FadeOut(*stream, m_streamVolume, m_outputRate);
    return Succeed();
}

// An unknown handle and a silent channel both answer AUDIO_INACTIVE; the error code tells them
// apart, as it is cleared only for a known handle.
uint32_t AudioDevice::ChannelActivity(uint32_t handle)
{
    Guard guard(m_lock);
    AudioStream* stream = Channel(handle);
    if (!stream)
        return AUDIO_INACTIVE;
    Succeed();
    return stream->IsPlaying() ? AUDIO_PLAYING : AUDIO_INACTIVE;
}

bool AudioDevice::SetChannelAttributes(uint32_t handle, int32_t frequency, int32_t volume, int32_t pan)
{
    Guard guard(m_lock);
    AudioStream* stream = Channel(handle);
    if (!stream)
        return false;
    // Numbers out of range are taken to the nearest end: scenes hold volumes such as 102269800.
    if (frequency != AUDIO_KEEP)
    {
        // Zero is passed through as it is and not raised to the minimum; 50 becomes 100 and 250000
        // becomes 200000.
        uint32_t rate = frequency == 0 ? 0 : static_cast<uint32_t>(Clamp(frequency, MIN_FREQUENCY, MAX_FREQUENCY));
        stream->SetFrequency(rate);
    }
    if (volume != AUDIO_KEEP)
        stream->SetVolume(Clamp(volume, 0, 100));
    if (pan != AUDIO_KEEP_PAN)
        stream->SetPan(Clamp(pan, -100, 100));
    return Succeed();
}

// Needs no open device. The value is unsigned, so only the upper end is checked, and it takes
// effect from the next mix.
bool AudioDevice::SetConfig(uint32_t option, uint32_t value)
{
    Guard guard(m_lock);
    Pump();
    if (option != AUDIO_CONFIG_STREAM_VOLUME)
        return Fail(AUDIO_ERROR_PARAMETER);
    m_streamVolume = value > 100 ? 100 : value;
    return Succeed();
}

}
