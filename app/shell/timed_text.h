#pragma once

// Timed text phrases of the transcript editor and the speech navigator: a
// text that owns the time range [start, start + length); a part of the text
// owns the share of the range proportional to its size. The transcript editor
// counts characters; the speech navigator counts UTF-8 bytes, as its text
// view's selections do.

#include "core/text/string_long.h"

#include <cstdint>

enum class TimedTextUnit
{
    Characters,
    Bytes,
};

struct TimedTextSegment
{
    TimedTextSegment* next = nullptr; // allocated with new; the list's owner frees it
    LStringLongTemplate<char> text;
    int64_t start = 0;
    int64_t length = 0;
};

// Copies count characters from offset (fewer at the end) with their share of
// the time into part. False for an offset past the last character.
bool CopySegmentPart(const TimedTextSegment& segment, TimedTextSegment* part, uint64_t offset,
                     uint64_t count, TimedTextUnit unit = TimedTextUnit::Characters);

// Moves the characters into part and shortens the segment; a cut inside the
// text links a new segment for the rest directly after it. The caller moves
// later segments by the removed length.
bool CutSegmentPart(TimedTextSegment* segment, TimedTextSegment* part, uint64_t offset, uint64_t count,
                    TimedTextUnit unit = TimedTextUnit::Characters);

// The cut's removed length, or -1 when nothing could be cut.
int64_t CutSegmentPartLength(TimedTextSegment* segment, uint64_t offset, uint64_t count,
                             TimedTextUnit unit = TimedTextUnit::Characters);
