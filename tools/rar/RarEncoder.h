#ifndef QYXTOOLS_RARENCODER_H
#define QYXTOOLS_RARENCODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/rar/RarAudioChannel.h"
#include "tools/rar/RarBitWriter.h"
#include "tools/rar/RarMatchFinder.h"

namespace QyxTools
{

struct RarEncodeOptions
{
    RarEncodeOptions() : audioChannels(0), chainDepth(32), niceLength(128), blockSize(256 * 1024) {}

    int32_t audioChannels;   // 0: LZ; 1 to 4: an audio block of that many interleaved channels
    int32_t chainDepth;      // hash-chain steps per position
    uint32_t niceLength;     // a match this long ends the search
    uint32_t blockSize;      // input bytes coded with one set of tables
};

// The RAR 2.0 compressor. Members encoded one after another without a Reset share one
// dictionary, as in a solid archive: the second and later ones continue the first, with
// the window, the last distances, the table lengths and the audio predictors as the
// decoder will have left them.
class RarEncoder
{
public:
    enum
    {
        WindowSize = 0x100000,
        MainCount = 298,
        DistanceCount = 48,
        RepeatCount = 28,
        BitLengthCount = 19,
        AudioCount = 257,
        LzTableSize = MainCount + DistanceCount + RepeatCount,
        MaxTableSize = AudioCount * 4,
        MaxLength = 258
    };

    RarEncoder();

    // A fresh dictionary.
    void Reset();

    // Encodes a member of size bytes (size > 0). Returns the index of its packed data in
    // Packed().
    size_t Encode(const uint8_t* data, uint32_t size, const RarEncodeOptions& options);

    std::vector<std::vector<uint8_t>>& Packed() { return m_packed; }

private:
    // One coded step: a literal, a match in one of its forms, or an audio byte.
    struct Token
    {
        uint16_t symbol;        // main symbol, or the audio symbol
        uint16_t second;        // distance or repeat-length slot; the channel of an audio byte
        uint8_t firstBits;
        uint8_t secondBits;
        uint32_t firstExtra;
        uint32_t secondExtra;
    };

    struct Candidate
    {
        int32_t kind;           // see RarEncoder.cpp
        uint32_t length;
        uint32_t distance;
        int32_t gain;
    };

    void AppendHistory(const uint8_t* data, uint32_t size);
    void InsertUpTo(uint32_t position);
    uint32_t MatchLength(uint32_t position, uint32_t distance, uint32_t limit) const;
    uint32_t LiteralPrice(uint32_t position, uint32_t length) const;
    Candidate Best(uint32_t position, uint32_t end, bool withShort);
    void EmitMatch(const Candidate& candidate);
    void ParseLz(uint32_t position, uint32_t end);
    void ParseAudio(uint32_t position, uint32_t end);

    void BuildBlockTables(bool audio, uint32_t channels, uint8_t* lengths, uint32_t& size);
    void WriteMarker(RarBitWriter& writer, uint32_t channel);
    void WriteTables(RarBitWriter& writer, bool audio, uint32_t channels, const uint8_t* lengths, uint32_t size);
    void WriteTokens(RarBitWriter& writer);
    void CloseMember();

    // Dictionary and the search.
    std::vector<uint8_t> m_history;
    uint32_t m_historyBase;      // absolute position of m_history[0]
    uint32_t m_inserted;         // next position to enter into the chains
    RarMatchFinder m_finder;
    std::vector<uint32_t> m_pairHead;   // latest position + 1 of each byte pair
    int32_t m_depth;
    uint32_t m_niceLength;

    // Match state, as the decoder will hold it.
    uint32_t m_lastDistances[4];
    uint32_t m_ringCounter;
    uint32_t m_lastDistance;
    uint32_t m_lastLength;

    // Table state.
    uint8_t m_oldLengths[MaxTableSize];
    uint32_t m_previousTableSize;   // 0: no tables sent yet
    bool m_audio;
    uint32_t m_channels;
    uint32_t m_channel;
    Qyx::RarAudioChannel m_predictor[4];
    int32_t m_channelDelta;

    // The codes of the tables in force (for the symbols and the next table marker).
    uint8_t m_lengths[MaxTableSize];
    uint32_t m_codes[MaxTableSize];

    // Prices in bits from the last tables, for the parse.
    uint32_t m_price[LzTableSize];

    // The current block and the frequencies of its symbols.
    std::vector<Token> m_tokens;
    uint32_t m_frequency[MaxTableSize];

    // Output.
    std::vector<std::vector<uint8_t>> m_packed;
    RarBitWriter m_writer;
    bool m_started;
};

}

#endif
