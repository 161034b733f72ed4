/*
 * Turns audio bytes into prediction errors and back, adapting to the signal on the way. Decode and
 * Encode share one path: Predict shifts the delta history and forms a guess, the guess and the
 * input give the byte or symbol, and Learn updates the state from both. As both sides make the
 * same changes, they stay in step only if they start from the same state and handle the same bytes
 * in the same order, channelDelta included.
 */
#include "codecs/rar/RarAudioChannel.h"

#include <cstdlib>

namespace Qyx
{

RarAudioChannel::RarAudioChannel()
{
    Reset();
}

void RarAudioChannel::Reset()
{
    for (int32_t i = 0; i < 5; ++i)
        m_weight[i] = 0;
    for (int32_t i = 0; i < 4; ++i)
        m_delta[i] = 0;
    for (int32_t i = 0; i < 11; ++i)
        m_error[i] = 0;
    m_lastDelta = 0;
    m_byteCount = 0;
    m_lastByte = 0;
}

int32_t RarAudioChannel::Predict(int32_t channelDelta)
{
    ++m_byteCount;
    m_delta[3] = m_delta[2];
    m_delta[2] = m_delta[1];
    // Must run before m_delta[0] is replaced: it takes the change between the last two deltas.
    m_delta[1] = m_lastDelta - m_delta[0];
    m_delta[0] = m_lastDelta;

    int32_t prediction = 8 * m_lastByte + m_weight[0] * m_delta[0] + m_weight[1] * m_delta[1]
                       + m_weight[2] * m_delta[2] + m_weight[3] * m_delta[3] + m_weight[4] * channelDelta;
    // Weights count in eighths, hence the last byte times 8 and this shift. The mask wraps the
    // guess to a byte, so -1 becomes 255.
    return (prediction >> 3) & 0xFF;
}

void RarAudioChannel::Learn(uint32_t symbol, uint32_t value, int32_t& channelDelta)
{
    int32_t error = static_cast<int8_t>(static_cast<uint8_t>(symbol)) * 8;
    m_error[0] += static_cast<uint32_t>(std::abs(error));
    // A weight one lower would cut the scaled prediction, and so the error, by its delta; one
    // higher would add it.
    m_error[1] += static_cast<uint32_t>(std::abs(error - m_delta[0]));
    m_error[2] += static_cast<uint32_t>(std::abs(error + m_delta[0]));
    m_error[3] += static_cast<uint32_t>(std::abs(error - m_delta[1]));
    m_error[4] += static_cast<uint32_t>(std::abs(error + m_delta[1]));
    m_error[5] += static_cast<uint32_t>(std::abs(error - m_delta[2]));
    m_error[6] += static_cast<uint32_t>(std::abs(error + m_delta[2]));
    m_error[7] += static_cast<uint32_t>(std::abs(error - m_delta[3]));
    m_error[8] += static_cast<uint32_t>(std::abs(error + m_delta[3]));
    m_error[9] += static_cast<uint32_t>(std::abs(error - channelDelta));
    m_error[10] += static_cast<uint32_t>(std::abs(error + channelDelta));

    // The difference wraps to a signed byte: from 250 to 4 is +10, not -246.
    m_lastDelta = static_cast<int8_t>(static_cast<uint8_t>(value - static_cast<uint32_t>(m_lastByte)));
    // Replaced only after the sums above have used the old value.
    channelDelta = m_lastDelta;
    m_lastByte = static_cast<int32_t>(value);

    if ((m_byteCount & 0x1F) == 0)
    {
        uint32_t smallest = m_error[0];
        int32_t which = 0;
        for (int32_t i = 1; i < 11; ++i)
        {
            // On a tie the lower index wins, so no change beats an equally good step.
            if (m_error[i] < smallest)
            {
                smallest = m_error[i];
                which = i;
            }
        }
        for (int32_t i = 0; i < 11; ++i)
            m_error[i] = 0;
        // Odd sums are "weight lower", even ones "weight higher"; S0 changes nothing.
        if (which > 0)
        {
            // Sums 1 and 2 belong to weight 0, 9 and 10 to weight 4; sum 7 lowers weight 3.
            int32_t& weight = m_weight[(which - 1) / 2];
            if (which & 1)
            {
                // Tested before the step, so weights range from -17 to 16.
                if (weight >= -16)
                    --weight;
            }
            else
            {
                if (weight < 16)
                    ++weight;
            }
        }
    }
}

uint8_t RarAudioChannel::Decode(uint32_t symbol, int32_t& channelDelta)
{
    int32_t prediction = Predict(channelDelta);
    uint32_t value = static_cast<uint32_t>(prediction - static_cast<int32_t>(symbol)) & 0xFF;
    Learn(symbol, value, channelDelta);
    return static_cast<uint8_t>(value);
}

uint32_t RarAudioChannel::Encode(uint8_t byte, int32_t& channelDelta)
{
    int32_t prediction = Predict(channelDelta);
    // Decode's inverse modulo 256: prediction 5 and byte 251 give symbol 10, and 5 - 10 wraps back
    // to 251.
    uint32_t symbol = static_cast<uint32_t>(prediction - static_cast<int32_t>(byte)) & 0xFF;
    Learn(symbol, byte, channelDelta);
    return symbol;
}

}
