/*
 * Joins an audio clip to a document with crossfades: the user chooses a clip from a file, a
 * selection or the clipboard, its place, and the settings of each join. State passes through the
 * settings store: Create and RestorePrevious fill the controls from it, OpenCrossfadeSettings lets
 * the crossfade editor store a join's values in that join's section, and ValidateOk renders the
 * joins again from those values. LoadClipAndPair serves both paths by choosing which sound fades
 * out and which fades in. Picking in the main window closes the dialog, and the next Create
 * resumes from the parked fields.
 */
#include "editor/commands/fades/crossfade/crossfade_to_clip.h"

#include "core/files/app_folders.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/string_functions.h"
#include "core/text/time_text.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/fades/crossfade/crossfade_editor.h"
#include "editor/commands/fades/crossfade/crossfade_job.h"
#include "editor/commands/fades/crossfade_dialog.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/edit_document.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/transfer/clipboard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

int RunClipTask(LWindow* owner, const char* title, std::function<int(LTaskContext*)> run)
{
    return RunFunctionWithProgress(owner, owner ? owner->view.get() : nullptr, title, run, 1);
}

// Any text that does not begin with '0' counts as on; a missing or empty setting counts as off.
bool ReadOn(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", text);
    return text[0] && text[0] != '0';
}

// The text pointer is tested because a std::string must not be built from null.
std::string ReadLong(const char* section, const char* key)
{
    LStringLongTemplate<char> text;
    ReadSettingLongString(kSettingsCurrentUser, section, key, "", &text);
    return text.Text() ? text.Text() : "";
}

void WriteFlag(const char* section, const char* key, bool on)
{
    WriteSettingString(kSettingsCurrentUser, section, key, on ? "1" : "0");
}

// Tests whether the counter is there, not its value. OpenCrossfadeSettings counts a join once its
// editor was accepted, so a counter's existence means the join has been set up.
bool UsageCounterExists(const char* name)
{
    char key[kSettingKeySize];
    MakeSettingKey(key, "UsageStats", name);
    return SettingExists(kSettingsCurrentUser, key);
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Replaces the first %s by plain text substitution, so a percent sign inside the path is not read
// as a format.
std::string Formatted(const char* format, const std::string& path)
{
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// The crossfade editor offers bookmarking an inserted clip when this
// variant point is on.
bool InsertedClipBookmarkOffered()
{
    return ChooseFeatureVariant("KLANGORInsrtnwfilewbkmkon", "KLANGORInsrtnwfilewbkmkoff");
}

// Lays the controls out on the creating call alone, and only for a window that really is this
// dialog.
void BuildCrossfadeToClip(LWindow* window, int, int, bool create)
{
    if (auto* dialog = dynamic_cast<CrossfadeToClipDialog*>(window); dialog && create)
        dialog->Layout();
}

} // namespace

// A clip at the cursor has two joins, so its start and end get a section each. At the beginning or
// the end there is one join, and endOfClip plays no part.
const char* CrossfadeToClipJoinSection(int32_t position, bool endOfClip)
{
    switch (position) {
    case kClipAtBeginning:
        return "CFClpStart";
    case kClipAtCursor:
        return endOfClip ? "CFClpCurEn" : "CFClpCurSt";
    default:
        return "CFClpEnd";
    }
}

// Records why the dialog is being left. Create reads the value to decide between an ordinary start
// and resuming after a pick.
void WriteCrossfadeToClipSetting(int32_t reason)
{
    WriteSettingInt(kCrossfadeToClipSection, "TempCancel", reason);
}

// The temporary section holds choices parked during a pick; the other one holds those of the last
// accepted run.
void WriteCrossfadeToClipPosition(int32_t position, bool temp)
{
    WriteSettingInt(temp ? kClipPickSection : kCrossfadeToClipSection, "Position", position);
}

void WriteCrossfadeToClipType(int32_t type, bool temp)
{
    WriteSettingInt(temp ? kClipPickSection : kCrossfadeToClipSection, "ClipType", type);
}

// Stores the extension without its dot: "/music/take.2.wav" gives "wav". The name is split off
// first, so a dot in a folder name is not taken for an extension. A name with no dot, or with
// nothing after it, leaves the setting as it was.
void WriteInsertFileFormat(const char* path)
{
    if (!path)
        return;
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = strrchr(name, '.');
    if (!dot)
        return;
    while (*dot == '.' || *dot == '*')
        ++dot;
    if (*dot)
        WriteSettingString(kSettingsCurrentUser, "Settings", "InsertFileFormat", dot);
}

CrossfadeToClipDialog::CrossfadeToClipDialog(KREditDocument* d, const char* name,
                                             const CrossfadeToClipServices& s)
    : document(d), documentName(name ? name : ""), player(s.player), frame(s.frame), services(s)
{
    result.Clear();
    result.SetFormat(44100, 1);
    clipboardClip.SetFormat(44100, 1);
}

int32_t CrossfadeToClipDialog::Rate() const
{
    return document ? document->sound.GetRate() : 0;
}

void CrossfadeToClipDialog::Layout()
{
    ApplyDarkTheme(this);
    const LTextStaticStyle style;
    LGroup::CreateAt(this, kClipGroupId, "Audio Clip", 14, 10, 532, 148);
    LTextStatic::CreateAt(this, kClipSourceLabelId, "Source:", style, 30, 38, 110, 21);
    LPullDownList::CreateAt(this, kClipSourceId, 146, 36, 200);
    LTextStatic::CreateAt(this, kClipPathLabelId, "Path:", style, 30, 72, 110, 21);
    LTextInput::CreateAt(this, kClipPathId, 0, 146, 72, 270);
    LButton::CreatePushButtonAt(this, kClipBrowseId, "Browse...", 426, 72, 104, 21);
    // The Start row lies at the same height as the Path row above. UpdateControls shows the one
    // that fits the source and hides the other.
    LTextStatic::CreateAt(this, kClipStartLabelId, "Start:", style, 30, 72, 110, 21);
    LTextInput::CreateAt(this, kClipStartId, 0, 146, 72, 270);
    LButton::CreatePushButtonAt(this, kClipSelectId, "Select...", 426, 72, 104, 21);
    LTextStatic::CreateAt(this, kClipEndLabelId, "End:", style, 30, 104, 110, 21);
    LTextInput::CreateAt(this, kClipEndId, 0, 146, 104, 270);

    LGroup::CreateAt(this, kClipPositionGroupId, "Position", 14, 168, 532, 96);
    LTextStatic::CreateAt(this, kClipPositionLabelId, "Insert Position:", style, 30, 196, 110, 21);
    LPullDownList::CreateAt(this, kClipPositionId, 146, 194, 200);
    LTextStatic::CreateAt(this, kClipCursorLabelId, "Cursor Position:", style, 30, 228, 110, 21);
    LTextInput::CreateAt(this, kClipCursorId, 0, 146, 228, 270);
    LButton::CreatePushButtonAt(this, kClipCursorSelectId, "Select...", 426, 228, 104, 21);

    LGroup::CreateAt(this, kClipCrossfadeGroupId, "Crossfade", 14, 274, 532, 88);
    LTextStatic::CreateAt(this, kClipStartJoinLabelId, "Crossfade with Start of Clip:", style, 30, 300, 300,
                          21);
    LButton::CreatePushButtonAt(this, kClipStartJoinId, "Open Settings", 400, 300, 130, 21);
    LTextStatic::CreateAt(this, kClipEndJoinLabelId, "Crossfade with End of Clip:", style, 30, 330, 300, 21);
    LButton::CreatePushButtonAt(this, kClipEndJoinId, "Open Settings", 400, 330, 130, 21);

    LGroup::CreateAt(this, kClipOtherGroupId, "Other Settings", 14, 372, 532, 72);
    LButton::CreateCheckBox(this, kClipNormalizeId, "Normalize Volume", 30, 398, 240, 21);
    LButton::CreateCheckBox(this, kClipBookmarkId, "Bookmark Clip", 290, 398, 240, 21);

    LSeparator::CreateAt(this, kDialogSeparatorId, 14, 456, 532);
    LButton::CreatePushButtonAt(this, kCmdHelp, "", 14, 468, 21, 21);
    LButton::CreatePushButtonAt(this, kClipRestoreId, "Restore Previous", 50, 468, 150, 21);
    LButton::CreatePushButtonAt(this, kCmdCancel, "Cancel", 330, 468, 100, 21);
    LButton::CreatePushButtonAt(this, kCmdOK, "OK", 446, 468, 100, 21);
    if (view) {
        LButton::SetCancelKey(view.get());
        LButton::SetDefaultKey(view.get(), kCmdOK);
    }
}

void CrossfadeToClipDialog::SetField(int32_t id, const char* text)
{
    LTextField::SetText(this, id, text ? text : "");
}

std::string CrossfadeToClipDialog::Field(int32_t id)
{
    std::string text;
    LTextField::GetTextLong(this, id, &text);
    return text;
}

// The field holds whole milliseconds, so reading it back can give a slightly different frame than
// the one passed in.
void CrossfadeToClipDialog::SetTimeField(int32_t id, LSoundTime frames)
{
    char text[64];
    FormatTimeMs(FramesToMilliseconds(frames, Rate()), text);
    SetField(id, text);
}

bool CrossfadeToClipDialog::Checked(int32_t id)
{
    return LButton::GetState(view.get(), id) == 1;
}

// With nothing selected the list's negative index becomes 0, the first entry. Position does the
// same.
int32_t CrossfadeToClipDialog::Source()
{
    return std::max(0, LPullDownList::GetSelectedIndex(view.get(), kClipSourceId));
}

int32_t CrossfadeToClipDialog::Position()
{
    return std::max(0, LPullDownList::GetSelectedIndex(view.get(), kClipPositionId));
}

// Besides showing the bubble, keeps the control and text of the latest tip in tipControl and
// tipText.
void CrossfadeToClipDialog::Tip(int32_t id, const char* text)
{
    tipControl = id;
    tipText = text;
    LWindow::ShowControlBubbleTip(this, &bubbleTip, id, text);
}

// Fills the two lists, then takes one of two ways: an ordinary start restores the last accepted
// choices, while a return from the main window takes the picked value from the document and the
// rest from the pick section.
void CrossfadeToClipDialog::Create()
{
    platform::View* v = view.get();
    if (!v || !document)
        return;
    // The selected index is compared directly with the source constants, and that of the next list
    // with the position constants, so the order of the entries must match their values.
    for (const char* text : {"File", "Selection", "Clipboard"})
        LPullDownList::AddItem(v, kClipSourceId, text);
    for (const char* text : {"End", "Beginning", "Cursor Position"})
        LPullDownList::AddItem(v, kClipPositionId, text);
    LPullDownList::SetSelectionChangeCommand(v, kClipSourceId, kClipSourceChanged);
    LPullDownList::SetSelectionChangeCommand(v, kClipPositionId, kClipPositionChanged);
    bookmarkOffered = InsertedClipBookmarkOffered();
    LControl::ShowView(LControl::Find(v, kClipBookmarkId), bookmarkOffered);

    const int32_t reason = ReadSettingInt(kCrossfadeToClipSection, "TempCancel", kClipPickNone);
    if (reason != kClipPickSelection && reason != kClipPickCursor) {
        RestorePrevious();
        return;
    }
    // After a selection pick the source is known, so it is set directly, and the times come from
    // the document's selection as it is now. min and max put them in order, whichever end was
    // stored first. The position and cursor text are the parked ones.
    if (reason == kClipPickSelection) {
        LPullDownList::SetSelectedIndex(v, kClipSourceId, kClipFromSelection);
        SetTimeField(kClipStartId, std::min(document->selectionStart, document->selectionEnd));
        SetTimeField(kClipEndId, std::max(document->selectionStart, document->selectionEnd));
        LPullDownList::SetSelectedIndex(v, kClipPositionId,
                                        std::clamp(ReadSettingInt(kClipPickSection, "Position", 0), 0, 2));
        SetField(kClipCursorId, ReadLong(kClipPickSection, "Cursor").c_str());
    } else {
        // After a cursor pick it is the other way round: position and cursor are known, and the
        // source and selection times come back from the pick section. Stored indexes are clamped
        // to 0..2, the entries the lists have.
        LPullDownList::SetSelectedIndex(v, kClipSourceId,
                                        std::clamp(ReadSettingInt(kClipPickSection, "ClipType", 0), 0, 2));
        CheckClipboardSource(false);
        SetField(kClipStartId, ReadLong(kClipPickSection, "StartSel").c_str());
        SetField(kClipEndId, ReadLong(kClipPickSection, "EndSel").c_str());
        LPullDownList::SetSelectedIndex(v, kClipPositionId, kClipAtCursor);
        SetTimeField(kClipCursorId, document->cursor);
    }
    SetField(kClipPathId, ReadLong(kClipPickSection, "FilePath").c_str());
    LButton::SetState(v, kClipNormalizeId, ReadOn(kClipPickSection, "Normalize") ? 1 : 0);
    LButton::SetState(v, kClipBookmarkId, ReadOn(kClipPickSection, "Bookmark") ? 1 : 0);
    // Cleared so that the next opening is an ordinary start and does not resume this pick again.
    WriteCrossfadeToClipSetting(kClipPickNone);
    // Restored once: a later run starts from the stored choices again.
    for (const char* key :
         {"FilePath", "ClipType", "StartSel", "EndSel", "Position", "Cursor", "Normalize", "Bookmark"})
        DeleteSetting(kClipPickSection, key);
}

// Clip type, path, position and the two check boxes come from the last accepted run. The selection
// and cursor times come from the document as it stands, since older times need not fit it.
void CrossfadeToClipDialog::RestorePrevious()
{
    platform::View* v = view.get();
    if (!v || !document)
        return;
    LPullDownList::SetSelectedIndex(v, kClipSourceId,
                                    std::clamp(ReadSettingInt(kCrossfadeToClipSection, "ClipType", 0), 0, 2));
    // Runs right after the source is set: a stored clipboard choice falls back to File, without a
    // tip, when the clipboard has no audio now.
    CheckClipboardSource(false);
    SetField(kClipPathId, ReadLong(kCrossfadeToClipSection, "FilePath").c_str());
    SetTimeField(kClipStartId, std::min(document->selectionStart, document->selectionEnd));
    SetTimeField(kClipEndId, std::max(document->selectionStart, document->selectionEnd));
    LPullDownList::SetSelectedIndex(v, kClipPositionId,
                                    std::clamp(ReadSettingInt(kCrossfadeToClipSection, "Position", 0), 0, 2));
    SetTimeField(kClipCursorId, document->cursor);
    LButton::SetState(v, kClipNormalizeId, ReadOn(kCrossfadeToClipSection, "Normalize") ? 1 : 0);
    LButton::SetState(v, kClipBookmarkId, ReadOn(kCrossfadeToClipSection, "Bookmark") ? 1 : 0);
}

// Stretches a field from 6 units right of its label to 10 units left of its button. With the Path
// row's layout numbers, the label ends at 30 + 110 = 140, so left is 146; the button starts at
// 426, so right is 416 and the width 270. A field without a width is left alone.
void CrossfadeToClipDialog::LayoutField(int32_t labelId, int32_t fieldId, int32_t buttonId)
{
    int lx = 0, ly = 0, lw = 0, lh = 0, fx = 0, fy = 0, fw = 0, fh = 0, bx = 0, by = 0, bw = 0, bh = 0;
    GetControlRect(this, labelId, &lx, &ly, &lw, &lh);
    GetControlRect(this, fieldId, &fx, &fy, &fw, &fh);
    if (fw <= 0)
        return;
    int right = 0;
    if (buttonId > 0) {
        GetControlRect(this, buttonId, &bx, &by, &bw, &bh);
        right = bx - 10;
    } else {
        // A row without a button borrows the Browse button's edge, so its field ends in line with
        // the others.
        GetControlRect(this, kClipBrowseId, &bx, &by, &bw, &bh);
        right = bx - 10;
    }
    const int left = lx + lw + 6;
    if (right > left)
        LWindow::MoveControl(this, fieldId, left, fy, right - left, fh);
}

// Shows the rows that fit the source and enables the rest once a clip is described. It works on
// spans of control ids, so a new control's id has to lie inside the span it should follow.
void CrossfadeToClipDialog::UpdateControls()
{
    // After a pick was started the dialog is on its way out, and its controls stay as they are.
    if (leavingToPick || !view)
        return;
    const int32_t source = Source();
    const int32_t position = Position();
    LWindow::ShowControls(this, kClipPathId, kClipBrowseId, source == kClipFromFile);
    LWindow::ShowControls(this, kClipStartId, kClipEndLabelId, source == kClipFromSelection);
    LayoutField(kClipPathLabelId, kClipPathId, kClipBrowseId);
    LayoutField(kClipStartLabelId, kClipStartId, kClipSelectId);
    LayoutField(kClipEndLabelId, kClipEndId, 0);
    // The clipboard needs no test here, because CheckClipboardSource moves the choice back to File
    // when there is no audio to take.
    bool ready = true;
    if (source == kClipFromFile)
        ready = !Field(kClipPathId).empty();
    else if (source == kClipFromSelection)
        ready = !Field(kClipStartId).empty() && !Field(kClipEndId).empty();
    // Sets the whole span first. The position rules below then switch single controls off again,
    // so they have to come after this loop.
    for (int32_t id = kClipPositionGroupId + 1; id <= kClipBookmarkId; ++id)
        LControl::Enable(this, id, ready);
    LControl::Enable(this, kCmdOK, ready);
    if (!ready)
        return;
    for (int32_t id = kClipCursorId; id <= kClipCursorSelectId; ++id)
        LControl::Enable(this, id, position == kClipAtCursor);
    // A clip at the beginning has no document audio before its start, and one at the end has none
    // after its end, so that join cannot be set up. At the cursor both can.
    LControl::Enable(this, kClipStartJoinLabelId, position != kClipAtBeginning);
    LControl::Enable(this, kClipStartJoinId, position != kClipAtBeginning);
    LControl::Enable(this, kClipEndJoinLabelId, position != kClipAtEnd);
    LControl::Enable(this, kClipEndJoinId, position != kClipAtEnd);
}

void CrossfadeToClipDialog::ShowHelp()
{
    OpenHelpTopic("crossfade");
}

// Makes sure that a clipboard source has audio behind it, or else selects File. A clip read
// earlier is kept and not read again, so later changes to the clipboard do not reach it.
void CrossfadeToClipDialog::CheckClipboardSource(bool tip)
{
    platform::View* v = view.get();
    if (Source() != kClipFromClipboard || clipboardClip.SegmentCount() > 0)
        return;
    if (frame && ClipboardHasType(kUTTypeAIFFAudio)) {
        // Read into a local list first, so clipboardClip changes only when the read succeeded and
        // gave some audio.
        LCutListAudio read;
        if (ReadClipboardAudio(&read, frame) == 0 && read.GetLength() > 0)
            clipboardClip = read;
    }
    if (clipboardClip.SegmentCount() > 0 && clipboardClip.GetLength() > 0)
        return;
    clipboardClip.Clear();
    if (tip)
        Tip(kClipSourceId, kClipboardEmptyTip);
    LPullDownList::SetSelectedIndex(v, kClipSourceId, kClipFromFile);
}

// Commands that may change the dialog's state break out to the refresh at the end. The two pick
// commands return at once because they close the dialog.
void CrossfadeToClipDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kClipBrowseId: {
        std::string folder = ReadLong("Settings", "InsertFileDir");
        if (folder.empty())
            GetUserFolder(folder, LUserFolderKind::Music, "Music");
        char format[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "InsertFileFormat", "wav", format);
        std::string path;
        if (ShowOpenFileDialog(view.get(), &path, "Open Audio File", &folder, services.openFilter.c_str(),
                               format)) {
            WriteSettingString(kSettingsCurrentUser, "Settings", "InsertFileDir", folder.c_str());
            WriteInsertFileFormat(path.c_str());
            // Exactly: names differing only in case are other files here.
            if (path != Field(kClipPathId))
                SetField(kClipPathId, path.c_str());
        }
        break;
    }
    case kClipSelectId:
        PickFromMainWindow(kClipPickSelection);
        return;
    case kClipCursorSelectId:
        PickFromMainWindow(kClipPickCursor);
        return;
    case kClipStartJoinId:
        OpenCrossfadeSettings(false);
        break;
    case kClipEndJoinId:
        OpenCrossfadeSettings(true);
        break;
    case kClipRestoreId:
        RestorePrevious();
        break;
    case kClipSourceChanged:
        CheckClipboardSource(true);
        break;
    case kClipPositionChanged:
        break;
    default:
        LWindow::OnCommand(command, extra);
        return;
    }
    // The commands above can run other windows, so the dialog is tested again before its controls
    // are touched.
    if (IsAlive() && IsShown())
        UpdateControls();
}

// Parks the fields for the next Create, leaving out what the pick itself settles: a cursor pick
// stores the source and selection times but no position, and a selection pick stores position and
// cursor but no source. Times are clamped before they are written, so the parked texts lie inside
// the document.
void CrossfadeToClipDialog::PickFromMainWindow(int32_t reason)
{
    WriteCrossfadeToClipSetting(reason);
    WriteSettingString(kSettingsCurrentUser, kClipPickSection, "FilePath", Field(kClipPathId).c_str());
    if (reason == kClipPickCursor) {
        WriteCrossfadeToClipType(Source(), true);
        ClampTimeField(kClipStartId);
        ClampTimeField(kClipEndId);
        WriteSettingString(kSettingsCurrentUser, kClipPickSection, "StartSel", Field(kClipStartId).c_str());
        WriteSettingString(kSettingsCurrentUser, kClipPickSection, "EndSel", Field(kClipEndId).c_str());
    } else {
        WriteCrossfadeToClipPosition(Position(), true);
        ClampTimeField(kClipCursorId);
        WriteSettingString(kSettingsCurrentUser, kClipPickSection, "Cursor", Field(kClipCursorId).c_str());
    }
    WriteFlag(kClipPickSection, "Normalize", Checked(kClipNormalizeId));
    WriteFlag(kClipPickSection, "Bookmark", Checked(kClipBookmarkId));
    // Set before the cancel is posted, so a refresh in between does nothing.
    leavingToPick = true;
    PostCommand(kCmdCancel, this);
}

// Rewrites the field only when its time is out of range. In a document of 90000 ms, a typed 120000
// becomes the time of 90000, and a negative time becomes zero. Without a document the length
// counts as 0.
void CrossfadeToClipDialog::ClampTimeField(int32_t id)
{
    int64_t ms = 0;
    ParseTimeMs(&ms, Field(id).c_str());
    const int64_t length = document ? FramesToMilliseconds(document->sound.GetLength(), Rate()) : 0;
    if (ms < 0) {
        SetField(id, "0:00:00.000");
    } else if (ms > length) {
        char text[64];
        FormatTimeMs(length, text);
        SetField(id, text);
    }
}

// Clamps first, which may change the text the user sees, then parses the field again so the frames
// match what is shown.
LSoundTime CrossfadeToClipDialog::ReadTimeFieldFrames(int32_t id)
{
    ClampTimeField(id);
    int64_t ms = 0;
    ParseTimeMs(&ms, Field(id).c_str());
    return MillisecondsToFrames(ms, Rate());
}

// Converts the sound in place to the document's rate and channel count, and returns true at once
// when they already match. False means that the conversion was cancelled or failed. The document
// must not be null.
bool CrossfadeToClipDialog::ConformClip(LCutListAudio* sound, const char* title)
{
    const int32_t rate = document->sound.GetRate();
    const uint8_t channels = document->sound.GetChannels();
    if (sound->GetRate() == rate && sound->GetChannels() == channels)
        return true;
    LConvertAudioRequest request{sound, rate, channels};
    return RunClipTask(this, title,
                       [&request](LTaskContext* task) { return ConvertAudioFormat(task, request); }) == 0;
}

// Gets the clip from the chosen source and sets the fade-out and fade-in pair for one join. The
// pointers lead into this dialog's members and the document, and the names into clipName and
// documentName, so they hold until the next call refills those. False means a tip was shown, a
// task was stopped or there is no document.
bool CrossfadeToClipDialog::LoadClipAndPair(bool endOfClip)
{
    // Cleared first, so a failed call leaves no pair from an earlier one behind.
    clip = nullptr;
    fadeOutSound = fadeInSound = nullptr;
    fadeOutName = fadeInName = nullptr;
    if (!document)
        return false;
    const int32_t source = Source();
    if (source == kClipFromSelection) {
        const LSoundTime start = ReadTimeFieldFrames(kClipStartId);
        const LSoundTime end = ReadTimeFieldFrames(kClipEndId);
        // An empty or reversed range is refused, as it would give a clip with no frames.
        if (end <= start) {
            Tip(kClipEndId, kClipEndBeforeStartTip);
            return false;
        }
        selectionClip.Clear();
        document->sound.CopyRangeTo(start, end, &selectionClip);
        clip = &selectionClip;
        char shortName[1040];
        EllipsizeMiddle(shortName, documentName.c_str(), 85);
        clipName = std::string(shortName) + " (" + Field(kClipStartId) + " to " + Field(kClipEndId) + ")";
    } else if (source == kClipFromClipboard) {
        CheckClipboardSource(true);
        // The check may just have switched the list to File; a changed source is how its failure
        // shows here.
        if (Source() != kClipFromClipboard)
            return false;
        if (!ConformClip(&clipboardClip, "Convert Channels"))
            return false;
        clip = &clipboardClip;
        clipName = "Audio Clip from Clipboard";
    } else {
        const std::string path = Field(kClipPathId);
        if (!PathExists(path)) {
            Tip(kClipPathId,
                Formatted("Input file %s doesn't exist. Please select another file.", path).c_str());
            return false;
        }
        // Exactly: on this system names differing in case are other files.
        if (path != loadedPath || fileClip.SegmentCount() == 0) {
            // Forgotten before loading starts and set again after the conversion, so a load that
            // stops halfway is not taken for a loaded file next time.
            loadedPath.clear();
            fileClip.Clear();
            fileClip.SetFormat(44100, 1);
            const auto& load = services.loadFile;
            // A missing loader gives 2, which ends in the same tip as a failed load. Status 1 is a
            // cancel and returns without a tip.
            const int status =
                !load ? 2 : RunClipTask(this, "Loading Audio File Source", [&](LTaskContext* task) {
                    return load(task, path.c_str(), &fileClip, this);
                });
            if (status == 1)
                return false;
            if (status != 0 || fileClip.GetRate() < 1 || fileClip.GetLength() == 0) {
                fileClip.Clear();
                Tip(kClipPathId, Formatted("Cannot load file %s. Please select another file.", path).c_str());
                return false;
            }
            // The joins and the clip's halves are counted in the document's frames.
            if (!ConformClip(&fileClip, "Convert Channels")) {
                fileClip.Clear();
                return false;
            }
            loadedPath = path;
        }
        clip = &fileClip;
        // Both kinds of slash end a folder, so the clip's name is the last part of the path.
        const size_t slash = path.find_last_of("/\\");
        clipName = slash == std::string::npos ? path : path.substr(slash + 1);
    }

    const int32_t position = Position();
    if (position == kClipAtCursor) {
        // The clip is split so that each join works on its own half. The second half takes the odd
        // frame: 7 frames split into 3 and 4. As the halves meet without a gap, the two finished
        // joins can be put end to end.
        const LSoundTime n = clip->GetLength();
        clipFirstHalf.Clear();
        clipSecondHalf.Clear();
        clip->CopyRangeTo(0, n / 2, &clipFirstHalf);
        clip->CopyRangeTo(n / 2, n, &clipSecondHalf);
    }
    const char* docName = documentName.c_str();
    switch (position) {
    case kClipAtBeginning:
        fadeOutSound = clip;
        fadeOutName = clipName.c_str();
        fadeInSound = &document->sound;
        fadeInName = docName;
        break;
    case kClipAtCursor: {
        const LSoundTime c = ReadTimeFieldFrames(kClipCursorId);
        // Half a second in frames, 22050 at 44100. The cursor must have more than that before it
        // for the start join and after it for the end join.
        const LSoundTime h = Rate() / 2;
        const LSoundTime length = document->sound.GetLength();
        if (!endOfClip) {
            if (c <= h) {
                Tip(kClipPositionId, kCursorNearStartTip);
                return false;
            }
            documentBefore.Clear();
            document->sound.CopyRangeTo(0, c, &documentBefore);
            fadeOutSound = &documentBefore;
            fadeOutName = docName;
            fadeInSound = &clipFirstHalf;
            fadeInName = clipName.c_str();
        } else {
            if (c >= length - h) {
                Tip(kClipPositionId, kCursorNearEndTip);
                return false;
            }
            documentAfter.Clear();
            document->sound.CopyRangeTo(c, length, &documentAfter);
            fadeOutSound = &clipSecondHalf;
            fadeOutName = clipName.c_str();
            fadeInSound = &documentAfter;
            fadeInName = docName;
        }
        break;
    }
    // At the end of the document the roles are the reverse of those at the beginning: the document
    // fades out and the clip fades in.
    default:
        fadeOutSound = &document->sound;
        fadeOutName = docName;
        fadeInSound = clip;
        fadeInName = clipName.c_str();
        break;
    }
    return fadeOutSound && fadeInSound;
}

// Opens the crossfade editor for one join, with values stored in that join's section. Returns
// true, and counts the join as set up, when the editor gave back a processed crossfade.
bool CrossfadeToClipDialog::OpenCrossfadeSettings(bool endOfClip)
{
    if (!LoadClipAndPair(endOfClip))
        return false;
    const char* section = CrossfadeToClipJoinSection(Position(), endOfClip);
    if (!UsageCounterExists(section)) {
        // A first crossfade of at most a second at the join.
        const int64_t outMs = CutListLengthMs(*fadeOutSound);
        // The fade-out starts a second before the sound ends: 5000 ms give a start of 4000 and a
        // length of 1000. A sound of 400 ms gives a start of 0 and a length of 400.
        const int64_t start = std::max<int64_t>(outMs - 1000, 0);
        char text[64];
        FormatTimeMs(start, text);
        WriteSettingString(kSettingsCurrentUser, section, "FadeOutStart", text);
        WriteFadeOutTimeSetting(int32_t(std::min<int64_t>(outMs - start, 1000)), section);
        WriteSettingString(kSettingsCurrentUser, section, "FadeInStart", "0:00:00.000");
        // A list without a usable rate counts as 0 ms, so no conversion is tried at such a rate.
        const int64_t inMs = fadeInSound->GetRate() < 1 ? 0 : CutListLengthMs(*fadeInSound);
        WriteFadeInTimeSetting(int32_t(std::min<int64_t>(inMs, 1000)), section);
    }
    // The editor's own processing is only a preview here: OK crossfades
    // again with what was stored.
    LCutListAudio processed;
    if (!RunCrossfadeTask(this, &processed, fadeOutSound, fadeOutName, fadeInSound, fadeInName,
                          document->sound.GetRate(), document->sound.GetChannels(), player, section))
        return false;
    // This creates the counter that ValidateOk looks for. After a cancel the counter is not
    // touched, so a new join still has to be set up.
    IncrementUsageCounter(section);
    return true;
}

// Renders one join from its stored section. position picks the section, while LoadClipAndPair
// reads the list itself, so callers must pass the position currently selected.
bool CrossfadeToClipDialog::CrossfadeWithStoredSettings(int32_t position, bool endOfClip, LCutListAudio* out)
{
    if (!LoadClipAndPair(endOfClip))
        return false;
    const char* section = CrossfadeToClipJoinSection(position, endOfClip);
    const CrossfadeValues values = ReadCrossfadeValues(section);
    CrossfadeJob job(document->sound.GetRate(), document->sound.GetChannels());
    // The job gets its own copies because the run cuts and pads them; the pair may be the
    // document's own sound.
    job.fadeOutSound = *fadeOutSound;
    job.fadeOutStart = values.fadeOutStartMs;
    job.fadeOutLength = values.fadeOutMs;
    job.fadeOutType = uint32_t(values.fadeOutCurve);
    // The gap counts from the fade-out's start. A start of 4000 and a gap of -500 put the fade-in
    // at 3500; a gap of -5000 would give -1000 and is held at 0, the start of the fade-out sound.
    job.fadeInPosition = std::max<int64_t>(values.gapMs + values.fadeOutStartMs, 0);
    job.fadeInSound = *fadeInSound;
    job.fadeInStart = values.fadeInStartMs;
    job.fadeInLength = values.fadeInMs;
    job.fadeInType = uint32_t(values.fadeInCurve);
    const int status = RunClipTask(this, "Processing Crossfade",
                                   [&job](LTaskContext* task) { return int(ProcessCrossfade(&job, task)); });
    // A failed processing refuses OK as a cancelled one does: the join would
    // otherwise be missing from what OK hands back.
    if (status != int(kCrossfadeDone) || job.result.SegmentCount() == 0)
        return false;
    *out = job.result;
    out->SetFormat(job.result.GetRate(), job.result.GetChannels());
    return true;
}

// Goes from checks to stored choices to rendering. The document's selection and cursor and the
// settings are written before the joins are rendered, so they keep their new values even when a
// join is then cancelled.
bool CrossfadeToClipDialog::ValidateOk()
{
    if (!document)
        return false;
    const int32_t position = Position();
    // Both joins must have been set up for a clip at the cursor. Elsewhere there is one: the
    // clip's end when it goes to the beginning, its start when it goes to the end.
    if (position == kClipAtCursor) {
        if (!UsageCounterExists("CFClpCurSt")) {
            Tip(kClipStartJoinId, kInitializeJoinTip);
            return false;
        }
        if (!UsageCounterExists("CFClpCurEn")) {
            Tip(kClipEndJoinId, kInitializeJoinTip);
            return false;
        }
    } else if (!UsageCounterExists(CrossfadeToClipJoinSection(position, position == kClipAtBeginning))) {
        Tip(position == kClipAtBeginning ? kClipEndJoinId : kClipStartJoinId, kInitializeJoinTip);
        return false;
    }

    const int32_t source = Source();
    if (source == kClipFromSelection) {
        document->selectionStart = ReadTimeFieldFrames(kClipStartId);
        document->selectionEnd = ReadTimeFieldFrames(kClipEndId);
    } else if (source == kClipFromFile) {
        const std::string path = Field(kClipPathId);
        if (!PathExists(path)) {
            LMessageBox box(
                view.get(),
                Formatted("Input file %s doesn't exist. Please select another file.", path).c_str(),
                "Invalid File");
            box.Show();
            return false;
        }
        WriteSettingString(kSettingsCurrentUser, kCrossfadeToClipSection, "FilePath", path.c_str());
    }
    if (position == kClipAtCursor) {
        document->cursor = ReadTimeFieldFrames(kClipCursorId);
        // Collapses the selection to the cursor when it is empty, or when channel mode covers a
        // single channel. The clip is not affected, since LoadClipAndPair takes its range from the
        // time fields.
        if (document->selectionStart == document->selectionEnd ||
            (document->channelMode && document->firstChannel == document->lastChannel))
            document->selectionStart = document->selectionEnd = document->cursor;
    }
    WriteCrossfadeToClipType(source, false);
    WriteCrossfadeToClipPosition(position, false);
    WriteFlag(kCrossfadeToClipSection, "Normalize", Checked(kClipNormalizeId));
    WriteFlag(kCrossfadeToClipSection, "Bookmark", Checked(kClipBookmarkId));

    result.Clear();
    LSoundTime bookmarkStart = 0, bookmarkEnd = 0;
    if (position == kClipAtBeginning) {
        if (!CrossfadeWithStoredSettings(kClipAtBeginning, true, &result))
            return false;
        // The clip opens the result, so the start stays 0 and the end is the clip's own length.
        bookmarkEnd = clip->GetLength();
    } else if (position == kClipAtCursor) {
        LCutListAudio a, b;
        if (!CrossfadeWithStoredSettings(kClipAtCursor, false, &a))
            return false;
        // a ends with the clip's first half, so the start is counted back from there. If a has 11
        // s and the half 2 s, the clip starts at 9 s.
        bookmarkStart = a.GetLength() - clipFirstHalf.GetLength();
        if (!CrossfadeWithStoredSettings(kClipAtCursor, true, &b))
            return false;
        // The second part opens with the clip's second half, so the clip ends that half's length
        // after a.
        bookmarkEnd = a.GetLength() + clipSecondHalf.GetLength();
        result.SetFormat(a.GetRate(), a.GetChannels());
        // b goes in first and a is then put before it, which joins the two halves of the clip
        // again.
        result.Insert(0, b);
        result.Insert(0, a);
    } else {
        if (!CrossfadeWithStoredSettings(kClipAtEnd, false, &result))
            return false;
        // The clip closes the result, so its start is counted back from the end. The overlap
        // shortens the whole, and adding up the document's length would miss that.
        bookmarkStart = result.GetLength() - clip->GetLength();
        bookmarkEnd = result.GetLength();
    }
    char text[64];
    FormatTimeMs(FramesToMilliseconds(bookmarkStart, Rate()), text);
    WriteSettingString(kSettingsCurrentUser, kCrossfadeToClipSection, "BookmarkStart", text);
    FormatTimeMs(FramesToMilliseconds(bookmarkEnd, Rate()), text);
    WriteSettingString(kSettingsCurrentUser, kCrossfadeToClipSection, "BookmarkEnd", text);
    WriteSettingString(kSettingsCurrentUser, "Settings", "PastedClipName", clipName.c_str());
    return true;
}

bool CrossfadeToClipDialog::OnOK()
{
    return ValidateOk();
}

// Returns false when the dialog was not accepted, and out then keeps what it had. out may be null
// when the caller needs just the answer and the settings written on the way.
bool RunCrossfadeToClipDialog(platform::View* ownerView, const CrossfadeToClipServices& services,
                              KREditDocument* document, const char* documentName, LCutListAudio* out)
{
    LDialogGenData record;
    SetDialogGenData(&record, kCrossfadeToClipWidth, kCrossfadeToClipHeight, "Crossfade to Clip", true,
                     BuildCrossfadeToClip);
    CrossfadeToClipDialog dialog(document, documentName, services);
    if (!dialog.RunDialog(ownerView, record))
        return false;
    if (out && dialog.result.SegmentCount() > 0) {
        *out = dialog.result;
        out->SetFormat(dialog.result.GetRate(), dialog.result.GetChannels());
    }
    return true;
}
