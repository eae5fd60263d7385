/*
 * Lets the user choose how a copied clip is mixed into a document, previews that choice and
 * carries it out. RunPasteMixCommand runs the mode dialog, where OK stores the visible panel's
 * values as settings; the command then reads levels and plan back from the settings, not from the
 * controls. Previews take the other path: they read the live controls and render on copies of the
 * voice and the clip, leaving document and settings alone. The background panel needs its voice
 * copy and a measured peak before it can render a preview, and it listens to the player while it
 * lives. The command takes an undo point before it touches the document and drops it again when a
 * task is cancelled or fails.
 */
#include "editor/commands/clipboard/paste_mix_dialog.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/decibel.h"
#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/time_text.h"
#include "editor/commands/clipboard/background_clip.h"
#include "editor/commands/effects/stream/normalize_operation.h"
#include "editor/filewindow/edit_document.h"
#include "effects/processors/level_measure.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// BackgroundMixPlan::FromSettings reads the same section after the dialog closes, so the section
// name and its keys are the link between this panel and the mix.
constexpr const char* kBedSection = "PasteBackground";
// The position in the list is the stored mode number: index 1 is leadInMode 1, and so on.
// Reordering or inserting an entry changes the meaning of settings already saved, and the same
// holds for the two lists below.
const char* const kLeadInNames[] = {"None", "Fixed Start Lead In Time", "Adjust Lead In for Total Time"};
const char* const kLeadOutNames[] = {"None", "End when Background Audio Ends", "Fixed End Lead Out Time",
                                     "Adjust Lead Out for Total Time"};
const char* const kAdjustNames[] = {"Adjust Background Start Time", "Shorten Background to Fit Time",
                                    "Fade out Background at Time"};
// This table and the two after it are parallel, indexed by the preview kind: 0 the levels, 1 the
// lead-in, 2 the lead-out. They must keep the same order and length.
const char* const kPreviewTitles[] = {"Mix Levels", "Start Lead In", "End Lead Out"};
const char* const kPreviewButtonTexts[] = {"Preview Mix Levels", "Preview Lead In", "Preview Lead Out"};
constexpr int32_t kPreviewButtons[] = {kBedPreviewLevelsId, kBedPreviewLeadInId, kBedPreviewLeadOutId};

// The "Nslk" variant is asked once per run.
const char* SecondModeName()
{
    // Being static, the first answer holds for the whole run, so the list entry and the dialog
    // title made from this name cannot disagree.
    static const bool sync = IsFeatureVariantOn("Nslk");
    return sync ? "Music with Audio Sync" : "Background Music Bed";
}

// Clamps before narrowing, since a plain cast would wrap: 200 would become -56 dB, while
// ClampDbSetting makes it 127.
LdB<signed char> ByteDb(int32_t db)
{
    return LdB<signed char>(static_cast<signed char>(ClampDbSetting(db)));
}

// A dB edit at a rectangle in points.
void CreateDbEditAt(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    // The edit needs its host view first: the host is added under the id, placed, and the edit is
    // then created on that same id.
    AddPaintControlHost(window, id);
    if (window->view) {
        const double s = GetBackingScaleFactor(window->view.get());
        // Points become pixels rounded to the nearest: at a scale of 1.5 a height of 25 gives 37.5
        // + 0.5, so 38. The added half rounds properly for positions that are not negative.
        window->PlaceSubview(LControl::Find(window->view.get(), id), int(x * s + 0.5), int(y * s + 0.5),
                             int(width * s + 0.5), int(height * s + 0.5));
    }
    LDBEdit::Create(window, id);
}

// The limits are narrowed without a clamp, so callers must pass values that fit a signed byte;
// those here lie between -40 and 0.
void SetDbRange(platform::View* v, int32_t id, int low, int high)
{
    const LdB<signed char> lo(static_cast<signed char>(low)), hi(static_cast<signed char>(high));
    LDBEdit::SetRange(v, id, &lo, &hi, nullptr);
}

// Every kind of control of the panels: labels change colour, sliders and
// dB edits take the state themselves.
void EnableControl(LWindow* window, int32_t id, bool on)
{
    LControl::Enable(window, id, on);
    platform::View* v = window->view ? LControl::Find(window->view.get(), id) : nullptr;
    if (!v)
        return;
    if (dynamic_cast<platform::TextLabel*>(v)) {
        LControl::EnableView(v, on);
    } else if (v->IsEnabled() != on) {
        // Reached when the state really changes, so a repeated UpdateControls causes no needless
        // repaint or change notice.
        v->SetEnabled(on);
        v->SetNeedsDisplay();
        platform::ControlChanged(v);
    }
}

// A stored index outside the list falls back to its first entry: with a count of 3, both 7 and -1
// give 0, while 2 stays 2.
int32_t ClampIndex(int32_t value, int32_t count)
{
    return value >= 0 && value < count ? value : 0;
}

void WriteInt(const char* section, const char* key, int64_t value)
{
    // The longest 64-bit value takes 20 characters with its sign, so 32 leaves room for the
    // terminator.
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    WriteSettingString(kSettingsCurrentUser, section, key, text);
}

// Measures the peak of the voice in a progress window.
class VoicePeakTask : public LTaskWorker
{
public:
    // The task keeps a bare pointer, so the voice must outlive the run; FindVoicePeak passes the
    // panel's own copy.
    VoicePeakTask(LWindow* owner, const LCutListAudio* voice)
        : LTaskWorker(owner, "Finding Peak", 0), voice_(voice)
    {
    }
    void Run() override
    {
        LSoundSource stream;
        CreateCutListSource(stream, *voice_);
        status = MeasureStreamLevel(this, &stream, &peak, 0, "Finding Peak", nullptr, 0.95f);
    }
    // Starts as a failure, so a task that never gets to run is not taken for a measured peak of 0.
    // FindVoicePeak accepts nothing but 0.
    uint32_t status = 2;
    float peak = 0;

private:
    const LCutListAudio* voice_;
};

// Brings a section of the background to a peak level.
class SectionLevelTask : public LTaskWorker
{
public:
    SectionLevelTask(LWindow* owner, LCutListAudio* sound, int8_t db)
        : LTaskWorker(owner, "Mix File", 0), sound_(sound), db_(db)
    {
    }
    void Run() override
    {
        NormalizeOperation op;
        op.settings.method = 0;
        // The target is a linear gain, not decibels: a level of -6 dB becomes about 0.501.
        op.settings.target = float(DbToGain(db_));
        op.sound = sound_;
        // The sound handed in is already the cut-out section, so the whole of it is the selection.
        op.selectionStart = 0;
        op.selectionEnd = sound_->GetLength();
        result = op.ApplyToSelection(this);
    }
    int result = 2;

private:
    LCutListAudio* sound_;
    int8_t db_;
};

// Rounds a linear level to whole decibels: 0.5 is -6.02 dB, and ceil(-6.52) gives -6. The level
// must be above zero, because the logarithm of 0 has no finite value to convert; FindVoicePeak
// checks that before each call.
int RoundedDb(double linear)
{
    const double db = 20.0 * std::log10(linear);
    return int(db < 0 ? std::ceil(db - 0.5) : std::floor(db + 0.5)); // halves away from zero
}

} // namespace

// ---- the direct-mix panel

MixBasicPanel::~MixBasicPanel()
{
    if (view)
        DestroyWindow();
}

void MixBasicPanel::BuildControls(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle plain{};
    LTextStatic::CreateAt(window, kMixVolumeLabelId, "Mix Volume:", plain, x + 18, y + 16, 308, 21);
    CreateDbEditAt(window, kMixVolumeId, x + 326, y + 14, 256, 25);
    LTextStatic::CreateAt(window, kMixPanLabelId, "Stereo Pan (L - R):", plain, x + 18, y + 46, 308, 21);
    LTrackBar::CreateAt(window, kMixPanId, LTrackBarFlags{}, x + 326, y + 44, 256);
}

bool MixBasicPanel::CreateEmbedded(LWindow* parentWindow)
{
    LDialogGenData record;
    SetDialogGenData(&record, 600, 80, "", false, BuildControls);
    // The panel's own Create() without arguments hides the base class function of the same name,
    // so the cast is what reaches the one that makes the window.
    return static_cast<LEmbeddedWindow*>(this)->Create(parentWindow, record);
}

void MixBasicPanel::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    SetDbRange(v, kMixVolumeId, -40, 0);
    const LdB<signed char> volume = ByteDb(ReadSettingInt("MixBasic", "Volume", 0));
    LDBEdit::SetValue(v, kMixVolumeId, &volume);
    LTrackBar::SetRange(v, kMixPanId, 0, 100);
    LTrackBar::SetValue(v, kMixPanId, 50);
    // Pan acts on two channels alone (see PasteMixGains), so the slider and its label are greyed
    // for other documents. The flag must be set before the window is made; RunPasteMixModeDialog
    // does that before it runs the dialog.
    EnableControl(this, kMixPanId, stereo != 0);
    EnableControl(this, kMixPanLabelId, stereo != 0);
}

bool MixBasicPanel::OnOK()
{
    LdB<signed char> volume;
    LDBEdit::GetValue(&volume, view.get(), kMixVolumeId);
    WriteInt("MixBasic", "Volume", volume.value);
    WriteInt("MixBasic", "Pan", LTrackBar::GetValue(view.get(), kMixPanId));
    return true;
}

void MixBasicPanel::ShowHelp()
{
    OpenHelpTopic("pastemix");
}

// ---- the background bed panel

PasteBackgroundPanel::PasteBackgroundPanel(PasteMixContext* context, LSoundPlayer* player)
    : context(context), player(player)
{
}

// The order matters: playback stops while this panel is still the listener and its buttons still
// exist, then the former listener is put back, and the window goes last. Leaving the hook in place
// would have the player calling a destroyed panel.
PasteBackgroundPanel::~PasteBackgroundPanel()
{
    if (player && player->IsPlaying())
        player->Stop();
    if (hooked_ && player)
        player->listener = previousListener;
    if (view)
        DestroyWindow();
}

void PasteBackgroundPanel::BuildControls(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle plain{};
    const int lx = x + 36, cx = x + 326, cw = 238;
    // Both helpers take a row offset from the panel's top and put the text 2 points lower than the
    // control beside it, so that the two line up.
    auto label = [&](int32_t id, const char* text, int row) {
        LTextStatic::CreateAt(window, id, text, plain, lx, y + row + 2, 280, 21);
    };
    auto preview = [&](int32_t button, int32_t note, const char* text, int row) {
        // The note beside each preview button starts as a single space and has an id of its own.
        LButton::CreatePushButtonAt(window, button, text, lx, y + row, 180, 21);
        LTextStatic::CreateAt(window, note, " ", plain, lx + 190, y + row + 2, 330, 21);
    };

    LGroup::CreateAt(window, kBedLevelsGroupId, "Mix Levels", x + 18, y + 8, 564, 186);
    LButton::CreateRadioButton(window, kBedFixedRadioId, "Fixed Volume Level:", lx, y + 36, 280, 21);
    CreateDbEditAt(window, kBedFixedLevelId, cx, y + 34, cw, 25);
    LButton::CreateRadioButton(window, kBedDuckRadioId, "Duck Fade Volume Level", lx, y + 66, 280, 21);
    LTextStatic::CreateAt(window, kBedDuckLabelId, "Duck Level:", plain, lx + 20, y + 98, 260, 21);
    CreateDbEditAt(window, kBedDuckLevelId, cx, y + 96, cw, 25);
    LTextStatic::CreateAt(window, kBedUpLabelId, "Audio Up Level:", plain, lx + 20, y + 128, 260, 21);
    CreateDbEditAt(window, kBedUpLevelId, cx, y + 126, cw, 25);
    preview(kBedPreviewLevelsId, kBedPreviewLevelsLabelId, "Preview Mix Levels", 160);

    // Text inputs stand taller than their 21 points: rows of 34 below.
    LGroup::CreateAt(window, kBedLeadInGroupId, "Start Lead In", x + 18, y + 202, 564, 164);
    label(kBedLeadInLabelId, "Start Lead In:", 228);
    LPullDownList::CreateAt(window, kBedLeadInListId, cx, y + 228, cw);
    label(kBedLeadInTimeLabelId, "Time (sec):", 262);
    LTextInput::CreateAt(window, kBedLeadInTimeId, 0, cx, y + 262, cw);
    label(kBedLeadInLevelLabelId, "Lead In Audio Level:", 298);
    CreateDbEditAt(window, kBedLeadInLevelId, cx, y + 296, cw, 25);
    preview(kBedPreviewLeadInId, kBedPreviewLeadInLabelId, "Preview Lead In", 332);

    LGroup::CreateAt(window, kBedLeadOutGroupId, "End Lead Out", x + 18, y + 374, 564, 198);
    label(kBedLeadOutLabelId, "End Lead Out:", 400);
    LPullDownList::CreateAt(window, kBedLeadOutListId, cx, y + 400, cw);
    label(kBedLeadOutTimeLabelId, "Time (sec):", 434);
    LTextInput::CreateAt(window, kBedLeadOutTimeId, 0, cx, y + 434, cw);
    label(kBedAdjustLabelId, "Total Time Adjust:", 470);
    LPullDownList::CreateAt(window, kBedAdjustListId, cx, y + 470, cw);
    label(kBedLeadOutLevelLabelId, "Lead Out Audio Level:", 504);
    CreateDbEditAt(window, kBedLeadOutLevelId, cx, y + 502, cw, 25);
    preview(kBedPreviewLeadOutId, kBedPreviewLeadOutLabelId, "Preview Lead Out", 538);
}

bool PasteBackgroundPanel::CreateEmbedded(LWindow* parentWindow)
{
    LDialogGenData record;
    SetDialogGenData(&record, 600, 580, "", false, BuildControls);
    return static_cast<LEmbeddedWindow*>(this)->Create(parentWindow, record);
}

// Reads the control itself, so the result is what the user sees now and not what was last stored.
int8_t PasteBackgroundPanel::Level(int32_t id)
{
    LdB<signed char> level;
    LDBEdit::GetValue(&level, view.get(), id);
    return level.value;
}

void PasteBackgroundPanel::SetLevel(int32_t id, int8_t db)
{
    const LdB<signed char> level(db);
    LDBEdit::SetValue(view.get(), id, &level);
}

// Fills the controls from the stored choices. Ranges are set before values and lists are filled
// before an entry is selected; created_ is set at the end, so UpdateControls does nothing on a
// half-filled panel.
void PasteBackgroundPanel::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // 1. Playback news come here while the panel lives.
    if (player && !hooked_) {
        // The former listener is remembered for the destructor, and hooked_ keeps a second call
        // from storing this panel as its own predecessor.
        previousListener = player->listener;
        player->listener = this;
        hooked_ = true;
    }
    // 2. Levels.
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kBedSection, "bFixedVolume", "", text);
    // Anything that does not begin with '0' selects the fixed level, so fixed is the choice unless
    // ducking was stored explicitly.
    const bool fixed = text[0] != '0';
    LButton::SetState(v, kBedFixedRadioId, fixed ? 1 : 0);
    LButton::SetState(v, kBedDuckRadioId, fixed ? 0 : 1);
    for (int32_t id : {kBedFixedLevelId, kBedDuckLevelId, kBedUpLevelId})
        SetDbRange(v, id, -40, -6);
    // One stored level feeds both the fixed edit and the up edit, since the two are alternatives;
    // OnOK writes back the one that belongs to the chosen radio button.
    const int8_t body = ClampDbSetting(ReadSettingInt(kBedSection, "dbVolume", -6));
    SetLevel(kBedFixedLevelId, body);
    SetLevel(kBedUpLevelId, body);
    SetLevel(kBedDuckLevelId, ClampDbSetting(ReadSettingInt(kBedSection, "dbDuck", -14)));
    // Stored values may contradict each other. With a duck level of -8 and a body of -12, the duck
    // level is lowered to -12.
    LinkDuckLevels(kBedDuckLevelId);

    // 3. Leads.
    for (const char* name : kLeadInNames)
        LPullDownList::AddItem(v, kBedLeadInListId, name);
    LPullDownList::SetSelectedIndex(v, kBedLeadInListId,
                                    ClampIndex(ReadSettingInt(kBedSection, "eLeadIn", 0), 3));
    SetTimeText(kBedLeadInTimeId, ReadSettingInt64(kBedSection, "msLeadIn", 3000));
    SetDbRange(v, kBedLeadInLevelId, -40, 0);
    SetLevel(kBedLeadInLevelId, ClampDbSetting(ReadSettingInt(kBedSection, "dbLeadIn", -6)));
    for (const char* name : kLeadOutNames)
        LPullDownList::AddItem(v, kBedLeadOutListId, name);
    LPullDownList::SetSelectedIndex(v, kBedLeadOutListId,
                                    ClampIndex(ReadSettingInt(kBedSection, "eLeadOut", 0), 4));
    SetTimeText(kBedLeadOutTimeId, ReadSettingInt64(kBedSection, "msLeadOut", 3000));
    for (const char* name : kAdjustNames)
        LPullDownList::AddItem(v, kBedAdjustListId, name);
    LPullDownList::SetSelectedIndex(v, kBedAdjustListId,
                                    ClampIndex(ReadSettingInt(kBedSection, "eLeadOutAdjust", 0), 3));
    SetDbRange(v, kBedLeadOutLevelId, -40, 0);
    SetLevel(kBedLeadOutLevelId, ClampDbSetting(ReadSettingInt(kBedSection, "dbLeadOut", -6)));
    // The command sent is the list's own id. OnCommand has no case for it, so it goes through the
    // default branch and on to UpdateControls, which enables the rows that fit the new mode.
    LPullDownList::SetSelectionChangeCommand(v, kBedLeadInListId, kBedLeadInListId);
    LPullDownList::SetSelectionChangeCommand(v, kBedLeadOutListId, kBedLeadOutListId);
    created_ = true;
    UpdateControls();
}

void PasteBackgroundPanel::OnReady()
{
    if (!view)
        return;
    if (context && context->document && context->clip) {
        const KREditDocument& d = *context->document;
        if (d.IsSelectionValid()) {
            // A selection may run backwards, with its end before its start, so the bounds are
            // sorted before the copy.
            const LSoundTime a = std::min(d.selectionStart, d.selectionEnd);
            const LSoundTime b = std::max(d.selectionStart, d.selectionEnd);
            d.sound.CopyRangeTo(a, b, &voice);
        } else {
            voice = d.sound;
        }
        // Gives the copy the document's rate and channel count; the rate is later needed to turn
        // its length into milliseconds.
        voice.SetFormat(d.sound.GetRate(), d.sound.GetChannels());
    }
    // Measuring may replace the levels filled in by Create. It runs before the change commands are
    // attached, so those new values are not handled as edits by the user.
    FindVoicePeak();
    LTextInput::SetCommand(this, kBedLeadInTimeId, &kCommandKeyTextChange, kBedLeadInTimeChanged);
    LTextInput::SetCommand(this, kBedLeadOutTimeId, &kCommandKeyTextChange, kBedLeadOutTimeChanged);
    LDBEdit::SetCommand(view.get(), kBedDuckLevelId, kBedDuckChanged);
    LDBEdit::SetCommand(view.get(), kBedUpLevelId, kBedUpChanged);
}

// Measures the voice once and lowers the suggested levels to suit a quiet one; levelsReady makes
// later calls return at once. After a cancel or failure the flag stays unset, so the next preview
// measures again and may then replace levels set in the meantime.
bool PasteBackgroundPanel::FindVoicePeak()
{
    if (levelsReady)
        return true;
    if (!context || !context->document || !context->clip)
        return false;
    VoicePeakTask task(this, &voice);
    task.RunWithProgress(view.get());
    if (task.status != 0)
        return false;
    const double p = task.peak;
    bool changed = false;
    int d = kSilentDb;
    if (p > 0)
        d = ClampDbSetting(RoundedDb(p));
    // A peak of -6 dB or louder leaves the body levels as they are. A peak of 0.4 is -7.96 dB,
    // rounded to -8, so the fixed and up levels both become -8.
    if (p <= 0 || d <= -7) {
        SetLevel(kBedFixedLevelId, int8_t(d));
        SetLevel(kBedUpLevelId, int8_t(d));
        changed = true;
    }
    // Half the peak, about 6 dB below it, is the guide for ducking. A peak of 0.4 gives 0.2, which
    // is -14 dB and keeps the duck level; a peak of 0.25 gives 0.125, which is -18 dB and replaces
    // it. Silence gives kSilentDb.
    const double h = p * 0.5;
    if (!(h > 0 && RoundedDb(h) > -15)) {
        SetLevel(kBedDuckLevelId, h > 0 ? ClampDbSetting(RoundedDb(h)) : kSilentDb);
        changed = true;
    }
    if (changed)
        LinkDuckLevels(kBedUpLevelId);
    levelsReady = 1;
    return true;
}

// Keeps the duck level from rising above the up level. The id names the edit that gives way, not
// the one that was changed: OnCommand passes the opposite one. With duck at -14, moving up to -20
// pulls duck down to -20. Once the two are equal a further call returns at once, so a set value
// that came back as a change could not loop.
void PasteBackgroundPanel::LinkDuckLevels(int32_t id)
{
    const int8_t duck = Level(kBedDuckLevelId), up = Level(kBedUpLevelId);
    if (duck <= up)
        return;
    if (id == kBedDuckLevelId)
        SetLevel(kBedDuckLevelId, up);
    else if (id == kBedUpLevelId)
        SetLevel(kBedUpLevelId, duck);
}

void PasteBackgroundPanel::SetTimeText(int32_t id, int64_t ms)
{
    char text[64];
    // The precision pads the milliseconds with zeros: 3000 reads "3.000" and 50 reads "0.050".
    // Without it, 50 ms would read as half a second.
    snprintf(text, sizeof text, "%d.%.3d", int(ms / 1000), int(ms % 1000));
    LTextInput::SetPrompt(this, id, "00.000");
    LTextField::SetText(this, id, text);
    char* stored = id == kBedLeadInTimeId ? leadInText : leadOutText;
    // Keeps the text as the last accepted one; ValidateTimeText falls back to it, and OnOK and the
    // previews parse it. The limit of 260 must fit both member buffers.
    snprintf(stored, 260, "%s", text);
}

// Runs at each change of a time field. Accepted text becomes the stored copy; anything else is
// undone by writing that copy back, with a bubble to explain. Empty text is accepted, so that the
// user can clear the field and type anew.
void PasteBackgroundPanel::ValidateTimeText(int32_t id)
{
    char text[260] = {};
    LTextField::GetText(this, id, text, sizeof text);
    char* stored = id == kBedLeadInTimeId ? leadInText : leadOutText;
    // A colon is refused separately, ahead of IsTimeText, because these fields take plain seconds.
    if (!strchr(text, ':') && (!text[0] || IsTimeText(text))) {
        snprintf(stored, 260, "%s", text);
        return;
    }
    LTextField::SetText(this, id, stored);
    lastMessage = kNumericOnlyText;
    LWindow::ShowControlBubbleTip(this, &bubbleTip, id, kNumericOnlyText);
}

void PasteBackgroundPanel::UpdateControls()
{
    if (!created_ || !view)
        return;
    platform::View* v = view.get();
    const bool fixed = LButton::GetState(v, kBedFixedRadioId) != 0;
    const bool duck = LButton::GetState(v, kBedDuckRadioId) != 0;
    EnableControl(this, kBedFixedLevelId, fixed);
    // The loop, like the two below, runs over consecutive ids and relies on their numbering: an id
    // added inside a range is switched along with it.
    for (int32_t id = kBedDuckLevelId; id <= kBedUpLabelId; ++id)
        EnableControl(this, id, duck);
    const bool leadIn = LPullDownList::GetSelectedIndex(v, kBedLeadInListId) > 0;
    for (int32_t id = kBedLeadInTimeId; id <= kBedPreviewLeadInId; ++id)
        EnableControl(this, id, leadIn);
    const int32_t leadOut = LPullDownList::GetSelectedIndex(v, kBedLeadOutListId);
    for (int32_t id = kBedLeadOutTimeId; id <= kBedPreviewLeadOutId; ++id)
        EnableControl(this, id, leadOut > 0);
    // Set after the loop, so that lead-out mode 3 has the last word on the adjust list even if its
    // id lies in the range just switched.
    EnableControl(this, kBedAdjustListId, leadOut == 3);
    EnableControl(this, kBedAdjustLabelId, leadOut == 3);
}

void PasteBackgroundPanel::OnCommand(int command, int extra)
{
    switch (command) {
    case kBedPreviewLevelsId:
        Preview(0);
        return;
    case kBedPreviewLeadInId:
        Preview(1);
        return;
    case kBedPreviewLeadOutId:
        Preview(2);
        return;
    case kBedFixedRadioId:
        // The two radio buttons are kept exclusive by hand: each case sets its own and clears the
        // other, then UpdateControls switches the level edits.
        LButton::SetState(view.get(), kBedFixedRadioId, 1);
        LButton::SetState(view.get(), kBedDuckRadioId, 0);
        break;
    case kBedDuckRadioId:
        LButton::SetState(view.get(), kBedDuckRadioId, 1);
        LButton::SetState(view.get(), kBedFixedRadioId, 0);
        break;
    case kBedLeadInTimeChanged:
        ValidateTimeText(kBedLeadInTimeId);
        return;
    case kBedLeadOutTimeChanged:
        ValidateTimeText(kBedLeadOutTimeId);
        return;
    case kBedDuckChanged:
        // The edit just moved keeps its value, so the other one is named as the one to follow.
        LinkDuckLevels(kBedUpLevelId);
        return;
    case kBedUpChanged:
        LinkDuckLevels(kBedDuckLevelId);
        return;
    default:
        LEmbeddedWindow::OnCommand(command, extra);
        break;
    }
    UpdateControls();
}

// Stores the whole panel for FromSettings to read. A level that plays no part in the chosen mode
// is not written, so its earlier setting survives: with a fixed volume "dbDuck" stays, and with a
// lead mode of None the lead's level stays.
bool PasteBackgroundPanel::OnOK()
{
    platform::View* v = view.get();
    // 1. Levels.
    if (LButton::GetState(v, kBedFixedRadioId) != 0) {
        WriteSettingString(kSettingsCurrentUser, kBedSection, "bFixedVolume", "1");
        WriteSettingString(kSettingsCurrentUser, kBedSection, "bDuck", "0");
        WriteInt(kBedSection, "dbVolume", Level(kBedFixedLevelId));
    } else {
        WriteSettingString(kSettingsCurrentUser, kBedSection, "bFixedVolume", "0");
        WriteSettingString(kSettingsCurrentUser, kBedSection, "bDuck", "1");
        WriteInt(kBedSection, "dbVolume", Level(kBedUpLevelId));
        WriteInt(kBedSection, "dbDuck", Level(kBedDuckLevelId));
    }
    // 2. Lead in.
    int64_t ms = 0;
    const int32_t leadIn = LPullDownList::GetSelectedIndex(v, kBedLeadInListId);
    WriteInt(kBedSection, "eLeadIn", leadIn);
    // Parses the last accepted text and not the field, so input that was refused cannot reach the
    // settings.
    ParseTimeMs(&ms, leadInText);
    WriteInt(kBedSection, "msLeadIn", ms);
    if (leadIn != 0)
        WriteInt(kBedSection, "dbLeadIn", Level(kBedLeadInLevelId));
    // 3. Lead out.
    const int32_t leadOut = LPullDownList::GetSelectedIndex(v, kBedLeadOutListId);
    WriteInt(kBedSection, "eLeadOut", leadOut);
    // Cleared so that the lead-in time cannot pass for the lead-out time if the parse stores
    // nothing.
    ms = 0;
    ParseTimeMs(&ms, leadOutText);
    WriteInt(kBedSection, "msLeadOut", ms);
    WriteInt(kBedSection, "eLeadOutAdjust", LPullDownList::GetSelectedIndex(v, kBedAdjustListId));
    if (leadOut != 0)
        WriteInt(kBedSection, "dbLeadOut", Level(kBedLeadOutLevelId));
    return true;
}

void PasteBackgroundPanel::ShowHelp()
{
    OpenHelpTopic("pastemix");
}

// Gathers the choices from the controls as they stand, which lets a preview follow changes that
// have not been confirmed with OK.
BackgroundMixChoices PasteBackgroundPanel::ChoicesFromControls()
{
    platform::View* v = view.get();
    BackgroundMixChoices c;
    c.fixedVolume = LButton::GetState(v, kBedFixedRadioId) != 0;
    c.bodyLevel = Level(c.fixedVolume ? kBedFixedLevelId : kBedUpLevelId);
    // With a fixed volume the duck level equals the body level, so the two never differ when
    // ducking is off.
    c.duckLevel = c.fixedVolume ? c.bodyLevel : Level(kBedDuckLevelId);
    c.duck = !c.fixedVolume;
    c.leadInMode = LPullDownList::GetSelectedIndex(v, kBedLeadInListId);
    c.leadOutMode = LPullDownList::GetSelectedIndex(v, kBedLeadOutListId);
    c.leadOutAdjust = LPullDownList::GetSelectedIndex(v, kBedAdjustListId);
    // A time is read for the modes that use one; otherwise it stays 0, whatever the greyed field
    // still shows.
    if (c.leadInMode == 1 || c.leadInMode == 2)
        ParseTimeMs(&c.leadInMs, leadInText);
    if (c.leadOutMode == 2 || c.leadOutMode == 3)
        ParseTimeMs(&c.leadOutMs, leadOutText);
    c.leadInLevel = Level(kBedLeadInLevelId);
    c.leadOutLevel = Level(kBedLeadOutLevelId);
    return c;
}

// Measures the working copies, so voiceWork and backgroundWork must be filled first. Each length
// is converted at its own sound's rate, since the two may differ.
BackgroundMixPlan BackgroundMixPlanFromPanel(PasteBackgroundPanel& panel)
{
    const LCutListAudio& b = panel.backgroundWork;
    const LCutListAudio& v = panel.voiceWork;
    return BackgroundMixPlan::Build(panel.ChoicesFromControls(), MsFromFrames(b.GetLength(), b.GetRate()),
                                    MsFromFrames(v.GetLength(), v.GetRate()));
}

// Renders what a preview button plays: for kinds 1 and 2 the bare background section brought to
// its level, for kind 0 the voice span of the full mix. False means there is nothing to play,
// after a cancel, a failure or a lead that does not exist.
bool PasteBackgroundPanel::BuildPreviewClip(uint32_t kind, LSoundSource& out)
{
    if (!FindVoicePeak())
        return false;
    previewKind = kind;
    // Fresh copies each time, because the steps below overwrite them; a second preview would
    // otherwise start from the first one's result.
    voiceWork = voice;
    backgroundWork = *context->clip;
    const int32_t rate = backgroundWork.GetRate();

    if (kind == 2 || kind == 1) {
        const BackgroundMixPlan plan = BackgroundMixPlanFromPanel(*this);
        LSoundTime start = 0, end = 0;
        int8_t level = 0;
        if (kind == 2) {
            // The lead-out time is a total here. If the voice alone fills it, as with 12 s of
            // voice and a total of 10 s, no tail is left to preview.
            if (plan.shortenBackground && plan.voiceMs >= plan.leadOutMs)
                return false;
            start = FramesFromMs(plan.voiceEndMs, rate);
            end = FramesFromMs(plan.mixEndMs, rate);
            if (plan.shortenBackground) {
                // Keeps the length of the lead-out but takes it from the background's own end.
                // With the voice ending at 8 s, the mix at 10 s and a background of 30 s, the
                // section is 28 s to 30 s. The limit at 0 covers a background shorter than the
                // lead-out.
                start = std::max<LSoundTime>(start - end + backgroundWork.GetLength(), 0);
                end = backgroundWork.GetLength();
            }
            level = plan.leadOutLevel;
        } else {
            // The voice starts with the mix, so there is no lead-in to play. The message names the
            // cause: in mode 2 a total of 5000 ms cannot hold a voice of 8000 ms; otherwise the
            // lead-out settings are named.
            if (plan.voiceStartMs < 1) {
                char text[400];
                const char* heading = "Start Lead In not applicable";
                if (plan.leadInMode == 2 && plan.leadInMs <= plan.voiceMs) {
                    snprintf(text, sizeof text,
                             "Lead In not applicable. Lead In time (%.3fms) should be greater than the Voice "
                             "clip length (%.3fms)",
                             double(plan.leadInMs), double(plan.voiceMs));
                    heading = "Adjust Lead In for Total Time";
                } else {
                    snprintf(
                        text, sizeof text, "%s",
                        "Lead In not applicable due to Lead Out parameters. Please try adjusting Lead Out "
                        "parameters.");
                }
                lastMessage = text;
                LMessageBox box(view.get(), text, heading);
                box.style = 1;
                box.Show();
                return false;
            }
            end = FramesFromMs(plan.voiceStartMs, rate);
            level = plan.leadInLevel;
        }
        // The background may be shorter than the plan: the bed is padded.
        end = std::min(end, backgroundWork.GetLength());
        // Also catches a section that lies wholly beyond the end of a short background.
        if (end <= start)
            return false;
        LCutListAudio section;
        backgroundWork.CopyRangeTo(start, end, &section);
        section.SetFormat(rate, backgroundWork.GetChannels());
        SectionLevelTask task(this, &section, level);
        task.RunWithProgress(view.get());
        if (task.result != 0)
            return false;
        // The source is made from the member and not from the local section, which ends with this
        // block.
        backgroundWork = section;
        CreateCutListSource(out, backgroundWork);
        return out.Get() != nullptr;
    }

    // The voice span of the finished mix.
    KREditDocument temp("", voiceWork);
    temp.selectionStart = 0;
    temp.selectionEnd = voiceWork.GetLength();
    BackgroundMixPlan plan = BackgroundMixPlanFromPanel(*this);
    BackgroundClipRequest request;
    request.Init(&temp, &backgroundWork, &plan);
    BackgroundClipTask prepare(this, &request);
    prepare.RunWithProgress(view.get());
    if (prepare.result != 0)
        return false;
    PasteMixRequest mix;
    mix.document = &temp;
    mix.clip = &backgroundWork;
    // 0 dB and centre leave the balance to the levels of the bed, which the preparation has
    // already applied.
    mix.volume = 0;
    mix.pan = 50;
    PasteMixTask mixTask(this, &mix);
    mixTask.RunWithProgress(view.get());
    if (mixTask.result != 0)
        return false;
    const int32_t voiceRate = temp.sound.GetRate();
    voiceWork = temp.sound;
    // The plan counts from the background's first frame, so cutting from voiceStartMs to
    // voiceEndMs drops both leads. The mixed document's rate is used because the cut is made in
    // its frames.
    voiceWork.Crop(FramesFromMs(plan.voiceStartMs, voiceRate), FramesFromMs(plan.voiceEndMs, voiceRate));
    CreateCutListSource(out, voiceWork);
    return out.Get() != nullptr;
}

void PasteBackgroundPanel::Preview(uint32_t kind)
{
    if (!context || !context->document || !context->clip || kind > 2)
        return;
    if (IsFeatureVariantOn("ON8d")) {
        LSoundSource result;
        if (!BuildPreviewClip(kind, result))
            return;
        LSoundSource unprocessed;
        CreateCutListSource(unprocessed, voice);
        lastPreview = result;
        BackgroundPreviewDialog dialog(unprocessed, result, player, kPreviewTitles[kind]);
        const int w = RoundAddHalfTruncate(60 * charWidthPixels),
                  h = RoundAddHalfTruncate(12 * charHeightPixels);
        // Over the mode dialog, which gets the focus back afterwards.
        LWindow* host = HostWindow() ? HostWindow() : this;
        if (LWindow::CreateTopLevelWindow(&dialog, w, h, platform::kStyleTitled, false, host->view.get()))
            dialog.DoModal(host, kPositionOnOwner);
        return;
    }
    // Stop comes before BuildPreviewClip sets the new previewKind, because OnPlayStopped uses that
    // value to find the button whose text it restores. A press on another preview's button goes on
    // to play that one.
    if (player && player->IsPlaying()) {
        player->Stop();
        if (previewKind == kind)
            return; // the button toggles
    }
    LSoundSource result;
    if (!BuildPreviewClip(kind, result))
        return;
    lastPreview = result;
    if (player)
        player->Play(result, 0);
}

void PasteBackgroundPanel::OnPlayStarted(int64_t)
{
    // The kind is an index into the button tables, so the range check must stay with it.
    if (view && previewKind <= 2)
        LButton::SetText(view.get(), kPreviewButtons[previewKind], "Stop Preview");
}

void PasteBackgroundPanel::OnPlayStopped(int64_t)
{
    if (view && previewKind <= 2)
        LButton::SetText(view.get(), kPreviewButtons[previewKind], kPreviewButtonTexts[previewKind]);
}

// ---- the preview dialog

BackgroundPreviewDialog::BackgroundPreviewDialog(const LSoundSource& unprocessed,
                                                 const LSoundSource& processed, LSoundPlayer* player,
                                                 const char* title)
    : KREffectDialog(unprocessed, unprocessed, player, title, true), processed(processed)
{
}

// Ignores the source it is offered and returns the finished mix, as the effect was rendered before
// the dialog opened.
void BackgroundPreviewDialog::MakePreviewStream(LSoundSource& out, const LSoundSource*)
{
    out = processed;
}

void BackgroundPreviewDialog::BuildControls()
{
    // The processed audio cannot be made again: no reload button.
    LControl::ShowView(LControl::Find(view.get(), kEffectReloadButtonId), false);
}

void BackgroundPreviewDialog::LayoutBelowControls(LGUILayoutTable* table, int)
{
    // Two empty rows, as spacing below the controls.
    for (int i = 0; i < 2; ++i) {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * charHeightPixels), 100, 0));
        table->EndRow();
    }
}

// ---- the mode dialog

int PasteMixModeDialog::Units(double n) const
{
    // Sizes are multiples of the character height, so the layout grows with the font.
    return RoundAddHalfTruncate(n * charHeightPixels);
}

void PasteMixModeDialog::BuildControls(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LPullDownList::CreateAt(window, kPasteMixModeListId, x + 326, y + 14, 256);
    LTextStatic::CreateAt(window, kPasteMixModeLabelId, "Mix Mode:", LTextStaticStyle{}, x + 18, y + 16, 307,
                          21);
    // The bottom buttons are placed for the full height of 681; ResizeForPanel moves them when the
    // dialog shrinks.
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 644, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Paste Mix", x + 482, y + 644, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 368, y + 644, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void PasteMixModeDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // 1. The small panel last, so it lies on top.
    background.CreateEmbedded(this);
    basic.CreateEmbedded(this);
    // 2.
    LPullDownList::AddItem(v, kPasteMixModeListId, "Mix Direct");
    LPullDownList::AddItem(v, kPasteMixModeListId, SecondModeName());
    LPullDownList::SetSelectedIndex(v, kPasteMixModeListId, mode == 1 ? 1 : 0);
    LPullDownList::SetSelectionChangeCommand(v, kPasteMixModeListId, kPasteMixModeChanged);
    // 3. Both panels right below the list, across the whole width.
    GetSize(&fullWidth, &fullHeight);
    // Used when the list cannot be found; otherwise the panels start just below its real frame.
    // The full size was read above, before ShowModePanel can shrink the window, and is needed to
    // grow it again.
    int top = Units(2.3);
    if (platform::View* list = LControl::Find(v, kPasteMixModeListId)) {
        const platform::Rect r = list->Frame();
        top = int(r.y + r.height) + Units(0.3);
    }
    basic.SetRect(0, top, fullWidth, Units(6));
    background.SetRect(0, top, fullWidth, Units(34));
    ShowModePanel();
}

void PasteMixModeDialog::OnReady()
{
    background.OnReady();
}

void PasteMixModeDialog::ShowModePanel()
{
    // The list decides and the member follows; any index but 1, including no selection, counts as
    // the direct mix.
    mode = LPullDownList::GetSelectedIndex(view.get(), kPasteMixModeListId) == 1 ? 1 : 0;
    if (mode == 0) {
        // The old panel is hidden before the resize and the new one shown after it, so the two are
        // not visible together.
        LControl::ShowView(background.OuterView(), false);
        ResizeForPanel(Units(12));
        LControl::ShowView(basic.OuterView(), true);
        SetTitle("Mix Direct");
    } else {
        LControl::ShowView(basic.OuterView(), false);
        ResizeForPanel(fullHeight);
        LControl::ShowView(background.OuterView(), true);
        SetTitle(SecondModeName());
    }
    CenterOnOwner();
}

void PasteMixModeDialog::ResizeForPanel(int height)
{
    SetSize(fullWidth, height);
    platform::View* v = view.get();
    platform::View* ok = LControl::Find(v, kCmdOK);
    if (!ok)
        return;
    const platform::Rect r = ok->Frame();
    // One row for all three buttons, measured from the new bottom edge with the OK button's
    // height. Their x positions stay, as the width does not change.
    const int y = height - int(r.height) - Units(0.94);
    for (int32_t id : {kCmdOK, kCmdCancel, kCmdHelp})
        if (platform::View* b = LControl::Find(v, id)) {
            const platform::Rect f = b->Frame();
            LWindow::MoveControl(this, id, int(f.x), y, int(f.width), int(f.height));
        }
}

bool PasteMixModeDialog::OnOK()
{
    mode = LPullDownList::GetSelectedIndex(view.get(), kPasteMixModeListId) == 1 ? 1 : 0;
    // The visible panel alone is stored; edits made in the other one before switching modes are
    // dropped.
    if (mode == 1)
        background.OnOK();
    else
        basic.OnOK();
    // RunPasteMixCommand reads this value to learn which mode was confirmed, so it must be written
    // even when the mode was fixed by the caller.
    WriteInt("PasteMix", "Mode", mode);
    return true;
}

void PasteMixModeDialog::OnCommand(int command, int extra)
{
    if (command == kPasteMixModeChanged) {
        ShowModePanel();
        return;
    }
    LLayoutWindow::OnCommand(command, extra);
}

void PasteMixModeDialog::OnDestroy()
{
    // The panels are members and live as long as the dialog object, so their windows are closed
    // here along with the dialog's and not left to the panel destructors.
    if (basic.view)
        basic.DestroyWindow();
    if (background.view)
        background.DestroyWindow();
}

void PasteMixModeDialog::ShowHelp()
{
    OpenHelpTopic("pastemix");
}

bool RunPasteMixModeDialog(platform::View* owner, PasteMixContext* context, LSoundPlayer* player,
                           int32_t modeChoice)
{
    // A choice of 2 means the mode used last; 0 and 1 open the dialog in that mode, though the
    // user can still switch.
    const int32_t mode = modeChoice == 2 ? ReadSettingInt("PasteMix", "Mode", 0) : modeChoice;
    PasteMixModeDialog dialog(mode, context, player);
    dialog.basic.stereo = context && context->document && context->document->sound.GetChannels() == 2;
    LDialogGenData record;
    SetDialogGenData(&record, 600, 681, "Mix Direct", false, PasteMixModeDialog::BuildControls);
    return dialog.RunDialog(owner, record);
}

// Returns 0 when mixed, 1 when cancelled and 2 when it failed or an argument is missing. The
// caller may supply its own way to take and discard the undo point; otherwise the document's undo
// state is used.
int RunPasteMixCommand(platform::View* owner, KREditDocument* document, LCutListAudio* clip, LSoundPlayer* player,
                       int32_t modeChoice, const PasteMixUndo& undo)
{
    if (!document || !clip)
        return 2;
    PasteMixContext context{document, clip};
    if (!RunPasteMixModeDialog(owner, &context, player, modeChoice))
        return 1;
    LWindow* window = owner ? GetBoundWindow(owner) : nullptr;
    if (undo.take) {
        // A refused undo point ends the command as a cancel, before anything has changed.
        if (!undo.take())
            return 1;
    } else {
        document->PushUndoState(undo.name ? undo.name : "Paste Mix", true);
    }
    // Works on a copy, since preparing a bed alters the clip it is given and the caller's clip
    // must stay as it was.
    LCutListAudio background = *clip;
    const bool bed = ReadSettingInt("PasteMix", "Mode", 0) == 1;
    // The preparation makes room in the document: a stop or failure puts
    // the document back before the undo point goes, so no change outlives it.
    const LCutListAudio soundBefore = document->sound;
    const LSoundTime selectionBefore[2] = {document->selectionStart, document->selectionEnd};
    const auto dropUndoPoint = [&] {
        document->sound = soundBefore;
        document->selectionStart = selectionBefore[0];
        document->selectionEnd = selectionBefore[1];
        if (undo.discard)
            undo.discard();
        else
            document->DiscardLastUndoState();
    };
    if (bed) {
        // The bed lies under the selection, the whole sound when there is none.
        if (!document->IsSelectionValid()) {
            document->selectionStart = 0;
            document->selectionEnd = document->sound.GetLength();
        }
        // The selection may run backwards, hence the absolute value. 441000 frames at 44100 Hz
        // give a voice of 10000 ms.
        const LSoundTime span = std::abs(document->selectionEnd - document->selectionStart);
        BackgroundMixPlan plan =
            BackgroundMixPlan::FromSettings(background, MsFromFrames(span, document->sound.GetRate()));
        BackgroundClipRequest request;
        request.Init(document, &background, &plan);
        BackgroundClipTask prepare(window, &request);
        prepare.RunWithProgress(owner);
        if (prepare.result != 0) {
            dropUndoPoint();
            return prepare.result == 1 ? 1 : 2;
        }
    }
    PasteMixRequest mix;
    mix.document = document;
    mix.clip = &background;
    mix.volume = ClampDbSetting(ReadSettingInt("MixBasic", "Volume", 0));
    // Brings a stored pan into the range PasteMixGains is defined for: 150 becomes 100, full
    // right.
    mix.pan = std::clamp(ReadSettingInt("MixBasic", "Pan", 50), 0, 100);
    PasteMixTask task(window, &mix, undo.name ? undo.name : "Paste Mix");
    task.RunWithProgress(owner);
    if (task.result == 0)
        return 0;
    // Also undoes what the bed preparation did to the document, as the saved sound and selection
    // date from before it.
    dropUndoPoint();
    return task.result == 1 ? 1 : 2;
}
