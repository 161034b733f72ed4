#ifndef QYX_WAVEOUTAPI_H
#define QYX_WAVEOUTAPI_H

// Windows only: the winmm calls that WaveAudioOutput makes, as a table, so that a test can
// stand in for a device that fails.

#include <windows.h>

#include <mmsystem.h>

namespace QyxAudio
{

struct WaveOutApi
{
    decltype(&waveOutGetNumDevs) getNumDevs;
    decltype(&waveOutOpen) open;
    decltype(&waveOutGetDevCapsA) getDevCaps;
    decltype(&waveOutPrepareHeader) prepareHeader;
    decltype(&waveOutUnprepareHeader) unprepareHeader;
    decltype(&waveOutWrite) write;
    decltype(&waveOutReset) reset;
    decltype(&waveOutClose) close;
    decltype(&waveOutGetPosition) getPosition;
};

// winmm's own calls.
const WaveOutApi& SystemWaveOutApi();

}

#endif
