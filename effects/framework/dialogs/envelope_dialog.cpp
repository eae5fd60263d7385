/*
 * Edits a volume curve over the waveform and turns it into the points of a fade effect. Editor and
 * dialog share one record of points in pixels, with y counted downwards: the bottom edge is
 * silence, the middle leaves the level unchanged and the top doubles it. BuildControls prepares
 * the record at the window's size, OnReady brings it to the editor's size and OnOK brings it back
 * before saving. In between, points are read as editor pixels, and FillEffect converts them
 * whenever a stream is made or OK is pressed.
 */
#include "effects/framework/dialogs/envelope_dialog.h"

#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The order is tied to the switch in ApplyFactoryPreset, which picks the curve by row number.
constexpr const char* kFixedRowNames[] = {"Select Preset", "Fade In", "Fade Out", "Fade In / Fade Out"};
// The position of an id is the value stored in effect->curve. The ids must also be consecutive,
// because OnCommand gets the same number by subtracting the first one.
constexpr int32_t kShapeIds[] = {kEnvelopeLinearId, kEnvelopeLogarithmicId, kEnvelopeExponentialId,
                                 kEnvelopeSinusoidalId};

} // namespace

// The editor is given the same record the dialog keeps, so a point dragged in the editor is at
// once what FillEffect and OnOK read.
EnvelopeDialog::EnvelopeDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                               FadeEffect* effect, KRCurvePoints* points)
    : KREffectDialog(play, waveform, player, kEnvelopeDialogTitle, true), editor(points), points(points),
      effect(effect)
{
    promptHelpTopicForPresets = "envelope";
}

EnvelopeDialog::~EnvelopeDialog()
{
    // The worker may be drawing into the editor, which goes first.
    StopWorker();
    if (IsAlive())
        DestroyWindow();
}

FadeAdvancedDialog::~FadeAdvancedDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void EnvelopeDialog::Destroy()
{
    KREffectDialog::Destroy();
}

// The task goes along to the editor so that building the picture of a long sound can be given up
// midway.
void EnvelopeDialog::SetPreviewSound(const LSoundSource& sound, LTaskContext* task)
{
    editor.GeneratePreview(sound, task);
}

void EnvelopeDialog::ShowHelp()
{
    OpenHelpTopic("envelope");
}

// The curve can change before the editor has a view; there is nothing to draw then.
void EnvelopeDialog::RedrawEditor()
{
    if (editor.view)
        editor.Redraw();
}

// Replaces the whole curve without checking the capacity, so a list must not exceed kMaxPoints;
// the callers here pass two or three points, from left to right. Redrawing and ValuesChanged are
// left to the caller.
void EnvelopeDialog::SetCurve(std::initializer_list<KRCurvePoint> curve)
{
    points->count = 0;
    for (const KRCurvePoint& p : curve)
        points->points[points->count++] = p;
}

void EnvelopeDialog::BuildControls()
{
    platform::View* v = view.get();
    // 1.
    AddPaintControlHost(this, kEnvelopeEditorId);
    editor.Create(this, kEnvelopeEditorId);
    editor.SetSound(waveformInput);
    LTextStatic::CreateStyled(this, kEnvelopeShapeLabelId, "Interpolation:", LTextStaticStyle{});
    LButton::StartRadioGroup(this);
    const char* shapeNames[] = {"Linear", "Logarithmic", "Exponential", "Sinusoidal"};
    for (int i = 0; i < 4; ++i)
        LButton::CreateRadioButton(this, kShapeIds[i], shapeNames[i], 0, 0, 120, 20);
    LTextStatic::CreateStyled(this, kEnvelopePresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kEnvelopePresetComboId);
    for (const char* name : kFixedRowNames)
        LPullDownList::AddItem(v, kEnvelopePresetComboId, name);
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, kEnvelopePresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kEnvelopePresetComboId, kEffectPresetChangedCommand);
    LButton::CreatePushButton(this, kEnvelopeFlatButtonId, "Set Flat");
    // 2.
    for (int i = 0; i < 4; ++i)
        LButton::SetState(v, kShapeIds[i], effect && effect->curve == uint32_t(i) ? 1 : 0);
    // 3.
    const double scale = GetBackingScaleFactor(v);
    // The reference size is the window's frame in backing pixels: 640 by 480 at scale 2 gives 1280
    // by 960. It is held to 16 bits like the points' coordinates, and stays 0 by 0 without a
    // window. OnOK returns the record to this size before saving.
    int32_t fw = 0, fh = 0;
    if (nsWindow) {
        const platform::Rect frame = nsWindow->Frame();
        fw = RoundAddHalfTruncate(frame.width * scale);
        fh = RoundAddHalfTruncate(frame.height * scale);
    }
    referenceWidth = uint16_t(std::clamp(fw, 0, 0xffff));
    referenceHeight = uint16_t(std::clamp(fh, 0, 0xffff));
    points->BringToSize(referenceWidth, referenceHeight);
    // 4.
    const std::string file = CurveFilePath(kEnvelopeCurveFile);
    if (!file.empty() && FileExists(file.c_str())) {
        ReadCurveFile(points, file.c_str());
    } else {
        // The size is set before SetFlat, which takes no arguments and has only the record's own
        // size to go by.
        points->width = referenceWidth;
        points->height = referenceHeight;
        points->SetFlat();
    }
    // 5.
    char remembered[kSettingTextSize];
    // The preset is remembered by its text, not its row, because rows shift as user presets come
    // and go. If no row has that text any more, row 0 stays selected.
    ReadSettingString(kSettingsCurrentUser, kEnvelopePresetSection, "SelectedPreset", "", remembered);
    if (remembered[0]) {
        const int items = LPullDownList::GetItemCount(v, kEnvelopePresetComboId);
        // The last two rows are left out of the search, as they are actions rather than presets.
        for (int i = 0; i < items - 2; ++i) {
            char text[260];
            if (std::strcmp(LPullDownList::GetItemText(v, kEnvelopePresetComboId, i, text), remembered) ==
                0) {
                LPullDownList::SetSelectedIndex(v, kEnvelopePresetComboId, i);
                // A fixed row is only shown as selected, so the curve loaded above stays,
                // including changes made by hand. A user preset is read again from the settings
                // and replaces that curve.
                if (i >= kFixedRows)
                    ApplySelectedPreset();
                break;
            }
        }
    }
}

void EnvelopeDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t rowHeight = RoundAddHalfTruncate(1.23 * line), label = RoundAddHalfTruncate(14 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    table->BeginRow();
    // This row alone has a height weight, so the editor takes all extra height and never asks for
    // less than about seven text lines.
    table->AddCell(new LGUILayoutControlCell(kEnvelopeEditorId, 0, RoundAddHalfTruncate(7 * line), 100, 100));
    table->EndRow();
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    LGUILayoutTable* shapes = table->AddNestedTable(this);
    shapes->AddCell(new LGUILayoutControlCell(kEnvelopeShapeLabelId, label, rowHeight, 0, 0));
    // Four buttons at weight 25 share the spare width equally.
    for (int32_t id : kShapeIds)
        shapes->AddCell(new LGUILayoutControlCell(id, RoundAddHalfTruncate(13 * a), rowHeight, 25, 0));
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    LGUILayoutTable* presets = table->AddNestedTable(this);
    presets->AddCell(new LGUILayoutControlCell(kEnvelopePresetLabelId, label, rowHeight, 0, 0));
    presets->AddCell(
        new LGUILayoutControlCell(kEnvelopePresetComboId, RoundAddHalfTruncate(30 * a), rowHeight, 100, 0));
    presets->AddStandardSpacing();
    presets->AddCell(
        new LGUILayoutControlCell(kEnvelopeFlatButtonId, RoundAddHalfTruncate(14 * a), rowHeight, 0, 0));
}

// Brings the points to the editor's real size and tells whether anything had to change. The editor
// must take its size from the view first, or the comparison would use an outdated one.
bool EnvelopeDialog::FitToEditor()
{
    editor.UpdateSizeFromView();
    editor.OnSize();
    const uint16_t w = EditorWidth(), h = EditorHeight();
    if (w == points->width && h == points->height)
        return false;
    points->BringToSize(w, h);
    RedrawEditor();
    return true;
}

void EnvelopeDialog::OnReady()
{
    KREffectDialog::OnReady();
    // The editor takes its size first; its picture of the selection's
    // waveform is built on the worker, so a long selection keeps the window
    // answering and can be given up.
    const bool fitted = FitToEditor();
    BuildPreviewSound();
    // ValuesChanged is needed only if the points were moved to a new size.
    if (fitted)
        ValuesChanged();
}

void FadeAdvancedDialog::OnReady()
{
    // The record first comes to the editor's size, as the Envelope dialog's
    // ready step does, so OK scales from the size the points are in.
    EnvelopeDialog::OnReady();
    SetTitle(kFadeAdvancedDialogTitle);
    // Row 2 is "Fade Out", so this dialog opens on a fade from the unchanged level to silence,
    // whatever curve BuildControls loaded. The row is selected first because ApplyFactoryPreset
    // reads it from the list.
    LPullDownList::SetSelectedIndex(view.get(), kEnvelopePresetComboId, 2);
    ApplyFactoryPreset();
}

// Lays the curve of the selected row in editor pixels. With a height of 200, y = 100 gives gain 1
// and y = 200 gives gain 0, so "Fade In" runs from the bottom left corner to the middle of the
// right edge.
void EnvelopeDialog::ApplyFactoryPreset()
{
    const int row = LPullDownList::GetSelectedIndex(view.get(), kEnvelopePresetComboId);
    const uint16_t w = EditorWidth(), h = EditorHeight(), half = uint16_t(h / 2);
    switch (row) {
    case 0:
        SetCurve({{0, half}, {w, half}});
        break;
    case 1:
        SetCurve({{0, h}, {w, half}});
        break;
    case 2:
        SetCurve({{0, half}, {w, h}});
        break;
    case 3:
        // Silence at both ends with the unchanged level halfway, made of three points.
        SetCurve({{0, h}, {uint16_t(w / 2), half}, {w, h}});
        break;
    default:
        // Rows past the fixed ones are user presets, which the base applies; the redraw and
        // ValuesChanged below serve them too.
        ApplySelectedPreset();
        break;
    }
    RedrawEditor();
    ValuesChanged();
}

// The shape is kept twice: the effect uses it for the sound, the editor for the drawn line. Both
// must be set together or the picture would not match what is heard.
void EnvelopeDialog::SetInterpolation(uint32_t shape)
{
    if (effect)
        effect->curve = shape;
    editor.shape = int32_t(shape);
    RedrawEditor();
    ValuesChanged();
}

void EnvelopeDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kEnvelopeFlatButtonId:
        SetCurve({{0, uint16_t(EditorHeight() / 2)}, {EditorWidth(), uint16_t(EditorHeight() / 2)}});
        RedrawEditor();
        // Row 0 is selected before the call because ApplyFactoryPreset goes by the list: with a
        // user preset still selected, it would load that preset over the flat line.
        LPullDownList::SetSelectedIndex(view.get(), kEnvelopePresetComboId, 0);
        ApplyFactoryPreset();
        return;
    case kEnvelopeLinearId:
    case kEnvelopeLogarithmicId:
    case kEnvelopeExponentialId:
    case kEnvelopeSinusoidalId:
        SetInterpolation(uint32_t(command - kEnvelopeLinearId));
        return;
    case kEffectPresetChangedCommand: {
        // Both numbers are taken before the base acts, since saving or deleting a preset can
        // change the list. With four fixed rows, one user preset and the two action rows there are
        // 7 items, so rows 5 and 6 stop after the base's part.
        const int row = LPullDownList::GetSelectedIndex(view.get(), kEnvelopePresetComboId);
        const int items = LPullDownList::GetItemCount(view.get(), kEnvelopePresetComboId);
        KREffectDialog::OnCommand(command, extra);
        // "Save Preset..." and "Delete Preset" are the base's alone.
        if (row >= 0 && row >= items - 2)
            return;
        ApplyFactoryPreset();
        return;
    }
    default:
        KREffectDialog::OnCommand(command, extra);
    }
}

void EnvelopeDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    switch (id) {
    case int32_t(kPreviewPlayPositionMessage):
        SetPlayPosition(p2);
        return;
    case kCurveReleaseMessage:
    case kCurveChangedMessage:
        ValuesChanged();
        return;
    default:
        KREffectDialog::OnMessage(id, p1, p2);
    }
}

// Converts pixels to sample positions and gains. With a sound of 48000, an editor of 600 by 200
// and a point at (300, 50), the position is 300 / 600 * 48000 = 24000 and the gain 2 * (200 - 50)
// / 200 = 1.5.
void EnvelopeDialog::FillEffect()
{
    if (!effect)
        return;
    // Cleared before the checks, so an empty sound or an editor without a size leaves the effect
    // with no points instead of old ones.
    effect->points.clear();
    const int64_t length = playInput.IsEmpty() ? 0 : playInput->GetLength();
    const double w = EditorWidth(), h = EditorHeight();
    if (length == 0 || w <= 0 || h <= 0)
        return;
    for (uint64_t i = 0; i < points->count; ++i) {
        LFadePoint node;
        node.position = int64_t(std::trunc(points->points[i].x / w * double(length)));
        node.gain = float(2.0 * (h - points->points[i].y) / h);
        effect->points.push_back(node);
    }
}

// The effect is refilled for each stream, so a preview follows the curve as it stands now. Without
// an effect the input passes through unchanged, and a null input counts as an empty source.
void EnvelopeDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    FillEffect();
    if (!effect) {
        out = input ? *input : LSoundSource();
        return;
    }
    effect->CreateStream(out, input ? *input : LSoundSource());
}

bool EnvelopeDialog::OnOK()
{
    // Must come before BringToSize, because FillEffect divides by the editor's size. With an
    // editor 600 wide and a reference width of 1280, a point at x = 300 moves to 640; converted
    // after that, it would land beyond the end of the sound.
    FillEffect();
    points->BringToSize(referenceWidth, referenceHeight);
    const std::string file = CurveFilePath(kEnvelopeCurveFile);
    if (!file.empty())
        WriteCurveFile(*points, file.c_str());
    // Zero-filled so that with no row selected an empty name is stored, which BuildControls takes
    // as nothing to look for.
    char text[260] = {};
    const int row = LPullDownList::GetSelectedIndex(view.get(), kEnvelopePresetComboId);
    if (row >= 0)
        LPullDownList::GetItemText(view.get(), kEnvelopePresetComboId, row, text);
    WriteSettingString(kSettingsCurrentUser, kEnvelopePresetSection, "SelectedPreset", text);
    return true;
}

void EnvelopeDialog::WritePresetValues()
{
    // One loop fills both arrays, so their counts agree, as ReadPresetValues requires.
    std::vector<int32_t> xs, ys;
    for (uint64_t i = 0; i < points->count; ++i) {
        xs.push_back(points->points[i].x);
        ys.push_back(points->points[i].y);
    }
    WriteValueArray("PointsX", xs.data(), int32_t(xs.size()));
    WriteValueArray("PointsY", ys.data(), int32_t(ys.size()));
}

void EnvelopeDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    const int32_t nx = ReadSettingInt(section, "PointsX_Count", 0);
    const int32_t ny = ReadSettingInt(section, "PointsY_Count", 0);
    // Differing counts, fewer than two points or more than the record can hold give a flat curve.
    // A preset without stored points ends here too, since both counts then read as 0.
    if (nx != ny || nx < 2 || nx > KRCurvePoints::kMaxPoints) {
        points->SetFlat();
        return;
    }
    for (int32_t i = 0; i < nx; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "PointsX_%d", i);
        points->points[i].x = uint16_t(ReadSettingInt(section, key, 0));
        std::snprintf(key, sizeof key, "PointsY_%d", i);
        points->points[i].y = uint16_t(ReadSettingInt(section, key, 0));
    }
    // Set after the loop, once all nx points are in place; older points beyond this count are
    // ignored.
    points->count = uint64_t(nx);
}
