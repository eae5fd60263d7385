/*
 * Edits a set of tones, or one coloured noise, and previews it as it changes. KRToneSettings is
 * the single shared state: the pull-downs and the list write into it at once, FillList then
 * rebuilds the rows from it, and ValuesChanged follows. MakePreviewStream builds its sound from
 * the same settings, so list and preview agree. A row carries a kind that joins the sort of value
 * with the tone's index, which lets editing and removing work without knowing how the rows are
 * laid out. Typed values and menu notes both pass through SetToneValueFromText, which holds the
 * limits.
 */
#include "tools/tone/tone_dialog.h"

#include "audio/stream/sound_source.h"
#include "core/formats/rounding.h"
#include "platform/ui/application.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr double kLowestFrequency = 1.0;
constexpr double kHighestFrequency = 22000.0;
constexpr uint32_t kShortestDuration = 1000;
constexpr uint32_t kLongestDuration = 10000000;
constexpr int kLowestEditLevel = -60;

// The labels' names ("Saw Tooth" with a space); the pull-down says "Sawtooth".
const char* const kLabelNames[] = {"Sine",        "Square",      "Triangular",   "Saw Tooth",
                                   "Impulse",     "White Noise", "Pink Noise",   "Brown Noise",
                                   "Blue Noise",  "Violet Noise", "Grey Noise"};
// The order matters: the index chosen in the pull-down is stored as the waveform number, and that
// number also picks the name from kLabelNames.
const char* const kWaveformItems[] = {"Sine",        "Square",      "Triangular",   "Sawtooth",
                                      "Impulse",     "White Noise", "Pink Noise",   "Brown Noise",
                                      "Blue Noise",  "Violet Noise", "Grey Noise"};
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

const LVColDynamicGlobal kColumns[] = {{"Tone Data", 40, 0, true}, {"Values", 13, 0, false}, {nullptr, -1, 0, false}};

// Splits a row kind into its parts: the low four bits are the tone's index, 0 to 15, and the rest
// says which of the four frequency arrays is meant. kToneRowStartRight + 2 is the right start
// frequency of the third tone. Level and noise rows have no frequency and give null.
double* FrequencyField(KRToneSettings* s, int32_t kind)
{
    const int i = kind & 0xF;
    switch (kind & ~0xF) {
    case kToneRowStart:
        return &s->startFrequency[i];
    case kToneRowStartRight:
        return &s->startFrequencyRight[i];
    case kToneRowEnd:
        return &s->endFrequency[i];
    case kToneRowEndRight:
        return &s->endFrequencyRight[i];
    default:
        return nullptr;
    }
}

void Warn(const KRToneSettings* s, const char* text, const char* title)
{
    // ownerView is an untyped pointer that BuildControls fills with the dialog's view, hence the
    // cast.
    LMessageBox box(static_cast<platform::View*>(s ? s->ownerView : nullptr), text, title);
    std::strcpy(box.button1, "OK");
    box.Show();
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Equal temperament counted in semitones from C0, with A4 at n = 57 as 440 Hz. C0 (n = 0) is
// 16.3516 Hz before rounding and comes back as 16.35; B8 (n = 107) comes back as 7902.
double ToneNoteFrequency(int n)
{
    const double f = 440.0 * std::pow(2.0, (n - 57) / 12.0);
    // Four significant digits.
    const double scale = std::pow(10.0, 3 - int(std::floor(std::log10(f))));
    return std::round(f * scale) / scale;
}

// Builds the rows from the settings alone, without touching the window. The flags decide how many
// rows a tone takes: one at the least, five when it is stereo, sweeping and has its own level.
// Every row's kind names the value it shows, so callers need no knowledge of this order.
std::vector<ToneListRow> ToneListRows(const KRToneSettings& s)
{
    std::vector<ToneListRow> rows;
    // The waveforms after the impulse are noises, which have no tones to list and get a single row
    // without a value. The index is capped at the last label.
    if (s.waveform > kToneImpulse) {
        rows.push_back({kToneRowNoise, kLabelNames[std::min<int>(s.waveform, 10)], ""});
        return rows;
    }
    const bool sweep = (s.flags & kToneSweep) != 0;
    const bool stereo = (s.flags & kToneStereo) != 0;
    const bool levels = (s.flags & kTonePerToneVolume) != 0;
    const char* name = kLabelNames[s.waveform];
    char label[128];
    // The count is held to 1..kMaxTones, so a bad one can neither empty the list nor read past the
    // arrays.
    const int count = std::clamp<int>(s.toneCount, 1, kMaxTones);
    for (int i = 0; i < count; ++i) {
        const char* start = stereo ? (sweep ? "%s %d Start Left Frequency" : "%s %d Left Frequency")
                                   : (sweep ? "%s %d Start Frequency" : "%s %d Frequency");
        std::snprintf(label, sizeof label, start, name, i + 1);
        rows.push_back({kToneRowStart + i, label, Format("%.2fHz", s.startFrequency[i])});
        if (sweep) {
            std::snprintf(label, sizeof label, stereo ? "%s %d End Left Frequency" : "%s %d End Frequency", name,
                          i + 1);
            rows.push_back({kToneRowEnd + i, label, Format("%.2fHz", s.endFrequency[i])});
        }
        if (stereo) {
            std::snprintf(label, sizeof label, sweep ? "%s %d Start Right Frequency" : "%s %d Right Frequency",
                          name, i + 1);
            rows.push_back({kToneRowStartRight + i, label, Format("%.2fHz", s.startFrequencyRight[i])});
        }
        if (stereo && sweep) {
            std::snprintf(label, sizeof label, "%s %d End Right Frequency", name, i + 1);
            rows.push_back({kToneRowEndRight + i, label, Format("%.2fHz", s.endFrequencyRight[i])});
        }
        if (levels) {
            std::snprintf(label, sizeof label, "%s %d Relative Amplitude", name, i + 1);
            char value[32];
            std::snprintf(value, sizeof value, "%ddB", int(s.relativeAmplitude[i]));
            rows.push_back({kToneRowLevel + i, label, value});
        }
    }
    return rows;
}

// Parses text into the value named by kind. False does not mean that the value was left alone: a
// number out of range is replaced by the nearest limit, and text that is no number by 0 dB or 1
// Hz, after a warning. Only null arguments or a kind without a field leave the settings as they
// were.
bool SetToneValueFromText(KRToneSettings* s, int32_t kind, const char* text)
{
    if (!s || !text)
        return false;
    const int i = kind & 0xF;
    if ((kind & ~0xF) == kToneRowLevel) {
        const long n = std::strtol(text, nullptr, 10);
        const char* warning = "Please enter negative value between [-127 .. 0]";
        // strtol gives 0 both for a real zero and for text that is no number, so the first
        // character tells them apart: "0" is taken, "abc" is refused. Any value from 1 up is
        // refused as well.
        if ((n == 0 && text[0] != '-' && text[0] != '0') || n >= 1) {
            Warn(s, warning, "Amplitude");
            s->relativeAmplitude[i] = 0;
            return false;
        }
        if (n < kToneSilentLevel) {
            Warn(s, warning, "Amplitude");
            s->relativeAmplitude[i] = kToneSilentLevel;
            return false;
        }
        s->relativeAmplitude[i] = int8_t(n);
        return true;
    }
    double* field = FrequencyField(s, kind);
    if (!field)
        return false;
    const double f = std::strtod(text, nullptr);
    const char* warning = "Please enter a frequency in hertz between 1 and 22000 inclusive";
    // The test for NaN is needed because strtod accepts the text "nan", and a NaN compares false
    // with both limits, so it would slip through to the field.
    if (f > kHighestFrequency || std::isnan(f)) {
        Warn(s, warning, "Frequency");
        *field = kHighestFrequency;
        return false;
    }
    if (f < kLowestFrequency) {
        Warn(s, warning, "Frequency");
        *field = kLowestFrequency;
        return false;
    }
    *field = f;
    return true;
}

// Clamped while still 64 bits wide, so neither a minus sign nor a huge number can wrap in the
// cast: "-5" and null give 1,000 ms, "99999999999" gives 10,000,000 ms.
uint32_t ToneDurationFromText(const char* text)
{
    const long long n = text ? std::strtoll(text, nullptr, 10) : 0;
    return uint32_t(std::clamp<long long>(n, kShortestDuration, kLongestDuration));
}

// Picks the generator by waveform: up to the impulse the tone source reads everything from the
// settings, while a noise gets only its rate, its length and its kind. A rate of 0 or less hands
// the choice to CreateToneSource, which is given no rate.
void CreateToneSourceAtRate(LSoundSource& out, const KRToneSettings& settings, int32_t rate)
{
    if (rate <= 0) {
        CreateToneSource(out, settings);
        return;
    }
    if (settings.waveform <= kToneImpulse) {
        out = LSoundSource(new KRToneSource(settings, rate));
        return;
    }
    // A noise takes its length in frames, so the duration is converted here: 1,000 ms at 44,100 Hz
    // is 44,100 frames.
    const LSoundTime length =
        (settings.flags & kToneDuration) ? MillisecondsToFrames(settings.duration, rate) : 0;
    out = LSoundSource(new KRColouredNoiseSource(rate, length, settings.waveform));
}

// ---- The dialog

namespace {

// Null settings give an empty source. The constructor needs this guard because it makes its
// sources before anything else has looked at the pointer.
LSoundSource ToneOf(const KRToneSettings* s, int32_t rate)
{
    LSoundSource tone;
    if (s)
        CreateToneSourceAtRate(tone, *s, rate);
    return tone;
}

} // namespace

// The base class is built before the members, so both of its sources are made from the parameters;
// settings and rate are not set yet at that point.
KRToneDlg::KRToneDlg(KRToneSettings* toneSettings, int32_t toneRate, LSoundPlayer* player)
    : KREffectDialog(ToneOf(toneSettings, toneRate), ToneOf(toneSettings, toneRate), player, "Tone Generator", true),
      settings(toneSettings), rate(toneRate)
{
}

// Creates the controls and brings settings, pull-downs and duration field to one common start.
// Everything here reads settings without a check, so it must not be null.
void KRToneDlg::BuildControls()
{
    platform::View* v = view.get();
    settings->ownerView = v;
    // These two lines must match the first entries chosen in the pull-downs and the "1000" put in
    // the field further down, as no command is relied on to carry them over.
    settings->duration = kShortestDuration;
    settings->flags = kToneDuration;

    LPullDownList::Create(this, kToneCountId);
    for (int n = 1; n <= kMaxTones; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, n == 1 ? "%d Tone" : "%d Tones", n);
        LPullDownList::AddItem(v, kToneCountId, text);
    }
    LPullDownList::Create(this, kToneWaveformId);
    for (const char* item : kWaveformItems)
        LPullDownList::AddItem(v, kToneWaveformId, item);
    LPullDownList::Create(this, kToneSweepId);
    // OnCommand works with the positions of these entries: 1 is the linear sweep and 2 the
    // logarithmic one, and in the two lists below 1 means stereo and a level for each tone.
    for (const char* item : {"Constant Tone", "Sweep (Linear)", "Sweep (Log)"})
        LPullDownList::AddItem(v, kToneSweepId, item);
    LPullDownList::Create(this, kToneChannelsId);
    for (const char* item : {"Mono", "Stereo"})
        LPullDownList::AddItem(v, kToneChannelsId, item);
    LPullDownList::Create(this, kToneVolumeId);
    for (const char* item : {"Single Volume", "Multi Volume"})
        LPullDownList::AddItem(v, kToneVolumeId, item);
    // Each pull-down reports a choice under a command of its own, apart from its control id.
    LPullDownList::SetSelectionChangeCommand(v, kToneCountId, kToneCountChosen);
    LPullDownList::SetSelectionChangeCommand(v, kToneWaveformId, kToneWaveformChosen);
    LPullDownList::SetSelectionChangeCommand(v, kToneSweepId, kToneSweepChosen);
    LPullDownList::SetSelectionChangeCommand(v, kToneChannelsId, kToneChannelsChosen);
    LPullDownList::SetSelectionChangeCommand(v, kToneVolumeId, kToneVolumeChosen);

    LTextStatic::CreateStyled(this, kToneListLabelId, "Tone List", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kToneDurationLabelId, "Duration (ms)", LTextStaticStyle{});
    LTextInput::Create(this, kToneDurationId, kTextInputNumbersOnly);
    // The duration is checked when the field loses the focus and not at each key, so a half-typed
    // number is not pushed up to the minimum.
    LTextInput::SetCommand(this, kToneDurationId, &kCommandKeyKillFocus, kToneDurationLeft);

    LListFlags flags;
    LListView::Create(this, kToneListId, &flags);
    LListView::InitColumns(this, kToneListId, kColumns, "ToneList");
    LListView::ShowHeader(v, kToneListId, true);
    LListView::SetSelectionChangeCommand(this, kToneListId, kToneListSelected);
    LListView::SetDoubleClickCommand(this, kToneListId, kToneListDoubleClick);
    LListView::SetRightClickCommand(this, kToneListId, kToneListRightClick);

    // The zero positions are placeholders, as LayoutControls puts the buttons into its table.
    LButton::CreatePushButtonAt(this, kToneEditId, "Edit", 0, 0, 100, 21);
    LButton::CreatePushButtonAt(this, kToneRemoveId, "Remove", 0, 0, 100, 21);
    LButton::CreatePushButtonAt(this, kToneClearId, "Clear All", 0, 0, 100, 21);

    LPullDownList::SetSelectedIndex(v, kToneCountId, 0);
    LPullDownList::SetSelectedIndex(v, kToneWaveformId, 0);
    LPullDownList::SetSelectedIndex(v, kToneChannelsId, 0);
    LPullDownList::SetSelectedIndex(v, kToneSweepId, 0);
    LPullDownList::SetSelectedIndex(v, kToneVolumeId, 0);
    LTextField::SetText(this, kToneDurationId, "1000");
    FillList();
    // The tone is composed here, not played from a source: no bypass or reload.
    for (int32_t id : {int32_t(kEffectBypassButtonId), int32_t(kEffectReloadButtonId)})
        if (platform::View* b = LControl::Find(v, id))
            b->RemoveFromSuperview();
}

// Stacks the rows of the dialog: pull-downs, labels with the duration, the list, the buttons. All
// sizes are multiples of the character width and line height, so they grow with the font: at 8
// pixels a character the 13-character pull-downs ask for 104 pixels.
void KRToneDlg::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundHalfAwayFromZero(2 * a), RoundHalfAwayFromZero(0.94 * line),
                                 RoundHalfAwayFromZero(2 * a), RoundHalfAwayFromZero(0.5 * line));
    LGUILayoutTable* choices = table->AddNestedTable(this);
    bool first = true;
    for (int32_t id : {int32_t(kToneCountId), int32_t(kToneWaveformId), int32_t(kToneSweepId),
                       int32_t(kToneChannelsId), int32_t(kToneVolumeId)}) {
        if (!first)
            choices->AddStandardSpacing();
        first = false;
        choices->AddControl(id, RoundHalfAwayFromZero(13 * a), RoundHalfAwayFromZero(1.23 * line), 100, 0);
    }
    table->CloseRow();
    table->AddSpacer(0, 0)->minHeight = RoundHalfAwayFromZero(0.59 * line);
    table->CloseRow();
    LGUILayoutTable* labels = table->AddNestedTable(this);
    labels->AddControl(kToneListLabelId, RoundHalfAwayFromZero(10 * a), RoundHalfAwayFromZero(1.5 * line),
                       100, 0);
    labels->AddControl(kToneDurationLabelId, RoundHalfAwayFromZero(12 * a), RoundHalfAwayFromZero(1.5 * line),
                       0, 0);
    labels->AddStandardSpacing();
    labels->AddControl(kToneDurationId, RoundHalfAwayFromZero(12 * a), RoundHalfAwayFromZero(1.5 * line), 0,
                       0);
    table->CloseRow();
    table->AddSpacer(0, 0)->minHeight = RoundHalfAwayFromZero(0.3 * line);
    table->CloseRow();
    table->AddControl(kToneListId, RoundHalfAwayFromZero(40 * a), RoundHalfAwayFromZero(8 * line), 100, 100);
    table->CloseRow();
    table->AddSpacer(0, 0)->minHeight = RoundHalfAwayFromZero(0.59 * line);
    table->CloseRow();
    LGUILayoutTable* buttons = table->AddNestedTable(this);
    buttons->AddControl(kToneEditId, RoundHalfAwayFromZero(12 * a), RoundHalfAwayFromZero(1.23 * line), 0, 0);
    buttons->AddStandardSpacing();
    buttons->AddControl(kToneRemoveId, RoundHalfAwayFromZero(12 * a), RoundHalfAwayFromZero(1.23 * line), 0,
                        0);
    buttons->AddStandardSpacing();
    buttons->AddControl(kToneClearId, RoundHalfAwayFromZero(12 * a), RoundHalfAwayFromZero(1.23 * line), 0,
                        0);
    // The buttons keep to the left.
    buttons->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    table->CloseRow();
}

// Rebuilds the whole list from settings, since one changed flag can add or drop rows for every
// tone. Call it after each change to the settings; it also brings the buttons up to date.
void KRToneDlg::FillList()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LListView::DeleteAllRows(v, kToneListId);
    for (const ToneListRow& row : ToneListRows(*settings)) {
        const int32_t r = LListView::AddRow(this, kToneListId, row.label.c_str(), row.value.c_str(), nullptr);
        // The kind travels with the row as its item data, because the same row number means
        // another value once sweep, stereo or levels are switched.
        if (r >= 0)
            LListView::SetItemData(v, kToneListId, r, uint64_t(row.kind));
    }
    UpdateControls();
}

// The kinds of the selected rows, from the top of the list down. Callers rely on that order:
// front() is the topmost selected row, and it decides what is edited and which menu entries
// appear.
std::vector<int32_t> KRToneDlg::SelectedKinds() const
{
    std::vector<int32_t> rows;
    platform::View* v = view.get();
    if (!v)
        return {};
    const int32_t count = LListView::GetRowCount(v, kToneListId);
    {
        LListViewSelectionIterator it(v, kToneListId);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            it.position = int32_t(i);
            if (it.Row() >= 0 && it.Row() < count)
                rows.push_back(it.Row());
        }
        it.position = -1;
    }
    // It is the rows that are sorted and not the kinds, whose numbers do not follow the order on
    // screen.
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> kinds;
    for (int32_t r : rows)
        kinds.push_back(int32_t(LListView::GetItemData(v, kToneListId, r)));
    return kinds;
}

void KRToneDlg::UpdateControls()
{
    KREffectDialog::UpdateControls();
    if (!view || !settings)
        return;
    const std::vector<int32_t> kinds = SelectedKinds();
    const bool tonal = IsTonal();
    // Editing needs exactly one row. Remove goes by the topmost one, which must be a frequency and
    // not a level.
    LControl::Enable(this, kToneEditId, kinds.size() == 1 && tonal);
    LControl::Enable(this, kToneRemoveId, !kinds.empty() && kinds.front() < kToneRowLevel && tonal);
}

void KRToneDlg::EnableTonalChoices(bool enable)
{
    for (int32_t id : {int32_t(kToneCountId), int32_t(kToneSweepId), int32_t(kToneVolumeId)})
        LControl::Enable(this, id, enable);
}

// Turns the pull-down into the two sweep flags. A logarithmic sweep carries both of them, so going
// from logarithmic to linear has to clear the second flag while keeping the first. The duration
// flag is set in all three cases.
void KRToneDlg::ApplySweepChoice()
{
    const int k = LPullDownList::GetSelectedIndex(view.get(), kToneSweepId);
    if (k == 2)
        settings->flags |= kToneSweep | kToneLogSweep | kToneDuration;
    else if (k == 1)
        settings->flags = uint16_t((settings->flags | kToneSweep | kToneDuration) & ~kToneLogSweep);
    else
        settings->flags = uint16_t((settings->flags | kToneDuration) & ~(kToneSweep | kToneLogSweep));
}

void KRToneDlg::ApplyVolumeChoice()
{
    if (LPullDownList::GetSelectedIndex(view.get(), kToneVolumeId) == 1)
        settings->flags |= kTonePerToneVolume;
    else
        settings->flags = uint16_t(settings->flags & ~kTonePerToneVolume);
}

// Asks for a new value for the topmost selected row, frequency or level by its kind. Cancelling or
// a refused number returns before anything is stored.
void KRToneDlg::EditSelected()
{
    if (!IsTonal())
        return;
    const std::vector<int32_t> kinds = SelectedKinds();
    if (kinds.empty())
        return;
    const int32_t kind = kinds.front();
    char text[260];
    if (kind < kToneRowLevel) {
        const double* field = FrequencyField(settings, kind);
        if (!field)
            return;
        std::snprintf(text, sizeof text, "%.2f", *field);
        if (!AskForText(text, "Edit Tone", view.get(), "Enter tone's frequency in Hz", nullptr, nullptr))
            return;
        // This looks only at the whole part; SetToneValueFromText reads the decimals. 22000.5
        // passes here as 22000 and is then brought down to the limit there, with its own warning.
        const long n = std::strtol(text, nullptr, 10);
        if (n < 1 || n > 22000) {
            Warn(settings, "Can't add tone. Please enter values between 1 Hz and 22000 Hz.", "Edit Tone");
            return;
        }
    } else {
        std::snprintf(text, sizeof text, "%d", int(settings->relativeAmplitude[kind & 0xF]));
        if (!AskForText(text, "Edit Tone", view.get(), "Enter volume in dB:", nullptr, nullptr))
            return;
        const long n = std::strtol(text, nullptr, 10);
        // The dialog takes levels down to -60 dB only, a narrower range than SetToneValueFromText
        // allows. The empty text is tested by itself because strtol would read it as a valid 0.
        if (!text[0] || n < kLowestEditLevel || n > 0) {
            Warn(settings, "Can't add tone. Please enter values between 0 dB and -60 dB.", "Edit Tone");
            return;
        }
    }
    // The result can be ignored: a value that was refused has been replaced by an allowed one, and
    // the refill shows whichever was stored.
    SetToneValueFromText(settings, kind, text);
    FillList();
    ValuesChanged();
}

// Removes every tone that has a selected frequency row. Several rows of one tone count once, and
// level rows name no tone for removal. At least one tone must stay, so nothing at all is removed
// if the selection covers them all.
void KRToneDlg::RemoveSelected()
{
    const std::vector<int32_t> kinds = SelectedKinds();
    bool named[kMaxTones] = {};
    int namedCount = 0;
    for (int32_t kind : kinds)
        if (kind >= kToneRowStart && kind < kToneRowLevel && !named[kind & 0xF]) {
            named[kind & 0xF] = true;
            ++namedCount;
        }
    if (settings->toneCount <= 1 || namedCount >= settings->toneCount) {
        Warn(settings, "Can't delete tone. Atleast one tone is needed.", "Delete Tone");
        return;
    }
    // From the highest down, so the indexes still to remove stay in place.
    for (int i = kMaxTones - 1; i >= 0; --i) {
        if (!named[i] || i >= settings->toneCount)
            continue;
        // Closes the hole by moving all five values of each later tone down one place. With tones
        // 2 and 4 of four chosen, index 3 goes first without a move, then index 2 moves to 1,
        // leaving the old tones 1 and 3.
        for (int j = i; j + 1 < settings->toneCount; ++j) {
            settings->startFrequency[j] = settings->startFrequency[j + 1];
            settings->endFrequency[j] = settings->endFrequency[j + 1];
            settings->startFrequencyRight[j] = settings->startFrequencyRight[j + 1];
            settings->endFrequencyRight[j] = settings->endFrequencyRight[j + 1];
            settings->relativeAmplitude[j] = settings->relativeAmplitude[j + 1];
        }
        --settings->toneCount;
    }
    // The pull-down starts at one tone, so its index is one less than the count.
    LPullDownList::SetSelectedIndex(view.get(), kToneCountId, settings->toneCount - 1);
    FillList();
    ValuesChanged();
}

void KRToneDlg::ClearAll()
{
    platform::View* v = view.get();
    LListView::DeleteAllRows(v, kToneListId);
    // Asked before the settings are reset, while they still tell whether a noise had the
    // pull-downs switched off.
    if (!IsTonal())
        EnableTonalChoices(true);
    // The owner is carried across the reset, since Warn needs it for its message boxes and
    // BuildControls sets it only once.
    void* owner = settings->ownerView;
    InitToneSettings(*settings);
    settings->ownerView = owner;
    settings->flags = kToneDuration;
    LPullDownList::SetSelectedIndex(v, kToneCountId, 0);
    LPullDownList::SetSelectedIndex(v, kToneWaveformId, 0);
    LPullDownList::SetSelectedIndex(v, kToneSweepId, 0);
    LPullDownList::SetSelectedIndex(v, kToneChannelsId, 0);
    LPullDownList::SetSelectedIndex(v, kToneVolumeId, 0);
    LTextField::SetText(this, kToneDurationId, "1000");
    FillList();
    RestartPreview();
}

// Describes the right-click menu as a flat list that OnCommand turns into real menus. Command 0
// opens a submenu with the title, -1 closes the innermost one, and any other number is an item.
// Every 0 therefore needs its -1.
std::vector<KRToneDlg::MenuEntry> KRToneDlg::ContextMenuEntries() const
{
    std::vector<MenuEntry> entries;
    const std::vector<int32_t> kinds = SelectedKinds();
    const bool any = !kinds.empty();
    const bool tonal = IsTonal();
    const bool frequency = any && kinds.front() < kToneRowLevel;
    if (frequency && tonal) {
        entries.push_back({0, "Set Frequency To Note Value", true});
        for (int octave = 0; octave <= 8; ++octave) {
            char title[32];
            std::snprintf(title, sizeof title, "Octave %d", octave);
            entries.push_back({0, title, true});
            for (int semitone = 0; semitone < 12; ++semitone) {
                std::snprintf(title, sizeof title, "%s%d", kNoteNames[semitone], octave);
                // The command holds the note as 12 x octave + semitone, the number
                // ToneNoteFrequency expects: A4 is 12 x 4 + 9 = 57.
                entries.push_back({kToneNoteFirst + 12 * octave + semitone, title, true});
            }
            entries.push_back({-1, "", true});
        }
        entries.push_back({-1, "", true});
    }
    const bool level = any && kinds.front() >= kToneRowLevel;
    entries.push_back({kToneEditId, level ? "Edit Volume" : "Edit Frequency Value", tonal && any});
    entries.push_back({kToneRemoveId, "Remove Tone Item", frequency && tonal});
    entries.push_back({kToneClearId, "Clear Tones", true});
    return entries;
}

void KRToneDlg::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    switch (command) {
    case kToneListSelected:
        UpdateControls();
        return;
    case kToneWaveformChosen: {
        const int k = LPullDownList::GetSelectedIndex(v, kToneWaveformId);
        // A noise has no sweep, channels or levels, so those flags are dropped from the settings.
        // The sweep and volume pull-downs keep their entries, from which the other branch sets the
        // flags again.
        if (k >= kToneWhiteNoise && k <= kToneGreyNoise) {
            settings->waveform = uint8_t(k);
            settings->flags =
                uint16_t(settings->flags & ~(kToneSweep | kToneLogSweep | kToneStereo | kTonePerToneVolume));
        } else {
            // Anything that is not a known tonal waveform, such as -1 for no choice, becomes a
            // sine.
            settings->waveform = uint8_t(k >= kToneSquare && k <= kToneImpulse ? k : kToneSine);
            ApplySweepChoice();
            ApplyVolumeChoice();
        }
        EnableTonalChoices(IsTonal());
        FillList();
        ValuesChanged();
        return;
    }
    case kToneDurationLeft: {
        char text[64];
        LTextField::GetText(this, kToneDurationId, text, sizeof text);
        // The argument is parsed before snprintf starts to write, so one buffer serves for both.
        // "12" comes back into the field as "1000".
        std::snprintf(text, sizeof text, "%u", ToneDurationFromText(text));
        LTextField::SetText(this, kToneDurationId, text);
        // OnOK is used here only to read the corrected field into settings, so it has to run after
        // SetText and before the preview is told.
        OnOK();
        ValuesChanged();
        return;
    }
    case kToneChannelsChosen:
        if (LPullDownList::GetSelectedIndex(v, kToneChannelsId) == 1) {
            settings->flags |= kToneStereo;
            // The right channel starts as a copy of the left. All kMaxTones are copied and not
            // just those listed, so a tone that appears when the count is raised has its right
            // values too.
            for (int i = 0; i < kMaxTones; ++i) {
                settings->startFrequencyRight[i] = settings->startFrequency[i];
                settings->endFrequencyRight[i] = settings->endFrequency[i];
            }
        } else {
            settings->flags = uint16_t(settings->flags & ~kToneStereo);
        }
        FillList();
        ValuesChanged();
        return;
    case kToneSweepChosen:
        ApplySweepChoice();
        FillList();
        ValuesChanged();
        return;
    case kToneVolumeChosen:
        ApplyVolumeChoice();
        FillList();
        ValuesChanged();
        return;
    case kToneCountChosen:
        // Index 3 gives four tones, and -1 for no choice gives one. Only the count changes; tones
        // that drop out of the list keep their values in the arrays.
        settings->toneCount = uint8_t(std::clamp(LPullDownList::GetSelectedIndex(v, kToneCountId), 0, 15) + 1);
        FillList();
        ValuesChanged();
        return;
    case kToneListDoubleClick:
        if (IsTonal())
            EditSelected();
        return;
    case kToneEditId:
        EditSelected();
        return;
    case kToneRemoveId:
        RemoveSelected();
        return;
    case kToneClearId:
        ClearAll();
        return;
    case kToneListRightClick: {
        // Submenus are filled before they are added to their parents.
        std::vector<std::pair<std::string, platform::Ref<platform::Menu>>> stack;
        // The bottom of the stack is the menu itself and the top is the submenu being filled. An
        // octave that closes is hung into the note menu below it, and the note menu into the
        // bottom one.
        stack.emplace_back("", LCocoaMenuImpl::CreateMenu(""));
        for (const MenuEntry& e : ContextMenuEntries()) {
            if (e.command == 0) {
                stack.emplace_back(e.title, LCocoaMenuImpl::CreateMenu(e.title.c_str()));
            } else if (e.command < 0) {
                // The last menu is never popped, since front() is shown below.
                if (stack.size() > 1) {
                    auto done = std::move(stack.back());
                    stack.pop_back();
                    LCocoaMenuImpl::AddSubmenu(stack.back().second.get(), done.first.c_str(), done.second.get());
                }
            } else {
                LCocoaMenuImpl::AddItem(stack.back().second.get(), e.command, e.title.c_str());
                LCocoaMenuImpl::EnableItem(stack.back().second.get(), e.command, e.enabled);
            }
        }
        LMenu holder;
        // holder has only a plain pointer; the reference in stack keeps the menu alive until the
        // popup has returned.
        holder.menu = stack.front().second.get();
        LMenu::TrackPopupAtMouse(&holder, this);
        return;
    }
    default:
        break;
    }
    if (command >= kToneNoteFirst && command <= kToneNoteLast) {
        const std::vector<int32_t> kinds = SelectedKinds();
        if (!kinds.empty() && kinds.front() < kToneRowLevel) {
            char text[64];
            // The note goes through text so that it takes the same path as a typed frequency. Of
            // several selected rows only the topmost is set.
            std::snprintf(text, sizeof text, "%f", ToneNoteFrequency(command - kToneNoteFirst));
            SetToneValueFromText(settings, kinds.front(), text);
            FillList();
            ValuesChanged();
        }
        return;
    }
    KREffectDialog::OnCommand(command, extra);
}

// The other values reached settings as they were chosen, so only the duration is left to read. The
// field is parsed again here, because OK can come before the field has lost the focus.
bool KRToneDlg::OnOK()
{
    char text[64] = {};
    LTextField::GetText(this, kToneDurationId, text, sizeof text);
    settings->duration = ToneDurationFromText(text);
    return true;
}

void KRToneDlg::ShowHelp()
{
    OpenHelpTopic("generatetone");
}

// Built from the current settings each time; the source passed in is not used, as there is no
// input to process.
void KRToneDlg::MakePreviewStream(LSoundSource& out, const LSoundSource*)
{
    CreateToneSourceAtRate(out, *settings, rate);
}

void KRToneDlg::Destroy()
{
    // The list is taken down before the base class, while the view is still there.
    if (view)
        LListView::Destroy(view.get(), kToneListId, "ToneList");
    KREffectDialog::Destroy();
}

// Edits settings in place. Null is turned away here because the dialog's methods use the pointer
// unchecked; settings and player must stay valid until this returns.
bool RunToneGeneratorDialog(platform::View* owner, KRToneSettings* settings, int32_t rate, LSoundPlayer* player)
{
    if (!settings)
        return false;
    KRToneDlg dialog(settings, rate, player);
    return CreateInDialogUnits(&dialog, owner, 85.0f, 32.0f);
}
