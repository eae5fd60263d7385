/*
 * Runs the pan curve dialog on one shared point record that the editor draws, the presets
 * overwrite and the output is computed from. BuildControls fills an empty record from the curve
 * file or with a flat line, and OnReady then scales it to the editor's pixel size, in which the
 * presets are built and compared. Choosing a row rewrites the points through ApplyFactoryPreset,
 * while releasing a dragged point goes through CheckPresetChoice, which only drops a row that no
 * longer fits. FillPanList turns the points into frame and pan pairs for both the preview and OK.
 * OnOK must do that before it scales the record back.
 */
#include "effects/framework/dialogs/stereo_pan_dialog.h"

#include "audio/stream/stream_time.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The index is the row number: FactoryPoints switches on it, and user presets start right after
// the last entry, at kFixedRows. Adding or moving a name means changing both of those too.
constexpr const char* kFixedRowNames[] = {
    "Select Preset",
    "Slowly Pan from Left to Right",
    "Slowly Pan from Right to Left",
    "Quickly Pan from Left to Right",
    "Quickly Pan from Right to Left",
    "Pan Everything Left",
    "Pan Everything Right",
};
// The user preset arrays are read into this many values at most.
constexpr uint64_t kArrayCapacity = 1000;

} // namespace

// The top edge gives -100, the middle 0 and the bottom 100. Truncation goes toward zero, so y = 1
// of h = 3 gives -33.33 and returns -33. A height of zero or less gives the centre instead of a
// division by zero.
int32_t StereoPanOfY(double y, double h)
{
    if (h <= 0)
        return 0;
    return int32_t(std::trunc(y / h * 200.0 - 100.0));
}

// Scales 3000 ms to the editor's width. A 60 s sound in an editor 600 wide gives 3000 * 600 /
// 60000 = 30; a 4 s sound gives 450 and is held to 300, half the width.
uint16_t QuickPanPointX(int64_t frames, int32_t rate, uint16_t w)
{
    if (rate < 1 || frames <= 0)
        return 1;
    const int64_t ms = FramesToMilliseconds(frames, rate);
    if (ms <= 0)
        return 1;
    const int64_t x = int64_t(std::trunc(3000.0 * w / double(ms)));
    // The inner max keeps the upper bound at 1 or more for widths 0 and 1, because std::clamp
    // needs a low bound that is not above the high one.
    return uint16_t(std::clamp<int64_t>(x, 1, std::max<int64_t>(1, w / 2)));
}

// The editor and the dialog share the same point record, so a drag in the editor is at once
// visible to the methods here. Both points and panList stay the caller's; the dialog deletes
// neither.
StereoPanDialog::StereoPanDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                 std::vector<PositionValue>* panList, KRCurvePoints* points)
    : KREffectDialog(play, waveform, player, kStereoPanDialogTitle, true), editor(points), points(points),
      panList(panList)
{
    promptHelpTopicForPresets = "stereopan";
}

StereoPanDialog::~StereoPanDialog()
{
    // The worker may be drawing into the editor, which goes first.
    StopWorker();
    // Members are destroyed after this body, so the editor still exists while its window goes
    // away.
    if (IsAlive())
        DestroyWindow();
}

void StereoPanDialog::SetPreviewSound(const LSoundSource& sound, LTaskContext* task)
{
    editor.GeneratePreview(sound, task);
}

void StereoPanDialog::ShowHelp()
{
    OpenHelpTopic("stereopan");
}

int StereoPanDialog::SelectedRow() const
{
    return LPullDownList::GetSelectedIndex(view.get(), kPanPresetComboId);
}

void StereoPanDialog::SelectRow(int row)
{
    LPullDownList::SetSelectedIndex(view.get(), kPanPresetComboId, row);
}

// Builds the curve in current editor pixels, with y = 0 as left and y = h as right. In an editor
// of 600 by 200 with a 60 s sound, row 3 is (0,0), (30,200), (600,200). Row 0 and unknown rows
// give the flat centre line.
std::vector<KRCurvePoint> StereoPanDialog::FactoryPoints(int row) const
{
    const uint16_t w = EditorWidth(), h = EditorHeight(), half = uint16_t(h / 2);
    const int64_t frames = playInput.IsEmpty() ? 0 : playInput->GetLength();
    const int32_t rate = playInput.IsEmpty() ? 44100 : playInput->GetRate();
    const uint16_t m = QuickPanPointX(frames, rate, w);
    switch (row) {
    case 1:
        return {{0, 0}, {w, h}};
    case 2:
        return {{0, h}, {w, 0}};
    case 3:
        return {{0, 0}, {m, h}, {w, h}};
    case 4:
        return {{0, h}, {m, 0}, {w, 0}};
    case 5:
        return {{0, 0}, {w, 0}};
    case 6:
        return {{0, h}, {w, h}};
    default:
        return {{0, half}, {w, half}};
    }
}

// Compares exactly, without tolerance, and ignores the size stored in the record. Both curves must
// therefore be in the same pixel size, or equal shapes will not match.
bool StereoPanDialog::PointsEqual(const std::vector<KRCurvePoint>& curve) const
{
    if (points->count != curve.size())
        return false;
    for (size_t i = 0; i < curve.size(); ++i)
        if (points->points[i].x != curve[i].x || points->points[i].y != curve[i].y)
            return false;
    return true;
}

// Reads a preset's points without touching the record, so that presets can be compared while the
// user's curve stays as it is. An x that runs backward is raised to its predecessor: 10, 40, 25
// becomes 10, 40, 40.
std::vector<KRCurvePoint> StereoPanDialog::StoredPoints(const char* name)
{
    char section[260];
    MakePresetKey(section, name);
    const int32_t nx = ReadSettingInt(section, "PointsX_Count", 0);
    const int32_t ny = ReadSettingInt(section, "PointsY_Count", 0);
    // The shorter array decides, so an x without its y is dropped. A missing or negative count
    // gives an empty curve.
    const int32_t n = std::clamp(std::min(nx, ny), 0, int32_t(KRCurvePoints::kMaxPoints));
    std::vector<KRCurvePoint> curve(size_t(n), KRCurvePoint{0, 0});
    for (int32_t i = 0; i < n; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "PointsX_%d", i);
        curve[size_t(i)].x = CurveCoordinate(ReadSettingInt(section, key, 0));
        std::snprintf(key, sizeof key, "PointsY_%d", i);
        curve[size_t(i)].y = CurveCoordinate(ReadSettingInt(section, key, 0));
        // In the order ReadPresetValues leaves them, so a preset matches itself.
        if (i > 0)
            curve[size_t(i)].x = std::max(curve[size_t(i)].x, curve[size_t(i - 1)].x);
    }
    return curve;
}

// Fixed rows are tried first, so a user preset with the same points as a factory row is shown as
// the factory row. The middle point of the quick rows depends on the sound's length, so a curve
// made for one sound may match no row for another.
int StereoPanDialog::MatchingRow()
{
    for (int row = 0; row < kFixedRows; ++row)
        if (PointsEqual(FactoryPoints(row)))
            return row;
    platform::View* v = view.get();
    const int items = LPullDownList::GetItemCount(v, kPanPresetComboId);
    // The user rows lie between the fixed ones and "Save Preset...", "Delete Preset".
    for (int row = kFixedRows; row < items - 2; ++row) {
        char text[260];
        LPullDownList::GetItemText(v, kPanPresetComboId, row, text);
        if (PointsEqual(StoredPoints(text)))
            return row;
    }
    return 0;
}

void StereoPanDialog::BuildControls()
{
    platform::View* v = view.get();
    // 1.
    AddPaintControlHost(this, kPanEditorId);
    // The editor takes over the paint control made just above under the same id, so the host has
    // to be added first.
    editor.Create(this, kPanEditorId);
    editor.SetSound(waveformInput);
    LTextStatic::CreateStyled(this, kPanPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kPanPresetComboId);
    // These go in before the user presets, so that a row below kFixedRows can be used directly as
    // a factory index.
    for (const char* name : kFixedRowNames)
        LPullDownList::AddItem(v, kPanPresetComboId, name);
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectionChangeCommand(v, kPanPresetComboId, kEffectPresetChangedCommand);
    LButton::CreatePushButton(this, kPanFlatButtonId, "Set Flat");
    // 2.
    if (points->count == 0) {
        // Only an empty record comes here. If the caller brought points, the reference size stays
        // 0 and OnOK leaves the record in the editor's size.
        const double scale = GetBackingScaleFactor(v);
        int32_t fw = 0, fh = 0;
        if (nsWindow) {
            const platform::Rect frame = nsWindow->Frame();
            fw = RoundAddHalfTruncate(frame.width * scale);
            fh = RoundAddHalfTruncate(frame.height * scale);
        }
        referenceWidth = uint16_t(std::clamp(fw, 0, 0xffff));
        referenceHeight = uint16_t(std::clamp(fh, 0, 0xffff));
        points->width = referenceWidth;
        points->height = referenceHeight;
        const std::string file = CurveFilePath(kStereoPanCurveFile);
        if (!file.empty() && FileExists(file.c_str()))
            ReadCurveFile(points, file.c_str());
        else
            points->SetFlat();
        // The editor may not have its size yet; FillPanList then falls back on the record's width
        // and height set above.
        if (panList && panList->empty())
            FillPanList();
    }
    // 3.
    SelectRow(MatchingRow());
}

// Sizes come from the character metrics, so the layout follows the font: a line of 20 pixels gives
// controls of 1.23 * 20 = 24.6, rounded to 25.
void StereoPanDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t high = RoundAddHalfTruncate(1.23 * line);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    table->BeginRow();
    table->AddCell(new LGUILayoutControlCell(kPanEditorId, 0, RoundAddHalfTruncate(7 * line), 100, 100));
    table->EndRow();
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    LGUILayoutTable* presets = table->AddNestedTable(this);
    presets->AddCell(new LGUILayoutControlCell(kPanPresetLabelId, RoundAddHalfTruncate(10 * a), high, 0, 0));
    presets->AddCell(
        new LGUILayoutControlCell(kPanPresetComboId, RoundAddHalfTruncate(34 * a), high, 100, 0));
    presets->AddStandardSpacing();
    presets->AddCell(new LGUILayoutControlCell(kPanFlatButtonId, RoundAddHalfTruncate(14 * a), high, 0, 0));
}

void StereoPanDialog::OnReady()
{
    KREffectDialog::OnReady();
    // The graph size has to be current before it is compared with the record's size below and used
    // to build the factory curves.
    editor.UpdateSizeFromView();
    editor.OnSize();
    // The selection's waveform behind the curve, on the worker: a long
    // selection keeps the window answering and can be given up.
    BuildPreviewSound();
    // The record comes to the editor's size, where the presets, their
    // matching and the nodes work; OK brings it back to the reference size.
    const bool resized = points->width != EditorWidth() || points->height != EditorHeight();
    if (resized)
        points->BringToSize(EditorWidth(), EditorHeight());
    const std::string file = CurveFilePath(kStereoPanCurveFile);
    if (file.empty() || !FileExists(file.c_str())) {
        // Without a curve file the dialog starts on the flat centre line. ApplyFactoryPreset
        // already redraws and reports the change, hence the early return.
        SelectRow(0);
        ApplyFactoryPreset();
        return;
    }
    if (resized) {
        editor.Redraw();
        // The match made in BuildControls saw the points before they were scaled, so it is
        // repeated in the editor's size.
        SelectRow(MatchingRow());
        ValuesChanged();
    }
}

// Applies whatever row is selected: fixed rows are copied into the record here, user rows go
// through the base's ApplySelectedPreset. Rows from 1 up leave their text in currentName; row 0 is
// only a prompt, so it clears the name.
void StereoPanDialog::ApplyFactoryPreset()
{
    const int row = SelectedRow();
    if (row >= 0 && row < kFixedRows) {
        const std::vector<KRCurvePoint> curve = FactoryPoints(row);
        // A factory curve has two or three points, so it fits the record's array.
        points->count = curve.size();
        std::copy(curve.begin(), curve.end(), points->points);
    } else {
        ApplySelectedPreset();
    }
    if (editor.view)
        editor.Redraw();
    ValuesChanged();
    if (row >= 1)
        LPullDownList::GetItemText(view.get(), kPanPresetComboId, row, currentName);
    else
        currentName[0] = 0;
}

// Unlike MatchingRow this looks at the selected row alone, so a drag that happens to reproduce
// another preset still ends on row 0. Row 0 itself has nothing to lose.
void StereoPanDialog::CheckPresetChoice()
{
    const int row = SelectedRow();
    if (row <= 0)
        return;
    std::vector<KRCurvePoint> curve;
    bool known = true;
    if (row >= kFixedRows) {
        char text[260];
        LPullDownList::GetItemText(view.get(), kPanPresetComboId, row, text);
        curve = StoredPoints(text);
    } else if (row <= 6) {
        curve = FactoryPoints(row);
    } else {
        known = false;
    }
    if (known && PointsEqual(curve))
        return;
    currentName[0] = 0;
    SelectRow(0);
}

void StereoPanDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kEffectPresetChangedCommand: {
        // Row and count are taken before the base handles the command, so the test below sees the
        // list the user chose from. With three user presets there are 12 rows: 0 to 6 fixed, 7 to
        // 9 the user's, 10 and 11 the base's.
        const int row = SelectedRow();
        const int items = LPullDownList::GetItemCount(view.get(), kPanPresetComboId);
        KREffectDialog::OnCommand(command, extra);
        // "Save Preset..." and "Delete Preset" are the base's alone.
        if (row >= 0 && row >= items - 2)
            return;
        ApplyFactoryPreset();
        return;
    }
    case kPanFlatButtonId:
        SelectRow(0);
        ApplyFactoryPreset();
        return;
    default:
        KREffectDialog::OnCommand(command, extra);
    }
}

void StereoPanDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    switch (id) {
    case int32_t(kPreviewPlayPositionMessage):
        SetPlayPosition(p2);
        return;
    case kCurveReleaseMessage:
        ValuesChanged();
        CheckPresetChoice();
        return;
    default:
        KREffectDialog::OnMessage(id, p1, p2);
    }
}

// Clears the list before checking anything, so without a sound, points or a size the caller gets
// an empty list and not an old one. For 2,646,000 frames in an editor of 600 by 200, point
// (150,50) becomes frame 661,500 with pan -50. A point at x = w lands on the length itself, one
// past the last frame.
void StereoPanDialog::FillPanList()
{
    if (!panList)
        return;
    panList->clear();
    const int64_t length = playInput.IsEmpty() ? 0 : playInput->GetLength();
    const double w = EditorWidth() ? EditorWidth() : points->width,
                 h = EditorHeight() ? EditorHeight() : points->height;
    if (length == 0 || points->count == 0 || w <= 0 || h <= 0)
        return;
    for (uint64_t i = 0; i < points->count; ++i) {
        PositionValue node;
        node.position = int64_t(std::trunc(points->points[i].x / w * double(length)));
        node.value = StereoPanOfY(points->points[i].y, h);
        panList->push_back(node);
    }
}

// Refreshes the caller's list as a side effect, so the preview plays the same nodes that OK would
// hand over. A null input is passed on as an empty source.
void StereoPanDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    FillPanList();
    StereoPanProcess pan;
    if (panList)
        pan.points = *panList;
    pan.CreateStream(out, input ? *input : LSoundSource());
}

bool StereoPanDialog::OnOK()
{
    // This must precede the scaling, because FillPanList divides by the editor's width. With an
    // editor 600 wide and a reference of 1000, x = 300 is the middle; after scaling it is 500,
    // which would come out at 83 percent.
    FillPanList();
    if (referenceWidth && referenceHeight)
        points->BringToSize(referenceWidth, referenceHeight);
    const std::string file = CurveFilePath(kStereoPanCurveFile);
    if (!file.empty())
        WriteCurveFile(*points, file.c_str());
    char section[260];
    std::snprintf(section, sizeof section, "EffectPresets\\%s", kStereoPanEffectTitle);
    WriteSettingInt(section, "SelectedPreset", SelectedRow());
    return true;
}

// Stores the points as two parallel arrays of equal length, in editor pixels. StoredPoints and
// ReadPresetValues rely on these two names.
void StereoPanDialog::WritePresetValues()
{
    std::vector<int32_t> xs, ys;
    for (uint64_t i = 0; i < points->count; ++i) {
        xs.push_back(points->points[i].x);
        ys.push_back(points->points[i].y);
    }
    WriteValueArray("PointsX", xs.data(), int32_t(xs.size()));
    WriteValueArray("PointsY", ys.data(), int32_t(ys.size()));
}

// Overwrites the record's points but not its width and height, so the stored values are taken as
// coordinates in the present size. A null name counts as an empty one.
void StereoPanDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    std::vector<int32_t> xs(kArrayCapacity, 0), ys(kArrayCapacity, 0);
    uint64_t nx = 0, ny = 0;
    ReadValueArray("PointsX", xs.data(), &nx, 0, kArrayCapacity);
    ReadValueArray("PointsY", ys.data(), &ny, 0, kArrayCapacity);
    // The editor never holds more than 64 points; more are not taken. The
    // values are the user's settings: held to the record's range and order
    // as a curve file's are.
    const uint64_t n = std::min<uint64_t>(std::min(nx, ny), KRCurvePoints::kMaxPoints);
    for (uint64_t i = 0; i < n; ++i)
        points->points[i] = {CurveCoordinate(xs[i]), CurveCoordinate(ys[i])};
    // The count goes in before the ordering step, which has only the record to go by.
    points->count = n;
    points->MakeXNonDecreasing();
}
