/*
 * Keeps one equaliser curve as a chain entry, stores it as chunks and renders it through a
 * frequency-response filter. ReadSettings or a direct caller fills the curve; CreateStream hands
 * it to MakeEqualizerStream, which turns it into gains at the input's rate and lets the response
 * process build the stream. The curve is the only state, and a stream already made does not follow
 * later changes to it.
 */
#include "effects/processors/equalizer.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cstdio>

namespace {

// WriteSettings and ReadSettings share these ids, so a changed number leaves stored entries
// unread. The two graph ids must stay adjacent, because ReadSettings subtracts the first to get an
// array index: 8199 - 8198 = 1.
enum : uint16_t
{
    kPointCountChunk = 8192,
    kScreenPointsChunk = 8193,
    kPointsChunk = 8194,
    kLogScaleChunk = 8195,
    kBandCountChunk = 8196,
    kBandsChunk = 8197,
    kGraphValue0Chunk = 8198,
    kGraphValue1Chunk = 8199,
    kBandModeChunk = 8200,
};

constexpr uint32_t kEditorWidth = 500;
constexpr uint32_t kEditorHeight = 250;

} // namespace

EqualizerProcess::EqualizerProcess()
{
    curve.PointCount = 2;
    curve.Points[0] = {10.0f, 0.0f};
    curve.Points[1] = {20000.0f, 0.0f};
    curve.LogFrequencyScale = 1;
    curve.BandMode = 0;
    curve.BandCount = 0;
    curve.GraphValues[0] = 255;
    curve.GraphValues[1] = 255;
}

void MakeEqualizerStream(LSoundSource& out, const LSoundSource& input, const LEQCurve& curve)
{
    LFrequencyResponseProcess response;
    // Filling has to come before CreateStream: the gains start at 0 percent, which would design a
    // silent filter.
    curve.FillFrequencyResponse(response, input.IsEmpty() ? 44100.0 : double(input->GetRate()));
    response.CreateStream(out, input);
}

void EqualizerProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    MakeEqualizerStream(out, input, curve);
}

void EqualizerProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Equalizer");
}

LSoundProcess* EqualizerProcess::Clone() const
{
    auto* copy = new EqualizerProcess;
    copy->curve = curve;
    return copy;
}

int32_t EqualizerProcess::GetParamCount() const
{
    return static_cast<int32_t>(std::min(curve.PointCount, LEQCurve::kMaxPoints));
}

void EqualizerProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kPointCountChunk, static_cast<uint32_t>(curve.PointCount));
    // The three arrays go out at full size whatever the counts say; the count chunks tell how many
    // entries are in use.
    uint8_t screen[LEQCurve::kScreenPointsBytes];
    curve.ScreenPointsToBytes(screen);
    writer.WriteRaw(kScreenPointsChunk, screen, sizeof screen);
    uint8_t points[LEQCurve::kPointsBytes];
    curve.PointsToBytes(points);
    writer.WriteRaw(kPointsChunk, points, sizeof points);
    writer.WriteByte(kLogScaleChunk, curve.LogFrequencyScale);
    writer.WriteUInt32(kBandCountChunk, static_cast<uint32_t>(curve.BandCount));
    uint8_t bands[LEQCurve::kBandsBytes];
    curve.BandsToBytes(bands);
    writer.WriteRaw(kBandsChunk, bands, sizeof bands);
    writer.WriteUInt32(kGraphValue0Chunk, curve.GraphValues[0]);
    writer.WriteUInt32(kGraphValue1Chunk, curve.GraphValues[1]);
    writer.WriteByte(kBandModeChunk, curve.BandMode);
}

void EqualizerProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    // A chunk that is absent, or a single value that cannot be read, leaves its field as it was.
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        uint32_t u = 0;
        uint8_t b = 0;
        // Shared by the three array chunks, so kPointsBytes must not be smaller than the screen
        // point or band size.
        uint8_t raw[LEQCurve::kPointsBytes];
        switch (c.id) {
        case kPointCountChunk:
            // A file's count could walk past the arrays in every later use.
            if (ReadChunkValue(reader, c, &u))
                curve.PointCount = std::min<uint64_t>(u, LEQCurve::kMaxPoints);
            return true;
        case kScreenPointsChunk:
            // The chunk is read into raw while the arguments are evaluated, so the bytes are there
            // before the conversion starts.
            curve.ScreenPointsFromBytes(raw, ReadChunkPrefix(reader, c, raw, LEQCurve::kScreenPointsBytes));
            return true;
        case kPointsChunk:
            curve.PointsFromBytes(raw, ReadChunkPrefix(reader, c, raw, LEQCurve::kPointsBytes));
            return true;
        case kLogScaleChunk:
            if (ReadChunkValue(reader, c, &b))
                curve.LogFrequencyScale = b;
            return true;
        case kBandCountChunk:
            // The limit is applied while the value is unsigned: 4294967295 becomes 20, where
            // casting first would give -1 and pass the minimum.
            if (ReadChunkValue(reader, c, &u))
                curve.BandCount = static_cast<int32_t>(std::min<uint32_t>(u, LEQCurve::kMaxBands));
            return true;
        case kBandsChunk:
            curve.BandsFromBytes(raw, ReadChunkPrefix(reader, c, raw, LEQCurve::kBandsBytes));
            return true;
        case kGraphValue0Chunk:
        case kGraphValue1Chunk:
            // Stored as 32 bits but kept as 16, so only the low half survives: 65791 reads back as
            // 255.
            if (ReadChunkValue(reader, c, &u))
                curve.GraphValues[c.id - kGraphValue0Chunk] = static_cast<uint16_t>(u);
            return true;
        case kBandModeChunk:
            if (ReadChunkValue(reader, c, &b))
                curve.BandMode = b;
            return true;
        }
        return false;
    });
}

void EqualizerProcess::GetEditorSize(uint32_t* width, uint32_t* height) const
{
    if (width)
        *width = kEditorWidth;
    if (height)
        *height = kEditorHeight;
}
