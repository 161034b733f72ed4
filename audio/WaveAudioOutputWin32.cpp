/*
 * Plays 16-bit stereo sound through waveOut, fed by a thread. Start opens the device, prepares the
 * buffers and creates the thread; the thread has Feed render into each buffer the device is not
 * holding and queue it; Stop ends the thread first and then takes the device apart. The thread and
 * the caller share one state, in which stopping and framesWritten are atomic because both sides
 * use them during playback. The source is called on the feeder thread, so it must stay alive until
 * Stop has returned.
 */
#include "audio/WaveAudioOutput.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <string>
#include <vector>

namespace QyxAudio
{

struct WaveAudioOutputState
{
    AudioOutputSource* source;
    uint32_t rate;
    HWAVEOUT wave;
    HANDLE event;
    HANDLE thread;
    std::atomic<bool> stopping;
    std::atomic<uint64_t> framesWritten;
    WAVEHDR headers[WaveAudioOutput::BUFFER_COUNT];
    // The headers point into these vectors, so their storage must not move or change size until
    // the headers are unprepared.
    std::vector<int16_t> samples[WaveAudioOutput::BUFFER_COUNT];
    std::string description;
};

namespace
{

// Fills and queues every buffer the device has handed back (or never had).
void Feed(WaveAudioOutputState& state)
{
    for (int i = 0; i < WaveAudioOutput::BUFFER_COUNT; ++i)
    {
        WAVEHDR& header = state.headers[i];
        // waveOutWrite sets this flag and the driver clears it when the buffer is done. While it
        // is set the device may still be reading the samples, so they must not be overwritten.
        if (header.dwFlags & WHDR_INQUEUE)
            continue;
        uint32_t frames = static_cast<uint32_t>(state.samples[i].size() / 2);
        state.source->Render(state.samples[i].data(), frames);
        // Only frames that were really queued are counted, because BufferedSeconds compares this
        // count with the device's position.
        if (waveOutWrite(state.wave, &header, sizeof(header)) == MMSYSERR_NOERROR)
            state.framesWritten += frames;
    }
}

DWORD WINAPI FeedThread(LPVOID parameter)
{
    WaveAudioOutputState& state = *static_cast<WaveAudioOutputState*>(parameter);
    // The event resets itself after one wait, so several finished buffers may leave a single
    // signal; Feed therefore looks at every header on each pass. The wait also has a time limit,
    // so a missed signal delays a refill by 25 ms at most.
    while (!state.stopping)
    {
        Feed(state);
        // The device signals the event each time it is done with a buffer.
        WaitForSingleObject(state.event, WaveAudioOutput::BUFFER_MILLISECONDS);
    }
    return 0;
}

}

WaveAudioOutput::WaveAudioOutput()
    : m_state(nullptr)
{
}

WaveAudioOutput::~WaveAudioOutput()
{
    Stop();
}

bool WaveAudioOutput::Start(AudioOutputSource& source, uint32_t rate)
{
    Stop();
    if (rate == 0 || waveOutGetNumDevs() == 0)
        return false;
    WaveAudioOutputState* state = new WaveAudioOutputState;
    state->source = &source;
    state->rate = rate;
    state->wave = nullptr;
    state->thread = nullptr;
    state->stopping = false;
    state->framesWritten = 0;
    state->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    // Two channels of two bytes make 4 bytes per frame, and the byte rate has to agree with that.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    if (!state->event || waveOutOpen(&state->wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(state->event), 0,
                                     CALLBACK_EVENT) != MMSYSERR_NOERROR)
    {
        if (state->event)
            CloseHandle(state->event);
        delete state;
        return false;
    }
    WAVEOUTCAPSA caps = {};
    // waveOutGetDevCaps takes an open handle in place of a device number.
    if (waveOutGetDevCapsA(reinterpret_cast<UINT_PTR>(state->wave), &caps, sizeof(caps)) == MMSYSERR_NOERROR)
        state->description.assign(caps.szPname, strnlen(caps.szPname, sizeof(caps.szPname)));
    if (state->description.empty())
        state->description = "Wave output";

    // 44100 Hz gives 1102 frames (1102.5 cut off), which is 2204 samples or 4408 bytes per buffer.
    uint32_t frames = rate * BUFFER_MILLISECONDS / 1000;
    bool prepared = true;
    for (int i = 0; i < BUFFER_COUNT; ++i)
    {
        state->samples[i].assign(static_cast<size_t>(frames) * 2, 0);
        WAVEHDR& header = state->headers[i];
        header = WAVEHDR();
        header.lpData = reinterpret_cast<LPSTR>(state->samples[i].data());
        header.dwBufferLength = frames * 4;
        // prepared stands last in the condition so that the call is made for every header, even
        // after one has failed.
        prepared = waveOutPrepareHeader(state->wave, &header, sizeof(header)) == MMSYSERR_NOERROR && prepared;
    }
    // Set before the thread is created, so that Stop can undo a start that got only this far: it
    // skips a missing thread and unprepares only headers marked as prepared.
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
    WaveAudioOutputState* state = m_state;
    if (!state)
        return;
    m_state = nullptr;
    // The flag goes up before the event is signalled, so that the woken thread sees it and leaves
    // its loop. Stop then waits for the thread to end, because the thread uses the device and the
    // state that are released below.
    state->stopping = true;
    if (state->thread)
    {
        SetEvent(state->event);
        WaitForSingleObject(state->thread, INFINITE);
        CloseHandle(state->thread);
    }
    // Reset hands every queued buffer back, so that all can be unprepared.
    waveOutReset(state->wave);
    for (int i = 0; i < BUFFER_COUNT; ++i)
    {
        if (state->headers[i].dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(state->wave, &state->headers[i], sizeof(WAVEHDR));
    }
    waveOutClose(state->wave);
    CloseHandle(state->event);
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
    // The driver may answer in another unit than the one asked for and says so in wType.
    if (waveOutGetPosition(m_state->wave, &time, sizeof(time)) != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES)
        return 0.0;
    // The position counts samples per channel and wraps at 32 bits; the frames written do not.
    uint64_t written = m_state->framesWritten;
    uint32_t played = time.u.sample;
    // Unsigned subtraction stays right across the wrap: 4294967396 frames written are cut to 100,
    // and with 4294967196 played the result is 200 frames ahead.
    uint32_t ahead = static_cast<uint32_t>(written) - played;
    return static_cast<double>(ahead) / m_state->rate;
}

// The output is returned stopped, and no pointer to it is kept here.
AudioOutput* CreateSystemAudioOutput()
{
    return new WaveAudioOutput;
}

}
