#ifndef QYX_RARUNPACK_H
#define QYX_RARUNPACK_H

#include <cstdint>

#include "codecs/rar/RarAudioChannel.h"
#include "codecs/rar/RarBitInput.h"
#include "codecs/rar/RarDecodeTable.h"

namespace Qyx
{

// The RAR 2.0 decompressor: LZ77 over a 1 MiB window with Huffman-coded symbols whose code
// lengths are sent Huffman-coded themselves, and an audio mode of up to four predicted byte
// channels. In a solid archive the window, the tables and the predictors carry over from one
// member to the next, so the reader keeps one instance for the process.
//
// A member is decoded straight into its output block, which is where its matches look back
// to; the window keeps only the last megabyte of what was decoded, for the matches of a
// solid member that reach into the members before it.
class RarUnpack
{
public:
    enum
    {
        WindowSize = 0x100000,
        WindowMask = WindowSize - 1,
        MainCount = 298,
        DistanceCount = 48,
        RepeatCount = 28,
        BitLengthCount = 19,
        AudioCount = 257,
        LzTableSize = MainCount + DistanceCount + RepeatCount,
        MaxTableSize = AudioCount * 4,
        // The fast loop runs while fewer than size - FastMargin bytes are out, so a pass starts
        // at least FastMargin + 1 bytes before the end. A pass writes at most two literals and
        // one match of up to 260 bytes (MaxMatchLength), copied in steps of at most 32 bytes:
        // 2 + 9 x 32 = 290 bytes. 289 is the least margin; 320 leaves room.
        FastMargin = 320,
        MaxMatchLength = 260,
        FastCopyStep = 32
    };

    RarUnpack();
    ~RarUnpack();

    // The window lives for one call of the reader. False when out of memory.
    bool Allocate();
    void Free();

    // Forgets every member decoded so far; a solid continuation then has nothing to continue.
    void Reset();

    // Decodes one member's packed data into output (unpackedSize bytes, or null for a member
    // that only precedes the wanted one in a solid archive). keepWindow: a later member may
    // continue this one's dictionary. False on corrupt or truncated data, also when the data
    // decodes to more or fewer bytes than unpackedSize; produced is the count of bytes
    // written to output.
    bool Unpack(const uint8_t* packed, uint32_t packedSize, uint32_t unpackedSize, bool solidContinuation,
                bool keepWindow, uint8_t* output, uint32_t& produced);

private:
    // What the match symbols refer to: the last four distances and the last match.
    struct MatchState
    {
        uint32_t lastDistances[4] = {0, 0, 0, 0};
        uint32_t ringCounter = 0;
        uint32_t lastDistance = 0;
        uint32_t lastLength = 0;
    };

    enum DecodeResult
    {
        DecodeDone,
        DecodeTablesRead,
        DecodeFailed
    };

    DecodeResult DecodeLz();
    // One loop over the LZ symbols; the fast one stops FastMargin bytes short of the end of
    // the output or where the packed data might run out.
    template <bool Fast>
    DecodeResult DecodeLzRun();
    // The rest of a match after its main code (MatchBits in the buffer); false for the
    // table marker.
    bool ReadMatch(RarBitInput& input, uint64_t entry, MatchState& state, uint32_t& length, uint32_t& distance) const;
    DecodeResult DecodeAudio();
    bool ReadTables();
    // A match that reaches back past the start of the output into the window.
    void CopyFromWindow(uint32_t length, uint32_t distance);
    // Puts the last bytes of the output into the window for the next member.
    void KeepWindow();

    uint8_t* m_window;
    // Output for a member nobody wants (it only feeds the dictionary).
    uint8_t* m_scratch;
    uint32_t m_scratchSize;

    // Input.
    RarBitInput m_input;

    // Output: the unpack position is the count of bytes produced.
    uint8_t* m_output;
    uint32_t m_unpackedSize;
    uint32_t m_unpackPos;
    // Bytes decoded since the last reset; the window holds the last WindowSize of them, each
    // at its count masked with WindowMask.
    uint64_t m_total;

    // Decode tables.
    RarDecodeTable m_main;
    RarDecodeTable m_distance;
    RarDecodeTable m_repeat;
    RarDecodeTable m_bitLength;
    RarDecodeTable m_audio[4];

    // Match state.
    MatchState m_match;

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
