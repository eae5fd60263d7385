/*
 * Copies or cuts a stretch of a timed phrase and gives it the matching share of the phrase's time.
 * Offsets and counts are in characters or bytes as the unit says, and are turned into byte
 * positions only when text is copied. Cutting first copies the part, then shortens the segment by
 * the part's length.
 */
#include "app/shell/timed_text.h"

#include "core/text/string_functions.h"

#include <algorithm>
#include <cstring>

namespace {

// length * n / total to the nearest whole unit, halves away from zero.
int64_t Share(int64_t length, uint64_t n, uint64_t total)
{
    // 128 bits keep length * n from overflowing. Share(10, 1, 4) is (20 + 4) / 8 = 3, so 2.5
    // rounds up; -10 gives -3. The total must not be 0.
    __int128 product = static_cast<__int128>(length) * static_cast<__int128>(n);
    __int128 twice = 2 * product;
    __int128 d = 2 * static_cast<__int128>(total);
    __int128 q = twice >= 0 ? (twice + static_cast<__int128>(total)) / d
                            : -((-twice + static_cast<__int128>(total)) / d);
    return static_cast<int64_t>(q);
}

uint64_t UnitCount(const char* text, TimedTextUnit unit)
{
    return unit == TimedTextUnit::Bytes ? std::strlen(text) : UTF8CharCount(text);
}

// The units [from, from + n) of text.
void SetCharacters(LStringLongTemplate<char>* out, const char* text, uint64_t from, uint64_t n,
                   TimedTextUnit unit)
{
    const bool bytewise = unit == TimedTextUnit::Bytes;
    uint64_t begin = bytewise ? from : UTF8CharsToBytes(text, from);
    uint64_t bytes = bytewise ? n : UTF8CharsToBytes(text + begin, n);
    // Built apart from *out, so text may point into it.
    LStringLongTemplate<char> copy;
    copy.Assign("");
    copy.AppendBytes(text + begin, bytes);
    *out = std::move(copy);
}

} // namespace

bool CopySegmentPart(const TimedTextSegment& segment, TimedTextSegment* part, uint64_t offset, uint64_t count,
                     TimedTextUnit unit)
{
    const char* text = segment.text.Text();
    uint64_t total = UnitCount(text, unit);
    // An empty segment succeeds at any offset with an empty part, which also keeps 0 out of the
    // division.
    if (total == 0) {
        part->start = segment.start;
        part->length = 0;
        part->text.Assign("");
        return true;
    }
    if (offset > total - 1)
        return false;
    uint64_t n = std::min(total - offset, count);
    part->start = segment.start + Share(segment.length, offset, total);
    part->length = Share(segment.length, n, total);
    SetCharacters(&part->text, text, offset, n, unit);
    return true;
}

bool CutSegmentPart(TimedTextSegment* segment, TimedTextSegment* part, uint64_t offset, uint64_t count,
                    TimedTextUnit unit)
{
    uint64_t total = UnitCount(segment->text.Text(), unit);
    // After this offset + count cannot pass the end, so the comparisons below are exact.
    if (offset <= total)
        count = std::min(count, total - offset);
    if (!CopySegmentPart(*segment, part, offset, count, unit))
        return false;
    if (total == 0)
        return true;
    LStringLongTemplate<char> old(segment->text.Text());
    if (offset == 0 && count == total) {
        segment->start = 0;
        segment->length = 0;
        segment->text.Assign("");
    } else if (offset == 0) {
        segment->length -= part->length;
        SetCharacters(&segment->text, old.Text(), count, total - count, unit);
    } else if (offset + count == total) {
        segment->length -= part->length;
        SetCharacters(&segment->text, old.Text(), 0, total - count, unit);
    } else {
        // Ten characters over 0..100, cut at 2 for 3: the part gets 20..50, the rest starts at 50
        // with length 50, and the segment keeps 20. The rest takes what remains of the range, so
        // rounding loses no time. A count of 0 here splits the segment without removing anything.
        auto* rest = new TimedTextSegment;
        SetCharacters(&rest->text, old.Text(), offset + count, total - offset - count, unit);
        rest->start = part->start + part->length;
        rest->length = segment->start + segment->length - rest->start;
        segment->length -= rest->length + part->length;
        SetCharacters(&segment->text, old.Text(), 0, offset, unit);
        rest->next = segment->next;
        segment->next = rest;
    }
    return true;
}

int64_t CutSegmentPartLength(TimedTextSegment* segment, uint64_t offset, uint64_t count, TimedTextUnit unit)
{
    TimedTextSegment part;
    if (!CutSegmentPart(segment, &part, offset, count, unit))
        return -1;
    return part.length;
}
