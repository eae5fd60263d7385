/*
 * Turns a sound and a visible sample range into one upper and one lower level per pixel column,
 * and keeps the cursor, selection and layout that go with them. SetSound and OnSize both end in
 * SetViewRange, which records a pending range and lets UpdateColumns either refill the cache or
 * shift it and compute just the newly exposed columns. Levels come from raw samples when zoomed in
 * and from peak files when zoomed out. Only a successful computation is committed, so the drawn
 * columns and the visible range change together. The stream and cut list must be set before the
 * layout, because the lane count depends on both.
 */
#include "editor/filewindow/waveform_view.h"

#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/peak_file.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_gestures.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// "Set": present, non-empty and not starting with '0'.
bool SettingSet(const char* section, const char* name)
{
    // Only the first character decides, so "0.5" counts as not set while "false" counts as set.
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != 0 && value[0] != '0';
}

float PeakLevel(uint16_t value)
{
    // The largest 16-bit value is a special case that stands for 16.0, which is also the upper
    // limit SetSound allows for the headroom; other values scale linearly.
    return value == 65535 ? 16.0f : float(value) / kPeakScale;
}

} // namespace

KRWaveformView::KRWaveformView()
{
    // Gives the cut list a channel count before any sound arrives, so LaneCount and UpdateLayout
    // can already run.
    cutList.SetFormat(44100, 1);
    // ComputeFromPeakFiles never asks for more than this many entries in one read, so the two
    // sizes must stay tied to the same constant.
    peakBuffer_.resize(kColumnArrayEntries);
    theme = &SharedWaveformTheme();
    // Regions of the project may arrive before the view is attached.
    AddTangoRegionColours(&regionColours);
}

KRWaveformView::~KRWaveformView() = default;

void KRWaveformView::Attach(KRFileWindow* fileWindow, int32_t id)
{
    controlId = id;
    // Set before the rest of the attach, since the badge images, the shared colours and the
    // background below all depend on it.
    overview = id == kOverviewControlId;
    owner = fileWindow;
    LPaintControl::Attach(fileWindow, id);
    Redraw();
    UpdateLayout();
    muteButtons.assign(kMuteBadgeRecords, MuteButtonRecord());
    if (!overview) {
        muteBadgeImages[0].LoadResourceById(pictures::kMuteBadge, 32, 32);
        muteBadgeImages[1].LoadResourceById(pictures::kMuteBadgeHovered, 32, 32);
    }
    // Every view of the process shares the table: the overview's attach makes
    // the unselected wave brighter, any attach the selected wave white.
    AdjustWaveformThemeAtAttach(theme, overview, IsVariantFPJfOn());
    if (overview)
        backgroundTop = backgroundBottom = WaveColour(34, 34, 40);
    ReadViewSettings();
    AttachQuickActions();
    AttachOverlays();
}

bool KRWaveformView::SoundReady() const
{
    return !stream.IsEmpty() && stream->GetStatus() == kStreamOk;
}

// Mode 2 gives each channel its own lane. Mode 1 does so from three channels up, but puts stereo
// in one lane with one channel above the centre and the other below (see StoreColumn). Other modes
// mix into one lane. The result is at least 1, which UpdateLayout relies on when dividing.
int32_t KRWaveformView::LaneCount() const
{
    const int channels = cutList.GetChannels();
    if (channels <= 1 || !SoundReady())
        return 1;
    if (channelDisplayMode == 2)
        return channels;
    if (channelDisplayMode == 1)
        return channels >= 3 ? channels : 1;
    return 1;
}

void KRWaveformView::UpdateLayout()
{
    const int lanes = LaneCount();
    // Each lane is two halves plus a centre row. With height 201, zoom 1 and two lanes, half is
    // 50, the pitch 101 and the content 202, so rounding can make the content slightly taller than
    // the control.
    const int half = int(std::lround(double(height) * zoom / (2.0 * lanes)));
    halfLaneHeight = half;
    lanePitch = 2 * half + 1;
    contentHeight = lanePitch * lanes;
}

// Looks in the map first, so a type given through SetSegmentClipType wins over the stored audio
// information. What is read from there, including "unknown", is remembered and not read again; the
// fixed 8 for silence is not stored.
uint32_t KRWaveformView::GetSegmentClipType(uint16_t id)
{
    const auto found = clipTypes.find(id);
    if (found != clipTypes.end())
        return found->second;
    if (id == kSilenceCacheId)
        return 8;
    const uint32_t type = AudInfoHasChunk(id, kAudInfoTypeClass) ? ReadAudioTypeClass(id) : kAudioTypeUnknown;
    SetSegmentClipType(id, type);
    return type;
}

void KRWaveformView::SetSegmentClipType(uint16_t id, uint32_t type)
{
    clipTypes[id] = type;
}

int32_t KRWaveformView::SampleToColumn(LSoundTime position) const
{
    if (visibleLength <= 0)
        return 0;
    // Uses the committed range, not the pending one, and does not clamp: positions outside the
    // view give columns below 0 or past the last. With start 1000, length 4000 and 400 columns,
    // sample 2000 is column 100, and ColumnToSample(100) leads back to 2000.
    return int32_t(RoundDiv((position - visibleStart) * columnCount, visibleLength));
}

LSoundTime KRWaveformView::ColumnToSample(int32_t x) const
{
    if (columnCount <= 0)
        return visibleStart;
    return visibleStart + RoundDiv(int64_t(x) * visibleLength, columnCount);
}

void KRWaveformView::SetSound(const LCutListAudio& sound, int32_t mode)
{
    channelDisplayMode = mode;
    CreateCutListSource(stream, sound);
    cutList = sound;
    if (!overview) {
        float peak = 1.0f;
        const auto& segments = sound.GetSegments();
        bool fromSideFile = false;
        // A single non-silent segment may have its peak stored already, which spares the scan over
        // the peak files. If neither source delivers, the peak stays at 1.0, meaning full scale.
        if (segments.size() == 1 && segments.front().id != kSilenceCacheId)
            fromSideFile = ReadAudInfoGainPeak(segments.front().id, &peak);
        if (!fromSideFile) {
            peak = 1.0f;
            float scanned = 0;
            if (ScanPeakFromPeakFiles(nullptr, sound, &scanned) == 0)
                peak = scanned;
        }
        // filePeak keeps the unclamped value, while the headroom is held between 1 and 16.
        filePeak = peak;
        UpdateQuickActionsFromAnalysis();
        UpdateClippingAction();
        SetHeadroom(std::clamp(peak, 1.0f, 16.0f));
        overFullScale = peak > 1.0f || peak < -1.0f;
    }
    rate = sound.GetRate();
    const bool multi = !overview && sound.GetChannels() == 2 && SettingSet("Settings", "MulticolorMode");
    multicolour = multi;
    // Makes StoreColumn keep the channels apart in modes that would otherwise mix them into one
    // pair of arrays.
    cache.allChannels = multi;
    // The range passed below equals the pending one, so no change flag would be raised and the
    // columns of the previous sound would remain.
    cache.forceRefill = true;
    UpdateLayout();
    SetViewRange(cache.pendingCursor, cache.pendingStart, cache.pendingLength, true);
}

void KRWaveformView::EnsureWorkArrays(int32_t channels, int32_t columns)
{
    // Arrays only grow, and never start below kColumnArrayEntries, so narrowing the window
    // reallocates nothing. New entries are zero, which draws as silence.
    const size_t entries = size_t(std::max(columns, kColumnArrayEntries));
    auto grow = [&](std::vector<std::vector<float>>& arrays) {
        if (arrays.size() < size_t(channels))
            arrays.resize(size_t(channels));
        for (auto& a : arrays)
            if (a.size() < entries)
                a.resize(entries, 0.0f);
    };
    grow(cache.upper);
    grow(cache.lower);
    grow(upperColumns);
    grow(lowerColumns);
    // Room for one full read of interleaved samples; ComputeFromSamples limits each read to
    // kSampleReadFrames for this reason.
    const size_t samples = size_t(channels) * kSampleReadFrames;
    if (cache.readBuffer.size() < samples)
        cache.readBuffer.resize(samples);
}

void KRWaveformView::SetViewRange(LSoundTime newCursor, LSoundTime start, LSoundTime length, bool redraw)
{
    // Without a usable stream a redrawing call stops before touching the pending range, and a
    // forceRefill set earlier stays pending for the next call.
    if (!SoundReady() && redraw) {
        Redraw();
        return;
    }
    ColumnCache& c = cache;
    // The old pending values must be saved before they are overwritten, because UpdateColumns
    // takes the scroll distance from the difference between the two starts.
    c.previousStart = c.pendingStart;
    c.previousLength = c.pendingLength;
    c.previousColumns = c.pendingColumns;
    c.previousCursor = c.pendingCursor;
    c.pendingCursor = newCursor;
    c.pendingStart = start;
    c.pendingLength = length;
    c.pendingColumns = std::max(width - 1, 0);
    c.startChanged |= c.pendingStart != c.previousStart;
    c.lengthChanged |= c.pendingLength != c.previousLength;
    c.columnsChanged |= c.pendingColumns != c.previousColumns;
    c.cursorChanged |= c.pendingCursor != c.previousCursor;
    c.channels = stream.IsEmpty() ? 1 : std::max<int>(1, stream->GetChannels());
    EnsureWorkArrays(c.channels, c.pendingColumns);
    if (c.startChanged || c.lengthChanged || c.columnsChanged || c.cursorChanged || c.forceRefill)
        UpdateColumns(redraw);
    if (redraw)
        Redraw();
}

void KRWaveformView::ClearCacheFlags()
{
    cache.startChanged = cache.lengthChanged = cache.columnsChanged = cache.cursorChanged = false;
    cache.forceRefill = false;
}

void KRWaveformView::UpdateColumns(bool redraw)
{
    ColumnCache& c = cache;
    const LSoundTime L = c.pendingLength;
    const int32_t C = c.pendingColumns;
    // Adds the part of earlier scrolls that was too small to make a whole column.
    const LSoundTime delta = c.pendingStart - c.previousStart + c.residual;
    // A scroll by the whole length or more leaves no column to reuse. A length of zero also ends
    // up here, so the division by L further down has a non-zero divisor.
    if (c.forceRefill || c.lengthChanged || c.columnsChanged || std::llabs(delta) >= L) {
        const bool ok = ComputeColumns(0, C, 0);
        ClearCacheFlags();
        if (ok) {
            CommitColumns(redraw);
            c.residual = 0;
        } else {
            // The kept columns no longer match the pending range: the next
            // change starts over instead of shifting them.
            c.forceRefill = true;
        }
        return;
    }
    const int32_t shift = int32_t(RoundDiv(delta * C, L));
    // Carries over what the whole-column shift left out. With 4000 samples on 400 columns, a
    // scroll by 21 shifts 2 columns and leaves 1 sample. Dropping that remainder would make ten
    // such scrolls move the picture 20 columns instead of 21.
    c.residual = delta - RoundDiv(int64_t(shift) * L, C);
    // The movement is smaller than a column, so the drawn columns and visibleStart stay as they
    // are and the residual remembers the distance.
    if (shift == 0) {
        if (c.cursorChanged)
            CommitCursor(c.pendingCursor);
        ClearCacheFlags();
        return;
    }
    const size_t arrays = (c.allChannels || (c.channels > 1 && channelDisplayMode == 2)) ? size_t(c.channels) : 1;
    for (size_t a = 0; a < arrays; ++a) {
        // Source and destination overlap, hence memmove. With 400 columns and a shift of 2,
        // columns 2 to 399 move to 0 to 397 and columns 398 and 399 are computed below; a negative
        // shift opens the gap on the left instead. Since the distance is less than L, the shift
        // cannot exceed C and the sizes stay non-negative.
        for (auto* column : {&c.upper[a], &c.lower[a]}) {
            float* p = column->data();
            if (shift < 0)
                std::memmove(p - shift, p, sizeof(float) * size_t(C + shift));
            else
                std::memmove(p, p + shift, sizeof(float) * size_t(C - shift));
        }
    }
    const bool ok = shift < 0 ? ComputeColumns(0, -shift, shift) : ComputeColumns(C - shift, C, shift);
    ClearCacheFlags();
    if (ok)
        CommitColumns(redraw);
    else
        c.forceRefill = true;
}

bool KRWaveformView::ComputeColumns(int32_t first, int32_t end, int32_t shift)
{
    const int32_t C = cache.pendingColumns;
    // No columns means nothing to fill, which counts as success and keeps C out of the divisions
    // in both computing methods.
    if (C < 1)
        return true;
    // From 256 samples per column upwards the peak files are used: for 400 columns that starts at
    // a length of 102400.
    if (cache.pendingLength >= 256 * int64_t(C))
        return ComputeFromPeakFiles(first, end, shift);
    return ComputeFromSamples(first, end);
}

bool KRWaveformView::ComputeFromSamples(int32_t first, int32_t end)
{
    const LSoundTime S = cache.pendingStart, L = cache.pendingLength;
    const int32_t C = cache.pendingColumns;
    const int channels = cache.channels;
    const bool haveSound = !stream.IsEmpty();
    float* buffer = cache.readBuffer.data();
    std::vector<float> max(static_cast<size_t>(channels)), min(static_cast<size_t>(channels));
    if (haveSound)
        stream->Seek(S + RoundDiv(int64_t(first) * L, C));
    for (int32_t x = first; x < end; ++x) {
        LSoundTime from = S + RoundDiv(int64_t(x) * L, C);
        // The count is the difference of two rounded column borders, so neighbouring columns join
        // without a gap or overlap and the reads can run on from the single seek above.
        LSoundTime count = RoundDiv(int64_t(x + 1) * L, C) - RoundDiv(int64_t(x) * L, C);
        if (L < C) {
            // Fewer samples than columns: a sample lands in the one column it
            // maps to, the others stay empty.
            count = 0;
            // With 4 samples on 8 columns, the samples land in columns 0, 2, 4 and 6. In between,
            // the sample found maps back to a different column, so the count stays 0.
            if (from < S + L && L > 0 && RoundDiv((from - S) * C, L) == x) {
                count = 1;
                if (haveSound)
                    stream->Seek(from);
            }
        }
        // Starting from zero keeps the upper level at or above 0 and the lower at or below it:
        // samples between 0.2 and 0.5 store 0.5 and 0.
        std::fill(max.begin(), max.end(), 0.0f);
        std::fill(min.begin(), min.end(), 0.0f);
        while (count > 0) {
            const LSoundTime n = std::min(count, kSampleReadFrames);
            if (haveSound)
                stream->Read(buffer, n);
            else
                std::fill(buffer, buffer + n * channels, 0.0f);
            for (LSoundTime i = 0; i < n; ++i)
                for (int ch = 0; ch < channels; ++ch) {
                    const float v = buffer[i * channels + ch];
                    max[size_t(ch)] = std::max(max[size_t(ch)], v);
                    min[size_t(ch)] = std::min(min[size_t(ch)], v);
                }
            count -= n;
        }
        StoreColumn(x, max.data(), min.data());
    }
    return true;
}

// Walks the segments and the columns together: position moves through the sound, bounded by the
// column's end and the segment's end, and a column is stored once position reaches its end.
// Returns false if there are no segments, the segments run out or a read delivers nothing; columns
// stored until then stay in the cache, but the caller does not commit them.
bool KRWaveformView::ComputeFromPeakFiles(int32_t first, int32_t end, int32_t shift)
{
    const auto& segments = cutList.GetSegments();
    if (segments.empty())
        return false;
    if (shift == 0) {
        segmentBoundaries.clear();
    } else {
        // The remembered boundaries move with the picture: one at column 50 goes to 48 for a shift
        // of 2.
        for (auto& entry : segmentBoundaries)
            entry.second -= shift;
    }
    const LSoundTime S = cache.pendingStart, L = cache.pendingLength;
    const int32_t C = cache.pendingColumns;
    const int channels = std::max<int>(1, cutList.GetChannels());
    LSoundTime position = S + RoundDiv(int64_t(first) * L, C);
    LSoundTime columnEnd = S + RoundDiv(int64_t(first + 1) * L, C);
    const LSoundTime E = S + RoundDiv(int64_t(end) * L, C);
    std::vector<uint16_t> maxPositive(static_cast<size_t>(channels)), maxNegative(static_cast<size_t>(channels));
    std::vector<float> upper(static_cast<size_t>(channels)), lower(static_cast<size_t>(channels));

    auto segment = segments.begin();
    LSoundTime segmentStart = 0;
    int64_t buffered = 0, used = 0;
    int32_t x = first;
    bool entered = false;
    while (x < end) {
        // Step to the segment holding the position.
        while (!entered || position >= segmentStart + segment->length) {
            if (entered) {
                segmentStart += segment->length;
                ++segment;
            }
            if (segment == segments.end()) {
                peakFile_.Close();
                return false;
            }
            // Segments passed over on the way to the first column are left out, as their start is
            // not inside the range.
            if (entered && shift == 0 && x > first)
                segmentBoundaries[segmentStart] = x;
            entered = true;
            // The buffered entries belong to the previous segment's file, so they must not be used
            // for this one.
            buffered = used = 0;
        }
        const LSoundTime segmentEnd = segmentStart + segment->length;
        // The sound position of the cache file's frame 0 in this segment.
        const LSoundTime fileStart = segmentStart - segment->offset;
        if (segment->id == kSilenceCacheId) {
            position = std::min(columnEnd, segmentEnd);
        } else if (position < fileStart) {
            // Silence padded before the cache file's start.
            position = std::min({columnEnd, segmentEnd, fileStart});
        } else {
            const int64_t block = (position - fileStart) / kPeakBlockFrames;
            if (used >= buffered) {
                const int64_t last = (std::min(segmentEnd, E) - 1 - fileStart) / kPeakBlockFrames;
                // Reads ahead to the end of the segment or the range, whichever comes first, but
                // at least one block and at most as many whole blocks as the buffer holds.
                const int64_t want = std::clamp<int64_t>((last - block + 1) * channels, channels,
                                                         kColumnArrayEntries / channels * channels);
                buffered = peakFile_.Read(segment->id, channels, block * channels, peakBuffer_.data(), want);
                used = 0;
                if (buffered <= 0) {
                    peakFile_.Close();
                    return false;
                }
            }
            // The blocks from here through the one holding the column's last
            // sample; the next column starts at the block after them.
            const int64_t last = (std::min(columnEnd, segmentEnd) - 1 - fileStart) / kPeakBlockFrames;
            const int64_t n = std::clamp<int64_t>((last - block + 1) * channels, 0, buffered - used);
            for (int64_t i = 0; i < n; ++i) {
                const LPeakEntry& e = peakBuffer_[size_t(used + i)];
                // Entries are interleaved by channel and each read starts on a block border, so
                // the index modulo the channel count gives the channel.
                const size_t ch = size_t((used + i) % channels);
                maxPositive[ch] = std::max(maxPositive[ch], e.positive);
                maxNegative[ch] = std::max(maxNegative[ch], e.negative);
            }
            used += n;
            // Moves on by whole blocks, so a block lying across a column border counts for the
            // earlier column only. The limit at segmentEnd hands the rest to the next segment. If
            // the buffer ran out first, position is still short of the column's end and the loop
            // reads again.
            position = std::min(fileStart + (block + n / channels) * kPeakBlockFrames, segmentEnd);
        }
        if (position >= columnEnd) {
            for (int ch = 0; ch < channels; ++ch) {
                upper[size_t(ch)] = PeakLevel(maxPositive[size_t(ch)]);
                lower[size_t(ch)] = -PeakLevel(maxNegative[size_t(ch)]);
            }
            StoreColumn(x, upper.data(), lower.data());
            // Peak files are read without the segment's gain, so it is applied here, after
            // StoreColumn has written the column. A column that spans several segments takes the
            // gain of the one in which it is completed.
            if (segment->gain != 1.0f) {
                for (size_t a = 0; a < cache.upper.size(); ++a) {
                    cache.upper[a][size_t(x)] *= segment->gain;
                    cache.lower[a][size_t(x)] *= segment->gain;
                }
            }
            std::fill(maxPositive.begin(), maxPositive.end(), 0);
            std::fill(maxNegative.begin(), maxNegative.end(), 0);
            // x has not advanced yet, so x + 2 marks the end of the next column.
            columnEnd = S + RoundDiv(int64_t(x + 2) * L, C);
            ++x;
        }
    }
    peakFile_.Close();
    return true;
}

void KRWaveformView::StoreColumn(int32_t x, const float* max, const float* min)
{
    const int channels = cache.channels;
    const size_t i = size_t(x);
    if (channels > 1 && channelDisplayMode == 1 && channels == 2) {
        // Stereo in one lane: channel 0 gives its larger swing as the upper level, channel 1 its
        // larger swing as a negative lower level. With channel 0 at 0.3/-0.6 and channel 1 at
        // 0.4/-0.2 this stores 0.6 and -0.4, while the mixing branch at the end would store 0.4
        // and -0.6.
        cache.upper[0][i] = std::max(max[0], -min[0]);
        cache.lower[0][i] = std::min(-max[1], min[1]);
    } else if (channels > 1 && (channelDisplayMode == 2 || channelDisplayMode == 1 || cache.allChannels)) {
        for (int ch = 0; ch < channels; ++ch) {
            cache.upper[size_t(ch)][i] = max[ch];
            cache.lower[size_t(ch)][i] = min[ch];
        }
    } else {
        float hi = max[0], lo = min[0];
        for (int ch = 1; ch < channels; ++ch) {
            hi = std::max(hi, max[ch]);
            lo = std::min(lo, min[ch]);
        }
        cache.upper[0][i] = hi;
        cache.lower[0][i] = lo;
    }
}

void KRWaveformView::CommitColumns(bool redraw)
{
    const int32_t C = cache.pendingColumns;
    if (C > 0) {
        const bool every = multicolour || (channelDisplayMode == 2 && cache.channels > 1) || cache.allChannels ||
                           (channelDisplayMode == 1 && cache.channels > 2);
        const size_t arrays = every ? size_t(cache.channels) : 1;
        for (size_t a = 0; a < arrays; ++a) {
            std::copy_n(cache.upper[a].begin(), C, upperColumns[a].begin());
            std::copy_n(cache.lower[a].begin(), C, lowerColumns[a].begin());
        }
    }
    // From here SampleToColumn and ColumnToSample use the new range, so these fields must change
    // together with the copied columns.
    visibleStart = cache.pendingStart;
    visibleLength = cache.pendingLength;
    columnCount = C;
    if (redraw)
        CommitCursor(cache.pendingCursor);
}

void KRWaveformView::CommitCursor(LSoundTime newCursor)
{
    const int32_t old = SampleToColumn(cursor);
    cursor = newCursor;
    // An ineffective selection follows the cursor as an empty range; an effective one is left
    // alone.
    if (!selection.IsEffective())
        selection = SelectionRange{newCursor, newCursor, 0, 0, 0};
    const int32_t now = SampleToColumn(newCursor);
    const int32_t d = std::abs(now - old);
    if (d == 0)
        return;
    // Rows 0 to 8 hold the cursor head and the rows below its line. For a long move, two separate
    // areas avoid repainting everything in between; for a short one, a single box covers both
    // positions: from 100 to 110 the head area spans columns 94 to 116.
    if (d > 22) {
        Invalidate(old - 12, 0, 24, 9);
        Invalidate(now - 12, 0, 24, 9);
        Invalidate(old - 1, 9, 2, std::max(height - 9, 0));
        Invalidate(now, 9, 1, std::max(height - 9, 0));
    } else {
        const int32_t left = std::min(old, now);
        Invalidate(left - 6, 0, d + 13, 9);
        Invalidate(left - 1, 9, d + 2, std::max(height - 9, 0));
    }
}

void KRWaveformView::SetSelection(const SelectionRange& next)
{
    // Setting the same selection again must not close an open menu.
    if (next == selection)
        return;
    selection = next;
    // The menu offered commands for the selection it opened over.
    CloseQuickMenu();
    Redraw();
}

void KRWaveformView::SetOverviewWindow(LSoundTime a, LSoundTime b)
{
    LSoundTime lo = std::min(a, b), hi = std::max(a, b);
    // Equal ends would make an empty window. At the end of the sound they select the whole of it;
    // elsewhere they become one sample, so 500 and 500 give 500 to 501.
    if (a == b) {
        if (a == cutList.GetLength()) {
            lo = 0;
            hi = a;
        } else {
            hi = a + 1;
        }
    }
    overviewStart = lo;
    overviewEnd = hi;
    Redraw();
}

void KRWaveformView::OnSize()
{
    // The layout follows the height. The range is passed on unchanged, so it is the new width that
    // makes SetViewRange refill the columns.
    UpdateLayout();
    SetViewRange(cursor, visibleStart, visibleLength, true);
}
