#ifndef QYXTOOLS_RARAUDIOPREDICTOR_H
#define QYXTOOLS_RARAUDIOPREDICTOR_H

#include <cstdint>

namespace QyxTools
{

// The encoder's copy of one audio channel's adaptive predictor. It must follow the
// decoder's step for step: the symbol written is the prediction minus the byte.
class RarAudioPredictor
{
public:
    RarAudioPredictor();

    void Reset();

    // The symbol for byte; updates the state as decoding that symbol would.
    uint32_t Encode(uint8_t byte, int32_t& channelDelta);

private:
    int32_t m_weight[5];
    int32_t m_delta[4];
    int32_t m_lastDelta;
    uint32_t m_error[11];
    uint32_t m_byteCount;
    int32_t m_lastByte;
};

}

#endif
