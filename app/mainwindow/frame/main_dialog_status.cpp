// The status bar's format items (rate, channels, key, tempo), the tempo
// found from the "BPM" tag or the beat marks and written back, the command
// bar's topics and items with the caption tool bar's buttons, and the one
// writer of the recent-file list.

#include "app/mainwindow/dispatch/shown_active_refresh_readings.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "app/mainwindow/guide/guide_running.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/dispatch/command_state.h"
#include "audio/stream/stream_time.h"
#include "core/settings/unattended_run.h"
#include "editor/files/save_commands.h"
#include "editor/files/source_tag_write_back.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/transfer/clipboard.h"
#include "toolkit/controls/explorer_bar.h"

#include <sys/stat.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Null until something assigns it. While it is null, ReadTags leaves the TagSet as it came, so
// UpdateBpmStatus finds no tempo text and goes on to the beat marks.
void (*MainDialogActiveRefreshFacet::readFileTagsSeam)(TagSet* tags, const char* path) = nullptr;

namespace {

// In these three, -1 means not asked yet, and 0 or 1 is the remembered answer.
// ResetStatusVariantCaches puts them back to -1.
int gKeyVariant = -1;
int gMasteringVariant = -1;
int gSplitHintVariant = -1;

bool FileExists(const char* path)
{
    struct stat st;
    return path && path[0] && stat(path, &st) == 0;
}

// The active window of the refresh: not a recording window, with a document.
KRFileWindow* ActiveAudioWindow(MainDialogDocuments& documents)
{
    KRFileWindow* window = documents.GetActiveFileWindow();
    // A window being closed counts as none too. Callers may use Document() on the result without a
    // check of their own, but they must handle null.
    if (!window || window->recording || window->closing || !window->Document())
        return nullptr;
    return window;
}

std::string ChannelText(int channels)
{
    switch (channels) {
    case 1:
        return "Mono";
    case 2:
        return "Stereo";
    case 4:
        return "Quad";
    case 6:
        return "5.1";
    case 8:
        return "7.1";
    // Counts without a name of their own show the number, so 3 gives "Channels: 3".
    default: {
        char text[64];
        FormatToBuffer(text, sizeof text, "Channels: %d", channels);
        return text;
    }
    }
}

// Digits only, or a decimal in the user's locale: optional '-', digits and
// at most one decimal separator.
bool ParseTempo(const char* text, double* out)
{
    // A missing tag arrives here as null and simply fails. On failure *out is left untouched.
    if (!text || !text[0])
        return false;
    const char* separator = localeconv()->decimal_point;
    const size_t separatorLength = separator ? strlen(separator) : 0;
    const char* p = text;
    if (*p == '-')
        ++p;
    bool digits = false, seenSeparator = false;
    while (*p) {
        if (isdigit(static_cast<unsigned char>(*p))) {
            digits = true;
            ++p;
        } else if (!seenSeparator && separatorLength && strncmp(p, separator, separatorLength) == 0) {
            seenSeparator = true;
            p += separatorLength;
        } else {
            // The whole text must be a number: "120 bpm" or a second separator fails here, where
            // strtod alone would accept the leading part.
            return false;
        }
    }
    // A lone "-" or a lone separator gets through the loop, so at least one digit is asked for.
    if (!digits)
        return false;
    *out = strtod(text, nullptr); // strtod reads the same locale's separator
    return true;
}

void ReadTags(TagSet* tags, const char* path)
{
    if (MainDialogActiveRefreshFacet::readFileTagsSeam && path && path[0])
        MainDialogActiveRefreshFacet::readFileTagsSeam(tags, path);
}

} // namespace

bool IsKeyDetectionVariantOn()
{
    // The feature is asked about once and the answer kept, so the key part cannot come and go
    // between refreshes.
    if (gKeyVariant < 0)
        gKeyVariant = IsFeatureVariantOn("WOJb") ? 1 : 0;
    return gKeyVariant == 1;
}

bool IsExperiencedUser()
{
    return HasManyRunsSinceInstall();
}

bool IsSplitHintVariantOn()
{
    // The && stops at the theme test, so "M14h" is asked about only on an install classified as
    // 26. Any other install stores 0.
    if (gSplitHintVariant < 0)
        gSplitHintVariant = ClassifyInstallTheme() == 26 && IsFeatureVariantOn("M14h") ? 1 : 0;
    return gSplitHintVariant == 1;
}

void ResetStatusVariantCaches()
{
    gKeyVariant = gMasteringVariant = gSplitHintVariant = -1;
    ResetCommandStateCaches();
}

// Status items ---------------------------------------------------------------------------

void MainDialogActiveRefreshFacet::UpdateFormatStatus()
{
    // These settings are what the bar shows when no audio window is active; an open document
    // replaces both values below.
    int32_t rate = ReadSettingInt("Settings", "DefaultSampleRate", 44100);
    int32_t channels = ReadSettingInt("Settings", "DefaultChannels", 2);
    std::string key;
    const int32_t displayMode = ReadSettingInt("Settings", "DisplayMode", 0);
    if (KRFileWindow* window = ActiveAudioWindow(documents_)) {
        KREditDocument* document = window->Document();
        rate = document->sound.GetRate();
        channels = document->sound.GetChannels();
        // LayoutCommandBar stores the active window's channel mode in "DisplayMode", and a stereo
        // document takes it over here. Mono has no use for a channel mode and goes back to 0. With
        // three or more channels mode 1 is dropped to 0, while mode 2 stays.
        if (channels == 2)
            window->SetChannelEditMode(displayMode);
        else if ((channels == 1 && document->channelEditMode != 0) ||
                 (channels >= 3 && document->channelEditMode == 1))
            window->SetChannelEditMode(0);
        key = document->keyText;
    }
    char text[64];
    FormatToBuffer(text, sizeof text, "%s %d", "Sample Rate:", rate);
    window_.statusBar.SetPartText(text, 1);
    window_.statusBar.SetPartText(ChannelText(channels).c_str(), 2);
    UpdateKeyStatus(key.c_str());
    UpdateBpmStatus();
    events_.UpdateSelectionStatus(true);
}

void MainDialogActiveRefreshFacet::UpdateKeyStatus(const char* keyText)
{
    // With the variant off, part 3 of the status bar is not written at all, not even with an empty
    // text.
    if (!IsKeyDetectionVariantOn())
        return;
    const std::string text = std::string("Key: ") + " " + (keyText ? keyText : "");
    window_.statusBar.SetPartText(text.c_str(), 3);
}

// The file's "BPM" tag wins. If it does not parse as a number, the tempo comes from the document's
// beat marks and is handed to StoreBpmTag. With neither, the tempo stays 0 and the label stands
// alone.
void MainDialogActiveRefreshFacet::UpdateBpmStatus()
{
    double tempo = 0;
    if (KRFileWindow* window = ActiveAudioWindow(documents_)) {
        KREditDocument* document = window->Document();
        TagSet tags;
        // A document with no file on disk skips the read and is left with the beat marks as its
        // source.
        if (FileExists(document->Path()))
            ReadTags(&tags, document->Path());
        const char* tag = tags.Get("BPM");
        if (!ParseTempo(tag, &tempo)) {
            tempo = 0;
            std::vector<LSoundTime> beats;
            document->sound.GetBeatPositions(&beats);
            // One mark spans no time, so a tempo needs two at least.
            if (beats.size() >= 2) {
                const int32_t rate = document->sound.GetRate();
                // The distance is taken without its sign, so the order of the first and last mark
                // does not matter.
                const LSoundTime frames = std::llabs(beats.back() - beats.front());
                const int64_t ms = FramesToMilliseconds(frames, rate);
                // No span, no tempo (the formula would divide by zero).
                if (ms > 0) {
                    tempo = double(beats.size()) / (double(ms) / 1000.0 / 60.0);
                    StoreBpmTag(tempo);
                }
            }
        }
    }
    char text[64];
    // Zero stands for no tempo here. A tag that reads "0" therefore also shows the bare label.
    if (std::fabs(tempo) <= 2.220446049250313e-16)
        FormatToBuffer(text, sizeof text, "BPM:");
    else
        FormatToBuffer(text, sizeof text, "BPM: %.2f", tempo);
    window_.statusBar.SetPartText(text, 4);
}

// Writes the tempo into the active document's file. It looks the window up again by itself, so it
// must be called while the measured window is still the active one, as UpdateBpmStatus does.
void MainDialogActiveRefreshFacet::StoreBpmTag(double bpm)
{
    KRFileWindow* window = ActiveAudioWindow(documents_);
    if (bpm <= 0 || !window)
        return;
    // A script's run touches only its outputs: the tempo it finds is shown, never stored in its input.
    if (IsUnattendedRun())
        return;
    const char* path = window->Document()->Path();
    TagSet tags;
    // Starts from the file's present tags, so the set passed to the write holds them together with
    // the new BPM value.
    ReadTags(&tags, path);
    char text[64];
    FormatToBuffer(text, sizeof text, "%.2f", bpm);
    // Tags travel between machines: the stored decimal point is always '.'.
    const char* separator = localeconv()->decimal_point;
    // FormatToBuffer may have used the locale's separator. With a comma, "120,50" is split at the
    // comma and joined again as "120" + "." + "50".
    if (separator && separator[0] && strcmp(separator, ".") != 0)
        if (char* at = strstr(text, separator)) {
            // The joined text is built in a string of its own because its pieces point into the
            // buffer that the next line overwrites.
            std::string fixed = std::string(text, at) + "." + (at + strlen(separator));
            FormatToBuffer(text, sizeof text, "%s", fixed.c_str());
        }
    tags.Set("BPM", text);
    std::vector<uint16_t> caches;
    for (const LCutListSegment& segment : window->Document()->sound.GetSegments())
        caches.push_back(segment.id);
    // After a failed write the recorded time must stay as it was, since the file did not take the
    // tags.
    if (!WriteTagsIntoOpenedFile(path, &tags, caches))
        return;
    // The program's own write: the file is not one another program changed.
    window->Document()->RecordFileModTime();
}

// Command bar ----------------------------------------------------------------------------

void MainDialogActiveRefreshFacet::SetCommandBarTopicHidden(int index, bool hide)
{
    // The map remembers the last state set for each topic, so repeating it costs no layout. A
    // topic's first call goes through even when it asks for visible, because no entry exists yet.
    auto it = commandBarTopicsHidden.find(index);
    if (it != commandBarTopicsHidden.end() && it->second == hide)
        return;
    commandBarTopicsHidden[index] = hide;
    // This just raises a flag. SuspendCommandBarLayout(false) turns it into layouts.
    commandBarLayoutRequested = true;
    refresh_.SetSideBarTopicHidden(index, hide);
}

void MainDialogActiveRefreshFacet::SetCommandBarItemHidden(int command, bool hide)
{
    // Works like SetCommandBarTopicHidden, with the command number as the key. The state is
    // recorded even when there is no side bar to pass it to.
    auto it = commandBarItemsHidden.find(command);
    if (it != commandBarItemsHidden.end() && it->second == hide)
        return;
    commandBarItemsHidden[command] = hide;
    commandBarLayoutRequested = true;
    if (LExplorerBar* sideBar = furniture_.sideBar.get())
        sideBar->SetItemHidden(command, hide);
}

// The suspension is a plain flag and does not nest: the first call with false ends it. Starting
// one drops any earlier request, so the end counts only changes made in between.
void MainDialogActiveRefreshFacet::SuspendCommandBarLayout(bool suspend)
{
    commandBarLayoutSuspended = suspend;
    if (suspend) {
        commandBarLayoutRequested = false;
        return;
    }
    // A layout asked for meanwhile runs twice: the first settles the
    // topics' heights, the second the items inside them.
    if (commandBarLayoutRequested)
        commandBarLayouts += 2;
    commandBarLayoutRequested = false;
}

bool ShownActiveRefreshReadings::ClipboardCanPaste()
{
    return ClipboardHasType("public.aiff-audio") || ClipboardHasText();
}

void MainDialogActiveRefreshFacet::EnableCaptionButton(int command, bool enabled)
{
    // The state is kept in the map whether or not the tool bar exists at this moment.
    captionButtonsEnabled[command] = enabled;
    if (pasteCommands_.captionToolbar)
        SetCaptionToolbarButtonEnabled(pasteCommands_.captionToolbar.get(), command, enabled);
}

// Gathers what the active document and the clipboard allow, then shows or hides the command bar's
// topics and items to match. The caption buttons at the end are updated even when the command bar
// is off or the guide is running.
void MainDialogActiveRefreshFacet::UpdateCommandBarStates()
{
    const bool canPaste = readings_->ClipboardCanPaste();
    bool hasSelection = false, hasAudio = false, canUndo = false, canRedo = false, cursorAtEnd = true;
    if (KRFileWindow* window = ActiveAudioWindow(documents_)) {
        const KREditDocument* d = window->Document();
        // In channel mode a time range alone is not enough: the first and last channel must differ
        // as well.
        hasSelection =
            d->selectionStart != d->selectionEnd && (!d->channelMode || d->firstChannel != d->lastChannel);
        const LSoundTime length = d->sound.GetLength();
        hasAudio = length != 0;
        // The undo states sit in a ring, and undo or redo is possible when the slot before or
        // after the current one holds a state. At index 0 the slot before is kUndoRingSize - 1;
        // the index is unsigned, so plain index - 1 would wrap to a huge number.
        const uint32_t index = d->UndoIndex() % kUndoRingSize;
        canUndo = d->Slot(index == 0 ? kUndoRingSize - 1 : index - 1).HoldsState();
        canRedo = d->Slot((index + 1) % kUndoRingSize).HoldsState();
        // True at either end of the sound, where a split would leave nothing on one side. It
        // starts as true so that having no window counts the same.
        cursorAtEnd = d->cursor == 0 || d->cursor == length;
    }

    char show[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowCommandBar", "", show);
    // An empty setting has '\0' as its first character and so counts as shown.
    if (show[0] != '0' && !guide_.IsGuideRunning()) {
        const bool experienced = IsExperiencedUser();
        // The topic numbers depend on the user: both topics sit two places earlier for an
        // experienced one, 2 and 5 instead of 4 and 7.
        const int selectionTopic = experienced ? 2 : 4;
        const int masteringTopic = experienced ? 5 : 7;
        static const int kMasteringItems[] = {1030, 1032, 1058};
        static const int kSelectionItems[] = {kCmdCut, 2004, 2010, 2044, 2017};
        // Everything up to the matching call with false shares one round of layouts, however many
        // topics and items change.
        SuspendCommandBarLayout(true);
        if (gMasteringVariant < 0)
            gMasteringVariant = ChooseFeatureVariant("KLANGORMasteringon", "KLANGORMasteringoff") ? 1 : 0;
        // Nothing here shows these again, as the variant's answer holds until
        // ResetStatusVariantCaches.
        if (gMasteringVariant == 0) {
            SetCommandBarTopicHidden(masteringTopic, true);
            for (int id : kMasteringItems)
                SetCommandBarItemHidden(id, true);
        }
        // With nothing to undo, redo, cut or paste the whole topic goes. Its items keep their last
        // state and are set afresh when the topic returns.
        if (!canUndo && !hasSelection && !canPaste && !canRedo) {
            SetCommandBarTopicHidden(selectionTopic, true);
        } else {
            SetCommandBarTopicHidden(selectionTopic, false);
            for (int id : kSelectionItems)
                SetCommandBarItemHidden(id, !hasSelection);
            SetCommandBarItemHidden(9401, !canUndo);
            SetCommandBarItemHidden(9402, !canRedo);
            SetCommandBarItemHidden(2005, !canPaste);
            SetCommandBarItemHidden(2009, !canPaste);
            // Item 2021 shows only with the cursor strictly inside a sound that has audio, and
            // then only if the split hint variant is off.
            SetCommandBarItemHidden(2021, cursorAtEnd || !hasAudio ? true : IsSplitHintVariantOn());
        }
        LStringLongTemplate<char> first;
        ReadSettingLongString(kSettingsCurrentUser, "RecentFileList", "File0", "", &first);
        // Topic 0 needs a first recent file that still exists on disk; a moved or deleted one
        // hides it.
        SetCommandBarTopicHidden(0, first.IsEmpty() || !FileExists(first.Text()));
        SuspendCommandBarLayout(false);
    }

    EnableCaptionButton(1004, hasAudio);
    EnableCaptionButton(9401, canUndo);
    EnableCaptionButton(9402, canRedo);
    // The caption's cut button and 2004 follow whether there is audio, whereas the same commands
    // in the command bar follow the selection.
    EnableCaptionButton(kCmdCut, hasAudio);
    EnableCaptionButton(2004, hasAudio);
    EnableCaptionButton(2005, canPaste);
}
