/*
 * Runs the high-pass, low-pass and band-pass settings dialogs, whose slider commands write
 * straight through to the caller's frequency, process object or band. BuildControls creates the
 * labels, slider windows and preset list, and LayoutControls measures those labels, so it needs
 * them built first. A chosen preset takes the same path as a slider move: the slider is set, then
 * OnCommand is called with the slider's id, which stores the value and calls ValuesChanged.
 * MakePreviewStream reads the caller's values afresh on each call, so a stream made after a change
 * carries the new setting.
 */
#include "effects/framework/dialogs/filter_dialogs.h"

#include "audio/stream/band_pass.h"
#include "audio/stream/biquad.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// Takes row 0 of each pull-down, so preset i sits at row i + 1 and the handlers subtract 1 from
// the row.
constexpr const char* kSelectRow = "Select Preset";

// The factory presets an effect object knows, with the frequency each sets.
template <class Process> std::vector<FrequencyFilterDialog::Factory> FactoryOf()
{
    // One scratch process is stepped through its own presets, so the caller's process is not
    // touched. ApplyPreset has to come before the frequency is read, or a row would carry the
    // value left by the preset before it.
    std::vector<FrequencyFilterDialog::Factory> rows;
    Process process;
    for (int32_t i = 0; i < process.GetPresetCount(); ++i) {
        char name[kPresetNameSize] = {};
        process.GetPresetName(i, name);
        process.ApplyPreset(i);
        rows.push_back({name, process.frequency});
    }
    return rows;
}

int32_t TextWidth(LWindow* w, int32_t id)
{
    char text[260];
    return LControl::MeasureTextWidth(w, id, LControl::GetText(w, id, text));
}

// The values go through the band sliders, so they have to lie within the ranges of those windows:
// 1 to 20000 Hz and 1 to 10 sections.
struct BandPreset
{
    const char* name;
    int32_t bottom, top;
    int64_t sections;
};
constexpr BandPreset kBandPresets[] = {
    {"Low Frequencies Only", 20, 300, 1},
    {"Middle Frequencies Only", 300, 1000, 1},
    {"High Frequencies Only", 1000, 20000, 1},
};

// Rows of slider windows inside the dialog's margins, then "Preset:".
LGUILayoutTable* FilterRows(LWindow* w, LGUILayoutTable& root,
                            std::initializer_list<std::pair<int32_t, KRSliderEditDialog*>> rows,
                            int32_t combo)
{
    const double a = w->charWidthPixels, line = w->charHeightPixels;
    LGUILayoutTable* table =
        root.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                            RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    // The number field stands taller than its row: the gap keeps them apart.
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.94 * line), 100, 0));
        table->EndRow();
    };
    // The last slider row gets a gap too, which keeps its number field off the preset list below.
    for (const auto& row : rows) {
        AddLabelWindowRowWeighted(table, w, row.first, TextWidth(w, row.first), row.second,
                                  RoundAddHalfTruncate(1.29 * line), 100);
        gap();
    }
    AddLabelLineControlRowWeighted(table, w, kFilterPresetLabelId, TextWidth(w, kFilterPresetLabelId), combo,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    return table;
}

} // namespace

void OrderFilterBand(int32_t* bottom, int32_t* top)
{
    if (*top > *bottom)
        return;
    // Equal ends are pulled apart by 1 Hz: (500, 500) becomes (499, 500). At (1, 1) the top moves
    // up instead, giving (1, 2), because lowering the bottom would make it 0.
    if (*top == *bottom) {
        if (*bottom == 1)
            *top = *bottom + 1;
        else
            *bottom -= 1;
        return;
    }
    // Only reversed ends get here: (8000, 200) becomes (200, 8000).
    std::swap(*bottom, *top);
}

// ---- one frequency ----

FrequencyFilterDialog::FrequencyFilterDialog(const LSoundSource& play, const LSoundSource& waveform,
                                             LSoundPlayer* player, const char* title, const Ids& ids,
                                             std::vector<Factory> factory)
    : KREffectDialog(play, waveform, player, title, true), ids(ids), factory(std::move(factory)),
      frequencyWindow(ids.min, ids.max, ids.window)
{
    promptHelpTopicForPresets = ids.helpTopic;
}

FrequencyFilterDialog::~FrequencyFilterDialog()
{
    // The window is taken down here because frequencyWindow still exists during this body and is
    // destroyed right after it.
    if (IsAlive())
        DestroyWindow();
}

void FrequencyFilterDialog::Destroy()
{
    KREffectDialog::Destroy();
    // The slider window has a view of its own, so it is closed separately; the test skips it when
    // it has none.
    if (frequencyWindow.view)
        frequencyWindow.DestroyWindow();
}

void FrequencyFilterDialog::ShowHelp()
{
    OpenHelpTopic(ids.helpTopic);
}

void FrequencyFilterDialog::BuildControls()
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, ids.label, "Frequency (Hz):", LTextStaticStyle{});
    frequencyWindow.CreateAtPlaceholder(this, ids.window);
    LTextStatic::CreateStyled(this, kFilterPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, ids.combo);
    LPullDownList::AddItem(v, ids.combo, kSelectRow);
    for (const Factory& f : factory)
        LPullDownList::AddItem(v, ids.combo, f.name.c_str());
    // User presets are added after the factory rows, and OnCommand depends on that order to tell
    // the two kinds apart.
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectionChangeCommand(v, ids.combo, kEffectPresetChangedCommand);
    // Frequency() is pure virtual and reads a pointer the derived constructor sets, so the slider
    // gets its value here and not in this class's constructor.
    frequencyWindow.SetValue(Frequency());
    LPullDownList::SetSelectedIndex(v, ids.combo, OpeningRow());
}

void FrequencyFilterDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    if (command == ids.window) {
        SetFrequency(frequencyWindow.GetValue());
        ValuesChanged();
        return;
    }
    if (command != kEffectPresetChangedCommand) {
        KREffectDialog::OnCommand(command, extra);
        return;
    }
    // Row and count are read before the base handles the command, so the tests below judge the row
    // the user chose even if saving or deleting a preset changes the list.
    const int row = LPullDownList::GetSelectedIndex(v, ids.combo);
    const int items = LPullDownList::GetItemCount(v, ids.combo);
    KREffectDialog::OnCommand(command, extra);
    // "Save Preset..." and "Delete Preset" are the base's alone.
    if (row <= 0 || row >= items - 2)
        return;
    // With 3 factory presets, rows 1 to 3 map to factory[0] to factory[2], and row 4 is the first
    // user preset.
    if (row <= int(factory.size())) {
        frequencyWindow.SetValue(factory[size_t(row - 1)].hz);
        // Passing the slider's id stores the new frequency and reports the change, just as a
        // slider move does.
        OnCommand(ids.window, 0);
        return;
    }
    char text[260] = {};
    ReadPresetValues(LPullDownList::GetItemText(v, ids.combo, row, text));
    SetFrequency(frequencyWindow.GetValue());
    ValuesChanged();
}

void FrequencyFilterDialog::LayoutControls()
{
    FilterRows(this, rootTable, {{ids.label, &frequencyWindow}}, ids.combo);
}

void FrequencyFilterDialog::WritePresetValues()
{
    char section[260];
    // The key is built from currentName, so that has to hold the preset's name before this is
    // called.
    WriteSettingInt(MakePresetKey(section, currentName), "Frequency", frequencyWindow.GetValue());
}

void FrequencyFilterDialog::ReadPresetValues(const char* name)
{
    // The name is copied first because the key below is made from currentName. A null name becomes
    // an empty one, and a name too long for the buffer is cut short.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    // The current frequency is handed over as the fallback for a preset that has no stored value.
    frequencyWindow.SetValue(ReadSettingInt(MakePresetKey(section, currentName), "Frequency", Frequency()));
    OnCommand(ids.window, 0);
}

// ---- high-pass and low-pass ----

HighPassDialog::HighPassDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                               const char* title, int32_t* frequency)
    : FrequencyFilterDialog(play, waveform, player, title,
                            {kHighPassLabelId, kHighPassFrequencyId, kHighPassPresetComboId, 20, 20000,
                             "HighPass", "highpassfilter"},
                            FactoryOf<HighPassProcess>()),
      frequency(frequency)
{
}

void HighPassDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // The process is built for each call from the frequency held at that moment; a null input is
    // replaced by an empty source.
    HighPassBiquadProcess process(*frequency);
    process.CreateStream(out, input ? *input : LSoundSource());
}

LowPassDialog::LowPassDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                             const char* title, LowPassProcess* process)
    : FrequencyFilterDialog(play, waveform, player, title,
                            {kLowPassLabelId, kLowPassFrequencyId, kLowPassPresetComboId, 1, 20000,
                             "Low Pass", "lowpassfilter"},
                            FactoryOf<LowPassProcess>()),
      process(process)
{
}

int32_t LowPassDialog::OpeningRow() const
{
    // A match at preset 2 opens the list on row 3. No match, or an index beyond the factory list,
    // opens it on row 0.
    const int32_t match = process->FindMatchingPreset();
    return match >= 0 && match < int32_t(factory.size()) ? match + 1 : 0;
}

void LowPassDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    process->CreateStream(out, input ? *input : LSoundSource());
}

// ---- band-pass ----

BandPassDialog::BandPassDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                               const char* title, int32_t* bottom, int32_t* top, int64_t* sections)
    : KREffectDialog(play, waveform, player, title, true), bottom(bottom), top(top), sections(sections)
{
}

BandPassDialog::~BandPassDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void BandPassDialog::Destroy()
{
    KREffectDialog::Destroy();
    for (KRSliderEditDialog* w : {&bottomWindow, &topWindow, &sectionsWindow})
        if (w->view)
            w->DestroyWindow();
}

void BandPassDialog::ShowHelp()
{
    OpenHelpTopic("bandpassfilter");
}

void BandPassDialog::BuildControls()
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, kBandPassBottomLabelId, "Bottom Frequency (Hz)", LTextStaticStyle{});
    bottomWindow.CreateAtPlaceholder(this, kBandPassBottomId);
    LTextStatic::CreateStyled(this, kBandPassTopLabelId, "Top Frequency (Hz)", LTextStaticStyle{});
    topWindow.CreateAtPlaceholder(this, kBandPassTopId);
    LTextStatic::CreateStyled(this, kBandPassSectionsLabelId, "Sections", LTextStaticStyle{});
    sectionsWindow.CreateAtPlaceholder(this, kBandPassSectionsId);
    LTextStatic::CreateStyled(this, kFilterPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kBandPassPresetComboId);
    LPullDownList::AddItem(v, kBandPassPresetComboId, kSelectRow);
    for (const BandPreset& p : kBandPresets)
        LPullDownList::AddItem(v, kBandPassPresetComboId, p.name);
    LPullDownList::SetSelectedIndex(v, kBandPassPresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kBandPassPresetComboId, kEffectPresetChangedCommand);
    *bottom = 20;
    *top = 20000;
    *sections = 1;
    // The sliders are filled from the values just written, so the window and the caller's band
    // agree from the start.
    bottomWindow.SetValue(*bottom);
    topWindow.SetValue(*top);
    sectionsWindow.SetValue(int32_t(*sections));
}

void BandPassDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kBandPassBottomId:
        *bottom = bottomWindow.GetValue();
        ValuesChanged();
        return;
    case kBandPassTopId:
        *top = topWindow.GetValue();
        ValuesChanged();
        return;
    case kBandPassSectionsId:
        *sections = sectionsWindow.GetValue();
        ValuesChanged();
        return;
    // Rows 1 to 3 load kBandPresets[0] to [2]; row 0 leaves the band as it is.
    case kEffectPresetChangedCommand: {
        KREffectDialog::OnCommand(command, extra);
        const int row = LPullDownList::GetSelectedIndex(view.get(), kBandPassPresetComboId);
        if (row < 1 || row > int(std::size(kBandPresets)))
            return;
        const BandPreset& p = kBandPresets[row - 1];
        // The ends are stored one after the other, so the band can be reversed for a moment: going
        // from 20-300 to 1000-20000 passes through bottom 1000 and top 300. MakePreviewStream
        // copes with that by ordering its own copies.
        bottomWindow.SetValue(p.bottom);
        OnCommand(kBandPassBottomId, 0);
        topWindow.SetValue(p.top);
        OnCommand(kBandPassTopId, 0);
        sectionsWindow.SetValue(int32_t(p.sections));
        OnCommand(kBandPassSectionsId, 0);
        ValuesChanged();
        return;
    }
    default:
        KREffectDialog::OnCommand(command, extra);
    }
}

bool BandPassDialog::OnOK()
{
    // While the dialog is open the sliders may hold any order, so the caller's band is put right
    // only here, on OK.
    OrderFilterBand(bottom, top);
    return true;
}

void BandPassDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // Works on copies, so a preview does not move the ends the user is still setting.
    int32_t low = *bottom, high = *top;
    OrderFilterBand(&low, &high);
    BandPassProcess process;
    process.low_hz = low;
    process.high_hz = high;
    // The clamp comes before the cast, since a negative count would turn into a huge unsigned one;
    // 0 and below become 1.
    process.sections = uint64_t(std::max<int64_t>(*sections, 1));
    process.CreateStream(out, input ? *input : LSoundSource());
}

void BandPassDialog::LayoutControls()
{
    FilterRows(this, rootTable,
               {{kBandPassBottomLabelId, &bottomWindow},
                {kBandPassTopLabelId, &topWindow},
                {kBandPassSectionsLabelId, &sectionsWindow}},
               kBandPassPresetComboId);
}
