#include "audio/WaveAudioOutput.h"

#include <atomic>
#include <string>
#include <vector>

#include "audio/WaveOutApi.h"

namespace QyxAudio
{

struct WaveAudioOutputState
{
    const WaveOutApi* api;
    AudioOutputSource* source;
    uint32_t rate;
    HWAVEOUT wave;
    HANDLE event;
    HANDLE thread;
    std::atomic<bool> stopping;
    // Unloading: the thread parks instead of ending (see WaveAudioOutput::Abandon).
    std::atomic<bool> park;
    std::atomic<bool> running;
    HANDLE parked;
    HANDLE never;
    std::atomic<uint64_t> framesWritten;
    WAVEHDR headers[WaveAudioOutput::BUFFER_COUNT];
    // The headers point into these vectors, so their storage must not move or change size until
    // the headers are unprepared.
    std::vector<int16_t> samples[WaveAudioOutput::BUFFER_COUNT];
    std::string description;
};

namespace
{

// Fills and queues every buffer the device has handed back (or never had): how many there
// were, or -1 with the device's error when it refused one.
int Feed(WaveAudioOutputState& state, MMRESULT& error)
{
    int back = 0;
    for (int i = 0; i < WaveAudioOutput::BUFFER_COUNT; ++i)
    {
        WAVEHDR& header = state.headers[i];
        if (header.dwFlags & WHDR_INQUEUE)
            continue;
        ++back;
        uint32_t frames = static_cast<uint32_t>(state.samples[i].size() / 2);
        state.source->Render(state.samples[i].data(), frames);
        error = state.api->write(state.wave, &header, sizeof(header));
        if (error != MMSYSERR_NOERROR)
            return -1;
        state.framesWritten += frames;
    }
    return back;
}

DWORD WINAPI FeedThread(LPVOID parameter)
{
    WaveAudioOutputState& state = *static_cast<WaveAudioOutputState*>(parameter);
    state.running = true;
    ULONGLONG lastBack = GetTickCount64();
    while (!state.stopping)
    {
        MMRESULT error = MMSYSERR_NOERROR;
        int back = Feed(state, error);
        // A refused buffer would be rendered again at once, and the sound would race ahead;
        // buffers that never come back would hold every stream still. Either way the device
        // is gone: the source goes on without it.
        if (back < 0)
        {
            std::string reason = "waveOutWrite failed with error " + std::to_string(error);
            state.source->OutputFailed(reason.c_str());
            break;
        }
        ULONGLONG now = GetTickCount64();
        if (back > 0)
            lastBack = now;
        else if (now - lastBack >= WaveAudioOutput::STALL_MILLISECONDS)
        {
            state.source->OutputFailed("no buffer came back for a second");
            break;
        }
        // The device signals the event each time it is done with a buffer.
        WaitForSingleObject(state.event, WaveAudioOutput::BUFFER_MILLISECONDS);
    }
    // Under the loader lock no thread can end, and this library's code is about to go:
    // the thread waits here, inside the system, for good.
    if (state.park)
        SignalObjectAndWait(state.parked, state.never, INFINITE, FALSE);
    return 0;
}

const WaveOutApi SYSTEM_API = {&waveOutGetNumDevs,    &waveOutOpen,  &waveOutGetDevCapsA,
                               &waveOutPrepareHeader, &waveOutUnprepareHeader, &waveOutWrite,
                               &waveOutReset,         &waveOutClose, &waveOutGetPosition};

}

const WaveOutApi& SystemWaveOutApi()
{
    return SYSTEM_API;
}

WaveAudioOutput::WaveAudioOutput(const WaveOutApi* api)
    : m_api(api ? api : &SYSTEM_API), m_state(nullptr)
{
}

WaveAudioOutput::~WaveAudioOutput()
{
    Stop();
}

bool WaveAudioOutput::Start(AudioOutputSource& source, uint32_t rate)
{
    Stop();
    if (rate == 0 || m_api->getNumDevs() == 0)
        return false;
    WaveAudioOutputState* state = new WaveAudioOutputState;
    state->api = m_api;
    state->source = &source;
    state->rate = rate;
    state->wave = nullptr;
    state->thread = nullptr;
    state->stopping = false;
    state->park = false;
    state->running = false;
    state->framesWritten = 0;
    state->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    state->parked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state->never = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    if (!state->event || !state->parked || !state->never
        || m_api->open(&state->wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(state->event), 0,
                       CALLBACK_EVENT) != MMSYSERR_NOERROR)
    {
        for (HANDLE handle : {state->event, state->parked, state->never})
        {
            if (handle)
                CloseHandle(handle);
        }
        delete state;
        return false;
    }
    WAVEOUTCAPSA caps = {};
    if (m_api->getDevCaps(reinterpret_cast<UINT_PTR>(state->wave), &caps, sizeof(caps)) == MMSYSERR_NOERROR)
        state->description.assign(caps.szPname, strnlen(caps.szPname, sizeof(caps.szPname)));
    if (state->description.empty())
        state->description = "Wave output";

    uint32_t frames = rate * BUFFER_MILLISECONDS / 1000;
    bool prepared = true;
    for (int i = 0; i < BUFFER_COUNT; ++i)
    {
        state->samples[i].assign(static_cast<size_t>(frames) * 2, 0);
        WAVEHDR& header = state->headers[i];
        header = WAVEHDR();
        header.lpData = reinterpret_cast<LPSTR>(state->samples[i].data());
        header.dwBufferLength = frames * 4;
        prepared = m_api->prepareHeader(state->wave, &header, sizeof(header)) == MMSYSERR_NOERROR && prepared;
    }
    m_state = state;
    if (prepared)
        state->thread = CreateThread(nullptr, 0, &FeedThread, state, 0, nullptr);
    // The device must never wait for the mix: the feeder runs ahead of the program's own work.
    if (state->thread)
        SetThreadPriority(state->thread, THREAD_PRIORITY_TIME_CRITICAL);
    if (!state->thread)
    {
        Stop();
        return false;
    }
    return true;
}

void WaveAudioOutput::Stop()
{
    End(false);
}

void WaveAudioOutput::Abandon()
{
    End(true);
}

void WaveAudioOutput::End(bool unloading)
{
    WaveAudioOutputState* state = m_state;
    if (!state)
        return;
    m_state = nullptr;
    // Unloading, a thread cannot end while the loader lock is held, so waiting for it to end
    // would never return. Once it has parked (or ended, when the process exits) it runs
    // nothing of this library and holds nothing: it is ended where it waits. A thread that
    // never reached its loop holds nothing either.
    state->park = unloading;
    state->stopping = true;
    if (state->thread)
    {
        SetEvent(state->event);
        if (!unloading)
            WaitForSingleObject(state->thread, INFINITE);
        else
        {
            if (state->running)
            {
                HANDLE either[2] = {state->parked, state->thread};
                WaitForMultipleObjects(2, either, FALSE, INFINITE);
            }
            TerminateThread(state->thread, 0);
        }
        CloseHandle(state->thread);
    }
    // Reset hands every queued buffer back, so that all can be unprepared.
    m_api->reset(state->wave);
    for (int i = 0; i < BUFFER_COUNT; ++i)
    {
        if (state->headers[i].dwFlags & WHDR_PREPARED)
            m_api->unprepareHeader(state->wave, &state->headers[i], sizeof(WAVEHDR));
    }
    // Closing the device waits for the system's own audio thread, which cannot run under the
    // loader lock either: unloading, the device is only silenced, and stays open with its
    // event until the process ends.
    if (!unloading)
    {
        m_api->close(state->wave);
        CloseHandle(state->event);
    }
    CloseHandle(state->parked);
    CloseHandle(state->never);
    delete state;
}

const char* WaveAudioOutput::Description() const
{
    return m_state ? m_state->description.c_str() : "";
}

double WaveAudioOutput::BufferedSeconds()
{
    if (!m_state)
        return 0.0;
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    if (m_api->getPosition(m_state->wave, &time, sizeof(time)) != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES)
        return 0.0;
    // The position counts samples per channel and wraps at 32 bits; the frames written do not.
    uint64_t written = m_state->framesWritten;
    uint32_t played = time.u.sample;
    uint32_t ahead = static_cast<uint32_t>(written) - played;
    return static_cast<double>(ahead) / m_state->rate;
}

// The output is returned stopped, and no pointer to it is kept here.
AudioOutput* CreateSystemAudioOutput()
{
    return new WaveAudioOutput;
}

}
