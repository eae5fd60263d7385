/*
 * Finds the loudest places of a document or its selection and either moves the cursor to the
 * nearest one or bookmarks them all. The dialog only edits stored settings; PeakFinderTask reads
 * them back when it runs and passes them to FindPeaks. That function opens a stream on the sound,
 * lets ScanForPeaks walk it in the blocks planned by PeakScanBlocks, and then marks the positions
 * found. Positions count from the start of the scanned stream until the selection's offset is
 * added. Progress covers both the scan and the marking, and cancelling is checked between blocks
 * and between bookmarks.
 */
#include "tools/peak/peak_finder.h"

#include "audio/stream/sound_source.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sample_array.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kSection = "Settings";
constexpr int32_t kDefaultRate = 44100;

// Off only for a text that begins with '0'.
bool ChoiceOn(const char* key, bool emptyMeans)
{
    // An empty value gives emptyMeans, which lets each caller choose its own default.
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, key, "", value);
    if (!value[0])
        return emptyMeans;
    return value[0] != '0';
}

// An empty or non-numeric text gives the fallback; digits followed by other text still count, so
// "70ms" reads as 70. The value is clamped while still a long, so a huge number ends at the limit
// and does not wrap when narrowed.
int32_t StoredNumber(const char* key, int32_t fallback, int32_t low, int32_t high)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, key, "", value);
    if (!value[0])
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (end == value)
        return fallback;
    return int32_t(std::clamp<long>(n, low, high));
}

// Writes the two texts that ChoiceOn tells apart by their first character.
void WriteChoice(const char* key, bool on)
{
    WriteSettingString(kSettingsCurrentUser, kSection, key, on ? "1" : "0");
}

void WriteNumber(const char* key, int32_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", n);
    WriteSettingString(kSettingsCurrentUser, kSection, key, text);
}

// Step reports one step beyond current but does not advance it; callers add their own amount, 2
// for a scanned block and 1 for a marked peak. Without a task or with no steps it does nothing.
struct Progress
{
    LTaskContext* task;
    int32_t steps;
    int32_t current = 0;

    void Step()
    {
        if (task && steps > 0)
            task->SetProgress(std::min(1.0, double(current + 1) / double(steps)));
    }
};

} // namespace

PeakFinderSettings ReadPeakFinderSettings()
{
    PeakFinderSettings s;
    s.absolute = ChoiceOn("IsPeakFinderMethodAbsolute", true);
    s.customRms = ChoiceOn("IsPeakFinderRMSCustom", false);
    s.windowMs = StoredNumber("PeakFinderRMSWindow", 50, kPeakWindowMinMs, kPeakWindowMaxMs);
    s.overlap = StoredNumber("PeakFinderRMSOverlap", 50, 0, kPeakOverlapMax);
    s.markCursor = ChoiceOn("IsPeakFinderMarkCursor", true);
    return s;
}

void WritePeakFinderSettings(const PeakFinderSettings& s)
{
    WriteChoice("IsPeakFinderMethodAbsolute", s.absolute);
    WriteChoice("IsPeakFinderRMSCustom", s.customRms);
    WriteNumber("PeakFinderRMSWindow", s.windowMs);
    WriteNumber("PeakFinderRMSOverlap", s.overlap);
    WriteChoice("IsPeakFinderMarkCursor", s.markCursor);
}

// The value a block has to reach to count at all. A stream whose blocks all stay below it gives no
// positions, and the scan returns kPeakNone.
float PeakFinderFloor()
{
    return std::bit_cast<float>(uint32_t(0x34EFD1FB));
}

int64_t PeakWindowFrames(int32_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

// Plans the reads: fresh is the number of new frames, length also counts those kept from the block
// before. With a window of 100 frames, 50 % overlap and 220 frames in all, fresh is 100, 50, 50,
// 20 and the last length is 70.
std::vector<PeakScanBlock> PeakScanBlocks(int64_t length, int32_t rate, const PeakFinderSettings& s)
{
    std::vector<PeakScanBlock> blocks;
    if (length <= 0)
        return blocks;
    // Window and overlap matter only for RMS with custom parameters. Absolute peaks and plain RMS
    // use full blocks of kPeakScanBlockFrames without overlap.
    const bool windowed = !s.absolute && s.customRms;
    // The upper limit keeps a window within the buffer that ScanForPeaks allocates; the lower one
    // keeps a very short window from yielding empty blocks and an endless loop.
    const int64_t window = windowed ? std::clamp<int64_t>(PeakWindowFrames(s.windowMs, rate), 1, kPeakScanBlockFrames)
                                    : kPeakScanBlockFrames;
    const int32_t overlap = windowed ? std::clamp(s.overlap, 0, kPeakOverlapMax) : 0;
    int64_t remaining = length;
    int64_t previous = 0;
    while (remaining > 0) {
        PeakScanBlock b;
        // The tail kept from the previous block; never the whole window, so
        // every block reads at least one new frame.
        const int64_t kept = previous > 0 && overlap > 0 ? previous * overlap / 100 : 0;
        b.fresh = std::min(remaining, window - kept);
        b.length = kept + b.fresh;
        blocks.push_back(b);
        remaining -= b.fresh;
        previous = b.length;
    }
    return blocks;
}

// Each block yields one value and one position, and the positions of the blocks with the highest
// value are collected in result. They are meaningful only with kPeakFound: a cancelled scan or a
// failed read returns early and may leave some behind.
int ScanForPeaks(LTaskContext* task, LSoundSource& stream, const PeakFinderSettings& s, PeakScanResult* result)
{
    result->positions.clear();
    result->level = PeakFinderFloor();
    result->steps = 0;
    if (stream.IsEmpty())
        return kPeakNone;
    const int32_t rate = stream->GetRate() > 0 ? stream->GetRate() : kDefaultRate;
    const uint8_t channels = stream->GetChannels();
    const LSoundTime length = stream->GetLength();
    if (channels == 0 || length <= 0)
        return kPeakNone;
    const std::vector<PeakScanBlock> blocks = PeakScanBlocks(length, rate, s);
    // Two steps are counted for each block, matching the advance of 2 in the loop; the cap keeps
    // the count within int32_t.
    Progress progress{task, int32_t(std::min<size_t>(blocks.size() * 2, INT32_MAX))};
    result->steps = progress.steps;

    // Samples are interleaved, so a frame takes channels floats. One buffer serves all blocks,
    // since no block is longer than kPeakScanBlockFrames.
    std::vector<float> buffer(size_t(channels) * kPeakScanBlockFrames);
    stream->Seek(0);
    LSoundTime readSoFar = 0;
    float best = PeakFinderFloor();
    for (const PeakScanBlock& b : blocks) {
        if (task && task->IsCancelled())
            return kPeakCancelled;
        progress.Step();
        progress.current += 2;
        // Frames at the front that the previous block already read.
        const int64_t kept = b.length - b.fresh;
        float value = 0.0f;
        int64_t position = 0;
        if (s.absolute) {
            stream->Read(buffer.data(), b.fresh);
            // Both extremes start at zero, so a silent block has the value 0. The strict
            // comparisons keep the first of equal samples within a block.
            float high = 0.0f, low = 0.0f;
            int64_t highAt = 0, lowAt = 0;
            const int64_t n = b.fresh * channels;
            for (int64_t i = 0; i < n; ++i) {
                const float v = buffer[size_t(i)];
                if (v > high) {
                    high = v;
                    highAt = i;
                } else if (v < low) {
                    low = v;
                    lowAt = i;
                }
            }
            // The larger magnitude wins, and a tie goes to the positive side. The index counts
            // samples over all channels, so dividing gives the frame: in stereo, sample 7 lies in
            // frame 3.
            if (high >= -low) {
                value = high;
                position = readSoFar + highAt / channels;
            } else {
                value = -low;
                position = readSoFar + lowAt / channels;
            }
        } else {
            // The kept frames already lie at the front of the buffer, so the new ones are read in
            // behind them and the whole block is measured.
            stream->Read(buffer.data() + size_t(kept) * channels, b.fresh);
            // Blocks are compared without taking a root, which would not change their order. In
            // this mode result->level is this value as well.
            value = MeanSquare(buffer.data(), b.length, channels);
            position = readSoFar + b.length / 2;
        }
        readSoFar += b.fresh;
        // A failed read discards the whole scan, even when earlier blocks had a peak.
        if (stream->GetStatus() != kStreamOk)
            return kPeakNone;
        // A higher value starts the list afresh, an exactly equal one joins it. Block values 0.5,
        // 0.8, 0.8, 0.3 leave the positions of the second and third block.
        if (value > best) {
            result->positions.clear();
            result->positions.push_back(position);
            best = value;
        } else if (value == best) {
            result->positions.push_back(position);
        }
        // The test for the last block is what permits looking at the next element through &b + 1.
        // Absolute scans keep no frames, so they have nothing to move.
        if (!s.absolute && &b != &blocks.back()) {
            // The tail (all channels) the next block starts with moves to the front.
            const int64_t next = (&b + 1)->length - (&b + 1)->fresh;
            if (next > 0)
                std::copy(buffer.begin() + (b.length - next) * channels, buffer.begin() + b.length * channels,
                          buffer.begin());
        }
    }
    result->level = best;
    return result->positions.empty() ? kPeakNone : kPeakFound;
}

// Expects ascending positions: distances to the cursor then shrink up to the nearest peak and grow
// after it, so the search can stop at the first that is not smaller. For 100, 400, 900, offset 0
// and cursor 450 the distances are 350, 50, 450; the result is 400 with 3 visited. Of two equally
// near peaks the earlier wins, and an empty list gives -1.
int64_t NearestPeak(const std::vector<int64_t>& positions, int64_t offset, int64_t cursor, int32_t* visited)
{
    if (visited)
        *visited = 0;
    if (positions.empty())
        return -1;
    int64_t best = positions.front() + offset;
    int64_t distance = std::llabs(best - cursor);
    if (visited)
        *visited = 1;
    for (size_t i = 1; i < positions.size(); ++i) {
        const int64_t at = positions[i] + offset;
        const int64_t d = std::llabs(at - cursor);
        if (visited)
            ++*visited;
        if (d >= distance)
            break;
        best = at;
        distance = d;
    }
    return best;
}

// Scans the selection if there is a valid one, else the whole sound, and marks the result in the
// window. Every way out before the marking leaves cursor and bookmarks untouched.
int FindPeaks(LTaskContext* task, KRFileWindow* window, const PeakFinderSettings& s)
{
    if (!window || !window->Document())
        return kPeakNone;
    KREditDocument& document = *window->Document();
    if (task) {
        task->SetStatusText("Please Wait...", 0);
    }
    LSoundSource stream;
    LSoundTime offset = 0;
    if (document.IsSelectionValid()) {
        LCutListAudio selection;
        // A band that cannot be isolated fails the scan: the whole band's
        // peak would not be the one asked for.
        if (!CopySelectedFrequencies(&selection, window))
            return task && task->IsCancelled() ? kPeakCancelled : kPeakNone;
        CreateCutListSource(stream, selection);
        // The scan counts from the start of the copied selection: a peak at 120 in a selection
        // from 5000 to 9000 is frame 5120 of the document. The smaller end is taken so that a
        // selection stored backwards works too.
        offset = std::min(document.selectionStart, document.selectionEnd);
    } else {
        CreateCutListSource(stream, document.sound);
    }
    if (task && task->IsCancelled())
        return kPeakCancelled;

    PeakScanResult scan;
    const int scanned = ScanForPeaks(task, stream, s, &scan);
    stream.Release();
    if (scanned != kPeakFound)
        return scanned;

    // The marking continues the count of the scan: after 20 scan steps with 5 peaks, the first
    // bookmark reports 21 of 25.
    Progress progress{task, scan.steps + int32_t(scan.positions.size())};
    progress.current = scan.steps;
    if (s.markCursor) {
        int32_t visited = 0;
        const int64_t at = NearestPeak(scan.positions, offset, document.cursor, &visited);
        // Progress moves on by as many steps as NearestPeak looked at positions, which may be
        // fewer than were found.
        for (int32_t i = 0; i < visited; ++i, ++progress.current)
            progress.Step();
        window->SetCursorPosition(at, 4);
        return kPeakFound;
    }
    const char* format = s.absolute ? "Peak %i" : "RMS Peak %i";
    int result = kPeakFound;
    for (size_t i = 0; i < scan.positions.size(); ++i) {
        if (task && task->IsCancelled()) {
            result = kPeakCancelled;
            // Leaves the loop without returning, so the bookmarks already added stay and the
            // window is still refreshed.
            break;
        }
        progress.Step();
        ++progress.current;
        char name[64];
        // The numbering starts at 0, so the first bookmark is "Peak 0" or "RMS Peak 0".
        std::snprintf(name, sizeof name, format, int(i));
        document.AddBookmark(name, scan.positions[i] + offset);
    }
    window->RefreshBookmarks();
    return result;
}

PeakFinderTask::PeakFinderTask(KRFileWindow* fileWindow)
    : LTaskWorker(fileWindow, "Finding Peak", 0), window(fileWindow)
{
}

// The settings are read when the task runs, so it works with whatever is stored at that moment.
void PeakFinderTask::Run()
{
    result = FindPeaks(this, window, ReadPeakFinderSettings());
}

// ---- The settings dialog

namespace {

// Places the controls relative to x and y; without buttons only the two groups are made. The
// button row also needs the window's view for its default and cancel keys and for the scale.
void LayoutPeakFinder(LWindow* w, int x, int y, bool buttons)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    const LTextStaticStyle plain{};
    LGroup::CreateAt(w, kPeakMethodGroupId, "Method", x + 18, y + 14, 540, 172);
    LButton::StartRadioGroup(w);
    LButton::CreateRadioButton(w, kPeakAbsoluteId, "Absolute", x + 30, y + 40, 514, 21);
    LButton::CreateRadioButton(w, kPeakRmsId, "RMS", x + 30, y + 66, 514, 21);
    LButton::CreateCheckBox(w, kPeakCustomId, "Custom RMS Parameters:", x + 30, y + 92, 514, 21);
    LTextStatic::CreateAt(w, kPeakWindowLabelId, "RMS Window (ms):", plain, x + 30, y + 120, 179, 21);
    // Placeholders the slider panels take the places of.
    LTextStatic::CreateAt(w, kPeakWindowId, "", plain, x + 210, y + 118, 334, 25);
    LTextStatic::CreateAt(w, kPeakOverlapLabelId, "RMS Overlap (%):", plain, x + 30, y + 152, 179, 21);
    LTextStatic::CreateAt(w, kPeakOverlapId, "", plain, x + 210, y + 150, 334, 25);
    LGroup::CreateAt(w, kPeakMarkGroupId, "Mark As", x + 18, y + 196, 540, 82);
    LButton::StartRadioGroup(w);
    LButton::CreateRadioButton(w, kPeakCursorId, "Put the playback cursor at the closest peak", x + 30, y + 222, 514,
                               21);
    LButton::CreateRadioButton(w, kPeakBookmarksId, "Mark all peaks with bookmarks", x + 30, y + 248, 514, 21);
    if (!buttons)
        return;
    const int rowY = 288;
    LButton::CreatePushButtonAt(w, kCmdHelp, "", x + 18, y + rowY, 21, 21);
    LButton::CreatePushButtonAt(w, kPeakRestoreId, "Restore Defaults", x + 132, y + rowY, 200, 21);
    LButton::CreatePushButtonAt(w, kCmdCancel, "Cancel", x + 346, y + rowY, 100, 21);
    LButton::CreatePushButtonAt(w, kCmdOK, "OK", x + 460, y + rowY, 100, 21);
    if (!w->view)
        return;
    LButton::SetCancelKey(w->view.get());
    LButton::SetDefaultKey(w->view.get(), kCmdOK);
    // The size passed here is the dialog's 576 x 325 in device pixels, rounded to the nearest: a
    // scale of 2 gives 1152 x 650. It has to follow the size in RunPeakFinderDialog.
    const double scale = GetBackingScaleFactor(w->view.get());
    LWindow::LayoutDialogButtonsWithExtra(w, kPeakRestoreId, 0, 0, int(576 * scale + 0.5),
                                          int(325 * scale + 0.5));
}

// Writes both buttons, so the pair is right whatever it showed before.
void SetRadioPair(platform::View* v, int32_t on, int32_t off)
{
    LButton::SetState(v, on, 1);
    LButton::SetState(v, off, 0);
}

} // namespace

KRPeakFinderDlg::KRPeakFinderDlg()
    : windowSlider(kPeakWindowMinMs, kPeakWindowMaxMs, kPeakWindowId), overlapSlider(0, kPeakOverlapMax, kPeakOverlapId)
{
}

void KRPeakFinderDlg::Create()
{
    platform::View* v = view.get();
    const PeakFinderSettings s = ReadPeakFinderSettings();
    if (s.absolute)
        SetRadioPair(v, kPeakAbsoluteId, kPeakRmsId);
    else
        SetRadioPair(v, kPeakRmsId, kPeakAbsoluteId);
    LButton::SetState(v, kPeakCustomId, s.customRms ? 1 : 0);
    // The sliders find their places through the ids of the placeholders that LayoutPeakFinder
    // made, and are created before they are given values.
    windowSlider.CreateAtPlaceholder(this, kPeakWindowId);
    overlapSlider.CreateAtPlaceholder(this, kPeakOverlapId);
    windowSlider.SetValue(s.windowMs);
    overlapSlider.SetValue(s.overlap);
    if (s.markCursor)
        SetRadioPair(v, kPeakCursorId, kPeakBookmarksId);
    else
        SetRadioPair(v, kPeakBookmarksId, kPeakCursorId);
    // Comes last, since it reads the button states set above and enables only sliders that already
    // have a view.
    UpdateControls();
}

void KRPeakFinderDlg::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // The window and overlap controls are live only when RMS and the custom box are both on.
    // Switching to Absolute disables the box but does not clear it, so its state returns with RMS.
    const bool rms = LButton::GetState(v, kPeakRmsId) == 1;
    const bool custom = rms && LButton::GetState(v, kPeakCustomId) == 1;
    LControl::Enable(this, kPeakCustomId, rms);
    // Labels show their state by their colour.
    LControl::EnableView(LControl::Find(v, kPeakWindowLabelId), custom);
    LControl::EnableView(LControl::Find(v, kPeakOverlapLabelId), custom);
    if (windowSlider.view)
        windowSlider.EnableControls(custom);
    if (overlapSlider.view)
        overlapSlider.EnableControls(custom);
}

void KRPeakFinderDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kPeakAbsoluteId:
    case kPeakRmsId:
    case kPeakCustomId:
        UpdateControls();
        return;
    case kPeakRestoreId:
        SetRadioPair(view.get(), kPeakAbsoluteId, kPeakRmsId);
        SetRadioPair(view.get(), kPeakCursorId, kPeakBookmarksId);
        // The same values ReadPeakFinderSettings falls back to. They change only the controls;
        // nothing is stored before OK.
        windowSlider.SetValue(50);
        overlapSlider.SetValue(50);
        UpdateControls();
        return;
    // Slider changes need no action here, because OnOK reads the values from the sliders.
    case kPeakWindowId:
    case kPeakOverlapId:
        return;
    default:
        LLayoutWindow::OnCommand(command, extra);
    }
}

bool KRPeakFinderDlg::OnOK()
{
    platform::View* v = view.get();
    PeakFinderSettings s;
    // Testing the second button of each pair makes Absolute and the cursor the choice if neither
    // is on. The custom flag is saved even with Absolute, where PeakScanBlocks ignores it.
    s.absolute = LButton::GetState(v, kPeakRmsId) != 1;
    s.customRms = LButton::GetState(v, kPeakCustomId) == 1;
    s.windowMs = windowSlider.GetValue();
    s.overlap = overlapSlider.GetValue();
    s.markCursor = LButton::GetState(v, kPeakBookmarksId) != 1;
    WritePeakFinderSettings(s);
    return true;
}

void KRPeakFinderDlg::ShowHelp()
{
    OpenHelpTopic("peakfinder");
}

void KRPeakFinderDlg::OnDestroy()
{
    // The sliders are windows of their own and go before the base class is torn down; one that was
    // never created has no view and is skipped.
    if (windowSlider.view)
        windowSlider.DestroyWindow();
    if (overlapSlider.view)
        overlapSlider.DestroyWindow();
    LLayoutWindow::OnDestroy();
}

// Returns what RunDialog reports. The scan is not started here; the dialog's only lasting effect
// is the settings OK stores.
bool RunPeakFinderDialog(platform::View* owner)
{
    KRPeakFinderDlg dialog;
    LDialogGenData record;
    SetDialogGenData(&record, 576, 325, "Peak Finder", false, LayoutPeakFinder);
    return dialog.RunDialog(owner, record);
}
