/*
 * Turns one audio channel's bytes into prediction-error symbols, adapting as it goes. Each byte is
 * predicted from the last byte and five weighted deltas, and the difference modulo 256 is the
 * symbol. Every 32nd byte, the weight change with the smallest error sum is applied. State carries
 * over between calls, so bytes must come in stream order, with a reset wherever the decoder has
 * one.
 */
#include "tools/rar/RarAudioPredictor.h"

#include <cstdlib>

namespace QyxTools
{

RarAudioPredictor::RarAudioPredictor()
{
    Reset();
}

void RarAudioPredictor::Reset()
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

uint32_t RarAudioPredictor::Encode(uint8_t byte, int32_t& channelDelta)
{
    ++m_byteCount;
    m_delta[3] = m_delta[2];
    m_delta[2] = m_delta[1];
    m_delta[1] = m_lastDelta - m_delta[0];
    m_delta[0] = m_lastDelta;

    int32_t prediction = 8 * m_lastByte + m_weight[0] * m_delta[0] + m_weight[1] * m_delta[1]
                       + m_weight[2] * m_delta[2] + m_weight[3] * m_delta[3] + m_weight[4] * channelDelta;
    prediction = (prediction >> 3) & 0xFF;
    // From a fresh state, byte 10 is predicted as 0 and gives 246; the decoder gets 10 back as 0 -
    // 246 modulo 256.
    uint32_t symbol = static_cast<uint32_t>(prediction - static_cast<int32_t>(byte)) & 0xFF;

    // The error sums weigh what each weight change would have made of this symbol.
    int32_t error = static_cast<int8_t>(static_cast<uint8_t>(symbol)) * 8;
    const int32_t terms[11] = {0, m_delta[0], -m_delta[0], m_delta[1], -m_delta[1], m_delta[2], -m_delta[2],
                               m_delta[3], -m_delta[3], channelDelta, -channelDelta};
    for (int32_t i = 0; i < 11; ++i)
        m_error[i] += static_cast<uint32_t>(std::abs(error - terms[i]));

    m_lastDelta = static_cast<int8_t>(static_cast<uint8_t>(byte - m_lastByte));
    // Hands this channel's change to the next Encode call given the same variable.
    channelDelta = m_lastDelta;
    m_lastByte = byte;

    if ((m_byteCount & 0x1F) == 0)
    {
        int32_t which = 0;
        for (int32_t i = 1; i < 11; ++i)
        {
            if (m_error[i] < m_error[which])
                which = i;
        }
        for (int32_t i = 0; i < 11; ++i)
            m_error[i] = 0;
        if (which > 0)
        {
            // Sums 1 and 2 belong to weight 0, 9 and 10 to weight 4; odd lowers, even raises.
            // Weights stay within -17 to 16.
            int32_t& weight = m_weight[(which - 1) / 2];
            if (which & 1)
            {
                if (weight >= -16)
                    --weight;
            }
            else if (weight < 16)
            {
                ++weight;
            }
        }
    }
    return symbol;
}

}
