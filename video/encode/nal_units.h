#pragma once

// H.264 and HEVC bitstream plumbing between the encoder's Annex-B output and
// what the container writers take: length-prefixed samples, the "avcC" and
// "hvcC" configuration records, and the byte-stream form of the AVI export.

#include <cstddef>
#include <cstdint>
#include <vector>

struct LNalUnit
{
    const uint8_t* data = nullptr; // from the NAL header on
    size_t size = 0;
};

// The NAL units of an Annex-B stream (3- or 4-byte start codes).
std::vector<LNalUnit> SplitAnnexB(const uint8_t* data, size_t size);

// Every unit behind a 4-byte big-endian length.
std::vector<uint8_t> AnnexBToLengthPrefixed(const uint8_t* data, size_t size);

// The parameter sets of an encoder's extradata, each without start code.
struct LParameterSets
{
    std::vector<uint8_t> vps; // HEVC only
    std::vector<uint8_t> sps;
    std::vector<uint8_t> pps;
};
bool ExtractParameterSets(const uint8_t* extradata, size_t size, bool hevc, LParameterSets* out);

// The configuration records (4-byte NAL lengths). Empty when a parameter set
// is missing or too short to read.
std::vector<uint8_t> BuildAvcC(const LParameterSets& sets);
std::vector<uint8_t> BuildHvcC(const LParameterSets& sets);

// The NAL length-field size a record gives: avcC byte 4, hvcC byte 21 (a
// record of at least 23 bytes); 0 when the record is too short.
uint8_t NalLengthSizeOfRecord(const std::vector<uint8_t>& record, bool hevc);

// Rewrites a length-prefixed sample as a byte stream: on a key frame the
// parameter sets first (VPS for HEVC, SPS, PPS, each behind 00 00 00 01, when
// SPS and PPS exist), then every unit behind 00 00 01. The walk stops when a
// unit would run past the end. With no length size known (0) the sample is
// copied unchanged.
std::vector<uint8_t> LengthPrefixedToByteStream(const uint8_t* data, size_t size, uint8_t lengthSize, bool key,
                                                bool hevc, const LParameterSets& sets);

// Whether a coded frame is referenced by other frames, from its slice NAL
// headers (H.264 nal_ref_idc, HEVC sub-layer non-reference types).
bool IsReferencedFrame(const std::vector<LNalUnit>& units, bool hevc);
