#pragma once

// Layer III decoding of one frame: the side information, scale factors and
// Huffman-coded lines read from a frame's main data, requantised, with
// mid/side and intensity stereo applied (MP3FrameRecord), and the hybrid
// synthesis that turns those lines into samples scaled by 2^19
// (LMpegSynthesis). The file side (frame search, bit reservoir, seeking) is
// LMpegLayer3Decoder's.

#include "audio/io/mp3/mpeg_frame_header.h"

#include <cstdint>

struct LMpegGranuleInfo
{
    uint32_t part23Length = 0;
    uint32_t bigValues = 0;
    uint32_t globalGain = 0;
    uint32_t scalefacCompress = 0; // upper 8 bits for the intensity-coded right channel of an LSF frame
    uint32_t intensityScale = 2;   // 0 or 1 only in that case
    uint32_t blockType = 0;
    uint32_t mixedBlock = 0;
    uint32_t tableSelect[3] = {0, 0, 0};
    uint32_t subblockGain[3] = {0, 0, 0};
    uint32_t region0Count = 0;
    uint32_t region1Count = 0;
    uint32_t preflag = 0;
    uint32_t scalefacScale = 0;
    uint32_t count1Table = 0;
    uint8_t scfsi[4] = {0, 0, 0, 0}; // granule 1 only
};

struct LMpegSideInfo
{
    uint32_t mainDataBegin = 0;
    LMpegGranuleInfo gr[2][2];
};

// Bytes of main data a frame carries after its header, CRC and side information.
int32_t MpegMainDataBytes(const LMpegFrameHeader& h);

// Decodes side information of h.sideInfoSize bytes. False when a field is out
// of range for the frame (a block type of 0 with window switching).
bool DecodeMpegSideInfo(const uint8_t* bytes, const LMpegFrameHeader& h, LMpegSideInfo* out);

// One frame in flight: its header, side information and main data (the
// reservoir bytes carried over in front), and the decoded spectrum.
struct MP3FrameRecord
{
    uint16_t mainDataBytes = 0;
    // The longest frame's main data and a whole reservoir (511 bytes).
    uint8_t mainData[4096] = {};
    LMpegSideInfo side;
    LMpegFrameHeader header;
    uint32_t framesRead = 0;
    bool silent = false; // undecodable: a frame of silence in its place
    // Granules decoded before the decode gave the frame up (the rest are
    // zeros); silent is the case of none.
    int keptGranules = 2;
    int64_t headerOffset = 0;
    int64_t frameEnd = 0;
    float spectrum[2][2][576] = {};
};

// What the synthesis needs of a frame: its header, side information and
// spectrum (decoded straight into it).
struct LMpegParsedFrame
{
    LMpegFrameHeader header;
    LMpegSideInfo side;
    bool silent = false;
    int keptGranules = 2;
    float lines[2][2][576] = {};
};

// Builds the shared tables once for the process; safe from any thread.
void BuildMP3DecoderTables();

// Which of the nine band rows a header uses: version x 3 + rate index.
int MpegBandRow(const LMpegFrameHeader& h);

// Fills record.spectrum from its main data and side information: scale
// factors, Huffman lines, requantisation and stereo processing. Reads never
// pass record.mainDataBytes.
// lines, when given, takes the spectrum in place of record.spectrum.
// Returns the first granule whose part2_3_length reaches past the main data
// or whose scale factors and big values read past that length, -1 when none
// did (a count1 quadruple across the end is dropped, no overrun). Granules
// from that one on are left undecoded.
int DecodeMpegSpectrum(MP3FrameRecord& record, float (*lines)[2][576] = nullptr);

// Stereo processing of one granule (already inside DecodeMpegSpectrum).
// rightScalefactors are the right channel's values in reading order and
// rightSlen their bit lengths.
void ApplyMpegStereo(MP3FrameRecord& record, int gr, const uint8_t* rightScalefactors, const uint8_t* rightSlen);
void ApplyMpegStereo(const MP3FrameRecord& record, float (*lines)[2][576], int gr, const uint8_t* rightScalefactors,
                     const uint8_t* rightSlen);

// The hybrid synthesis state of one stream.
class LMpegSynthesis
{
public:
    LMpegSynthesis() { Reset(); }
    // After a seek: zero overlap and window history, write offset 1088.
    void Reset();
    // Decodes one frame's granules into out: per granule 18 slots of 32
    // sample frames, outChannels interleaved, in units of 2^-19. A frame of
    // another channel count is mapped: mono to both channels alike, stereo
    // to mono as (L + R) / 2. outChannels 0 takes the frame's own count.
    // Only the first granules granules run; the samples of the others are
    // zeros and the state stays as the last one run left it.
    void DecodeFrame(const LMpegFrameHeader& header, const LMpegSideInfo& side, float (*spectrum)[2][576],
                     int32_t* out, int outChannels = 0, int granules = 2);
    // DecodeFrame in its two halves, so that two threads can share a frame's
    // work: the alias reduction, IMDCT and overlap into per granule and
    // channel 18 slots of 32 subband samples (only the overlap is touched),
    // then the polyphase filter bank into out (only the window history).
    void Hybrid(const LMpegFrameHeader& header, const LMpegSideInfo& side, float (*spectrum)[2][576],
                float (*subbands)[2][576], int granules = 2);
    void Polyphase(const LMpegFrameHeader& header, float (*subbands)[2][576], int32_t* out, int outChannels = 0,
                   int granules = 2);
    // The vector path is used where the processor has it (eight lanes with
    // AVX, else four with SSE2); tests force the scalar one, or four lanes.
    static void ForceScalar(bool scalar);
    static void ForceFourLanes(bool fourLanes);

    float overlap[2][576];
    float buffer[2][2048];
    int offset = 1088;

private:
    void PolyphaseOwnChannels(const LMpegFrameHeader& header, float (*subbands)[2][576], int32_t* out, int granules);
};

// One granule and channel through alias reduction, IMDCT, overlap and
// frequency inversion; samples[slot * 32 + subband].
void MpegHybridTransform(float* lines, float* overlap, uint32_t blockType, bool mixed, int mixedSubbands,
                         float* samples);

// v[i] = sum over k of cos[i][k] x s[k], i < 64, k < 32.
void MP3SynthesisMatrix(float* v, const float* cosines, const float* s);
void MP3SynthesisMatrixScalar(float* v, const float* cosines, const float* s);
// The 64 x 32 matrixing cosines scaled by 2^19.
const float* MpegMatrixCosines();
