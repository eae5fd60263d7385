/*
 * Turns a curve drawn in the editor into a list of sound frames with speed factors, which the
 * preview and the caller use. One point record is shared by the editor, the factory shapes, the
 * stored presets and the saved file. Its coordinates are relative to the editor's size, so that
 * size has to be known before points are loaded or converted. The list is rebuilt from the record
 * for each preview and again on OK, so it follows the latest curve.
 */
#include "effects/framework/dialogs/pitch_speed_profile.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const kNames[kPitchSpeedBuiltInPresets] = {
    "Select Preset", "Fast to Slow", "Slow to Fast", "Speed Up All", "Slow Down All", "0 to 20% increase",
    "0 to 10% decrease",
};

// The position in this array is the mode number. OnCommand gets the same number by subtracting the
// first id, so the ids must stay consecutive and in this order.
constexpr int32_t kModeIds[] = {kProfilePitchAndSpeedId, kProfilePitchId, kProfileSpeedId};

} // namespace

double ProfileSpeedFactor(uint16_t y, uint16_t height)
{
    if (height == 0)
        return 1.0;
    // The top edge is double speed, the middle is unchanged and the bottom is half speed. With
    // height 200, y = 50 gives 1.5, y = 100 gives 1.0, y = 150 gives 0.75 and y = 200 gives 0.5.
    // Both formulas meet at 1.0 in the middle, so the curve has no jump there.
    const double v = double(y) / double(height);
    // The half towards double speed is twice as steep as the other.
    return v < 0.5 ? 2.0 - 2.0 * v : 1.5 - v;
}

int64_t ProfileFrame(uint16_t x, uint16_t width, int64_t length)
{
    if (width == 0)
        return 0;
    // The position scales with the sound: x = 100 of width 400 in 44100 frames is frame 11025. A
    // point on the right edge gives the length itself, one past the last frame.
    return int64_t(std::trunc(double(x) / double(width) * double(length)));
}

std::vector<ProfilePoint> CollectProfilePoints(const KRCurvePoints& curve, uint16_t width, uint16_t height,
                                               int64_t length)
{
    std::vector<ProfilePoint> points;
    // Without an area or a sound the result is an empty list, not a set of points piled up on
    // frame 0.
    if (width == 0 || height == 0 || length <= 0)
        return points;
    // The count is capped at the size of the point array, so a larger count cannot lead the loop
    // past its end.
    const uint64_t n = std::min<uint64_t>(curve.count, KRCurvePoints::kSlots);
    for (uint64_t i = 0; i < n; ++i)
        points.push_back({ProfileFrame(curve.points[i].x, width, length),
                          ProfileSpeedFactor(curve.points[i].y, height)});
    return points;
}

bool ApplyFactoryProfile(KRCurvePoints* curve, int32_t index)
{
    if (!curve || index < 0 || index >= kPitchSpeedBuiltInPresets)
        return false;
    // The shapes are built from the record's own width and height, so the caller sets those first.
    const uint16_t w = curve->width, h = curve->height, half = uint16_t(h / 2);
    // The rows follow the order of kNames. For "0 to 20% increase" and height 200, the end point
    // is at y = 80, which ProfileSpeedFactor turns into 1.2; for "0 to 10% decrease" it is at y =
    // 120, which gives 0.9.
    const KRCurvePoint shapes[kPitchSpeedBuiltInPresets][2] = {
        {{0, half}, {w, half}},
        {{0, 0}, {w, h}},
        {{0, h}, {w, 0}},
        {{0, 0}, {w, 0}},
        {{0, h}, {w, h}},
        {{0, half}, {w, uint16_t(2 * h / 5)}},
        {{0, half}, {w, uint16_t(3 * h / 5)}},
    };
    curve->count = 2;
    curve->points[0] = shapes[index][0];
    curve->points[1] = shapes[index][1];
    return true;
}

const char* FactoryProfileName(int32_t index)
{
    return index >= 0 && index < kPitchSpeedBuiltInPresets ? kNames[index] : nullptr;
}

int32_t ProfileEditorHeightPoints(double backingScale)
{
    // The scale is turned into dots per inch on a base of 72. Scale 1.0 gives 72 and a height of
    // 250, 1.5 gives 108 and 390, 1.75 gives 126 and 270, and 2.0 gives 144 and 176.
    const int64_t d = int64_t(std::trunc(backingScale * 72.0));
    if (d < 96)
        return 250;
    if (d < 120)
        return 390;
    if (d < 144)
        return 270;
    return 176;
}

void SetProfilePresetPoints(KRCurvePoints* curve, const std::vector<int32_t>& xs, const std::vector<int32_t>& ys)
{
    if (!curve)
        return;
    // A stored preset may hold more points than the record has places.
    const size_t n = std::min({xs.size(), ys.size(), size_t(KRCurvePoints::kSlots)});
    for (size_t i = 0; i < n; ++i)
        curve->points[i] = {uint16_t(xs[i]), uint16_t(ys[i])};
    // The shorter array decides the count, so five x values with four y values make four points.
    // The record's width and height are not touched.
    curve->count = n;
}

std::string PitchSpeedProfilePath()
{
    return CurveFilePath(kPitchSpeedProfileFile);
}

void LoadPitchSpeedProfile(KRCurvePoints* curve)
{
    const std::string path = PitchSpeedProfilePath();
    ReadCurveFile(curve, path.empty() ? nullptr : path.c_str());
}

bool SavePitchSpeedProfile(const KRCurvePoints& curve)
{
    const std::string path = PitchSpeedProfilePath();
    // An empty path counts as a failed save, and no write is tried.
    return !path.empty() && WriteCurveFile(curve, path.c_str());
}

// ---- the dialog ----

PitchSpeedProfileDialog::PitchSpeedProfileDialog(const LSoundSource& play, const LSoundSource& waveform,
                                                 LSoundPlayer* player, int32_t* mode, LRatePointList* profile,
                                                 KRCurvePoints* points)
    : KREffectDialog(play, waveform, player, kPitchSpeedProfileTitle, true), editor(points), mode(mode),
      profile(profile), points(points)
{
    promptHelpTopicForPresets = "speedpitch";
}

PitchSpeedProfileDialog::~PitchSpeedProfileDialog()
{
    // The worker may be drawing into the editor, which goes first.
    StopWorker();
    if (IsAlive())
        DestroyWindow();
}

void PitchSpeedProfileDialog::ShowHelp()
{
    OpenHelpTopic("speedpitch");
}

void PitchSpeedProfileDialog::SetPreviewSound(const LSoundSource& sound, LTaskContext* task)
{
    editor.GeneratePreview(sound, task);
}

void PitchSpeedProfileDialog::RedrawEditor()
{
    // Without a view there is nothing to redraw.
    if (editor.view)
        editor.Redraw();
}

int32_t PitchSpeedProfileDialog::EditorHeightPoints() const
{
    return ProfileEditorHeightPoints(view ? GetBackingScaleFactor(view.get()) : 1.0);
}

void PitchSpeedProfileDialog::BuildControls()
{
    platform::View* v = view.get();
    // 1.
    AddPaintControlHost(this, kProfileEditorId);
    editor.Create(this, kProfileEditorId);
    editor.SetSound(waveformInput);
    // 2.
    LTextStatic::CreateStyled(this, kProfilePresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kProfilePresetComboId);
    for (int32_t i = 0; i < kPitchSpeedBuiltInPresets; ++i)
        LPullDownList::AddItem(v, kProfilePresetComboId, FactoryProfileName(i));
    // User presets are added after the factory rows. ApplyFactoryProfile relies on this when it
    // takes rows from kPitchSpeedBuiltInPresets upwards as stored presets.
    if (offersPresets)
        AddUserPresets();
    // The row is selected before the change command is attached, so building the dialog does not
    // apply a preset.
    LPullDownList::SetSelectedIndex(v, kProfilePresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kProfilePresetComboId, kEffectPresetChangedCommand);
    // 3.
    LButton::CreatePushButton(this, kProfileFlatButtonId, "Set Flat");
    LGroup::Create(this, kProfileModeGroupId, "Mode");
    LButton::StartRadioGroup(this);
    const char* names[] = {"Pitch & Speed", "Pitch", "Speed"};
    for (int i = 0; i < 3; ++i)
        LButton::CreateRadioButton(this, kModeIds[i], names[i], 0, 0, 160, 20);
    const int32_t m = mode ? *mode : 0;
    // A null mode checks the first button; any number other than 0 and 1 checks "Speed".
    const int checked = m == 0 ? 0 : m == 1 ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        LButton::SetState(v, kModeIds[i], i == checked ? 1 : 0);
}

void PitchSpeedProfileDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const double scale = view ? GetBackingScaleFactor(view.get()) : 1.0;
    const int32_t rowHeight = RoundAddHalfTruncate(1.23 * line), label = RoundAddHalfTruncate(8 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    // 4. The editor fills the top at its height for the screen.
    table->BeginRow();
    // The height is in points and the cell wants pixels, hence the factor: at scale 2.0, 176
    // points become 352.
    table->AddCell(new LGUILayoutControlCell(kProfileEditorId, 0,
                                             RoundAddHalfTruncate(EditorHeightPoints() * scale), 100, 0));
    table->EndRow();
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    LGUILayoutTable* presets = table->AddNestedTable(this);
    presets->AddCell(new LGUILayoutControlCell(kProfilePresetLabelId, label, rowHeight, 0, 0));
    presets->AddCell(
        new LGUILayoutControlCell(kProfilePresetComboId, RoundAddHalfTruncate(30 * a), rowHeight, 100, 0));
    presets->AddStandardSpacing();
    presets->AddCell(
        new LGUILayoutControlCell(kProfileFlatButtonId, RoundAddHalfTruncate(14 * a), rowHeight, 0, 0));
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    LGroupBoxTable* group = AddSubTableRow(table, kProfileModeGroupId);
    group->Begin(this);
    group->BeginRow();
    for (int32_t id : kModeIds)
        group->AddCell(new LGUILayoutControlCell(id, RoundAddHalfTruncate(16 * a), rowHeight, 33, 0));
    group->EndRow();
    group->End();
}

void PitchSpeedProfileDialog::OnReady()
{
    KREffectDialog::OnReady();
    // 5. The record comes to the editor's size, its last point at the end.
    editor.UpdateSizeFromView();
    editor.OnSize();
    points->BringToSize(EditorWidth(), EditorHeight());
    // 6. A saved curve is read in this editor's coordinates.
    const std::string file = PitchSpeedProfilePath();
    // Without a saved file the curve starts flat, even if the caller's record already held points.
    if (!file.empty() && FileExists(file.c_str()))
        LoadPitchSpeedProfile(points);
    else
        points->SetFlat();
    // 7.
    CollectProfilePoints();
    RedrawEditor();
    BuildPreviewSound();
    ValuesChanged();
}

void PitchSpeedProfileDialog::CollectProfilePoints()
{
    if (!profile)
        return;
    // The list is emptied first because this runs again and again, and points would otherwise pile
    // up. With no sound the length is 0 and the list stays empty.
    profile->Clear();
    const int64_t length = waveformInput.IsEmpty() ? 0 : waveformInput->GetLength();
    for (const ProfilePoint& p : ::CollectProfilePoints(*points, EditorWidth(), EditorHeight(), length))
        profile->Add(p.frame, p.factor);
}

void PitchSpeedProfileDialog::ApplyFactoryProfile()
{
    const int row = LPullDownList::GetSelectedIndex(view.get(), kProfilePresetComboId);
    // The size must be stored before the call below, which takes the corner points of its shapes
    // from it.
    points->width = EditorWidth();
    points->height = EditorHeight();
    // The free function refuses rows outside the factory range. Of those, only rows past the range
    // are stored presets; -1, no selection, applies nothing.
    if (!::ApplyFactoryProfile(points, row) && row >= kPitchSpeedBuiltInPresets)
        ApplySelectedPreset();
    ValuesChanged();
    RedrawEditor();
}

void PitchSpeedProfileDialog::OnCommand(int command, int extra)
{
    // Both numbers are taken before the base runs, since saving or deleting a preset there may
    // change the list. With 7 factory rows, 3 user presets and the 2 command rows there are 12
    // items, so rows 0 to 9 are applied.
    const int row = LPullDownList::GetSelectedIndex(view.get(), kProfilePresetComboId);
    const int items = LPullDownList::GetItemCount(view.get(), kProfilePresetComboId);
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kEffectPresetChangedCommand:
        // "Save Preset..." and "Delete Preset" are the base's.
        if (row >= 0 && row < items - 2)
            ApplyFactoryProfile();
        return;
    case kProfileFlatButtonId:
        // "Set Flat" works through the list: ApplyFactoryProfile reads the selection back, and row
        // 0 is the shape with both points at half height.
        LPullDownList::SetSelectedIndex(view.get(), kProfilePresetComboId, 0);
        ApplyFactoryProfile();
        return;
    case kProfilePitchAndSpeedId:
    case kProfilePitchId:
    case kProfileSpeedId:
        if (mode)
            *mode = command - kProfilePitchAndSpeedId;
        ValuesChanged();
        RedrawEditor();
        return;
    default:
        return;
    }
}

void PitchSpeedProfileDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    switch (id) {
    case int32_t(kPreviewPlayPositionMessage):
        // The position travels in p2. This message and the curve release end here and are not
        // passed on to the base.
        SetPlayPosition(p2);
        return;
    case kCurveReleaseMessage:
        // The curve was edited.
        ValuesChanged();
        RedrawEditor();
        return;
    default:
        KREffectDialog::OnMessage(id, p1, p2);
    }
}

void PitchSpeedProfileDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    CollectProfilePoints();
    const LSoundSource in = input ? *input : LSoundSource();
    // The output starts as the unprocessed input, so an early return still leaves a valid result.
    out = in;
    if (in.IsEmpty() || !profile)
        return;
    PitchSpeedProfileProcess process;
    process.points = *profile;
    // A null mode counts as 0, and numbers outside 0..2 are brought to the nearest end before the
    // cast to unsigned.
    process.mode = uint32_t(std::clamp(mode ? *mode : 0, 0, 2));
    process.stretched = 1;
    process.CreateStream(out, in);
}

bool PitchSpeedProfileDialog::OnOK()
{
    // The caller's list is brought up to date before the dialog closes. The result is true whether
    // or not the curve file could be written.
    CollectProfilePoints();
    // A file held elsewhere, or one that cannot be written, is skipped.
    SavePitchSpeedProfile(*points);
    return true;
}

void PitchSpeedProfileDialog::WritePresetValues()
{
    std::vector<int32_t> xs, ys;
    // The two arrays are paired by index, so they are filled in the same pass. The second
    // condition keeps the loop within the record's places.
    for (uint64_t i = 0; i < points->count && i < uint64_t(KRCurvePoints::kSlots); ++i) {
        xs.push_back(points->points[i].x);
        ys.push_back(points->points[i].y);
    }
    WriteValueArray("PointsX", xs.data(), int32_t(xs.size()));
    WriteValueArray("PointsY", ys.data(), int32_t(ys.size()));
}

void PitchSpeedProfileDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    // Room for more than the record holds: a longer preset keeps its first 254.
    std::vector<int32_t> xs(4096), ys(4096);
    uint64_t nx = 0, ny = 0;
    ReadValueArray("PointsX", xs.data(), &nx, 0, xs.size());
    ReadValueArray("PointsY", ys.data(), &ny, 0, ys.size());
    // The buffers are cut to the number of values read, otherwise their unused zeros would become
    // points at the top left corner.
    xs.resize(nx);
    ys.resize(ny);
    SetProfilePresetPoints(points, xs, ys);
}
