/*
 * Asks how a sound is split into several files and turns the answers into a KRSplitRequest. Both
 * dialogs share one set of Build, Layout and Read helpers: KRSplitFileDialog works on an open
 * document and shows an expected file count, while KRSplitOptionsDialog takes a fixed kind and has
 * no document. The Build helpers create controls at 0, 0, LayoutDialog then places and shows those
 * of the current kind, OnCommand reacts to edits, and OnOK checks the fields, writes the
 * "Splitting" settings and fills the request. The request is borrowed from the caller and holds
 * complete answers only when OnOK returns true.
 */
#include "editor/files/split_dialogs.h"

#include "editor/files/save_format_dialogs.h"
#include "editor/files/split_dialog_settings.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/storage/cache_streams.h"
#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "editor/commands/split/split_points.h"
#include "editor/filewindow/edit_document.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSection = "Splitting";
// The groups and the separator are 444 points wide, which is this width less kMargin on both
// sides: 480 - 2 x 18.
constexpr int kWidth = 480;   // points
constexpr int kMargin = 18;   // left and right of the groups
constexpr int kInner = 12;    // inside a group
constexpr int kRow = 34;      // one row of controls (text fields are taller than 21)
constexpr int kGroupTop = 26; // from a group's top to its first row
// Below the content: the separator and the button row of the build callback.
constexpr int kButtonArea = 67;

// The order is part of the data: the selected row is stored directly as request->kind, so the rows
// must stay in the order of the kind values 0 to 3.
const char* const kKindNames[] = {"Split at Silences", "Split at Bookmarks", "Split into equal parts",
                                  "Split automatically based on the audio signal"};

constexpr const char* kInvalidNameText =
    "The name you have chosen contains one or more of the following invalid characters: \\ / < > | : \" * ? "
    "Please choose another name or accept the new suggested name.";

// Numbers are kept in the settings as decimal text. 32 bytes hold every 64-bit value, whose
// longest form has 20 characters and a terminator.
void WriteNumber(const char* name, int64_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%lld", (long long)value);
    WriteSettingString(kSettingsCurrentUser, kSection, name, text);
}

// Returns the text through a string, so a long folder or name is not bound to the 260-byte buffers
// used for the list items and the count.
std::string TextOf(LWindow* w, int32_t id)
{
    std::string out;
    LTextField::GetTextLong(w, id, &out);
    return out;
}

// The interval the duration fields give, in ms.
void SplitMsToFields(int64_t ms, int64_t out[4])
{
    // A negative stored interval would give negative remainders below, so it is shown as zero.
    if (ms < 0)
        ms = 0;
    // Only the hours are capped, at the maximum of their input; the other three are remainders and
    // stay in range by themselves. For example, 3723004 ms gives 1 h, 2 min, 3 s and 4 ms.
    out[0] = std::min<int64_t>(ms / 3600000, 1000);
    out[1] = ms / 60000 % 60;
    out[2] = ms / 1000 % 60;
    out[3] = ms % 1000;
}

// Length in whole milliseconds, rounded down.
int64_t DocumentMs(int64_t frames, uint32_t rate)
{
    // A rate of zero, as the options dialog passes, would divide by zero below.
    if (rate < 1)
        return 0;
    // Whole seconds and the remaining frames are converted apart, so a very long file does not
    // overflow in frames x 1000. 100000 frames at 44100 give 2 s and 11800 frames, hence 2000 +
    // 267 = 2267 ms.
    return (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
}

// The automatic split-point search in a progress window.
class AutoSplitPointTask : public LTaskWorker
{
public:
    AutoSplitPointTask(LWindow* owner, KRSplitPointSearch* s, const char* title)
        : LTaskWorker(owner, title, 0), search(s)
    {
    }
    void Run() override { FindAutoSplitPoints(this, search); }
    // Borrowed: the search belongs to the caller, must outlive the task, and carries the count
    // back after the run.
    KRSplitPointSearch* search;
};

} // namespace

// The list is built on the first call and the reference stays valid afterwards. The position in it
// is the row of the format list, and BuildFolderAndFormat relies on ".wav" being at index 1.
const std::vector<const char*>& SplitOutputFormats()
{
    static const std::vector<const char*> formats = {
        ".flac", ".wav", ".mov", ".aifc", ".caf", ".aac", ".m4a", ".m4r", ".mp3", ".amr", ".ogg", ".opus",
        ".mpc",  ".spx", ".wma", ".aiff", ".aif", ".au",  ".gsm", ".raw", ".rss", ".vox", ".dct"};
    return formats;
}

// Build callback handed to SetDialogGenData by RunSplitDialog. The separator is made even without
// buttons, and FinishLayout later hides it and has the buttons placed again for the real window
// size. The right edge of "Split" is x + 462, in line with the end of the separator.
void BuildSplitDialogButtons(LWindow* window, int x, int y, bool withButtons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 14, 444);
    if (!withButtons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 30, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 30, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Split", x + 362, y + 30, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
}

// The height given here is only that of the button strip, because the content height depends on
// the split kind and is set by FinishLayout once the controls are laid out.
bool RunSplitDialog(KRSplitFileDialog& dialog, platform::View* owner)
{
    LDialogGenData record;
    SetDialogGenData(&record, kWidth, kButtonArea, kSplitDialogTitle, false, BuildSplitDialogButtons);
    return dialog.RunDialog(owner, record);
}

// Edits the options of one split kind with no document at hand. The result is false on cancel or
// when the request does not fit the blob, and in both cases blob and changed keep their old
// contents.
bool RunSplitOptionsDialog(platform::View* owner, std::vector<uint8_t>* blob, bool* changed, uint32_t kind)
{
    KRSplitRequest request;
    request.kind = kind;
    request.owner = owner;
    KRSplitOptionsDialog dialog(&request);
    if (!RunSplitDialog(dialog, owner))
        return false;
    if (blob) {
        // The conversion goes into a temporary first, so a failure cannot leave the caller with a
        // half-written blob.
        std::vector<uint8_t> stored(kSplitRequestBlobSize);
        if (!SplitRequestToBlob(request, stored.data()))
            return false; // OK refuses what does not fit
        *blob = std::move(stored);
    }
    // The flag is only ever raised here, so a caller can collect it over several calls but has to
    // clear it beforehand.
    if (changed)
        *changed = true;
    return true;
}

// ---- KRSplitFileDialog

KRSplitFileDialog::KRSplitFileDialog(KRSplitRequest* r, int64_t len, uint32_t sampleRate, const char* name)
    : request(r), fileName(name ? name : ""), length(len), rate(sampleRate)
{
}

// The layout code counts in points and this is where they become backing pixels, rounded to the
// nearest: a height of 21 at scale 1.5 is 31.5 and becomes 32. A control that does not exist is
// skipped quietly.
void KRSplitFileDialog::Place(int32_t id, int x, int y, int width, int height)
{
    if (!view)
        return;
    const double s = GetBackingScaleFactor(view.get());
    platform::View* v = LControl::Find(view.get(), id);
    if (!v)
        return;
    // The dB edit's host is a plain view; native controls get their bezel.
    if (id == kSplitThresholdId)
        PlaceSubview(v, int(x * s + 0.5), int(y * s + 0.5), int(width * s + 0.5), int(height * s + 0.5));
    else
        MoveControl(this, id, int(x * s + 0.5), int(y * s + 0.5), int(width * s + 0.5),
                    int(height * s + 0.5));
}

// Both ends are included, so a single control is passed as first = last. The ids in between must
// belong to the same group, since all of them are switched together.
void KRSplitFileDialog::ShowRange(int32_t first, int32_t last, bool show)
{
    ShowControls(this, first, last, show);
}

// Sets both buttons explicitly, so exactly one of the pair is on whichever control caused the
// change.
void KRSplitFileDialog::SetRadioPair(int32_t first, int32_t second, bool firstOn)
{
    LButton::SetState(view.get(), first, firstOn ? 1 : 0);
    LButton::SetState(view.get(), second, firstOn ? 0 : 1);
}

void KRSplitFileDialog::BuildSilenceGroup()
{
    const LTextStaticStyle style;
    LTextStatic::CreateAt(this, kSplitSilenceLabelId, "Split at periods of silence: ", style, 0, 0, 10, 21);
    LTextStatic::CreateAt(this, kSplitThresholdLabelId, "Level threshold: ", style, 0, 0, 10, 21);
    AddPaintControlHost(this, kSplitThresholdId);
    // The host gets its full size before the dB edit is created in it, unlike the other controls,
    // whose size comes from the layout.
    Place(kSplitThresholdId, 0, 0, 260, 25);
    LDBEdit::Create(this, kSplitThresholdId);
    const LdB<signed char> lo(-48), hi(-12), ref(0);
    LDBEdit::SetRange(view.get(), kSplitThresholdId, &lo, &hi, &ref);
    // The lowest level is only the starting value; CalculateSilenceThreshold replaces it with a
    // proposal when a document is present.
    LDBEdit::SetValue(view.get(), kSplitThresholdId, &lo);
    // The edit reports changes under its own id, which OnCommand uses to mark the shown count as
    // out of date.
    LDBEdit::SetCommand(view.get(), kSplitThresholdId, kSplitThresholdId);
    LTextStatic::CreateAt(this, kSplitSilenceDurationLabelId, "Silence duration (ms): ", style, 0, 0, 10, 21);
    LInputUpDown::CreateAt(this, kSplitSilenceDurationId, 0, 0, 0, 90, 21);
    LInputUpDown::SetRange(view.get(), kSplitSilenceDurationId, 0, 10000);
    LInputUpDown::SetStep(view.get(), kSplitSilenceDurationId, 1);
    // The stored value may lie outside the range of the input, so it is limited here as well.
    LInputUpDown::SetValue(view.get(), kSplitSilenceDurationId,
                           std::clamp<int32_t>(ReadSplitDialogSettings().silenceMs, 0, 10000));
}

// The labels take consecutive ids, but the inputs go up in steps of two because each up-down also
// occupies the id after its own. With a first id of n the fields are n, n + 2, n + 4 and n + 6,
// and DurationFields, OnCommand and the ShowRange calls up to n + 7 depend on that spacing.
void KRSplitFileDialog::BuildDurationRow(int32_t labelId, int32_t firstId, int64_t ms)
{
    static const char* const kLabels[] = {"Hr: ", "Min: ", "Sec: ", "ms: "};
    // The hour limit has to match the cap in SplitMsToFields.
    static const int kMax[] = {1000, 59, 59, 999};
    int64_t fields[4];
    SplitMsToFields(ms, fields);
    for (int i = 0; i < 4; ++i) {
        LTextStatic::CreateAt(this, labelId + i, kLabels[i], LTextStaticStyle{}, 0, 0, 10, 21);
        LInputUpDown::CreateAt(this, firstId + 2 * i, 0, 0, 0, 56, 21);
        LInputUpDown::SetRange(view.get(), firstId + 2 * i, 0, kMax[i]);
        LInputUpDown::SetStep(view.get(), firstId + 2 * i, 1);
        LInputUpDown::SetValue(view.get(), firstId + 2 * i, double(fields[i]));
    }
}

// The maximum must be at least 1, because std::clamp needs its lower bound not to exceed the upper
// one. The group opens with "Quantity" chosen, whichever way was used last, while the duration
// fields are filled from the stored interval.
void KRSplitFileDialog::BuildEqualPartsGroup(const char* intoText, int32_t maximum, int32_t start)
{
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kSplitQuantityRadioId, "Quantity", 0, 0, 100, 21);
    LTextStatic::CreateAt(this, kSplitIntoLabelId, intoText, LTextStaticStyle{}, 0, 0, 10, 21);
    LInputUpDown::CreateAt(this, kSplitPartsId, 0, 0, 0, 110, 21);
    LInputUpDown::SetRange(view.get(), kSplitPartsId, 1, maximum);
    LInputUpDown::SetStep(view.get(), kSplitPartsId, 1);
    LInputUpDown::SetValue(view.get(), kSplitPartsId, std::clamp(start, 1, maximum));
    LButton::CreateRadioButton(this, kSplitDurationRadioId, "Duration", 0, 0, 100, 21);
    BuildDurationRow(kSplitHoursLabelId, kSplitHoursId, ReadSplitDialogSettings().intervalMs);
    SetRadioPair(kSplitQuantityRadioId, kSplitDurationRadioId, true);
}

// Same structure as the equal parts group, but with its own ids, since the file dialog creates
// both groups at once and only shows one. Both start from the same stored interval, and
// ReadKindFields writes both back under the same names, so a value entered for one kind is offered
// for the other next time.
void KRSplitFileDialog::BuildAutomaticGroup(int32_t maximum, int32_t start)
{
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kSplitRoughQuantityRadioId, "Rough quantity", 0, 0, 130, 21);
    LTextStatic::CreateAt(this, kSplitRoughlyLabelId, "Split roughly into: ", LTextStaticStyle{}, 0, 0, 10,
                          21);
    LInputUpDown::CreateAt(this, kSplitRoughPartsId, 0, 0, 0, 110, 21);
    LInputUpDown::SetRange(view.get(), kSplitRoughPartsId, 1, maximum);
    LInputUpDown::SetStep(view.get(), kSplitRoughPartsId, 1);
    LInputUpDown::SetValue(view.get(), kSplitRoughPartsId, std::clamp(start, 1, maximum));
    LButton::CreateRadioButton(this, kSplitRoughIntervalRadioId, "Rough interval", 0, 0, 130, 21);
    BuildDurationRow(kSplitRoughHoursLabelId, kSplitRoughHoursId, ReadSplitDialogSettings().intervalMs);
    SetRadioPair(kSplitRoughQuantityRadioId, kSplitRoughIntervalRadioId, true);
}

void KRSplitFileDialog::BuildFolderAndFormat()
{
    const KRSplitDialogSettings settings = ReadSplitDialogSettings();
    const LTextStaticStyle style;
    LTextStatic::CreateAt(this, kSplitFolderLabelId, "Output location: ", style, 0, 0, 10, 21);
    LTextInput::CreateAt(this, kSplitFolderId, 0, 0, 0, 190, 22);
    LTextField::SetText(this, kSplitFolderId, settings.folder.c_str());
    LButton::CreatePushButtonAt(this, kSplitBrowseId, "Browse...", 0, 0, 80, 22);
    LTextStatic::CreateAt(this, kSplitFormatLabelId, "Output format: ", style, 0, 0, 10, 21);
    LPullDownList::CreateAt(this, kSplitFormatListId, 0, 0, 120);
    for (const char* f : SplitOutputFormats())
        LPullDownList::AddItem(view.get(), kSplitFormatListId, f);
    // Used when the stored format is not in the list. The comparison ignores case, so a stored
    // ".WAV" still finds its row.
    int index = 1; // ".wav"
    for (size_t i = 0; i < SplitOutputFormats().size(); ++i)
        if (strcasecmp(SplitOutputFormats()[i], settings.format.c_str()) == 0)
            index = int(i);
    LPullDownList::SetSelectedIndex(view.get(), kSplitFormatListId, index);
    LPullDownList::SetSelectionChangeCommand(view.get(), kSplitFormatListId, kSplitFormatChangedCommand);
    LButton::CreatePushButtonAt(this, kSplitFormatSettingsId, "Settings...", 0, 0, 100, 22);
}

// Creates the controls of all four kinds once, so changing the kind later only needs showing,
// hiding and moving.
void KRSplitFileDialog::Create()
{
    if (!view)
        return;
    // OnCommand drops commands while this is set, so filling the controls cannot start a count or
    // a layout before all of them exist.
    updating_ = true;
    platform::View* v = view.get();
    const KRSplitDialogSettings settings = ReadSplitDialogSettings();
    // At most one part per frame, kept within the 32-bit range of the input. An empty file still
    // gives 1, which keeps the clamps in the group builders valid.
    const int32_t maximum = int32_t(std::clamp<int64_t>(length, 1, INT_MAX));

    LGroup::CreateAt(this, kSplitTypeGroupId, "Type of split:", 0, 0, 444, 60);
    LPullDownList::CreateAt(this, kSplitKindListId, 0, 0, 420);
    for (const char* name : kKindNames)
        LPullDownList::AddItem(v, kSplitKindListId, name);
    // A kind above 3 selects the last row, as the list has no other.
    LPullDownList::SetSelectedIndex(v, kSplitKindListId, int(std::min<uint32_t>(request->kind, 3)));
    LPullDownList::SetSelectionChangeCommand(v, kSplitKindListId, kSplitKindChangedCommand);

    BuildSilenceGroup();
    LButton::CreatePushButtonAt(this, kSplitRefreshId, "Refresh", 0, 0, 80, 22);
    BuildEqualPartsGroup("Split into: ", maximum, settings.equalParts);
    BuildAutomaticGroup(maximum, settings.equalParts);

    LGroup::CreateAt(this, kSplitNewFilesGroupId, "New Files", 0, 0, 444, 60);
    LButton::CreateRadioButton(this, kSplitOpenInEditorId, "Open in editor", 0, 0, 140, 21);
    char hint[64];
    snprintf(hint, sizeof hint, "(maximum of %d)", kSplitMaximumWindows);
    LTextStatic::CreateAt(this, kSplitMaximumHintId, hint, LTextStaticStyle{}, 0, 0, 10, 21);
    LGuiColor grey;
    grey.rgb.red = grey.rgb.green = grey.rgb.blue = 0x8700;
    LTextStatic::SetTextColor(v, kSplitMaximumHintId, grey);
    LButton::CreateRadioButton(this, kSplitSaveToFolderId, "Save to folder", 0, 0, 140, 21);
    SetRadioPair(kSplitOpenInEditorId, kSplitSaveToFolderId, !settings.saveToFiles);
    BuildFolderAndFormat();
    LTextStatic::CreateAt(this, kSplitNameLabelId, "Output name: ", LTextStaticStyle{}, 0, 0, 10, 21);
    LTextInput::CreateAt(this, kSplitNameId, 0, 0, 0, 276, 22);
    std::string stem = fileName;
    const size_t dot = stem.rfind('.');
    // Only the last extension is removed, so "take.1.wav" becomes "take.1". A dot in first place
    // is not an extension, and ".wav" is kept whole instead of leaving an empty name.
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    LTextField::SetText(this, kSplitNameId, stem.c_str());
    LTextStatic::CreateAt(this, kSplitCountLabelId,
                          "Number of split files to be generated: ", LTextStaticStyle{}, 0, 0, 10, 21);
    LTextStatic::CreateAt(this, kSplitCountId, kSplitNotCalculated, LTextStaticStyle{}, 0, 0, 10, 21);
    updating_ = false;

    // Splitting at silences needs a level first, which OnReady works out, so its count stays at
    // the "not calculated" text until Refresh is pressed.
    if (request->kind != kSplitAtSilences)
        UpdateFileCount();
    LayoutDialog();
    OnFormatChanged();
    // This has to follow OnFormatChanged, which may enable the settings button; when files are not
    // saved, this call disables it again with the rest of the folder controls.
    OnSaveModeChanged();
    CenterOnOwner();
}

// The threshold search shows a progress window over the dialog, so it waits for this point and is
// not part of Create.
void KRSplitFileDialog::OnReady()
{
    CalculateSilenceThreshold();
}

void KRSplitFileDialog::ShowHelp()
{
    OpenHelpTopic("split_multiple");
}

// The options dialog has no kind list and keeps the kind it was opened with. Otherwise this is the
// raw row index, and the places that store it raise a negative index to 0.
int KRSplitFileDialog::SelectedKind()
{
    if (optionsDialog_ || !LControl::Find(view.get(), kSplitKindListId))
        return int(request->kind);
    return LPullDownList::GetSelectedIndex(view.get(), kSplitKindListId);
}

std::string KRSplitFileDialog::CountText()
{
    char text[260];
    LControl::GetText(this, kSplitCountId, text);
    return text;
}

// Reads a row made by BuildDurationRow and joins its fields to milliseconds: 0, 1, 30 and 500 give
// 90500. The range is not checked here; that is left to CheckSplitInterval.
int64_t KRSplitFileDialog::DurationFields(int32_t hoursId)
{
    platform::View* v = view.get();
    return SplitIntervalFromFields(LInputUpDown::GetValue(v, hoursId), LInputUpDown::GetValue(v, hoursId + 2),
                                   LInputUpDown::GetValue(v, hoursId + 4),
                                   LInputUpDown::GetValue(v, hoursId + 6));
}

// Runs once per dialog and only for the silence kind. The flag keeps a level the user has set from
// being overwritten when the kind is changed away and back.
void KRSplitFileDialog::CalculateSilenceThreshold()
{
    if (thresholdCalculated || request->kind != kSplitAtSilences)
        return;
    LdB<signed char> proposal(-48);
    if (request->document) {
        // The task reads through a copy of the document's cut list over the full length, made just
        // for this run.
        LCutListAudio copy;
        request->document->sound.CopyRangeTo(0, request->document->sound.GetLength(), &copy);
        LSoundSource stream;
        CreateCutListSource(stream, copy);
        KRSilenceThresholdTask task(this, stream, 0);
        task.RunWithProgress(view.get());
        proposal = LdB<signed char>(task.thresholdDb);
    }
    LDBEdit::SetValue(view.get(), kSplitThresholdId, &proposal);
    thresholdCalculated = true;
}

// Works out how many files the current fields would give. Silences and the automatic kind run a
// search in a progress window, the other two are plain arithmetic. Each early return leaves the
// text shown before, so a cancelled or refused run does not display a misleading 0.
void KRSplitFileDialog::UpdateFileCount()
{
    char text[32];
    int64_t count = 0;
    switch (SelectedKind()) {
    case kSplitAtSilences: {
        if (!request->document)
            return;
        LdB<signed char> db;
        LDBEdit::GetValue(&db, view.get(), kSplitThresholdId);
        KRSplitRange* ranges = nullptr;
        KRSilentRegionSearchTask task(this, request->document, db.value,
                                      LInputUpDown::GetValue(view.get(), kSplitSilenceDurationId), &ranges);
        task.title = "Auto Split Complete";
        task.RunWithProgress(view.get());
        const int result = task.result;
        count = CountSplitRanges(ranges);
        // Freed before the result is looked at, so a run that ended early does not leak its
        // ranges.
        FreeSplitRanges(&ranges);
        if (result != 0)
            return;
        break;
    }
    case kSplitAtBookmarks:
        // Bookmarks are cuts between parts, so three of them make four files, and a document with
        // none gives one.
        count = request->document ? int64_t(request->document->bookmarks.size()) + 1 : 1;
        break;
    case kSplitFixedLength:
        count = SplitFileCountForInterval(length, int32_t(rate), DurationFields(kSplitHoursId));
        break;
    case kSplitAutomatic: {
        int64_t ms = 0;
        if (LButton::GetState(view.get(), kSplitRoughIntervalRadioId) == 1) {
            ms = DurationFields(kSplitRoughHoursId);
        } else {
            const int parts = LInputUpDown::GetValue(view.get(), kSplitRoughPartsId);
            // A rough quantity is turned into an interval, as the search takes only that: ten
            // minutes in 4 parts is 600000 / 4 = 150000 ms. An empty document gives 0, which
            // CheckSplitInterval refuses with a message.
            ms = parts > 0 ? DocumentMs(length, rate) / parts : 0;
        }
        if (!CheckSplitInterval(view.get(), ms) || !request->document)
            return;
        KRSplitPointSearch search(request->document, ms);
        AutoSplitPointTask task(this, &search, "Finding the appropriate split points");
        task.RunWithProgress(view.get());
        if (task.IsCancelled())
            return;
        count = search.count;
        break;
    }
    default:
        break;
    }
    snprintf(text, sizeof text, "%lld", (long long)count);
    LTextStatic::SetText(this, kSplitCountId, text);
}

// The request follows the list at once because CalculateSilenceThreshold reads the kind from it.
// For silences the count is only reset, while the other kinds are counted straight away. The
// layout comes last, as the visible group and the window height depend on the kind.
void KRSplitFileDialog::OnKindChanged()
{
    request->kind = uint32_t(std::max(0, SelectedKind()));
    if (request->kind == kSplitAtSilences) {
        LTextStatic::SetText(this, kSplitCountId, kSplitNotCalculated);
        CalculateSilenceThreshold();
    } else {
        UpdateFileCount();
    }
    LayoutDialog();
}

void KRSplitFileDialog::OnFormatChanged()
{
    char ext[260] = {};
    LPullDownList::GetItemText(view.get(), kSplitFormatListId,
                               LPullDownList::GetSelectedIndex(view.get(), kSplitFormatListId), ext);
    LControl::Enable(this, kSplitFormatSettingsId, strcasecmp(ext, ".gsm") != 0);
}

void KRSplitFileDialog::OnSaveModeChanged()
{
    const bool save = LButton::GetState(view.get(), kSplitSaveToFolderId) == 1;
    // This walks every id from the folder label to the name field, so an id added between them is
    // enabled and disabled along with the others.
    for (int32_t id = kSplitFolderLabelId; id <= kSplitNameId; ++id)
        LControl::Enable(this, id, save);
    // The loop switches on its whole range, so the settings button must be set again from the
    // format, or it would be usable for ".gsm".
    if (save)
        OnFormatChanged();
}

void KRSplitFileDialog::BrowseFolder()
{
    // The current text is the starting value for the chooser and the field is rewritten only when
    // a folder was chosen.
    std::string folder = TextOf(this, kSplitFolderId);
    if (ShowChooseFolderDialog(view.get(), &folder, "Choose a destination folder"))
        LTextField::SetText(this, kSplitFolderId, folder.c_str());
}

void KRSplitFileDialog::ShowFormatSettings()
{
    char ext[260] = {};
    LPullDownList::GetItemText(view.get(), kSplitFormatListId,
                               LPullDownList::GetSelectedIndex(view.get(), kSplitFormatListId), ext);
    // Assumed when there is no document, as in the options dialog: 44100 Hz stereo.
    uint32_t r = 44100;
    uint8_t channels = 2;
    if (request->document) {
        r = uint32_t(request->document->sound.GetRate());
        channels = request->document->sound.GetChannels();
    }
    SaveFormatOptionsRequest options;
    options.okLabel = "Save";
    MP3EncoderSettings mp3;
    if (strcasecmp(ext, ".mp3") == 0) {
        LoadMP3EncoderSettings(&mp3, "");
        mp3.constantBitRate = 1;
        // The stored MP3 settings are loaded first, then constant bit rate and a rate fitting the
        // sound are set over them. Stereo at 44100 Hz would be 1411 kbps and is limited to 320;
        // mono at 8000 Hz gives 128.
        mp3.cbrBitRate = SplitMp3PresetKbps(channels, r);
        // Only a pointer is passed on, so mp3 is declared outside this block to live until the
        // options dialog has returned.
        options.mp3 = &mp3;
    }
    ShowSaveFormatOptionsDialog(ext, "", view.get(), r, channels, true, options);
}

// Editing a field also selects the radio button it belongs to, so a typed value is the one that
// OnOK reads.
void KRSplitFileDialog::OnCommand(int command, int extraDetail)
{
    if (updating_)
        return;
    switch (command) {
    case kSplitHoursId:
    case kSplitHoursId + 2:
    case kSplitHoursId + 4:
    case kSplitHoursId + 6:
        SetRadioPair(kSplitDurationRadioId, kSplitQuantityRadioId, true);
        UpdateFileCount();
        LayoutDialog();
        return;
    case kSplitRoughHoursId:
    case kSplitRoughHoursId + 2:
    case kSplitRoughHoursId + 4:
    case kSplitRoughHoursId + 6:
        // No count here, unlike the duration fields above: for the automatic kind it means a
        // search through the audio, which is left to the Refresh button.
        SetRadioPair(kSplitRoughIntervalRadioId, kSplitRoughQuantityRadioId, true);
        return;
    case kSplitPartsId:
        SetRadioPair(kSplitQuantityRadioId, kSplitDurationRadioId, true);
        return;
    case kSplitRoughPartsId:
        SetRadioPair(kSplitRoughQuantityRadioId, kSplitRoughIntervalRadioId, true);
        return;
    case kSplitOpenInEditorId:
    case kSplitSaveToFolderId:
        OnSaveModeChanged();
        return;
    case kSplitBrowseId:
        BrowseFolder();
        return;
    case kSplitFormatSettingsId:
        ShowFormatSettings();
        return;
    case kSplitThresholdId:
    case kSplitSilenceDurationId:
        // The shown count belongs to the old values, and a new one needs a search, so it is marked
        // as not calculated until Refresh.
        LTextStatic::SetText(this, kSplitCountId, kSplitNotCalculated);
        LayoutDialog();
        return;
    case kSplitRefreshId:
        UpdateFileCount();
        LayoutDialog();
        return;
    case kSplitKindChangedCommand:
        OnKindChanged();
        return;
    case kSplitFormatChangedCommand:
        OnFormatChanged();
        return;
    default:
        LLayoutWindow::OnCommand(command, extraDetail);
    }
}

// Moves the fields of one kind into the request and the settings. It returns false only for an
// interval that CheckSplitInterval has refused with a message; splitting at bookmarks has nothing
// to read. With setByQuantity the request records whether a quantity or a duration was chosen,
// which the options dialog needs because it knows no file length.
bool KRSplitFileDialog::ReadKindFields(int kind, bool setByQuantity, bool writeQuantity)
{
    platform::View* v = view.get();
    switch (kind) {
    case kSplitAtSilences: {
        request->silenceMs = LInputUpDown::GetValue(v, kSplitSilenceDurationId);
        WriteNumber("SplitSilenceDuration", request->silenceMs);
        LdB<signed char> db;
        LDBEdit::GetValue(&db, v, kSplitThresholdId);
        request->silenceThresholdDb = db.value;
        WriteNumber("SplitSilenceThreshold", db.value);
        break;
    }
    case kSplitFixedLength:
    case kSplitAutomatic: {
        const bool fixed = kind == kSplitFixedLength;
        const bool byDuration =
            LButton::GetState(v, fixed ? kSplitDurationRadioId : kSplitRoughIntervalRadioId) == 1;
        if (setByQuantity)
            request->byQuantity = byDuration ? 0 : 1;
        if (!byDuration) {
            const int parts = LInputUpDown::GetValue(v, fixed ? kSplitPartsId : kSplitRoughPartsId);
            // At least one part, which also protects the division below.
            request->partCount = uint32_t(std::max(parts, 1));
            if (writeQuantity)
                WriteNumber("SplitEqualParts", request->partCount);
            // The file dialog knows its length and can turn the rough quantity into an interval
            // now: 600000 ms in 4 parts gives 150000.
            if (!fixed && !setByQuantity)
                request->intervalMs = DocumentMs(length, rate) / request->partCount;
        } else {
            const int64_t ms = DurationFields(fixed ? kSplitHoursId : kSplitRoughHoursId);
            if (!CheckSplitInterval(v, ms))
                return false;
            // Written after the check, so a refused interval does not become the default of the
            // next dialog.
            WriteNumber("SplitIntervalMS", ms);
            request->intervalMs = ms;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

// The request takes the folder as typed, while the setting is only updated for a folder that
// exists. An empty folder is refused only when requireFolder is set; the options dialog accepts
// it.
bool KRSplitFileDialog::ReadFolderAndFormat(bool requireFolder)
{
    const std::string folder = TextOf(this, kSplitFolderId);
    if (requireFolder && folder.empty()) {
        ShowCriticalMessage(view.get(), "Please click on the Browse button and select the Output folder",
                            "Invalid folder");
        return false;
    }
    request->folder = folder;
    SaveSplitFolderSetting(folder.c_str());
    char ext[260] = {};
    LPullDownList::GetItemText(view.get(), kSplitFormatListId,
                               LPullDownList::GetSelectedIndex(view.get(), kSplitFormatListId), ext);
    request->extension = ext;
    WriteSettingString(kSettingsCurrentUser, kSection, "OutputFormat", ext);
    return true;
}

// Checks the name before touching the request, then reads kind, save mode, folder and format in
// turn, each of which can keep the dialog open. Settings written by an earlier step stay written
// when a later one refuses, and baseName is set last.
bool KRSplitFileDialog::OnOK()
{
    const std::string name = TextOf(this, kSplitNameId);
    const std::string clean = SanitizeFileName(name.c_str());
    // "." and ".." alone would name the folder or its parent.
    if (clean.empty() || name != clean || name == "." || name == "..") {
        ShowCriticalMessage(view.get(), kInvalidNameText, "Invalid Name");
        // The cleaned name is put in the field as a suggestion instead of being used silently, so
        // the user has to press the button again to accept it.
        LTextField::SetText(this, kSplitNameId, clean.c_str());
        return false;
    }
    const int kind = std::max(0, SelectedKind());
    request->kind = uint32_t(kind);
    if (!ReadKindFields(kind, false, true))
        return false;
    const bool save = LButton::GetState(view.get(), kSplitSaveToFolderId) == 1;
    request->saveToFiles = save ? 1 : 0;
    WriteSettingString(kSettingsCurrentUser, kSection, "SaveSplitsToFile", save ? "1" : "0");
    if (!ReadFolderAndFormat(true))
        return false;
    request->baseName = name;
    return true;
}

// Like the other group layouts, this takes y as the top of the first row in points and leaves it
// below the last one, so the caller can go on from there and size the surrounding group.
void KRSplitFileDialog::LayoutSilenceGroup(int x, int* y)
{
    const int left = x + kInner;
    Place(kSplitSilenceLabelId, left, *y, 420, 21);
    *y += 28;
    Place(kSplitThresholdLabelId, left, *y + 2, 150, 21);
    Place(kSplitThresholdId, left + 155, *y, 260, 25);
    *y += 36;
    Place(kSplitSilenceDurationLabelId, left, *y, 150, 21);
    Place(kSplitSilenceDurationId, left + 155, *y, 90, 21);
    *y += kRow;
}

// The field widths differ because hours reach 1000 and milliseconds 999, while minutes and seconds
// have two digits. With the gaps of 8 the row is 374 points long, so from left + 18 it ends 404
// points into the 444-point group.
void KRSplitFileDialog::PlaceDurationRow(int32_t labelId, int32_t firstId, int x, int y)
{
    static const int kLabelWidth[] = {28, 34, 32, 28};
    static const int kFieldWidth[] = {64, 52, 52, 60};
    for (int i = 0; i < 4; ++i) {
        Place(labelId + i, x, y, kLabelWidth[i], 21);
        x += kLabelWidth[i];
        Place(firstId + 2 * i, x, y, kFieldWidth[i], 21);
        x += kFieldWidth[i] + 8;
    }
}

void KRSplitFileDialog::LayoutEqualPartsGroup(int x, int* y)
{
    const int left = x + kInner;
    Place(kSplitQuantityRadioId, left, *y, 100, 21);
    Place(kSplitIntoLabelId, left + 110, *y, 100, 21);
    Place(kSplitPartsId, left + 212, *y, 110, 21);
    *y += kRow;
    Place(kSplitDurationRadioId, left, *y, 100, 21);
    *y += 26;
    PlaceDurationRow(kSplitHoursLabelId, kSplitHoursId, left + 18, *y);
    *y += kRow;
}

void KRSplitFileDialog::LayoutAutomaticGroup(int x, int* y)
{
    const int left = x + kInner;
    Place(kSplitRoughQuantityRadioId, left, *y, 130, 21);
    Place(kSplitRoughlyLabelId, left + 135, *y, 130, 21);
    Place(kSplitRoughPartsId, left + 270, *y, 110, 21);
    *y += kRow;
    Place(kSplitRoughIntervalRadioId, left, *y, 130, 21);
    *y += 26;
    PlaceDurationRow(kSplitRoughHoursLabelId, kSplitRoughHoursId, left + 18, *y);
    *y += kRow;
}

// Sets the window height for content that ends at y, given in points, and then puts the buttons in
// place. For y = 400 at scale 2 the height is (400 + 51) x 2 = 902 pixels.
void KRSplitFileDialog::FinishLayout(int y)
{
    ShowRange(kDialogSeparatorId, kDialogSeparatorId, false);
    const double s = GetBackingScaleFactor(view.get());
    int width = 0, height = 0;
    GetSize(&width, &height);
    const int newHeight = int((y + kButtonArea - 16) * s + 0.5);
    SetClientSize(this, width, newHeight, false);
    // Measured again after the resize, because the buttons are placed from the new size; with the
    // old height they would sit where the window used to end.
    GetSize(&width, &height);
    LayoutDialogButtons(this, width, height);
}

// Places the controls from top to bottom with a running y and can be repeated at any time after
// Create. It shows only the group of the selected kind and then fits the window, so it has to run
// after every change of kind.
void KRSplitFileDialog::LayoutDialog()
{
    if (!view)
        return;
    const int kind = SelectedKind();
    const int x = kMargin;
    int y = 12;
    const int typeTop = y;
    y += kGroupTop;
    Place(kSplitKindListId, x + kInner, y, 420, 22);
    y += kRow + 4;
    // The + 1 here and below takes in the second id of an up-down; without it half of the control
    // would stay visible for the other kinds. The + 7 covers the four inputs of a duration row in
    // the same way.
    ShowRange(kSplitSilenceLabelId, kSplitSilenceDurationId + 1, kind == kSplitAtSilences);
    ShowRange(kSplitQuantityRadioId, kSplitQuantityRadioId, kind == kSplitFixedLength);
    ShowRange(kSplitDurationRadioId, kSplitDurationRadioId, kind == kSplitFixedLength);
    ShowRange(kSplitIntoLabelId, kSplitIntoLabelId, kind == kSplitFixedLength);
    ShowRange(kSplitPartsId, kSplitPartsId + 1, kind == kSplitFixedLength);
    ShowRange(kSplitHoursLabelId, kSplitHoursId + 7, kind == kSplitFixedLength);
    ShowRange(kSplitRoughQuantityRadioId, kSplitRoughIntervalRadioId, kind == kSplitAutomatic);
    ShowRange(kSplitRoughlyLabelId, kSplitRoughlyLabelId, kind == kSplitAutomatic);
    ShowRange(kSplitRoughPartsId, kSplitRoughPartsId + 1, kind == kSplitAutomatic);
    ShowRange(kSplitRoughHoursLabelId, kSplitRoughHoursId + 7, kind == kSplitAutomatic);
    if (kind == kSplitAtSilences)
        LayoutSilenceGroup(x, &y);
    else if (kind == kSplitFixedLength)
        LayoutEqualPartsGroup(x, &y);
    else if (kind == kSplitAutomatic)
        LayoutAutomaticGroup(x, &y);
    // The frame is sized after its content, when its bottom is known. For bookmarks y is still 76
    // and the frame is 76 - 12 + 4 = 68 high; the silence rows add 98, which makes it 166.
    Place(kSplitTypeGroupId, x, typeTop, 444, y - typeTop + 4);
    y += 14;

    const int filesTop = y;
    const int left = x + kInner;
    y += kGroupTop;
    Place(kSplitOpenInEditorId, left, y, 140, 21);
    Place(kSplitMaximumHintId, left + 145, y + 1, 200, 21);
    y += 26;
    Place(kSplitSaveToFolderId, left, y, 140, 21);
    y += kRow;
    Place(kSplitFolderLabelId, left + 18, y + 2, 115, 21);
    Place(kSplitFolderId, left + 135, y, 190, 22);
    Place(kSplitBrowseId, left + 332, y, 88, 22);
    y += kRow;
    Place(kSplitFormatLabelId, left + 18, y + 2, 115, 21);
    Place(kSplitFormatListId, left + 135, y, 120, 22);
    Place(kSplitFormatSettingsId, left + 262, y, 100, 22);
    y += kRow;
    Place(kSplitNameLabelId, left + 18, y + 2, 115, 21);
    Place(kSplitNameId, left + 135, y, 285, 22);
    y += kRow + 4;
    Place(kSplitCountLabelId, left, y + 2, 215, 21);
    Place(kSplitCountId, left + 218, y + 2, 110, 21);
    Place(kSplitRefreshId, left + 332, y, 88, 22);
    // These two kinds need a search for their count, so only they offer a button to start it.
    ShowRange(kSplitRefreshId, kSplitRefreshId, kind == kSplitAtSilences || kind == kSplitAutomatic);
    y += kRow;
    Place(kSplitNewFilesGroupId, x, filesTop, 444, y - filesTop + 2);
    FinishLayout(y + 10);
}

// ---- KRSplitOptionsDialog

KRSplitOptionsDialog::KRSplitOptionsDialog(KRSplitRequest* r) : KRSplitFileDialog(r, 0, 0, "")
{
    // With this set, SelectedKind answers from the request and does not look for a list. The base
    // gets a length and rate of 0 because there is no file.
    optionsDialog_ = true;
}

// Replaces the base version and creates only the group of the given kind, with the kind's name as
// the title. There is no kind list, output name, save choice or file count.
void KRSplitOptionsDialog::Create()
{
    if (!view)
        return;
    updating_ = true;
    const uint32_t kind = std::min<uint32_t>(request->kind, 3);
    LGroup::CreateAt(this, kSplitTypeGroupId, "Split Options", 0, 0, 444, 60);
    SetTitle(kKindNames[kind]);
    if (kind == kSplitAtSilences)
        BuildSilenceGroup();
    else if (kind == kSplitFixedLength)
        BuildEqualPartsGroup("Split into ", 40, 2);
    else if (kind == kSplitAutomatic)
        BuildAutomaticGroup(40, 2);
    LGroup::CreateAt(this, kSplitNewFilesGroupId, "New Files", 0, 0, 444, 60);
    BuildFolderAndFormat();
    updating_ = false;
    LayoutDialog();
    OnFormatChanged();
    CenterOnOwner();
}

void KRSplitOptionsDialog::LayoutDialog()
{
    if (!view)
        return;
    const int kind = int(request->kind);
    const int x = kMargin;
    int y = 12;
    const int typeTop = y;
    y += kGroupTop;
    if (kind == kSplitAtSilences)
        LayoutSilenceGroup(x, &y);
    else if (kind == kSplitFixedLength)
        LayoutEqualPartsGroup(x, &y);
    else if (kind == kSplitAutomatic)
        LayoutAutomaticGroup(x, &y);
    // Bookmarks have no options, so the empty frame is hidden and y goes back to the top, where
    // "New Files" then takes its place.
    ShowRange(kSplitTypeGroupId, kSplitTypeGroupId, kind != kSplitAtBookmarks);
    if (kind != kSplitAtBookmarks) {
        Place(kSplitTypeGroupId, x, typeTop, 444, y - typeTop + 4);
        y += 14;
    } else {
        y = typeTop;
    }
    const int filesTop = y;
    const int left = x + kInner;
    y += kGroupTop;
    Place(kSplitFolderLabelId, left, y + 2, 115, 21);
    Place(kSplitFolderId, left + 117, y, 208, 22);
    Place(kSplitBrowseId, left + 332, y, 88, 22);
    y += kRow;
    Place(kSplitFormatLabelId, left, y + 2, 115, 21);
    Place(kSplitFormatListId, left + 117, y, 120, 22);
    Place(kSplitFormatSettingsId, left + 244, y, 100, 22);
    y += kRow;
    Place(kSplitNewFilesGroupId, x, filesTop, 444, y - filesTop + 2);
    FinishLayout(y + 10);
}

void KRSplitOptionsDialog::OnCommand(int command, int extraDetail)
{
    if (updating_)
        return;
    switch (command) {
    case kSplitHoursId:
    case kSplitHoursId + 2:
    case kSplitHoursId + 4:
    case kSplitHoursId + 6:
        UpdateFileCount();
        return;
    case kSplitRefreshId:
        LayoutDialog();
        return;
    case kSplitThresholdId:
    case kSplitSilenceDurationId:
    case kSplitBrowseId:
    case kSplitFormatSettingsId:
    case kSplitKindChangedCommand:
    case kSplitFormatChangedCommand:
        KRSplitFileDialog::OnCommand(command, extraDetail);
        return;
    default:
        // Everything not listed above goes straight to LLayoutWindow, past the handling in
        // KRSplitFileDialog.
        LLayoutWindow::OnCommand(command, extraDetail);
    }
}

bool KRSplitOptionsDialog::OnOK()
{
    const int kind = int(std::min<uint32_t>(request->kind, 3));
    // The first true makes the request keep the choice between quantity and duration, as a
    // quantity cannot be turned into an interval without a file.
    if (!ReadKindFields(kind, true, true))
        return false;
    // These options have no "Open in editor" and no name field, so the result is set to saving
    // files and the base name is left empty.
    request->saveToFiles = 1;
    request->baseName.clear();
    if (!ReadFolderAndFormat(false))
        return false;
    // The batch script keeps the folder in a fixed field of its command list.
    if (request->folder.size() >= kSplitStoredTextSize) {
        char text[400];
        snprintf(text, sizeof text,
                 "The output folder is %zu bytes long; a batch split command can keep a folder of at most %zu "
                 "bytes. Please choose a shorter folder.",
                 request->folder.size(), kSplitStoredTextSize - 1);
        ShowCriticalMessage(view.get(), text, "Invalid folder");
        return false;
    }
    return true;
}
