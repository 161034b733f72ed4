// The exported calls: each one hands its arguments to the process's AudioDevice and, when
// VELLMORA_AUDIO_TRACE names a file, appends a line about the call to it.

#include "audio/AudioExports.h"

#include <string>
#include <type_traits>

#include "audio/AudioDevice.h"
#include "audio/AudioLog.h"
#include "audio/AudioTrace.h"
#include "audio/SystemAudioClock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#define WINAPI
#endif

using namespace Qyx;
using namespace QyxAudio;

namespace
{

// The calls must have exactly the types the engine binds them with.
static_assert(std::is_same<decltype(&BASS_GetVersion), AudioGetVersionFunction>::value, "");
// On 32-bit Windows the calling convention is part of a function's type, so a declaration and a
// pointer type that disagree on it stop the build here.
static_assert(std::is_same<decltype(&BASS_Init), AudioInitFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_GetDevice), AudioGetDeviceFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_GetDeviceDescription), AudioGetDeviceDescriptionFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ErrorGetCode), AudioErrorGetCodeFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_Set3DFactors), AudioSet3DFactorsFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_Apply3D), AudioApply3DFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_Set3DPosition), AudioSet3DPositionFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_StreamCreateFile), AudioStreamCreateFileFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_StreamFree), AudioStreamFreeFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ChannelSetFlags), AudioChannelSetFlagsFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ChannelSet3DAttributes), AudioChannelSet3DAttributesFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ChannelSet3DPosition), AudioChannelSet3DPositionFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ChannelPlay), AudioChannelPlayFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ChannelStop), AudioChannelStopFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ChannelIsActive), AudioChannelIsActiveFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_ChannelSetAttributes), AudioChannelSetAttributesFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_SetConfig), AudioSetConfigFunction>::value, "");
static_assert(std::is_same<decltype(&BASS_Free), AudioFreeFunction>::value, "");

const char* const TRACE_VARIABLE = "VELLMORA_AUDIO_TRACE";

// Declared ahead because ExportsLog writes to the trace, while Trace itself needs TracePath,
// defined further down.
AudioTrace* Trace();

// What goes wrong behind the calls: a line of the trace, and the debugger's output on Windows.
class ExportsLog : public AudioLog
{
public:
    // The debugger gets the line whether or not a trace is open; the trace gets it only while
    // Trace returns one.
    void Warning(const char* text) override
    {
        std::string line = std::string("WARNING. ") + text;
#ifdef _WIN32
        // OutputDebugStringA adds no line break of its own, so one is appended for the debugger
        // alone.
        OutputDebugStringA((line + "\n").c_str());
#endif
        if (AudioTrace* trace = Trace())
            trace->Write(line);
    }
};

// Made on first use and never destroyed by the runtime: a library unloaded without BASS_Free
// lets it go in AbandonDevice, and at the process's exit, when the output's thread may have
// been ended holding the device's lock, nothing of it runs.
AudioDevice* g_device = nullptr;

// Each exported call but BASS_GetVersion reaches the device through here, so whichever comes first
// creates it, even a query made before BASS_Init.
AudioDevice& Device()
{
    if (!g_device)
    {
        // Static, because the device is given the log's address and goes on using it after this
        // function returns. A device made after AbandonDevice gets the same clock and log again.
        static SystemAudioClock clock;
        static ExportsLog log;
        // The factory is handed over as a function pointer rather than called here; outside
        // Windows it returns null.
        g_device = new AudioDevice(clock, &CreateSystemAudioOutput, &log);
    }
    return *g_device;
}

// The variable is read on every call, so a test can switch the trace on and off.
std::string TracePath()
{
#ifdef _WIN32
    // Most paths fit in this buffer, which spares the second query and the larger allocation.
    char small[MAX_PATH];
    DWORD size = GetEnvironmentVariableA(TRACE_VARIABLE, small, sizeof(small));
    // When the value fits, the returned size leaves out the terminator and is below the buffer's
    // size; an unset variable gives 0 and so an empty path. When it does not fit, the size needed
    // comes back with the terminator counted: a value of 300 characters returns 301.
    if (size < sizeof(small))
        return std::string(small, size);
    std::string path(size, '\0');
    size = GetEnvironmentVariableA(TRACE_VARIABLE, &path[0], static_cast<DWORD>(path.size()));
    // The second query returns the length without the terminator, so a buffer of 301 is cut to
    // 300. If the variable grew between the two queries, the size is no longer below the buffer's
    // and the path becomes empty instead of holding unspecified contents.
    path.resize(size < path.size() ? size : 0);
    return path;
#else
    const char* path = std::getenv(TRACE_VARIABLE);
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // path.
    return path ? path : "";
#endif
}

// Returns the trace only while it is open, so callers need just a null check before they build any
// argument text.
AudioTrace* Trace()
{
    // One object lives across the calls, and each call passes it the path as it stands now.
    static AudioTrace trace;
    try
    {
        trace.Follow(TracePath().c_str());
    }
    catch (...)
    {
        // Building the path can run out of memory; tracing is then skipped for this call and the
        // audio call goes on.
        return nullptr;
    }
    return trace.IsOpen() ? &trace : nullptr;
}

// Calls that only report (version, device, error code) leave the error code alone and so
// show none.
void Record(AudioTrace* trace, const char* function, std::initializer_list<std::string> arguments,
            const std::string& result, bool canFail = true)
{
    try
    {
        // With canFail false the device is not touched at all, so tracing BASS_GetVersion does not
        // create one. Otherwise the error code is read here, after the traced call and before
        // another call from the same thread can replace it.
        trace->Write(AudioTrace::Line(function, arguments, result,
                                      canFail ? Device().LastError() : static_cast<int32_t>(AUDIO_ERROR_NONE)));
    }
    catch (...)
    {
        // A line that cannot be made is left out; the call itself has happened.
    }
}

// 64 bits hold both int32_t and uint32_t arguments unchanged: a device of -1 stays -1, and a
// handle or flag word above 2147483647 does not turn negative.
std::string Int(int64_t value)
{
    return AudioTrace::Integer(value);
}

std::string Real(float value)
{
    return AudioTrace::Real(value);
}

std::string Vec(const AudioVector* value)
{
    return AudioTrace::Vector(value);
}

std::string Ptr(const void* value)
{
    return AudioTrace::Pointer(value);
}

}

namespace QyxAudio
{

void AbandonDevice()
{
    // Tests the pointer itself, since asking Device() would create a device just to abandon it.
    if (!g_device)
        return;
    // The output has to stop pulling before the device behind it is deleted.
    g_device->Abandon();
    delete g_device;
    // Makes a second AbandonDevice do nothing, and lets a later call create a fresh device.
    g_device = nullptr;
}

}

// C linkage keeps C++ name mangling off the exports, which the engine looks up by the plain names
// in AudioLibrary.h.
extern "C"
{

uint32_t WINAPI BASS_GetVersion()
{
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_GET_VERSION, {}, Int(AUDIO_VERSION), false);
    return AUDIO_VERSION;
}

AudioBool WINAPI BASS_Init(int32_t device, uint32_t frequency, uint32_t flags, void* window, const void* classId)
{
    // The device acts before the trace is consulted, here and in the calls below, so that Record
    // finds the error code this call left. classId is not passed on; it appears only in the trace.
    AudioBool result = Device().Init(device, frequency, flags, window);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_INIT, {Int(device), Int(frequency), Int(flags), Ptr(window), Ptr(classId)},
               Int(result));
    return result;
}

int32_t WINAPI BASS_GetDevice()
{
    // The first Device is the accessor above, the second a method of AudioDevice.
    int32_t result = Device().Device();
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_GET_DEVICE, {}, Int(result), false);
    return result;
}

const char* WINAPI BASS_GetDeviceDescription(int32_t device)
{
    const char* result = Device().DeviceDescription(device);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_GET_DEVICE_DESCRIPTION, {Int(device)}, AudioTrace::Text(result), false);
    return result;
}

int32_t WINAPI BASS_ErrorGetCode()
{
    // The code is traced as the call's result, not as its error.
    int32_t result = Device().LastError();
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_ERROR_GET_CODE, {}, Int(result), false);
    return result;
}

AudioBool WINAPI BASS_Set3DFactors(float distance, float rollOff, float doppler)
{
    AudioBool result = Device().Set3DFactors(distance, rollOff, doppler);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_SET_3D_FACTORS, {Real(distance), Real(rollOff), Real(doppler)}, Int(result));
    return result;
}

AudioBool WINAPI BASS_Apply3D()
{
    AudioBool result = Device().Apply3D();
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_APPLY_3D, {}, Int(result));
    return result;
}

AudioBool WINAPI BASS_Set3DPosition(const AudioVector* position, const AudioVector* velocity,
                                    const AudioVector* front, const AudioVector* top)
{
    AudioBool result = Device().Set3DPosition(position, velocity, front, top);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_SET_3D_POSITION, {Vec(position), Vec(velocity), Vec(front), Vec(top)},
               Int(result));
    return result;
}

uint32_t WINAPI BASS_StreamCreateFile(AudioBool memory, const void* file, uint32_t offset, uint32_t length,
                                      uint32_t flags)
{
    // memory decides what file is: non-zero means the address of the sound's data, zero a path as
    // a C string. flags are bits, so 12 asks for AUDIO_CHANNEL_LOOP (4) and AUDIO_STREAM_3D (8)
    // together.
    uint32_t result = memory ? Device().CreateStream(file, offset, length, flags)
                             : Device().CreateFileStream(static_cast<const char*>(file), offset, length, flags);
    if (AudioTrace* trace = Trace())
    {
        // Must choose as the call above did: sound data is not a terminated string, and reading it
        // as text could run past its end. Only its address is traced.
        std::string source = memory ? Ptr(file) : AudioTrace::Text(static_cast<const char*>(file));
        Record(trace, AUDIO_NAME_STREAM_CREATE_FILE, {Int(memory), source, Int(offset), Int(length), Int(flags)},
               Int(result));
    }
    return result;
}

AudioBool WINAPI BASS_StreamFree(uint32_t stream)
{
    AudioBool result = Device().FreeStream(stream);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_STREAM_FREE, {Int(stream)}, Int(result));
    return result;
}

AudioBool WINAPI BASS_ChannelSetFlags(uint32_t channel, uint32_t flags)
{
    AudioBool result = Device().SetChannelFlags(channel, flags);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_CHANNEL_SET_FLAGS, {Int(channel), Int(flags)}, Int(result));
    return result;
}

AudioBool WINAPI BASS_ChannelSet3DAttributes(uint32_t channel, int32_t mode, float minDistance, float maxDistance,
                                             int32_t insideAngle, int32_t outsideAngle, int32_t outsideVolume)
{
    AudioBool result = Device().SetChannel3DAttributes(channel, mode, minDistance, maxDistance, insideAngle,
                                                       outsideAngle, outsideVolume);
    // The arguments are traced as passed, so a -1 that keeps a setting shows as -1 and not as the
    // value in force.
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES,
               {Int(channel), Int(mode), Real(minDistance), Real(maxDistance), Int(insideAngle), Int(outsideAngle),
                Int(outsideVolume)},
               Int(result));
    return result;
}

AudioBool WINAPI BASS_ChannelSet3DPosition(uint32_t channel, const AudioVector* position,
                                           const AudioVector* orientation, const AudioVector* velocity)
{
    // The vectors come as position, orientation, velocity, whereas BASS_Set3DPosition takes
    // velocity second. They share one type, so the compiler would not notice a swap.
    AudioBool result = Device().SetChannel3DPosition(channel, position, orientation, velocity);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_CHANNEL_SET_3D_POSITION, {Int(channel), Vec(position), Vec(orientation), Vec(velocity)},
               Int(result));
    return result;
}

AudioBool WINAPI BASS_ChannelPlay(uint32_t channel, AudioBool restart)
{
    // Any non-zero restart counts as true, while the trace keeps the number passed. Without
    // restart, AudioStream::Play leaves a finished sound finished and still reports success.
    AudioBool result = Device().PlayChannel(channel, restart != 0);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_CHANNEL_PLAY, {Int(channel), Int(restart)}, Int(result));
    return result;
}

AudioBool WINAPI BASS_ChannelStop(uint32_t channel)
{
    AudioBool result = Device().StopChannel(channel);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_CHANNEL_STOP, {Int(channel)}, Int(result));
    return result;
}

// Returns AUDIO_INACTIVE or AUDIO_PLAYING. Unlike the other queries it is recorded as a call that
// can fail, so its line shows the error code beside the state.
uint32_t WINAPI BASS_ChannelIsActive(uint32_t channel)
{
    uint32_t result = Device().ChannelActivity(channel);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_CHANNEL_IS_ACTIVE, {Int(channel)}, Int(result));
    return result;
}

AudioBool WINAPI BASS_ChannelSetAttributes(uint32_t channel, int32_t frequency, int32_t volume, int32_t pan)
{
    // Pan cannot use -1 to mean unchanged, because -1 is a real setting that scales the right side
    // to 0.99; hence -101 for pan and -1 for the other two.
    AudioBool result = Device().SetChannelAttributes(channel, frequency, volume, pan);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_CHANNEL_SET_ATTRIBUTES, {Int(channel), Int(frequency), Int(volume), Int(pan)},
               Int(result));
    return result;
}

AudioBool WINAPI BASS_SetConfig(uint32_t option, uint32_t value)
{
    AudioBool result = Device().SetConfig(option, value);
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_SET_CONFIG, {Int(option), Int(value)}, Int(result));
    return result;
}

AudioBool WINAPI BASS_Free()
{
    // The AudioDevice object itself stays, as only AbandonDevice deletes it. Its error code can
    // therefore still be read afterwards, and a later BASS_Init works on the same object.
    AudioBool result = Device().Free();
    if (AudioTrace* trace = Trace())
        Record(trace, AUDIO_NAME_FREE, {}, Int(result));
    return result;
}

}
