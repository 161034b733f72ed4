#ifndef QYX_AUDIOTRACE_H
#define QYX_AUDIOTRACE_H

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "audio/AudioLibrary.h"

namespace QyxAudio
{

// The call log that tests of the engine read to see what it asked of the library: one line per
// call, "BASS_ChannelPlay(1, 0) = 1", appended to a file and flushed line by line.
class AudioTrace
{
public:
    AudioTrace();
    ~AudioTrace();
    AudioTrace(const AudioTrace&) = delete;
    AudioTrace& operator=(const AudioTrace&) = delete;

    // Traces to the file at path from now on (appending); null or "" stops tracing. A file
    // that cannot be opened is not tried again until the path changes.
    void Follow(const char* path);
    bool IsOpen() const { return m_file != nullptr; }
    void Write(const std::string& line);

    // The texts of arguments and results.
    static std::string Integer(int64_t value);
    // Shortest text that reads back as the same float: 6, 0.5, 3.4028235e+38.
    static std::string Real(float value);
    static std::string Vector(const Qyx::AudioVector* value); // (x, y, z) or null
    static std::string Pointer(const void* value);            // ptr or null
    static std::string Text(const char* value);                // "text" or null
    // name(arguments) = result, then " error N" when error is not AUDIO_ERROR_NONE.
    static std::string Line(const char* function, std::initializer_list<std::string> arguments,
                            const std::string& result, int32_t error);

private:
    std::FILE* m_file;
    std::string m_path;
};

}

#endif
