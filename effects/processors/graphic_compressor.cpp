/*
 * Turns a drawn curve of input and output levels into a table of gains and runs the curve
 * compressor with it. Points reach the curve through AddPoint, whether from Reset, a preset or
 * stored chunks, so they stay sorted by input level. CreateStream bakes the current points and
 * settings into a new stream. The preset number is only remembered and stored; the sound comes
 * from the points and the other fields. LEQPoint is borrowed here, with frequency holding the
 * input dB and gain the output dB.
 */
#include "effects/processors/graphic_compressor.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/chunk_values.h"

#include <algorithm>

namespace {

// Shared by writing and reading. The ids from kPresetChunk to kWindowChunk must stay consecutive,
// because ReadSettings uses their distance from the first as an index.
enum : uint16_t
{
    kPointChunk = 8192, // container per point
    kPointInChunk = 4097,
    kPointOutChunk = 4098,
    kPresetChunk = 12288,
    kBlockModeChunk = 12289,
    kSecondFlagChunk = 12290,
    kAttackChunk = 12291,
    kReleaseChunk = 12292,
    kLookaheadChunk = 12293,
    kWindowChunk = 12294,
    kLowChunk = 12295,
    kMiddleChunk = 12296,
    kHighChunk = 12297,
};

// Row 0 is what the panel's "Select Preset" entry gives.
const DRCFactoryPreset kPresets[kDRCFactoryPresetCount + 1] = {
    {-40, -20, 0, 0, 0, 20, 500, 1, 1},  {-40, -20, 0, 2, 0, 1, 500, 1, 1},
    {-40, -20, 0, 1, 0, 200, 500, 0, 1}, {-40, -30, 0, 4, 0, 20, 500, 0, 1},
    {-40, -20, -12, 0, 0, 1, 20, 1, 0},  {-40, -20, -6, 0, 0, 20, 500, 0, 0},
    {-40, -20, 0, 0, 4, 20, 500, 0, 0},
};

// Widens through a signed type so that a negative gain keeps its value when read back as 32 bits:
// -6 is written as 4294967290 and BandGainOf turns it into -6 again.
uint32_t SignExtended(LdB<signed char> db)
{
    return static_cast<uint32_t>(static_cast<int32_t>(db.value));
}

// Narrows a stored gain without letting it wrap: 200 becomes 127, -200 becomes kSilence, and -126
// to 126 pass unchanged. A chunk that cannot be read gives 0 dB.
LdB<signed char> BandGainOf(LSDFReader& reader, const LSDFChunk& c)
{
    uint32_t u = 0;
    if (!ReadChunkValue(reader, c, &u))
        return LdB<signed char>(0);
    const int32_t v = static_cast<int32_t>(u);
    if (v >= 127)
        return LdB<signed char>(127);
    if (v < -126)
        return LdB<signed char>(LdB<signed char>::kSilence);
    return LdB<signed char>(static_cast<signed char>(v));
}

} // namespace

const DRCFactoryPreset* DRCFactoryPresets()
{
    return kPresets;
}

std::vector<LEQPoint> DRCFactoryPresetPoints(int index)
{
    if (index < 1 || index > kDRCFactoryPresetCount)
        return {};
    const DRCFactoryPreset& p = kPresets[index];
    const float t = p.threshold, e = p.knee, f = p.ceiling;
    // Places the point where the gate's slope meets -60 dB. With threshold -40 and expansion 4,
    // the fraction is 0.8 and the point lies at -44, so the curve climbs 20 dB over 4 dB, a slope
    // of 5. Expansion 5 puts it just under the threshold instead, for a nearly vertical gate that
    // still has two distinct input levels.
    const float fraction = p.expansion + 1.0f == 6.0f ? 0.999999f : 1.0f - 1.0f / (p.expansion + 1.0f);
    const float r = p.ratio + 1.0f;
    // The input level at which the compressed line reaches the ceiling, held to 0 dB. Row 1 has
    // knee -20, ceiling 0 and r = 3, so 20 * 3 - 20 = 40 is cut to 0, and the output there is 20 /
    // 3 - 20, about -13.3 dB.
    const float x5 = std::min(0.0f, (f - e) * r + e);
    const float y5 = std::min(f, (x5 - e) / r + e);
    return {{-60.0f, -60.0f}, {-60.0f + fraction * (t + 60.0f), -60.0f}, {t, t}, {e, e}, {x5, y5}, {0.0f, f},
            {0.0f, 0.0f}};
}

void GraphicCompressorProcess::Reset()
{
    points_.clear();
    // Room for the first 128 points, so adding them does not reallocate. Clearing the points later
    // keeps this room.
    points_.reserve(kGrowthStep);
    AddPoint(-60.0f, -60.0f);
    AddPoint(0.0f, 0.0f);
    preset = kNoPreset;
    block_mode = 1;
    second_flag = 0;
    attack = 20;
    release = 500;
    lookahead = 0;
    window = 20;
    low = middle = high = LdB<signed char>(0);
}

void GraphicCompressorProcess::AddPoint(float input_db, float output_db)
{
    // Points with equal input keep the order in which they were added. Row 1 ends with three
    // points at 0 dB input, the first at about -13.3 dB output, and sorting them differently would
    // change the order of that vertical step.
    const auto at = std::upper_bound(points_.begin(), points_.end(), input_db,
                                     [](float x, const LEQPoint& p) { return x < p.frequency; });
    points_.insert(at, LEQPoint{input_db, output_db});
}

void GraphicCompressorProcess::FillGainTable(float table[kCurveTableSize]) const
{
    FillCurveGainTable(points_.data(), points_.size(), table);
}

void GraphicCompressorProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    float table[kCurveTableSize];
    FillGainTable(table);
    CurveCompressorSettings s;
    s.block_mode = block_mode != 0;
    s.attack = attack;
    s.release = release;
    s.lookahead = static_cast<int32_t>(lookahead);
    s.window = static_cast<int32_t>(window);
    s.low = low;
    s.middle = middle;
    s.high = high;
    out = LSoundSource(new CurveCompressorStream(input, table, s));
}

void GraphicCompressorProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Graphic Compressor");
}

LSoundProcess* GraphicCompressorProcess::Clone() const
{
    // The new object starts with the two default points, which the assignment replaces. A field
    // added to the class has to be copied here too, and written and read below, or it is lost.
    auto* copy = new GraphicCompressorProcess;
    copy->points_ = points_;
    copy->preset = preset;
    copy->block_mode = block_mode;
    copy->second_flag = second_flag;
    copy->attack = attack;
    copy->release = release;
    copy->lookahead = lookahead;
    copy->window = window;
    copy->low = low;
    copy->middle = middle;
    copy->high = high;
    return copy;
}

void GraphicCompressorProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kPresetChunk, preset);
    writer.WriteByte(kBlockModeChunk, block_mode);
    writer.WriteByte(kSecondFlagChunk, second_flag);
    writer.WriteUInt32(kAttackChunk, attack);
    writer.WriteUInt32(kReleaseChunk, release);
    writer.WriteUInt32(kLookaheadChunk, lookahead);
    writer.WriteUInt32(kWindowChunk, window);
    writer.WriteUInt32(kLowChunk, SignExtended(low));
    writer.WriteUInt32(kMiddleChunk, SignExtended(middle));
    writer.WriteUInt32(kHighChunk, SignExtended(high));
    // Points are written in sorted order, one container each. No count is stored; reading adds a
    // point for each container it finds.
    for (const LEQPoint& p : points_) {
        writer.BeginContainer(kPointChunk);
        writer.WriteFloat(kPointInChunk, p.frequency);
        writer.WriteFloat(kPointOutChunk, p.gain);
        writer.EndContainer(kPointChunk);
    }
}

void GraphicCompressorProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    // Cleared first so that stored points replace the default line instead of joining it. Other
    // fields keep their values when their chunk is absent, but a level without point containers
    // leaves the curve empty.
    points_.clear();
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        uint32_t u = 0;
        uint8_t b = 0;
        switch (c.id) {
        case kPointChunk: {
            if (c.type != kSDFContainer)
                return false;
            // A container lacking one of its two values still adds a point, with 0 dB in its
            // place.
            float in = 0.0f, out = 0.0f;
            LSDFChunkIterator it;
            if (reader.BeginChildren(&it, c)) {
                do {
                    if (it.Current().id == kPointInChunk)
                        in = ChunkFloatOrZero(reader, it.Current());
                    else if (it.Current().id == kPointOutChunk)
                        out = ChunkFloatOrZero(reader, it.Current());
                } while (it.Next());
            }
            AddPoint(in, out);
            return true;
        }
        case kPresetChunk:
        case kAttackChunk:
        case kReleaseChunk:
        case kLookaheadChunk:
        case kWindowChunk:
            if (ReadChunkValue(reader, c, &u)) {
                // Indexed by the id's distance from kPresetChunk: kAttackChunk gives 12291 - 12288
                // = 3. The two null slots belong to the flag chunks, which have their own case and
                // do not get here.
                uint32_t* field[] = {&preset, nullptr, nullptr, &attack, &release, &lookahead, &window};
                *field[c.id - kPresetChunk] = u;
            }
            return true;
        case kBlockModeChunk:
        case kSecondFlagChunk:
            // Any nonzero byte becomes 1, so both flags hold only 0 or 1 after loading.
            if (ReadChunkValue(reader, c, &b))
                (c.id == kBlockModeChunk ? block_mode : second_flag) = b != 0 ? 1 : 0;
            return true;
        case kLowChunk:
            low = BandGainOf(reader, c);
            return true;
        case kMiddleChunk:
            middle = BandGainOf(reader, c);
            return true;
        case kHighChunk:
            high = BandGainOf(reader, c);
            return true;
        default:
            return false;
        }
    });
}

void GraphicCompressorProcess::GetEditorSize(uint32_t* width, uint32_t* height) const
{
    if (width)
        *width = kEditorWidth;
    if (height)
        *height = kEditorHeight;
}

void GraphicCompressorProcess::ApplyPreset(int32_t index)
{
    // Checked before anything is changed, so an index outside the range leaves the current
    // settings whole.
    if (index < 1 || index > kDRCFactoryPresetCount)
        return;
    const DRCFactoryPreset& p = kPresets[index];
    preset = static_cast<uint32_t>(index);
    block_mode = BlockModeForResponse(p.peak_response != 0) ? 1 : 0;
    attack = p.attack;
    release = p.release;
    lookahead = 0;
    window = 20;
    low = high = LdB<signed char>(0);
    // The old curve has to go first, or the preset's seven points would be merged into it.
    points_.clear();
    for (const LEQPoint& q : DRCFactoryPresetPoints(index))
        AddPoint(q.frequency, q.gain);
}
