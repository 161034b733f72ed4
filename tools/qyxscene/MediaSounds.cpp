/*
 * Synthesises the scene's sounds as float samples from sine waves and filtered noise, and writes a
 * sound out as a 16-bit WAVE file. Each maker sizes and zeroes its buffer first, fills it, and
 * calls Normalise last, because layers are summed with no limit on the way. AddWrapped takes the
 * loop length from the buffer's size, so a buffer must have its full length before the first note
 * goes in. MakeSceneSounds gathers the results, and WriteWave then turns one SoundFile at a time
 * into bytes.
 */
#include "tools/qyxscene/MediaSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/qyxscene/Random.h"

namespace QyxMedia
{

namespace
{

const float PI = 3.14159265f;

// Low byte first, as WAVE files need: 44100 (0xAC44) in four bytes gives 44 AC 00 00 in hex.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Twelve semitones double the frequency, so -12 gives 220 Hz and 12 gives 880 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

// Adds a sound into a looping buffer: whatever runs past the end wraps round to the start.
void AddWrapped(std::vector<float>& buffer, int32_t channels, int64_t frame, float left, float right)
{
    int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
    // The remainder of a negative number is negative in C++, hence the second step: with 10
    // frames, -3 becomes 7 and 12 becomes 2. An empty buffer would divide by zero.
    int64_t f = ((frame % frames) + frames) % frames;
    buffer[f * channels] += left;
    if (channels == 2)
        buffer[f * channels + 1] += right;
}

void Normalise(std::vector<float>& samples, float peak)
{
    float top = 0.0f;
    for (float s : samples)
        top = std::max(top, std::fabs(s));
    // A silent buffer is left as it is, which avoids dividing by zero. Otherwise quiet sounds are
    // raised as well as loud ones lowered.
    if (top > 0.0f)
        for (float& s : samples)
            s *= peak / top;
}

// A slow evening tune: pad chords, a plucked pentatonic melody and a soft bass, with a
// little echo, 48 seconds round.
SoundFile MakeMusic()
{
    SoundFile sound{"Sounds\\music.ogg", 44100, 2, {}};
    const int32_t rate = sound.rate, seconds = 48;
    const int64_t frames = static_cast<int64_t>(rate) * seconds;
    sound.samples.assign(frames * 2, 0.0f);
    // Am, F, C, G, Am, Dm, F, E: four seconds each, semitones from A4.
    const int chords[12][3] = {{-12, -9, -5}, {-16, -12, -9}, {-9, -5, -2}, {-14, -10, -7},
                               {-12, -9, -5}, {-7, -4, 0},    {-16, -12, -9}, {-17, -13, -10},
                               {-12, -9, -5}, {-16, -12, -9}, {-9, -5, -2}, {-17, -13, -10}};
    const int bass[12] = {-24, -28, -21, -26, -24, -19, -28, -29, -24, -28, -21, -29};
    // Twelve chords of four seconds fill the 48 seconds exactly; a change to either number must
    // keep the two in step.
    const float chordSeconds = 4.0f;
    for (int c = 0; c < 12; ++c)
    {
        int64_t start = static_cast<int64_t>(c * chordSeconds * rate);
        // Two extra seconds let a chord fade under the next one. The last chord starts at 44 s and
        // ends at 50 s, so its tail lands on the first two seconds.
        int64_t length = static_cast<int64_t>((chordSeconds + 2.0f) * rate);
        for (int64_t i = 0; i < length; ++i)
        {
            float t = static_cast<float>(i) / rate;
            // Rises over 1.2 s, holds until 3.5 s, then decays; at 6 s it is down to exp(-4),
            // about 0.018, so the cut is hardly heard.
            float env = std::min(1.0f, t / 1.2f) * std::exp(-std::max(0.0f, t - chordSeconds + 0.5f) * 1.6f);
            float left = 0.0f, right = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                float f = Note(chords[c][k]);
                float a = std::sin(2.0f * PI * f * t) + 0.3f * std::sin(2.0f * PI * 2.0f * f * t + 0.4f);
                // Detuned by 0.3 percent so that it beats slowly against the first tone, about
                // 0.66 times a second at 220 Hz.
                float b = std::sin(2.0f * PI * f * 1.003f * t + k);
                // Higher chord notes lean to the right: the left weight falls from 0.6 to 0.4
                // while the right one grows from 0.5 to 0.7.
                left += a * (0.6f - 0.1f * k) + b * 0.3f;
                right += b * (0.5f + 0.1f * k) + a * 0.3f;
            }
            float bf = Note(bass[c]);
            float low = std::sin(2.0f * PI * bf * t) * std::exp(-t * 0.5f) * 1.2f;
            AddWrapped(sound.samples, 2, start + i, (left + low) * env * 0.08f, (right + low) * env * 0.08f);
        }
    }
    // The melody: A minor pentatonic, one plucked note on most half-beats.
    const int scale[7] = {-9, -5, -2, 0, 3, 5, 7};
    // The rests, pitches and pans all draw from this one generator, so an added or removed draw
    // changes the rest of the tune.
    Random random(1234u);
    int degree = 3;
    for (int step = 0; step < seconds * 2; ++step)
    {
        if (random.Next() < 0.35f)
            continue;
        // A random walk of at most two scale steps, clamped to the table's indices. From degree 5,
        // a draw of 0.9 gives 5 + 4 - 2 = 7, which becomes 6.
        degree = std::max(0, std::min(6, degree + static_cast<int>(random.Next() * 5.0f) - 2));
        float f = Note(scale[degree]);
        float pan = 0.3f + 0.4f * random.Next();
        int64_t start = static_cast<int64_t>(step * 0.5f * rate);
        for (int64_t i = 0; i < rate * 3; ++i)
        {
            float t = static_cast<float>(i) / rate;
            // The 5 ms rise avoids a click at the pluck, and after three seconds the decay has
            // reached about 0.001, so the note can stop there.
            float env = std::min(1.0f, t / 0.005f) * std::exp(-t * 2.2f);
            float s = (std::sin(2.0f * PI * f * t) + 0.35f * std::sin(4.0f * PI * f * t) * std::exp(-t * 4.0f)) * env;
            AddWrapped(sound.samples, 2, start + i, s * (1.0f - pan) * 0.25f, s * pan * 0.25f);
        }
    }
    // Echo: two taps, crossed between the channels.
    std::vector<float> dry = sound.samples;
    const int64_t taps[2] = {static_cast<int64_t>(0.375f * rate), static_cast<int64_t>(0.75f * rate)};
    for (int64_t i = 0; i < frames; ++i)
        for (int k = 0; k < 2; ++k)
        {
            // Reads backwards round the loop, so the echoes of the last notes are heard at the
            // start.
            int64_t from = ((i - taps[k]) % frames + frames) % frames;
            float g = k == 0 ? 0.3f : 0.18f;
            // Taking the echo from the dry copy keeps it from being echoed again as the loop moves
            // on.
            sound.samples[i * 2] += dry[from * 2 + 1] * g;
            sound.samples[i * 2 + 1] += dry[from * 2] * g;
        }
    Normalise(sound.samples, 0.7f);
    return sound;
}

// Short falling and rising whistles in little phrases.
SoundFile MakeBirdsong()
{
    SoundFile sound{"Sounds\\birds.ogg", 22050, 1, {}};
    const int32_t rate = sound.rate;
    sound.samples.assign(static_cast<size_t>(rate) * 12, 0.0f);
    Random random(99u);
    float time = 0.3f;
    // A phrase begun shortly before 11 s can run past the 12 s buffer; AddWrapped carries the rest
    // to the start.
    while (time < 11.0f)
    {
        int notes = 2 + static_cast<int>(random.Next() * 5.0f);
        // The sign of sweep sets the direction: a draw under 0.4 makes the whistles fall, one
        // above it makes them rise.
        float base = 2600.0f + random.Next() * 1800.0f, sweep = (random.Next() - 0.4f) * 2400.0f;
        for (int n = 0; n < notes; ++n)
        {
            float length = 0.05f + random.Next() * 0.09f;
            int64_t start = static_cast<int64_t>(time * rate);
            float phase = 0.0f;
            for (int64_t i = 0; i < static_cast<int64_t>(length * rate); ++i)
            {
                float t = static_cast<float>(i) / (length * rate);
                float f = base + sweep * t + 300.0f * std::sin(t * 40.0f);
                // The pitch moves within a note, so phase is summed sample by sample; sin(2 * PI *
                // f * t) would give the wrong pitch while f changes.
                phase += 2.0f * PI * f / rate;
                float env = std::sin(PI * t);
                AddWrapped(sound.samples, 1, start + i, std::sin(phase) * env * env, 0.0f);
            }
            time += length + 0.03f + random.Next() * 0.05f;
        }
        time += 0.6f + random.Next() * 1.6f;
    }
    Normalise(sound.samples, 0.6f);
    return sound;
}

// Small waves on the shore: noise, low-passed, in slow swells.
SoundFile MakeWaterLapping()
{
    SoundFile sound{"Sounds\\water.ogg", 22050, 1, {}};
    const int32_t rate = sound.rate;
    const int64_t frames = static_cast<int64_t>(rate) * 10;
    sound.samples.assign(frames, 0.0f);
    Random random(7u);
    float low = 0.0f, lower = 0.0f;
    // Two rounds through the filter so that the loop's start already has the filter's state.
    for (int pass = 0; pass < 2; ++pass)
        for (int64_t i = 0; i < frames; ++i)
        {
            float t = static_cast<float>(i) / rate;
            // Two one-pole low-passes in a row: each moves a fraction of the way to its input, and
            // the second smooths the first.
            low += (random.Signed() - low) * 0.08f;
            lower += (low - lower) * 0.15f;
            // Periods of 2.5 s and 5 s both divide the 10 s loop, so the swell meets itself at the
            // seam. The slower one makes waves alternate, peaking near 0.94 and then 0.67.
            float swell = 0.35f + 0.65f * std::pow(0.5f + 0.5f * std::sin(2.0f * PI * t / 2.5f), 3.0f) *
                                      (0.7f + 0.3f * std::sin(2.0f * PI * t / 5.0f));
            if (pass == 1)
                sound.samples[i] = lower * swell;
        }
    Normalise(sound.samples, 0.6f);
    return sound;
}

// Crickets: trains of short 4.4 kHz chirps.
SoundFile MakeCrickets()
{
    SoundFile sound{"Sounds\\crickets.ogg", 22050, 1, {}};
    const int32_t rate = sound.rate;
    sound.samples.assign(static_cast<size_t>(rate) * 8, 0.0f);
    // Each row holds a pitch in Hz, the start of the first train in seconds, and a loudness.
    const float voices[3][3] = {{4400.0f, 0.0f, 0.9f}, {4700.0f, 0.37f, 0.6f}, {4150.0f, 0.71f, 0.45f}};
    for (const auto& voice : voices)
    {
        for (float train = voice[1]; train < 8.0f; train += 0.9f)
        {
            for (int pulse = 0; pulse < 4; ++pulse)
            {
                // Pulses start 45 ms apart and last 25 ms. The third voice's last train starts at
                // 7.91 s, so its fourth pulse, at 8.045 s, wraps to the start.
                int64_t start = static_cast<int64_t>((train + pulse * 0.045f) * rate);
                int64_t length = static_cast<int64_t>(0.025f * rate);
                for (int64_t i = 0; i < length; ++i)
                {
                    float t = static_cast<float>(i) / length;
                    float s = std::sin(2.0f * PI * voice[0] * i / rate) * std::sin(PI * t) * voice[2];
                    AddWrapped(sound.samples, 1, start + i, s, 0.0f);
                }
            }
        }
    }
    Normalise(sound.samples, 0.5f);
    return sound;
}

// The diver's call over the water: a long rising and falling wail.
SoundFile MakeLoonCall()
{
    SoundFile sound{"Sounds\\loon.ogg", 22050, 1, {}};
    const int32_t rate = sound.rate;
    const float seconds = 3.5f;
    sound.samples.assign(static_cast<size_t>(rate * seconds), 0.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        float t = static_cast<float>(i) / rate;
        // Swells for 1.2 s, holds until 2.2 s and fades to zero at 3.2 s, which leaves the last
        // 0.3 s silent.
        float shape = t < 1.2f ? t / 1.2f : (t < 2.2f ? 1.0f : std::max(0.0f, 1.0f - (t - 2.2f) / 1.0f));
        // The pitch climbs from 620 to 940 Hz at 1.3 s, is back at 2.6 s and stays there, with a
        // vibrato of 8 Hz either way.
        float f = 620.0f + 320.0f * std::sin(PI * std::min(1.0f, t / 2.6f)) + 8.0f * std::sin(2.0f * PI * 5.5f * t);
        phase += 2.0f * PI * f / rate;
        float s = std::sin(phase) + 0.4f * std::sin(2.0f * phase) + 0.15f * std::sin(3.0f * phase);
        sound.samples[i] = s * shape * std::min(1.0f, t / 0.08f);
    }
    Normalise(sound.samples, 0.6f);
    return sound;
}

}

// Builds the whole file in memory and writes it in one go. A false result can leave a partial file
// at path.
bool WriteWave(const SoundFile& sound, const std::string& path)
{
    std::vector<uint8_t> bytes;
    uint32_t dataSize = static_cast<uint32_t>(sound.samples.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own field and the tag before it: 36 header bytes follow, then
    // the samples.
    PutLe(bytes, 36 + dataSize, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, static_cast<uint32_t>(sound.channels), 2);
    PutLe(bytes, static_cast<uint32_t>(sound.rate), 4);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutLe(bytes, static_cast<uint32_t>(sound.rate * sound.channels * 2), 4);
    PutLe(bytes, static_cast<uint32_t>(sound.channels * 2), 2);
    PutLe(bytes, 16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    PutLe(bytes, dataSize, 4);
    for (float s : sound.samples)
    {
        // Clamped before scaling so that a sample beyond full scale cannot wrap to the opposite
        // sign; -1 becomes -32767.
        int32_t v = static_cast<int32_t>(std::lround(std::max(-1.0f, std::min(1.0f, s)) * 32767.0f));
        PutLe(bytes, static_cast<uint32_t>(v) & 0xFFFFu, 2);
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may be lost then.
    return std::fclose(out) == 0 && written;
}

std::vector<SoundFile> MakeSceneSounds()
{
    std::vector<SoundFile> sounds;
    sounds.push_back(MakeMusic());
    sounds.push_back(MakeBirdsong());
    sounds.push_back(MakeWaterLapping());
    sounds.push_back(MakeCrickets());
    sounds.push_back(MakeLoonCall());
    return sounds;
}

}
