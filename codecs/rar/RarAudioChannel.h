#ifndef QYX_RARAUDIOCHANNEL_H
#define QYX_RARAUDIOCHANNEL_H

#include <cstdint>

namespace Qyx
{

// The adaptive linear predictor of one channel of a RAR 2.0 audio block: five weights over
// the last byte, the past deltas and the delta of the channel decoded just before; every 32
// bytes the weight whose change would have given the smallest error moves one step.
class RarAudioChannel
{
public:
    RarAudioChannel();

    void Reset();

    // The byte for a decoded symbol (the prediction minus the symbol). channelDelta is the
    // delta shared by all channels: read before, replaced after.
    uint8_t Decode(uint32_t symbol, int32_t& channelDelta);

    // The writer's side: the symbol for a byte, with the same state change as decoding it.
    uint32_t Encode(uint8_t byte, int32_t& channelDelta);

private:
    int32_t Predict(int32_t channelDelta);
    void Learn(uint32_t symbol, uint32_t value, int32_t& channelDelta);

    int32_t m_weight[5];
    int32_t m_delta[4];
    int32_t m_lastDelta;
    uint32_t m_error[11];
    uint32_t m_byteCount;
    int32_t m_lastByte;
};

}

#endif
