#pragma once

// The point record a drawn curve lives in (envelope, fade, stereo pan), the
// rule that carries its points to another drawing size, and the small curve
// files that remember the last curve between runs: a count byte, then that
// many little-endian (u16 x, u16 y) pairs, no header. A file another
// instance holds locked is never waited for: writing skips it, reading gives
// the flat curve.

#include <cstdint>
#include <string>

struct KRCurvePoint
{
    uint16_t x, y;
};

struct KRCurvePoints
{
    static constexpr int kSlots = 254;
    // What the curve editor and the file reader ever fill.
    static constexpr int kMaxPoints = 64;

    uint64_t count = 0;
    KRCurvePoint points[kSlots] = {};
    uint16_t width = 0;
    uint16_t height = 0;

    // (0, height/2) and (width, height/2).
    void SetFlat();
    // Every point scaled in float from (width, height) to (w, h), a stored 0
    // counting as 1; the last x becomes exactly w.
    void BringToSize(uint16_t w, uint16_t h);
    // Each x at least the one before it: a curve never runs back in time.
    void MakeXNonDecreasing();
};

// A stored coordinate as the record holds it: held within 0..65535, where a
// plain cast would wrap -1 to the far end.
uint16_t CurveCoordinate(int64_t v);

// The curve files' names in the application support folder.
inline constexpr const char* kEnvelopeCurveFile = "envelope.dat";
inline constexpr const char* kStereoPanCurveFile = "stereopan.dat";

// The file's whole path; empty when the folder cannot be had.
std::string CurveFilePath(const char* name);
// Loads at most 64 points into the record in its current size, x made
// non-decreasing; a missing, locked, empty or unreadable file gives the flat
// curve. Points the file lacks keep their values.
void ReadCurveFile(KRCurvePoints* curve, const char* path);
// Writes the low eight bits of the count and that many points, through a
// sibling file renamed over the old one. False when the file's lock is held
// elsewhere (nothing is written) or the file could not be written.
bool WriteCurveFile(const KRCurvePoints& curve, const char* path);
