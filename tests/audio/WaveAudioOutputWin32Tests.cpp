// The waveOut output on a device that fails when the test says so: a stand-in for winmm's
// calls that hands every buffer back at once (as a device without a clock of its own does),
// keeps them all, or refuses them.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/AudioLog.h"
#include "audio/WaveAudioOutput.h"
#include "audio/WaveOutApi.h"
#include "tests/audio/AudioTestMedia.h"

using namespace Qyx;
using namespace QyxAudio;
using namespace AudioTest;

namespace
{

enum FakeMode
{
    HAND_BACK_AT_ONCE,
    KEEP_BUFFERS,
    REFUSE_BUFFERS
};

struct FakeWave
{
    std::mutex lock;
    FakeMode mode = HAND_BACK_AT_ONCE;
    HANDLE event = nullptr;
    std::vector<WAVEHDR*> kept;
    std::atomic<int> written{0};
    std::atomic<bool> closed{false};
};

FakeWave* g_wave = nullptr;
HWAVEOUT const FAKE_HANDLE = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x5A17));

UINT WINAPI FakeGetNumDevs()
{
    return 1;
}

MMRESULT WINAPI FakeOpen(LPHWAVEOUT wave, UINT, LPCWAVEFORMATEX, DWORD_PTR callback, DWORD_PTR, DWORD flags)
{
    if (flags != CALLBACK_EVENT)
        return MMSYSERR_INVALFLAG;
    g_wave->event = reinterpret_cast<HANDLE>(callback);
    *wave = FAKE_HANDLE;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeGetDevCaps(UINT_PTR, LPWAVEOUTCAPSA caps, UINT)
{
    *caps = WAVEOUTCAPSA();
    std::strcpy(caps->szPname, "Fake output");
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakePrepare(HWAVEOUT, LPWAVEHDR header, UINT)
{
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeUnprepare(HWAVEOUT, LPWAVEHDR header, UINT)
{
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

void HandBack(WAVEHDR* header)
{
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    SetEvent(g_wave->event);
}

MMRESULT WINAPI FakeWrite(HWAVEOUT, LPWAVEHDR header, UINT)
{
    std::lock_guard<std::mutex> guard(g_wave->lock);
    if (g_wave->mode == REFUSE_BUFFERS)
        return MMSYSERR_ERROR;
    ++g_wave->written;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (g_wave->mode == KEEP_BUFFERS)
        g_wave->kept.push_back(header);
    else
        HandBack(header);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeReset(HWAVEOUT)
{
    std::lock_guard<std::mutex> guard(g_wave->lock);
    for (WAVEHDR* header : g_wave->kept)
        HandBack(header);
    g_wave->kept.clear();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeClose(HWAVEOUT)
{
    std::lock_guard<std::mutex> guard(g_wave->lock);
    g_wave->closed = true;
    return g_wave->kept.empty() ? MMSYSERR_NOERROR : WAVERR_STILLPLAYING;
}

MMRESULT WINAPI FakeGetPosition(HWAVEOUT, LPMMTIME time, UINT)
{
    time->wType = TIME_SAMPLES;
    time->u.sample = 0;
    return MMSYSERR_NOERROR;
}

const WaveOutApi FAKE_API = {&FakeGetNumDevs, &FakeOpen,  &FakeGetDevCaps, &FakePrepare,    &FakeUnprepare,
                             &FakeWrite,      &FakeReset, &FakeClose,      &FakeGetPosition};

AudioOutput* MakeFakeWaveOutput()
{
    return new WaveAudioOutput(&FAKE_API);
}

class RecordingLog : public AudioLog
{
public:
    void Warning(const char* text) override { warnings.push_back(text); }
    std::vector<std::string> warnings;
};

// A generous bound for a machine whose cores are all busy: the tests wait for events, never
// for a fixed time.
const ULONGLONG PATIENCE_MILLISECONDS = 60000;

class WaveAudioOutputTest : public testing::Test
{
protected:
    WaveAudioOutputTest() : device(clock, &MakeFakeWaveOutput, &log) {}

    void SetUp() override
    {
        g_wave = &wave;
        music = ReadMedia(AudioTest::LONG.name);
        ASSERT_FALSE(music.empty()) << "missing " << MediaPath(AudioTest::LONG.name)
                                    << " (run the tests through ctest)";
    }

    void TearDown() override
    {
        device.Free();
        g_wave = nullptr;
    }

    // Opens the output on the fake device and plays the long file through it.
    void Open(FakeMode mode)
    {
        wave.mode = mode;
        ASSERT_TRUE(device.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr));
        ASSERT_EQ(device.Device(), 1);
        ASSERT_STREQ(device.DeviceDescription(1), "Fake output");
        handle = device.CreateStream(music.data(), 0, static_cast<uint32_t>(music.size()), 0);
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(device.PlayChannel(handle, true));
    }

    template <typename Condition>
    static bool WaitFor(Condition condition)
    {
        ULONGLONG start = GetTickCount64();
        while (!condition())
        {
            if (GetTickCount64() - start > PATIENCE_MILLISECONDS)
                return false;
            Sleep(1);
        }
        return true;
    }

    void ExpectOneWarning(const char* reason)
    {
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_NE(log.warnings[0].find("[Fake output]"), std::string::npos) << log.warnings[0];
        EXPECT_NE(log.warnings[0].find(reason), std::string::npos) << log.warnings[0];
        EXPECT_NE(log.warnings[0].find("\"No sound output\""), std::string::npos) << log.warnings[0];
    }

    // From the failure on, the sound moves with the clock as on the silent device, and only
    // with it.
    void ExpectInStepWithTheClock()
    {
        AudioStream* stream = device.FindStream(handle);
        double position = stream->Position();
        EXPECT_EQ(device.ChannelActivity(handle), AUDIO_PLAYING);
        EXPECT_EQ(stream->Position(), position);
        clock.now += 0.2;
        EXPECT_EQ(device.ChannelActivity(handle), AUDIO_PLAYING);
        EXPECT_NEAR(stream->Position(), position + 0.2, 1.0 / 44100);
        EXPECT_STREQ(device.DeviceDescription(AUDIO_DEFAULT_DEVICE), "No sound output");
        EXPECT_TRUE(wave.closed);
        EXPECT_EQ(log.warnings.size(), 1u);
    }

    FakeWave wave;
    ManualClock clock;
    RecordingLog log;
    AudioDevice device;
    std::vector<uint8_t> music;
    uint32_t handle = 0;
};

}

// While the device takes and hands back buffers, the output keeps it fed and stays open.
TEST_F(WaveAudioOutputTest, ADeviceThatPlaysStaysOpen)
{
    Open(HAND_BACK_AT_ONCE);
    ASSERT_TRUE(WaitFor([&] { return wave.written > 200; }));
    EXPECT_EQ(device.Device(), 1);
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_FALSE(wave.closed);
}

// A refused buffer was rendered again at once, four buffers every 25 ms: the sound raced
// ahead of the clock. Now the first refusal closes the device.
TEST_F(WaveAudioOutputTest, ARefusedBufferClosesTheDevice)
{
    Open(HAND_BACK_AT_ONCE);
    ASSERT_TRUE(WaitFor([&] { return wave.written > 20; }));
    {
        std::lock_guard<std::mutex> guard(wave.lock);
        wave.mode = REFUSE_BUFFERS;
    }
    ASSERT_TRUE(WaitFor([&] { return device.Device() == 0; })) << "the output is still open";
    ExpectOneWarning("waveOutWrite failed with error 1");
    ExpectInStepWithTheClock();
}

// Buffers that never came back held every stream still. A device that hands none back for a
// second is closed.
TEST_F(WaveAudioOutputTest, ADeviceThatHandsNoBufferBackForASecondIsClosed)
{
    ULONGLONG opened = GetTickCount64();
    Open(KEEP_BUFFERS);
    ASSERT_TRUE(WaitFor([&] { return device.Device() == 0; })) << "the output is still open";
    EXPECT_GE(GetTickCount64() - opened, WaveAudioOutput::STALL_MILLISECONDS);
    EXPECT_EQ(wave.written, WaveAudioOutput::BUFFER_COUNT);
    ExpectOneWarning("no buffer came back for a second");
    ExpectInStepWithTheClock();
}
