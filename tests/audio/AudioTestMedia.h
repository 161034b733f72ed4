#ifndef QYX_AUDIOTESTMEDIA_H
#define QYX_AUDIOTESTMEDIA_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioClock.h"

namespace AudioTest
{

// The files of make-media.sh, which ctest runs first and names in QYX_AUDIO_MEDIA.
struct MediaFile
{
    const char* name;
    uint32_t channels;
    uint32_t sampleRate;
    uint64_t sampleCount;
};
extern const MediaFile MONO;   // oggenc, 1.5 s at 22050 Hz
extern const MediaFile STEREO; // sox, 0.25 s at 44100 Hz
extern const MediaFile NOISE;  // oggenc, 6 s of noise at 8000 Hz, many pages
extern const MediaFile STEREO22; // oggenc, 2 s of stereo at 22050 Hz
extern const MediaFile LOOP;     // oggenc, 1 s of mono 44100 Hz: 441 whole periods of 441 Hz
extern const MediaFile PEAK;     // oggenc, the same tone from its peak
extern const MediaFile LONG;     // oggenc, 20 s of stereo 44100 Hz, too long to be kept decoded

// A path as this system's file functions take it (Z:\... under Wine).
std::string NativePath(const std::string& path);
std::string MediaPath(const char* name);
std::vector<uint8_t> ReadMedia(const char* name);
// What Debian's oggdec decodes the file X.ogg to (make-media.sh keeps it as X.raw).
std::vector<int16_t> ReadReference(const char* name);
std::string ReadText(const std::string& path);
std::string TempPath(const std::string& name);
void SetEnvironment(const char* name, const std::string& value); // "" removes it

// Page layout of an Ogg file, read with the format's own rules (independent of the reader
// under test). A page outside the data ends the list.
struct PageSpan
{
    size_t offset;
    size_t size;
};
std::vector<PageSpan> Pages(const std::vector<uint8_t>& data);
// Writes a page's CRC after an edit, so that only the edit itself is wrong.
void FixCrc(std::vector<uint8_t>& data, const PageSpan& page);

// A clock that tests move by hand.
class ManualClock : public QyxAudio::AudioClock
{
public:
    ManualClock() : now(100.0) {}
    double Now() override { return now; }
    double now;
};

}

#endif
