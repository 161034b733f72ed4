// Outside Windows there is no system output to try: the device plays to nowhere.
#ifndef _WIN32

#include "audio/AudioOutput.h"

namespace QyxAudio
{

AudioOutput* CreateSystemAudioOutput()
{
    return nullptr;
}

}

#endif
