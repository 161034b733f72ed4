#ifndef QYX_AUDIOLOG_H
#define QYX_AUDIOLOG_H

namespace QyxAudio
{

// Where the library reports what goes wrong behind the calls, such as a sound device that
// was lost while playing: one line of text each.
class AudioLog
{
public:
    virtual ~AudioLog() {}
    virtual void Warning(const char* text) = 0;
};

}

#endif
