/*
 * Holds a MIDI sequence's tracks and tempo list, converts between ticks and time, and hands out
 * events window by window for playback. AddParsedEvent fills the sequence while a file is read.
 * Seek then sets the position, each track's cursor and the pending tempo, and GetEvents advances
 * these same three as it merges the tracks and the tempo list by tick. The searches and
 * conversions rely on events and tempo changes being in ascending tick order.
 */
#include "audio/io/midi/midi_sequence.h"

#include "audio/io/midi/midi_file.h"
#include "audio/io/midi/midi_song.h"
#include "core/files/file_io.h"
#include "core/settings/system_info.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <unistd.h>

MidiTrack::MidiTrack() = default;

MidiTrack::MidiTrack(const MidiTrack& other)
{
    *this = other;
}

MidiTrack& MidiTrack::operator=(const MidiTrack& other)
{
    // Assigning a track to itself would otherwise free its events before copying them.
    if (this == &other)
        return *this;
    events.reset();
    capacity = 0;
    eventCount = 0;
    // When the allocation fails the copy is an empty track with capacity 0, which AppendEvent can
    // still grow. A cursor copied past its end is harmless, since NextEventTrack checks it against
    // eventCount.
    if (other.capacity) {
        events.reset(new (std::nothrow) MidiTrackEvent[other.capacity]);
        if (events) {
            capacity = other.capacity;
            eventCount = other.eventCount;
            std::copy(other.events.get(), other.events.get() + other.eventCount, events.get());
        }
    }
    std::copy(std::begin(other.chase), std::end(other.chase), std::begin(chase));
    chaseCount = other.chaseCount;
    cursor = other.cursor;
    name = other.name;
    return *this;
}

MidiTrack* GetTrack(MidiSequence* sequence, uint32_t index)
{
    if (!sequence || index >= sequence->tracks.size())
        return nullptr;
    return &sequence->tracks[index];
}

void SetTrackCount(MidiSequence* sequence, uint32_t n)
{
    if (!sequence)
        return;
    while (sequence->tracks.size() > n)
        sequence->tracks.pop_back();
    while (sequence->tracks.size() < n) {
        MidiTrack track;
        // A failed allocation still adds the track, with capacity 0; AppendEvent tries again at
        // the first event.
        if (AllocEvents(track.events, MidiTrack::kFirstCapacity))
            track.capacity = MidiTrack::kFirstCapacity;
        sequence->tracks.push_back(std::move(track));
    }
}

MidiTrackEvent* AllocEvents(std::unique_ptr<MidiTrackEvent[]>& array, uint64_t count, uint64_t availableBytes)
{
    // The old array goes even if the request is then refused, so AppendEvent grows into a separate
    // pointer.
    array.reset();
    // Compared without overflow: count x 24 against the limits.
    const bool huge = count > 1000000 / sizeof(MidiTrackEvent);
    // A count is refused only when it is both over 1,000,000 bytes and over half the available
    // memory. At 24 bytes an event and 4,800,000 bytes available, 100,000 events pass and 100,001
    // do not, while 41,666 pass whatever is available.
    const bool overHalf = count > availableBytes / 2 / sizeof(MidiTrackEvent);
    if ((huge && overHalf) || count > SIZE_MAX / sizeof(MidiTrackEvent))
        return nullptr;
    array.reset(new (std::nothrow) MidiTrackEvent[size_t(count)]);
    return array.get();
}

MidiTrackEvent* AllocEvents(std::unique_ptr<MidiTrackEvent[]>& array, uint64_t count)
{
    return AllocEvents(array, count, GetAvailableMemory());
}

bool AppendEvent(MidiTrack* track, const MidiTrackEvent& event)
{
    if (!track)
        return false;
    // Grows one event early, so a slot stays free after each append: with capacity 8, the eighth
    // event already moves the track to 16.
    if (track->capacity <= track->eventCount + 1) {
        uint64_t capacity = track->capacity ? track->capacity : MidiTrack::kFirstCapacity;
        while (capacity <= track->eventCount + 1)
            capacity *= 2;
        std::unique_ptr<MidiTrackEvent[]> grown;
        // A failure here leaves the track's events and capacity as they were.
        if (!AllocEvents(grown, capacity))
            return false;
        if (track->eventCount)
            std::copy(track->events.get(), track->events.get() + track->eventCount, grown.get());
        // Frees the old array before event is read below, so event must not lie inside this track;
        // PositionTrack passes copies for that reason.
        track->events = std::move(grown);
        track->capacity = capacity;
    }
    MidiTrackEvent& e = track->events[track->eventCount++];
    e = MidiTrackEvent{};
    e.tick = event.tick;
    e.skip = event.skip;
    e.status = event.status;
    e.data1 = event.data1;
    e.data2 = event.data2;
    e.value = event.value;
    return true;
}

// Looks only at the final entry of each list and gives 0 for an empty sequence. The sequence's
// endTick takes no part, so GetLength leaves out silence after the last entry.
int32_t LastTick(const MidiSequence& s)
{
    int32_t last = 0;
    for (const MidiTrack& t : s.tracks)
        if (t.eventCount)
            last = std::max(last, t.events[t.eventCount - 1].tick);
    if (!s.tempos.empty())
        last = std::max(last, s.tempos.back().tick);
    if (!s.signatures.empty())
        last = std::max(last, s.signatures.back().tick);
    if (!s.keys.empty())
        last = std::max(last, s.keys.back().tick);
    return last;
}

namespace {

// Channel volume (controller 7) stays in the track but is passed over in playback, like events
// marked skip.
bool NeverPlayed(const MidiTrackEvent& e)
{
    return e.skip || ((e.status & 0xF0) == 0xB0 && e.data1 == 7);
}

bool SameEvent(const MidiTrackEvent& a, const MidiTrackEvent& b)
{
    return a.tick == b.tick && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 &&
           a.value == b.value && (a.skip != 0) == (b.skip != 0);
}

bool IsNote(const MidiTrackEvent& e)
{
    const uint8_t kind = e.status >> 4;
    return kind == 8 || kind == 9;
}

bool IsProgram(const MidiTrackEvent& e)
{
    return (e.status & 0xF0) == 0xC0;
}

bool IsControl(const MidiTrackEvent& e)
{
    return (e.status & 0xF0) == 0xB0;
}

// True when L (of the earlier run) goes before R.
bool LeftFirst(const MidiTrackEvent& l, const MidiTrackEvent& r)
{
    if (l.tick != r.tick)
        return l.tick < r.tick;
    // At one tick everything else goes before notes, so a controller or program change is in force
    // when the note starts.
    if (IsNote(l) != IsNote(r))
        return !IsNote(l);
    const bool channelOrder = (l.status & 0x0F) <= (r.status & 0x0F);
    // Program changes go ahead of controllers whatever their channels: B0 on the left against C5
    // on the right puts C5 first. Otherwise the lower channel leads, and on equal channels the
    // left one stays first, so a note off and a note on at the same tick keep their order.
    if (!IsProgram(r) && (IsProgram(l) || channelOrder))
        return true;
    if (IsProgram(r) && !IsControl(l) && channelOrder)
        return true;
    return false;
}

// Bottom-up, runs of 1, 2, 4 ...
void MergeSort(MidiTrackEvent* a, size_t n)
{
    std::vector<MidiTrackEvent> tmp(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are capped at n, so a last run without a partner is just copied over: five
            // events take passes of width 1, 2 and 4, and the fifth joins in the last one.
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = LeftFirst(a[i], a[j]) ? a[i++] : a[j++];
            while (i < mid)
                tmp[k++] = a[i++];
            while (j < hi)
                tmp[k++] = a[j++];
        }
        std::copy(tmp.begin(), tmp.end(), a);
    }
}

// Gives eventCount when every event is earlier, which NextEventTrack reads as a finished track.
uint32_t FirstAtOrAfter(const MidiTrack& t, int32_t tick)
{
    uint32_t i = 0;
    while (i < t.eventCount && t.events[i].tick < tick)
        ++i;
    return i;
}

} // namespace

MidiTrack* NextEventTrack(MidiSequence& s)
{
    MidiTrack* best = nullptr;
    // List order is newest first.
    for (size_t k = s.tracks.size(); k-- > 0;) {
        // Passing over unplayed events moves the cursor for good, but the event returned is not
        // consumed; GetEvents steps past it.
        MidiTrack& t = s.tracks[k];
        while (t.cursor < t.eventCount && NeverPlayed(t.events[t.cursor]))
            ++t.cursor;
        if (t.cursor >= t.eventCount)
            continue;
        // Strictly earlier, so at equal ticks the track with the highest index wins: with tracks 0
        // and 2 both at 480, track 2 goes first.
        if (!best || t.events[t.cursor].tick < best->events[best->cursor].tick)
            best = &t;
    }
    return best;
}

void PositionTrack(MidiTrack* t, int32_t tick)
{
    if (!t)
        return;
    // Takes out the controller copies the previous call put in, or they would pile up with each
    // seek. Which of several equal events is removed makes no difference.
    for (uint64_t c = 0; c < t->chaseCount; ++c) {
        for (uint64_t i = 0; i < t->eventCount; ++i) {
            if (SameEvent(t->events[i], t->chase[c])) {
                std::copy(t->events.get() + i + 1, t->events.get() + t->eventCount, t->events.get() + i);
                --t->eventCount;
                break;
            }
        }
    }
    t->chaseCount = 0;
    t->cursor = FirstAtOrAfter(*t, tick);

    // Slots: sustain 64, modulation 1/33, portamento 65, pan 10, expression 11.
    const MidiTrackEvent* found[5] = {};
    // Brings back the controller state a player would have had at tick: later events overwrite
    // earlier ones in their slot, so the last value up to and including tick remains.
    for (uint64_t i = 0; i < t->eventCount && t->events[i].tick <= tick; ++i) {
        const MidiTrackEvent& e = t->events[i];
        if (!IsControl(e))
            continue;
        int slot = -1;
        switch (e.data1) {
        case 64: slot = 0; break;
        case 1:
        case 33: slot = 1; break;
        case 65: slot = 2; break;
        case 10: slot = 3; break;
        case 11: slot = 4; break;
        default: break;
        }
        if (slot >= 0)
            found[slot] = &e;
    }
    // Copied out first because found points into the track's array, which AppendEvent may replace.
    MidiTrackEvent copies[5];
    int n = 0;
    for (const MidiTrackEvent* f : found)
        if (f) {
            copies[n] = *f;
            // Restamped to play at the seek position: a sustain pedal pressed at tick 100 is sent
            // again at tick 500 after a seek to 500.
            copies[n].tick = tick;
            ++n;
        }
    for (int i = 0; i < n; ++i)
        if (AppendEvent(t, copies[i]))
            t->chase[t->chaseCount++] = copies[i];
    if (t->chaseCount == 0)
        return;
    if (t->eventCount < 2) {
        t->cursor = 0;
        return;
    }
    // The copies were appended behind later events; sorting moves them to their tick, ahead of its
    // notes. The cursor has to be found again because events have shifted.
    MergeSort(t->events.get(), size_t(t->eventCount));
    t->cursor = FirstAtOrAfter(*t, tick);
}

namespace {

using Wide = __int128;

// Microseconds x division up to tick: the sum of tempo x ticks over the
// segments, exact, so no rounding error can move a result across a tick.
Wide ScaledMicros(int32_t tick, const std::vector<MidiTempoNode>& tempos)
{
    Wide sum = 0;
    int32_t from = 0;
    Wide tempo = MidiSequence::kDefaultTempo;
    for (const MidiTempoNode& n : tempos) {
        if (n.tick > tick)
            break;
        // With division 480 and a change from 500000 to 250000 at tick 480, tick 960 gives
        // 240,000,000 + 120,000,000 = 360,000,000, which TickToMsWithTempo divides by 480,000 to
        // get 750 ms.
        sum += tempo * (n.tick - from);
        from = n.tick;
        tempo = n.tempo;
    }
    return sum + tempo * (Wide(tick) - from);
}

// The walk back: scaled is microseconds x division. The tick where the walk
// stopped, what is left, and the tempo there.
int32_t WalkTempos(Wide& scaled, Wide& tempo, const std::vector<MidiTempoNode>& tempos)
{
    int32_t from = 0;
    tempo = MidiSequence::kDefaultTempo;
    for (const MidiTempoNode& n : tempos) {
        const Wide segment = tempo * (n.tick - from);
        // A time exactly on a change crosses it, so the new tempo applies from there. For 750 ms
        // at division 480, 360,000,000 less a first segment of 240,000,000 leaves 120,000,000 at
        // tempo 250000: 480 ticks past tick 480.
        if (segment > scaled)
            break;
        scaled -= segment;
        from = n.tick;
        // A zero tempo counts as 1, since the callers divide by the tempo returned.
        tempo = n.tempo ? n.tempo : 1;
    }
    return from;
}

int32_t ClampTick(Wide v)
{
    return int32_t(std::clamp<Wide>(v, INT32_MIN, INT32_MAX));
}

} // namespace

int64_t TickToMsWithTempo(int32_t tick, uint32_t d, const std::vector<MidiTempoNode>& tempos)
{
    if (d == 0)
        return 0;
    return int64_t(ScaledMicros(tick, tempos) / (Wide(d) * 1000));
}

int32_t MsToTickWithTempo(int64_t ms, uint32_t d, const std::vector<MidiTempoNode>& tempos)
{
    if (d == 0)
        return 0;
    Wide left = Wide(ms) * 1000 * d, tempo = 0;
    const int32_t from = WalkTempos(left, tempo, tempos);
    // Drops the fraction, unlike NsToTick: at division 480 and the default tempo, 1 ms is 0.96 of
    // a tick and gives 0 here but 1 there.
    return ClampTick(left / tempo + from);
}

int64_t MidiSequence::TickToNs(int32_t tick) const
{
    if (division == 0)
        return 0;
    // Nanoseconds, rounded to the nearest.
    const Wide twice = ScaledMicros(tick, tempos) * 2000;
    // Doubling the sum and adding one division rounds to the nearest without fractions: tick 1 at
    // division 480 and tempo 500000 gives 1,041,667 ns.
    return int64_t((twice + division) / (Wide(2) * division));
}

int32_t MidiSequence::NsToTick(int64_t ns) const
{
    if (division == 0)
        return 0;
    // Nanoseconds x division, walked in segments of tempo x 1000 x ticks;
    // the rest rounded to the nearest tick.
    Wide left = Wide(ns) * division;
    Wide tempo = kDefaultTempo;
    int32_t from = 0;
    for (const MidiTempoNode& n : tempos) {
        const Wide segment = tempo * 1000 * (n.tick - from);
        if (segment > left)
            break;
        left -= segment;
        from = n.tick;
        tempo = n.tempo ? n.tempo : 1;
    }
    return ClampTick((left * 2 + tempo * 1000) / (tempo * 2000) + from);
}

int32_t MidiSequence::TickToMs(int32_t tick) const
{
    // The nanoseconds are rounded, the milliseconds then cut: 1,041,667 ns gives 1 ms.
    return int32_t(TickToNs(tick) / 1000000);
}

int32_t MidiSequence::MsToTick(int64_t ms) const
{
    return NsToTick(ms * 1000000);
}

int32_t MidiSequence::GetLength() const
{
    return TickToMs(LastTick(*this));
}

size_t MidiSequence::Seek(int64_t ms)
{
    // Times before the start count as 0.
    position = std::max<int64_t>(ms, 0);
    const int32_t tick = MsToTick(position);
    for (MidiTrack& t : tracks)
        PositionTrack(&t, tick);
    // The list's size stands for "no change at or before tick".
    size_t last = tempos.size();
    for (size_t i = 0; i < tempos.size() && tempos[i].tick <= tick; ++i)
        last = i;
    // The tempo in force becomes pending again, so the next GetEvents sends it first. With changes
    // at ticks 0, 960 and 1920, a seek to tick 1000 makes index 1 pending and returns 2.
    if (last < tempos.size())
        pendingTempo = last;
    return last < tempos.size() ? last + 1 : pendingTempo;
}

int64_t MidiSequence::GetEvents(MidiScheduledEvent* out, int64_t max, int64_t windowMs)
{
    if (max <= 0 || !out)
        return 0;
    const int32_t current = MsToTick(position);
    const int32_t last = LastTick(*this);
    MidiTrack* track = NextEventTrack(*this);
    const bool tempoPending = pendingTempo < tempos.size();
    int64_t next = track ? track->events[track->cursor].tick : int64_t(INT32_MAX);
    if (tempoPending)
        next = std::min<int64_t>(next, tempos[pendingTempo].tick);
    // With nothing left to send, the last tick stands in as the next one, so windows that end
    // before it still take the short way out below.
    if (!track && !tempoPending)
        next = last;
    const int64_t end = position + windowMs;
    const int32_t endTick = MsToTick(end);
    auto endRecord = [&](MidiScheduledEvent& r) {
        r = MidiScheduledEvent{};
        r.tick = endTick;
    };
    // Nothing falls due in this window: the position still moves on, and the one record returned
    // just carries the window's end tick.
    if (next > last || TickToMs(int32_t(std::min<int64_t>(next, INT32_MAX))) > end) {
        position = end;
        endRecord(out[0]);
        return 1;
    }
    int64_t count = 0;
    for (;;) {
        track = NextEventTrack(*this);
        const bool tempo = pendingTempo < tempos.size();
        if (!track && !tempo)
            break;
        // At equal ticks the tempo goes out before the events.
        const bool takeTempo = tempo && (!track || tempos[pendingTempo].tick <= track->events[track->cursor].tick);
        const int32_t tick = takeTempo ? tempos[pendingTempo].tick : track->events[track->cursor].tick;
        // An event exactly on endTick belongs to this window. Its cursor moves on, so the next
        // window does not repeat it.
        if (tick > endTick)
            break;
        MidiScheduledEvent& r = out[count];
        r = MidiScheduledEvent{};
        // Entries from before the window are raised to its start: the tempo set at tick 960 and
        // made pending by a seek to tick 1000 is sent with tick 1000.
        r.tick = std::max(current, tick);
        if (takeTempo) {
            r.message = tempos[pendingTempo].tempo;
            ++pendingTempo;
        } else {
            const MidiTrackEvent& e = track->events[track->cursor++];
            // Status in the low byte, then the two data bytes: 90 3C 40 becomes 0x403C90.
            r.message = uint32_t(e.status) | uint32_t(e.data1) << 8 | uint32_t(e.data2) << 16;
            r.midi = 1;
            r.midiAgain = 1;
            r.value = uint64_t(e.value);
        }
        // A full buffer returns with no closing record and leaves position alone. The cursors have
        // moved, so calling again with the same window carries on with what is left.
        if (++count == max)
            return count;
    }
    position = end;
    // There is room for this record, because the loop returns as soon as count reaches max.
    endRecord(out[count]);
    return count + 1;
}

void AddParsedEvent(MidiSequence* s, const MidiParsedEvent& e, uint32_t chunk, uint32_t trackIndex)
{
    if (!s)
        return;
    // Parsed ticks are 64 bits wide and the sequence's are 32, so later ones all stop at
    // INT32_MAX.
    const int32_t tick = int32_t(std::min<uint64_t>(e.tick, INT32_MAX));
    if (e.meta) {
        const std::string text(reinterpret_cast<const char*>(e.metaData), e.metaData ? e.metaSize : 0);
        const std::string limited = text.substr(0, 259);
        switch (e.metaType) {
        case 0x02:
            s->notice = limited;
            break;
        case 0x03:
            // A later name replaces the track's name, but the title keeps the first one that is
            // not empty in chunk 0.
            if (MidiTrack* t = GetTrack(s, trackIndex))
                t->name = limited;
            if (chunk == 0 && s->title.empty())
                s->title = limited;
            break;
        case 0x51:
            // The kind, not the type byte, decides: the parser sets kTempo only for a three-byte
            // tempo above zero.
            if (e.kind == MidiEventKind::kTempo) {
                s->tempos.push_back(MidiTempoNode{tick, 0, e.microsPerQuarter});
                if (s->tempos.size() == 1)
                    s->pendingTempo = 0;
            }
            break;
        case 0x58: {
            MidiTimeSignatureNode n;
            n.tick = tick;
            // Filled in file order, and a short event leaves the remaining fields at their
            // defaults. The second byte is a power of two: 06 03 means 6/8.
            uint8_t* fields[4] = {&n.numerator, &n.denominatorPower, &n.clocksPerClick, &n.thirtySecondsPerQuarter};
            for (uint32_t i = 0; i < 4 && i < e.metaSize; ++i)
                *fields[i] = e.metaData[i];
            s->signatures.push_back(n);
            break;
        }
        case 0x59:
            // The first byte is signed, sharps above zero and flats below: FD is -3, three flats.
            if (e.metaSize >= 2)
                s->keys.push_back(MidiKeySignatureNode{tick, int8_t(e.metaData[0]), e.metaData[1]});
            break;
        default:
            break;
        }
        return;
    }
    if (e.kind != MidiEventKind::kChannel)
        return;
    // Only channel messages add tracks here; a name for a missing track is dropped from the track
    // but may still become the title.
    if (trackIndex >= s->tracks.size())
        SetTrackCount(s, trackIndex + 1);
    MidiTrackEvent ev;
    ev.tick = tick;
    ev.status = e.status;
    ev.data1 = e.data1;
    ev.data2 = e.data2;
    AppendEvent(GetTrack(s, trackIndex), ev);
}

int64_t WriteTextMetaEvent(int fd, uint8_t type, const char* text)
{
    if (!text || !text[0])
        return 0;
    std::vector<uint8_t> bytes;
    AppendTextMetaEvent(bytes, type, text, 259);
    // With fd -1 nothing is written and the result just tells how many bytes the event takes.
    // Empty text takes none.
    if (fd != -1)
        WriteFully(fd, bytes.data(), bytes.size());
    return int64_t(bytes.size());
}
