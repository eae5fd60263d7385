/*
 * Reads stored analysis results out of a cache id's side file. Each reader opens its own
 * LAudInfoWalk on the id and looks for its top-level chunk; most then step through the child
 * chunks and copy the fields they know. The readers share no state and can be called in any order.
 * They differ in how they treat the outputs: the key, reverb and clipping readers clear them
 * first, while the beat and transcript readers leave in place what the caller passed in.
 */
#include "audio/analysis/analysis_readers.h"

#include "audio/analysis/side_file_walk.h"
#include "audio/storage/audinfo.h"

#include <cstring>

namespace {

// Children of the beats chunk 32 and of the key chunk 192. The numbers are stored in files, so
// changing one loses that value in existing side files.
enum : uint16_t
{
    kBeatTempo = 33,
    kBeatQuality = 34,
    kBeatPositions = 35,
    kBeatGrid = 36,
    kKeyText = 193,
    kKeyTuning = 194,
    kKeyConfidence = 195,
};

// Works from p[7] down so that p[0] ends lowest: bytes 01 02 and six zeros give 513. The result
// does not depend on the machine's byte order or on the alignment of p.
uint64_t LittleEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Copying the bytes reinterprets them without breaking the aliasing rules, as a pointer cast
// would.
double DoubleFromBits(uint64_t bits)
{
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

bool ReadBeatInfo(uint16_t id, BeatInfo* info)
{
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return false;
    LSDFChunkIterator top;
    if (!walk.FindTop(kAudInfoBeats, &top))
        return false;
    LSDFChunkIterator child;
    // A beats chunk without children still counts as present: the answer is true and info keeps
    // the caller's values.
    if (!walk.Reader().BeginChildren(&child, top.Current()))
        return true;
    do {
        const LSDFChunk& c = child.Current();
        switch (c.id) {
        case kBeatTempo: {
            float tempo;
            // Read as a 4-byte float into a local and then widened, so a failed read leaves
            // info->tempo alone.
            if (walk.ReadLeading(c, &tempo, 4))
                info->tempo = tempo;
            break;
        }
        case kBeatQuality: {
            uint32_t quality;
            if (walk.ReadLeading(c, &quality, 4))
                info->quality = quality;
            break;
        }
        case kBeatPositions: {
            std::vector<uint8_t> body;
            if (!walk.Reader().ReadData(c, &body) || body.empty())
                break;
            std::vector<int64_t> positions;
            // Takes whole 8-byte values only: 20 bytes give two positions and the last four bytes
            // are ignored.
            for (size_t at = 0; at + 8 <= body.size(); at += 8) {
                const auto value = static_cast<int64_t>(LittleEndian64(body.data() + at));
                // The first position must not be negative and each later one must exceed the one
                // before. Stored values 0, 100, 100, 200 yield 0 and 100, since reading stops at
                // the first misfit.
                if (positions.empty() ? value < 0 : value <= positions.back())
                    break;
                positions.push_back(value);
            }
            // Replaces the old list even when the first value was rejected and the new list is
            // empty.
            info->positions = std::move(positions);
            break;
        }
        case kBeatGrid: {
            uint8_t grid;
            if (walk.ReadLeading(c, &grid, 1))
                info->grid = grid != 0 ? 1 : 0;
            break;
        }
        default:
            break;
        }
    } while (child.Next());
    return true;
}

bool ReadTranscriptWords(uint16_t id, TranscriptWordList* words, int64_t from)
{
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return false;
    LSDFChunkIterator top;
    if (walk.Begin(&top)) {
        do {
            const LSDFChunk batch = top.Current();
            if (batch.id == kAudInfoTranscriptDone)
                break;
            // In a do-while loop continue goes to the condition, so top.Next() still moves on.
            if (batch.id != kAudInfoTranscript)
                continue;
            LSDFChunkIterator entry;
            if (!walk.Reader().BeginChildren(&entry, batch))
                continue;
            do {
                if (entry.Current().id != kAudInfoTranscriptWord)
                    return false;
                // Owned by this loop until the test on its start below, which either hands it to
                // the list or deletes it.
                auto* word = new TranscriptWord;
                LSDFChunkIterator field;
                if (walk.Reader().BeginChildren(&field, entry.Current())) {
                    do {
                        const LSDFChunk& f = field.Current();
                        uint64_t value = 0;
                        if (f.id == kAudInfoWordStart) {
                            if (walk.ReadLeading(f, &value, 8))
                                word->start = static_cast<int64_t>(value);
                        } else if (f.id == kAudInfoWordLength) {
                            if (walk.ReadLeading(f, &value, 8))
                                word->length = static_cast<int64_t>(value);
                        } else if (f.id == kAudInfoWordText) {
                            std::vector<uint8_t> body;
                            // The empty test guards body.size() - 1, which would wrap to a huge
                            // count at zero.
                            if (walk.Reader().ReadData(f, &body) && !body.empty())
                                word->text.SetMid(reinterpret_cast<const char*>(body.data()), body.size(), 0,
                                                  body.size() - 1);
                        }
                    } while (field.Next());
                }
                // Only the start decides: with from at 1000, a word starting at 999 is dropped
                // even if it runs on past 1000.
                if (word->start >= from)
                    InsertTranscriptWord(words, word);
                else
                    delete word;
            } while (entry.Next());
        } while (top.Next());
    }
    // Words the caller already had in the list count too, so true does not prove that this call
    // added one.
    return !words->IsEmpty();
}

bool ReadKeyInfo(uint16_t id, char text[260], double* tuning, double* confidence)
{
    text[0] = '\0';
    *tuning = 0.0;
    *confidence = 0.0;
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return false;
    LSDFChunkIterator top;
    if (!walk.Begin(&top))
        return true;
    do {
        // The loop does not end at the first key chunk, so where there are several a later value
        // overwrites an earlier one.
        if (top.Current().id != kAudInfoKey)
            continue;
        LSDFChunkIterator child;
        if (!walk.Reader().BeginChildren(&child, top.Current()))
            continue;
        do {
            const LSDFChunk& c = child.Current();
            uint64_t bits = 0;
            if (c.id == kKeyText) {
                char record[LSDFReader::kFixedRecordSize];
                if (walk.Reader().ReadFixedRecord(c, record)) {
                    // Leaves room for the terminator in the 260 bytes of text: a length of 300 is
                    // cut to 259 and text[259] becomes the zero.
                    uint64_t n = c.length < 259 ? c.length : 259;
                    memcpy(text, record, n);
                    text[n] = '\0';
                }
            } else if (c.id == kKeyTuning) {
                if (walk.ReadLeading(c, &bits, 8))
                    *tuning = DoubleFromBits(bits);
            } else if (c.id == kKeyConfidence) {
                if (walk.ReadLeading(c, &bits, 8))
                    *confidence = DoubleFromBits(bits);
            }
        } while (child.Next());
    } while (top.Next());
    return true;
}

bool ReadReverbAnalysis(uint16_t id, float* reverb, int32_t* noise)
{
    *reverb = 0;
    *noise = 0;
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return false;
    LSDFChunkIterator top;
    if (!walk.FindTop(kAudInfoReverb, &top))
        return false;
    LSDFChunkIterator child;
    if (!walk.Reader().BeginChildren(&child, top.Current()))
        return false;
    bool haveReverb = false;
    do {
        const LSDFChunk& c = child.Current();
        // A noise chunk that comes before a readable reverb chunk is passed over. haveReverb
        // follows the read result, so after a failed read a later reverb chunk is still tried.
        if (!haveReverb && c.id == kAudInfoReverb + 1) {
            haveReverb = walk.ReadLeading(c, reverb, 4);
        } else if (haveReverb && c.id == kAudInfoReverb + 2) {
            // Read into a local because of the limit: a stored -300 comes out as -127. When the
            // answer is false, *reverb may already hold a measure, so callers must go by the
            // return value.
            int32_t value = 0;
            if (!walk.ReadLeading(c, &value, 4))
                return false;
            *noise = value < -127 ? -127 : value > 127 ? 127 : value;
            return true;
        }
    } while (child.Next());
    return false;
}

bool ReadClippingFlag(uint16_t id, uint8_t* clipped)
{
    *clipped = 0;
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return false;
    LSDFChunkIterator top;
    if (!walk.FindTop(kAudInfoClipping, &top))
        return false;
    // The return value is what tells a stored 0 from a flag that could not be read, as *clipped is
    // 0 either way.
    return walk.ReadLeading(top.Current(), clipped, 1);
}
