#ifndef QYX_RARUNPACK_H
#define QYX_RARUNPACK_H

#include <cstdint>

#include "codecs/rar/RarAudioChannel.h"
#include "codecs/rar/RarDecodeTable.h"

namespace Qyx
{

// The RAR 2.0 decompressor: LZ77 over a 1 MiB window with Huffman-coded symbols whose code
// lengths are sent Huffman-coded themselves, and an audio mode of up to four predicted byte
// channels. In a solid archive the window, the tables and the predictors carry over from one
// member to the next, so the reader keeps one instance for the process.
class RarUnpack
{
public:
    enum
    {
        WindowSize = 0x100000,
        WindowMask = WindowSize - 1,
        InputSize = 8192,
        // Zero bytes after the valid input: a peek near the end reads these, never beyond.
        InputGuard = 32,
        MainCount = 298,
        DistanceCount = 48,
        RepeatCount = 28,
        BitLengthCount = 19,
        AudioCount = 257,
        LzTableSize = MainCount + DistanceCount + RepeatCount,
        MaxTableSize = AudioCount * 4
    };

    RarUnpack();
    ~RarUnpack();

    // The window and the input buffer live for one call of the reader. False when out of
    // memory.
    bool Allocate();
    void Free();

    // Forgets every member decoded so far; a solid continuation then has nothing to continue.
    void Reset();

    // Decodes one member's packed data into output (unpackedSize bytes, or null for a member
    // that only precedes the wanted one in a solid archive). False on corrupt or truncated
    // data; produced is the count of bytes written to output.
    bool Unpack(const uint8_t* packed, uint32_t packedSize, uint32_t unpackedSize, bool solidContinuation,
                uint8_t* output, uint32_t& produced);

private:
    // Input.
    bool RefillInput();
    bool InputOverrun() const;
    inline uint32_t Peek16() const;
    inline void Skip(uint32_t bits);
    inline uint32_t DecodeSymbol(const RarDecodeTable& table);

    bool ReadTables();
    void Flush();
    bool CopyMatch(uint32_t length, uint32_t distance);

    // Working buffers, both on the heap for the length of one call of the reader.
    uint8_t* m_window;
    uint8_t* m_input;
    uint32_t m_inAddr;
    uint32_t m_inBit;
    uint32_t m_readTop;
    const uint8_t* m_packed;
    uint32_t m_packedLeft;

    // Window and output.
    uint32_t m_unpackPos;
    uint32_t m_writePos;
    int64_t m_remaining;
    uint64_t m_total;          // bytes put in the window since the last reset
    uint8_t* m_output;
    uint32_t m_outputSize;
    uint32_t m_produced;
    bool m_outputFull;

    // Decode tables.
    RarDecodeTable m_main;
    RarDecodeTable m_distance;
    RarDecodeTable m_repeat;
    RarDecodeTable m_bitLength;
    RarDecodeTable m_audio[4];

    // Match state.
    uint32_t m_lastDistances[4];
    uint32_t m_ringCounter;
    uint32_t m_lastDistance;
    uint32_t m_lastLength;

    // Table state.
    uint8_t m_oldLengths[MaxTableSize];
    bool m_audioBlock;
    uint32_t m_channels;
    uint32_t m_currentChannel;
    bool m_tablesValid;

    // Audio state.
    RarAudioChannel m_audioChannel[4];
    int32_t m_channelDelta;
};

}

#endif
