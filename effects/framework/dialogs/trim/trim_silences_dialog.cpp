/*
 * Builds, fills and runs the two-tab sheet that edits one AutoTrimSettings record. The runner puts
 * a shared context on the stack, creates both pages over it and blocks in the sheet; while it
 * runs, a control's command reaches the page's OnCommand, which copies the control's value into
 * the record and marks the settings changed. Commands a page does not know go on to the shared
 * preview page. The five length rows are driven by a single table, whose index also selects the
 * slider, the default and the field of the record. Both pages set up their own controls before the
 * base Create.
 */
#include "effects/framework/dialogs/trim/trim_silences_dialog.h"

#include "audio/storage/cut_list.h"
#include "core/formats/rounding.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/native_rows.h"

#include <algorithm>
#include <cmath>

// The position in this table is the row's identity: kDefaultRowValues, sliders_ and the switches
// in TrimRowValue and StoreTrimRowValue use the same index, so reordering or adding a row means
// changing all of them. An id must leave id + 1 free for the row's label.
const TrimLengthRow kTrimLengthRows[5] = {
    {kTrimShortestId, "Minimum Silence Length (sec):", 0.025, 3600, true},
    {kTrimNewLengthId, "New Silence Length (sec):", 0, 10, false},
    {kTrimFractionId, "Add Multiple of Original Silence:", 0, 10, false},
    {kTrimStartMarginId, "Add Margin at Start of Region (sec):", 0, 3600, true},
    {kTrimEndMarginId, "Add Margin at End of Region (sec):", 0, 3600, true},
};

namespace {

// In the order of kTrimLengthRows and in the units the sliders show: seconds, except for the plain
// factor at index 2. The first entry, 0.2, becomes 200 in the record.
constexpr double kDefaultRowValues[5] = {0.2, 0.4, 0, 0, 0};
constexpr signed char kDefaultThreshold = -20;

// A host view for a control the page binds later, at a rectangle.
void AddPlaceholder(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    AddPaintControlHost(window, id);
    LWindow::MoveControl(window, id, x, y, width, height);
}

// Gives -1 for an id that is no slider's, label ids included, which lets OnCommand tell row edits
// from buttons.
int RowOf(int32_t id)
{
    for (int i = 0; i < 5; ++i)
        if (kTrimLengthRows[i].id == id)
            return i;
    return -1;
}

// Drops what is left below a millisecond instead of rounding: 0.1239 gives 123. StoreTrimRowValue
// clamps first, so the largest result is 3,600,000 and the cast cannot overflow.
int64_t Milliseconds(double seconds)
{
    return int64_t(std::trunc(seconds * 1000));
}

// Centres the sheet and titles its OK button; the sheet makes its buttons
// only when it runs, after the pages.
struct TrimSilencesSheet : LPropertySheet
{
    void Create() override
    {
        LPropertySheet::Create();
        if (view)
            LButton::SetText(view.get(), kCmdOK, "Trim");
        CenterOnScreen();
    }
};

} // namespace

// The reverse of StoreTrimRowValue. The cast to double comes before the division, so 250 ms shows
// as 0.25 and not as an integer 0. An index outside 0 to 4 gives 0.
double TrimRowValue(const AutoTrimSettings& s, int index)
{
    switch (index) {
    case 0:
        return double(s.shortestSilence) / 1000;
    case 1:
        return double(s.newFixedLength) / 1000;
    case 2:
        return s.newLengthFraction;
    case 3:
        return double(s.startMargin) / 1000;
    case 4:
        return double(s.endPad) / 1000;
    default:
        return 0;
    }
}

// Clamps in the row's own units first and converts afterwards. For row 0, an entry of 0.01 is
// raised to 0.025 and stored as 25 ms. Row 2 is a factor, so it is stored unscaled. A null record
// or an unknown index changes nothing.
void StoreTrimRowValue(AutoTrimSettings* s, int index, double value)
{
    if (!s || index < 0 || index >= 5)
        return;
    const TrimLengthRow& row = kTrimLengthRows[index];
    // Not above the minimum (a NaN included) gives the minimum.
    const double v = value > row.minimum ? std::min(value, row.maximum) : row.minimum;
    switch (index) {
    case 0:
        s->shortestSilence = Milliseconds(v);
        break;
    case 1:
        s->newFixedLength = Milliseconds(v);
        break;
    case 2:
        s->newLengthFraction = v;
        break;
    case 3:
        s->startMargin = Milliseconds(v);
        break;
    case 4:
        s->endPad = Milliseconds(v);
        break;
    }
}

// ---- builders

void BuildTrimBasicsControls(LWindow* w, int x, int y, bool)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LTextStatic::CreateAt(w, kTrimThresholdLabelId, "Silence Threshold (dB):", {}, x + 18, y + 16, 284, 21);
    // Only an empty host is made here; the page's Create puts the dB field into it under the same
    // id.
    AddPlaceholder(w, kTrimThresholdId, x + 302, y + 14, 284, 25);
    LPullDownList::CreateAt(w, kTrimRelativeListId, x + 302, y + 46, 284);
    LTextStatic::CreateAt(w, kTrimRelativeLabelId, "Set Threshold Relative to:", {}, x + 18, y + 48, 283, 21);
    // Must come before the two radio buttons, which then form one group and exclude each other.
    LButton::StartRadioGroup(w);
    LButton::CreateRadioButton(w, kTrimRemoveAllId, "Remove All Silences in the File", x + 18, y + 76, 568, 21);
    LButton::CreateRadioButton(w, kTrimEdgesOnlyId, "Trim Leading and Trailing Silences Only", x + 18, y + 102,
                               568, 21);
    // The group leaves its middle empty for the preview strip, which the base page adds. It spans
    // y + 192 to y + 312, so the summary at y + 282 lies inside it and the defaults button at y +
    // 322 below it.
    LGroup::CreateAt(w, kTrimBasicsGroupId, "Preview", x + 18, y + 192, 568, 120);
    LTextStatic::CreateAt(w, kTrimBasicsSummaryId, "", {}, x + 30, y + 282, 542, 21);
    LButton::CreatePushButtonAt(w, kTrimBasicsDefaultsId, "Restore Defaults", x + 18, y + 322, 160, 21);
}

void BuildTrimAdvancedControls(LWindow* w, int x, int y, bool)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    // These are starting places; LayOutRows later arranges the same controls in a table. Rows are
    // 32 points apart, so the last label starts at y + 144, clear of the group at y + 190.
    for (int i = 0; i < 5; ++i)
        LTextStatic::CreateAt(w, kTrimLengthRows[i].id + 1, kTrimLengthRows[i].label, {}, x + 18, y + 16 + 32 * i,
                              283, 21);
    // A host starts 2 points above its label and is 4 points taller, so both share a centre line.
    for (int i = 0; i < 5; ++i)
        AddPlaceholder(w, kTrimLengthRows[i].id, x + 302, y + 14 + 32 * i, 284, 25);
    LGroup::CreateAt(w, kTrimAdvancedGroupId, "Preview", x + 18, y + 190, 568, 120);
    LTextStatic::CreateAt(w, kTrimAdvancedSummaryId, "", {}, x + 30, y + 280, 542, 21);
    LButton::CreatePushButtonAt(w, kTrimAdvancedDefaultsId, "Restore Defaults", x + 18, y + 320, 160, 21);
}

// ---- "Trim Basics"

KRTrimBasicsPage::KRTrimBasicsPage(TrimPreviewContext* c)
    : KRTrimPreviewPage(c, kTrimBasicsGroupId, kTrimBasicsSummaryId)
{
}

// Loads the record into the controls first and attaches the commands afterwards, so filling in the
// threshold and the list cannot send this page's own edit commands. The view must already exist,
// since the calls here find their controls through it.
void KRTrimBasicsPage::Create()
{
    platform::View* v = view.get();
    AutoTrimSettings& s = *context->settings;
    // 1.
    hasThresholdRows = true;
    // 2.
    LDBEdit::Create(this, kTrimThresholdId);
    // The same limits OnCommand clamps to; change both together.
    const LdB<signed char> low(-48), high(-12), value(s.threshold);
    LDBEdit::SetRange(v, kTrimThresholdId, &low, &high, nullptr);
    LDBEdit::SetValue(v, kTrimThresholdId, &value);
    // 3.
    LPullDownList::AddItem(v, kTrimRelativeListId, "Normalized Volume");
    // The order of the items carries meaning: index 1 is read back as thresholdIsAbsolute, index 0
    // as relative to the normalized volume.
    LPullDownList::AddItem(v, kTrimRelativeListId, "Absolute Level");
    LPullDownList::SetSelectedIndex(v, kTrimRelativeListId, s.thresholdIsAbsolute ? 1 : 0);
    // 4.
    LButton::SetState(v, kTrimEdgesOnlyId, s.startAndEndOnly ? 1 : 0);
    LButton::SetState(v, kTrimRemoveAllId, s.startAndEndOnly ? 0 : 1);
    // 5.
    LDBEdit::SetCommand(v, kTrimThresholdId, kTrimThresholdCommand);
    LPullDownList::SetSelectionChangeCommand(v, kTrimRelativeListId, kTrimRelativeCommand);
    // 6.
    KRTrimPreviewPage::Create();
}

// Writes the controls and the record itself, so the result does not depend on the controls
// reporting the change. It does not mark the settings changed; OnCommand does that after the call.
// The lengths on the other tab keep their values.
void KRTrimBasicsPage::RestoreDefaults()
{
    platform::View* v = view.get();
    const LdB<signed char> value(kDefaultThreshold);
    LDBEdit::SetValue(v, kTrimThresholdId, &value);
    LPullDownList::SetSelectedIndex(v, kTrimRelativeListId, 0);
    LButton::SetState(v, kTrimEdgesOnlyId, 0);
    LButton::SetState(v, kTrimRemoveAllId, 1);
    AutoTrimSettings& s = *context->settings;
    s.threshold = kDefaultThreshold;
    s.thresholdIsAbsolute = 0;
    s.startAndEndOnly = 0;
}

void KRTrimBasicsPage::OnCommand(int command, int extraDetail)
{
    platform::View* v = view.get();
    AutoTrimSettings& s = *context->settings;
    switch (command) {
    case kTrimThresholdCommand: {
        LdB<signed char> db;
        LDBEdit::GetValue(&db, v, kTrimThresholdId);
        // The control's range holds it; a page without one keeps the limits.
        s.threshold = std::clamp<signed char>(db.value, -48, -12);
        break;
    }
    case kTrimRelativeCommand:
        // An index other than 1 counts as normalized.
        s.thresholdIsAbsolute = LPullDownList::GetSelectedIndex(v, kTrimRelativeListId) == 1 ? 1 : 0;
        break;
    // Both buttons lead to reading the same one, so it makes no difference which of the pair sent
    // the command.
    case kTrimRemoveAllId:
    case kTrimEdgesOnlyId:
        s.startAndEndOnly = LButton::GetState(v, kTrimEdgesOnlyId) == 1 ? 1 : 0;
        break;
    case kTrimBasicsDefaultsId:
        RestoreDefaults();
        break;
    default:
        // Returns early so that commands such as play or reload do not mark the settings as
        // changed.
        KRTrimPreviewPage::OnCommand(command, extraDetail);
        return;
    }
    // Reached only after an edit or a restore. The flag is in the shared context, so the change
    // counts for both tabs, and it is set before UpdateControls runs.
    context->settingsChanged = true;
    UpdateControls();
}

// ---- "Advanced"

KRTrimAdvancedPage::KRTrimAdvancedPage(TrimPreviewContext* c)
    : KRTrimPreviewPage(c, kTrimAdvancedGroupId, kTrimAdvancedSummaryId)
{
    // Three places and a linear slider over the range, set before creation.
    for (int i = 0; i < 5; ++i)
        sliders_[i] = std::make_unique<KRSliderDecimalDialog>(kTrimLengthRows[i].minimum,
                                                              kTrimLengthRows[i].maximum, kTrimLengthRows[i].id,
                                                              3, true);
}

// Defined here because the header only forward-declares KRSliderDecimalDialog, and unique_ptr
// needs the complete type to delete it.
KRTrimAdvancedPage::~KRTrimAdvancedPage() = default;

// Each slider is created on its host before it receives its value. The layout comes last because
// its table also places the play button, the waveform and the reload button, which the base Create
// adds.
void KRTrimAdvancedPage::Create()
{
    // 1.
    for (int i = 0; i < 5; ++i) {
        KRSliderDecimalDialog& slider = *sliders_[i];
        slider.CreateAtPlaceholder(this, kTrimLengthRows[i].id);
        slider.SetValueDouble(TrimRowValue(*context->settings, i));
        if (kTrimLengthRows[i].fineStep) {
            // A thirty-second of a 3600 second range would jump about 112.5 seconds per step, too
            // coarse for silences. The native input gets the step as well, when it is of that
            // type.
            slider.binding.step = 0.1;
            if (auto* input = dynamic_cast<LCocoaInputUpDownImpl*>(slider.binding.input))
                input->setStep(0.1);
        }
    }
    // 2.
    context->advancedPageReady = true;
    hasThresholdRows = false;
    // 3.
    KRTrimPreviewPage::Create();
    // 4.
    LayOutRows();
}

// Builds the table anew on each call, so it can be repeated. It needs the sliders' views, because
// it measures them for the row heights, and does nothing without a page view.
void KRTrimAdvancedPage::LayOutRows()
{
    if (!view)
        return;
    const double c = charWidthPixels, h = charHeightPixels;
    // Rounds to whole pixels. With a line height of 16, line is 19.68 and becomes 20, while gap is
    // 9.44 and becomes 9.
    auto px = [](double v) { return RoundAddHalfTruncate(v); };
    const int32_t line = px(1.23 * h), gap = px(0.59 * h);
    auto spacerRow = [&](LGUILayoutTable* table) {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, gap, 100, 0));
        table->EndRow();
    };
    // Old rows have to go first, or a second call would add its cells to the previous ones.
    rootTable.DeleteRows();
    rootTable.Reset(this);
    LGUILayoutTable* table = rootTable.AddMarginTable(px(2 * c), px(0.94 * h), px(2 * c), px(0.94 * h));
    // One label column, wider than 35 character widths only where a label's
    // line needs more at the theme's font.
    int32_t labelWidth = px(35 * c);
    for (const TrimLengthRow& r : kTrimLengthRows)
        labelWidth = std::max(labelWidth, WidestNativeControl(this, r.id + 1));
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            spacerRow(table);
        KRSliderDecimalDialog& slider = *sliders_[i];
        // As tall as the slider-and-number control draws itself where the
        // theme's spin field is taller than 1.29 lines; the label keeps its
        // 1.23 lines, centred on the row.
        const int32_t rowHeight = std::max(px(1.29 * h), TallestNativeControl(slider.view.get()));
        // A nested table is a row of its own.
        LGUILayoutTable* row = table->AddNestedTable(this);
        row->BeginRow();
        row->AddCell(new LGUILayoutControlCell(kTrimLengthRows[i].id + 1, labelWidth, line, 0, 0, 0, 1));
        // The weight of 100 against the label's 0 gives spare width to the slider, so the labels
        // stay in one column.
        row->AddCell(new LGUILayoutWindowCell(&slider, 0, rowHeight, 100, 0));
        row->CloseRow();
    }
    spacerRow(table);
    // The strip keeps the places the base page gives it inside the group:
    // two character widths in from its sides, two margins down from its top.
    LGroupBoxTable* group = AddSubTableRow(table, kTrimAdvancedGroupId);
    group->sideIndent = px(2 * c);
    group->topMargin = 2 * px(0.94 * h);
    group->Begin(this);
    // Play and reload are squares of side s, and the waveform between them is equally high and
    // takes the remaining width. With a character width of 8, s is 54 and the gaps are 10.
    const int32_t s = px(6.75 * c), stripGap = px(1.25 * c);
    LGUILayoutTable* strip = group->AddNestedTable(this);
    strip->BeginRow();
    strip->AddCell(new LGUILayoutControlCell(kTrimPlayButtonId, s, s, 0, 0, 0, 0));
    strip->AddCell(new LGUILayoutCell(stripGap, 0, 0, 0));
    strip->AddCell(new LGUILayoutControlCell(kTrimWaveformId, 0, s, 100, 0, 0, 0));
    strip->AddCell(new LGUILayoutCell(stripGap, 0, 0, 0));
    strip->AddCell(new LGUILayoutControlCell(kTrimReloadButtonId, s, s, 0, 0, 0, 0));
    strip->CloseRow();
    group->BeginRow();
    group->AddCell(new LGUILayoutControlCell(kTrimAdvancedSummaryId, 0, line, 100, 0, 0, 1));
    group->End();
    spacerRow(table);
    // The button keeps its width; its cell's weight lets the column stretch.
    auto* defaults = new LGUILayoutControlCell(
        kTrimAdvancedDefaultsId, std::max(px(20 * c), WidestNativeControl(this, kTrimAdvancedDefaultsId)),
        std::max(line, TallestNativeControl(this, kTrimAdvancedDefaultsId)), 100, 0, 0, 1);
    defaults->maxWidth = defaults->minWidth;
    table->BeginRow();
    table->AddCell(defaults);
    table->EndRow();
    rootTable.AddFillerRow();
    // Applies the new table at the page's present size; OnLayout enlarges the page if that is too
    // small.
    int w = 0, hh = 0;
    GetSize(&w, &hh);
    OnLayout(0, 0, w, hh);
}

// Settles the width first and reads minHeight only after fitting the table to it. A 604 by 352
// page whose table needs 640 by 380 grows to 640 by 380; a dimension that is already large enough
// is kept. Before LayOutRows has added rows, the call goes straight to the base.
void KRTrimAdvancedPage::OnLayout(int x, int y, int width, int height)
{
    // Laid out at the record's size, a table taller than the page would be
    // given the room left by a scroller the page does not have.
    if (rootTable.FirstRow()) {
        rootTable.Measure(2.0);
        width = std::max(width, rootTable.minWidth);
        rootTable.FitToWidth(width);
        height = std::max(height, rootTable.minHeight);
        int w = 0, h = 0;
        GetSize(&w, &h);
        if (w < width || h < height)
            SetSize(std::max(w, width), std::max(h, height));
    }
    KRTrimPreviewPage::OnLayout(x, y, width, height);
}

// The slider windows go before the page's own teardown. The check skips those never created or
// already destroyed; the slider objects themselves live until the page is deleted.
void KRTrimAdvancedPage::OnDestroy()
{
    for (auto& slider : sliders_)
        if (slider->IsAlive())
            slider->DestroyWindow();
    KRTrimPreviewPage::OnDestroy();
}

// The index must be 0 to 4: the slider is looked up before StoreTrimRowValue can reject a bad
// index.
void KRTrimAdvancedPage::StoreRow(int index)
{
    StoreTrimRowValue(context->settings, index, sliders_[index]->GetValueDouble());
}

// Sets the sliders, then stores them through the same path as a user's edit, so the record gets
// what the controls hold, clamped and converted. Marking the change is left to OnCommand.
void KRTrimAdvancedPage::RestoreDefaults()
{
    for (int i = 0; i < 5; ++i)
        sliders_[i]->SetValueDouble(kDefaultRowValues[i]);
    for (int i = 0; i < 5; ++i)
        StoreRow(i);
}

void KRTrimAdvancedPage::OnCommand(int command, int extraDetail)
{
    // A slider sends its own id as the command, so the id alone finds the row.
    const int row = RowOf(command);
    if (row >= 0)
        StoreRow(row);
    else if (command == kTrimAdvancedDefaultsId)
        RestoreDefaults();
    else {
        KRTrimPreviewPage::OnCommand(command, extraDetail);
        return;
    }
    context->settingsChanged = true;
    UpdateControls();
}

// ---- the runner

bool RunTrimSilencesDialog(platform::View* ownerView, AutoTrimSettings* settings, const LCutListAudio* sound,
                           LSoundPlayer* player)
{
    // The settings and the sound are required; a null player is allowed and skips the playback
    // steps below.
    if (!settings || !sound)
        return false;
    // 1.
    TrimPreviewContext context;
    context.settings = settings;
    context.sound = sound;
    context.player = player;
    if (player) {
        // Saved before the pages exist, since they listen to the player themselves while the sheet
        // runs.
        context.savedNotify = player->listener;
        context.savedNotifyContext = player->listenerContext;
        player->Stop();
    }
    bool accepted = false;
    {
        // 2. Pages before the sheet, so the sheet goes first.
        KRTrimBasicsPage basics(&context);
        // Both page pointers are in the context before the sheet runs, so either page can reach
        // the other from its first command on.
        context.basicsPage = &basics;
        KRTrimAdvancedPage advanced(&context);
        context.advancedPage = &advanced;
        // 3.
        TrimSilencesSheet sheet;
        LDialogGenData basicsRecord, advancedRecord;
        SetDialogGenData(&basicsRecord, kTrimBasicsWidth, kTrimBasicsHeight, "Trim Basics", false,
                         BuildTrimBasicsControls);
        SetDialogGenData(&advancedRecord, kTrimAdvancedWidth, kTrimAdvancedHeight, "Advanced", false,
                         BuildTrimAdvancedControls);
        sheet.AddPage(&basics, basicsRecord, nullptr);
        sheet.AddPage(&advanced, advancedRecord, nullptr);
        // 4.
        accepted = sheet.Run(ownerView, "Trim Silences", 0);
        // 5.
        if (accepted)
            WriteAutoTrimSettings(*settings);
        // 6. The sheet, then "Advanced", then "Trim Basics" go at the end
        // of this scope.
        if (sheet.IsAlive())
            sheet.DestroyWindow();
    }
    // The pages are gone at this point, so the earlier listener is put back for the caller's
    // further use of the player.
    if (player) {
        player->Stop();
        if (context.savedNotify) {
            player->listener = context.savedNotify;
            player->listenerContext = context.savedNotifyContext;
        }
    }
    // Released only after the player has stopped, because playSource is the stream it plays from.
    context.playSource.Release();
    context.displaySource.Release();
    // 7.
    return accepted;
}
