// The split commands of the main window: the split dialog over the active
// file, then the chosen split into files or into new file windows, and the
// split menu of the tool bar's split buttons.

#include "app/mainwindow/editing/main_dialog_split_facet.h"

#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/paste_commands_facet_host.h"
#include "app/mainwindow/commands/shown_paste_dialogs.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/transport/safe_record_guard.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/editing/shown_split_dialogs.h"
#include "audio/stream/sound_source.h"
#include "editor/files/split_dialogs.h"
#include "editor/files/split_engine.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/split/split_points.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/split/split_request.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/menus/menu.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kWindowLimitTitle = "Maximum number of open windows exceeded";
constexpr const char* kAutosplitTitle = "Autosplit could not find appropriate split points";
// The assistant bar's feature code of the split commands.
constexpr uint32_t kFeatureSplit = 1024;

void ShowCritical(platform::View* owner, const char* text, const char* title)
{
    LMessageBox box(owner, text, title);
    box.style = 2;
    box.Show();
}

void ShowWindowLimit(platform::View* owner)
{
    char text[400];
    snprintf(text, sizeof text,
             "This operation will exceed the maximum number of %d windows which you can have open at one "
             "time. You must select to save the splits to file.",
             kSplitMaximumWindows);
    ShowCritical(owner, text, kWindowLimitTitle);
}

// "_1", "_01" ...: the part's number as the engine writes it, after the file title.
std::string PartSuffix(int index, uint32_t count)
{
    char name[260];
    FormatSplitFileName(name, "", index, count);
    return name;
}

// frames(ms); no time before the start.
LSoundTime MsToFrames(int64_t ms, int32_t rate)
{
    // SplitCommand tests the result with > 0 to choose between a part length and a part count, so
    // an interval of zero or less has to come out as 0.
    return ms <= 0 ? 0 : MillisecondsToFrames(ms, rate);
}

} // namespace

// The window must have a document, since it is used here without a check. The dialog works on the
// caller's request, so the choices made in it are read from there afterwards.
bool ShownSplitDialogs::RunSplitFileDialog(KRFileWindow* window, KRSplitRequest* request)
{
    const KREditDocument& d = *window->Document();
    KRSplitFileDialog dialog(request, d.sound.GetLength(), uint32_t(d.sound.GetRate()),
                             GetFileNamePart(d.Path()));
    return RunSplitDialog(dialog, window_.view.get());
}

// Runs one split from the checks to the cleanup. The split methods call it again when the parts
// would exceed the window limit, which reopens the dialog with the same kind selected; that nested
// call builds its own request, and the outer one still frees its own ranges.
void MainDialogSplitFacet::SplitCommand(uint32_t kind)
{
    // A take in safe record mode goes on: the split would stop it.
    if (safeRecord_.IsBlockedBySafeRecordMode())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || window->closing || !FileWindowHasAudio(window) || !CheckDiskSpaceForEdit(window))
        return;
    // Both tests are needed: the command also ends when a recording is still going after the
    // transport accepted the stop.
    if (!frame_.StopTransport(true) || frame_.EditorTransport().IsRecording())
        return;
    // The request refers to the document: keep it alive while the split runs.
    KREditDocumentPtr document = window->document;
    KRSplitRequest request;
    request.kind = kind;
    request.document = document.Get();
    request.bookmarks = &document->bookmarks;
    request.owner = window_.view.get();
    if (!dialogs_->RunSplitFileDialog(window, &request))
        return;
    // The kind is read back from the request, not from the parameter, because the dialog has had
    // the request in between and the parameter only says what it started with.
    switch (request.kind) {
    case kSplitAtSilences:
        SplitAtSilences(window, &request);
        break;
    case kSplitAtBookmarks: {
        if (request.saveToFiles) {
            if (RunSplitToFiles("Split at Bookmarks", &request) == 0)
                IncrementUsageCounter("SpltBkF");
            break;
        }
        std::vector<std::pair<LSoundTime, LSoundTime>> parts;
        std::vector<std::string> suffixes;
        LSoundTime p = 0;
        std::string suffix = "_1";
        // Each bookmark inside the file closes the part that began at p. In 1000 frames, bookmarks
        // at 0 "Intro" and 400 "Verse" give 0 to 400 named after Intro and 400 to 1000 named after
        // Verse. The test against p keeps a bookmark at 0, or a second one at the same position,
        // from making an empty part; it also means the list has to be in order of position.
        for (const BookmarkNode& b : document->bookmarks) {
            if (b.position > p && b.position < document->sound.GetLength()) {
                parts.push_back({p, b.position});
                suffixes.push_back(suffix);
                p = b.position;
            }
            // The next part is named after the bookmark as a split into files names it.
            suffix = SplitPartStoredName("_" + b.name);
        }
        // The rest after the last cut is always a part, so a file without usable bookmarks comes
        // out as one part holding the whole sound.
        parts.push_back({p, document->sound.GetLength()});
        suffixes.push_back(suffix);
        // One part per bookmark plus one is the most the loop can make, so once this test passes,
        // the same limit in OpenSplitPartWindows passes too.
        if (int(document->bookmarks.size()) + 1 + documents_.GetOpenFileCount() > kSplitMaximumWindows) {
            ShowWindowLimit(window_.view.get());
            SplitCommand(kSplitAtBookmarks);
            break;
        }
        if (OpenSplitPartWindows(window, parts, suffixes, "Split into intervals", "Split into Equal Parts"))
            IncrementUsageCounter("SpltBkEd");
        break;
    }
    case kSplitFixedLength:
        // The interval has precedence: the part count is used only when the interval comes to 0
        // frames, and with both at zero nothing is split. This test also keeps a zero count from
        // reaching the division in SplitIntoEqualParts.
        if (MsToFrames(request.intervalMs, document->sound.GetRate()) > 0)
            SplitIntoIntervals(window, &request);
        else if (request.partCount != 0)
            SplitIntoEqualParts(window, &request);
        break;
    case kSplitAutomatic:
        SplitAutomatically(window, &request);
        break;
    default:
        FreeSplitRanges(&request.ranges);
        return;
    }
    // The handled kinds all arrive here, even when their method returned early. The ranges are
    // therefore freed in this one place, and the split methods must not free them themselves.
    effectCommands_.NoteEffectFeature(kFeatureSplit);
    FreeSplitRanges(&request.ranges);
}

// Only statuses 2 and 0 are acted on here: a failed save is told and a finished split shows its
// folder. Any other status goes back to the caller without a message, and callers count the split
// as used only on 0.
int MainDialogSplitFacet::RunSplitToFiles(const char* title, KRSplitRequest* request)
{
    const int status =
        host_.RunEffectTask(title, [&](LTaskContext* task) { return SplitSoundToFiles(task, request); });
    if (status == 2)
        ShowCritical(window_.view.get(), "One or more of the split files was not able to be saved.",
                     "Failed to save a split");
    else if (status == 0)
        RevealPath(request->folder.c_str());
    return status;
}

// Each part starts as a window made from the source and is then cut down to its range, so the
// source itself is not edited. The suffixes are read by the index of the part, so there must be at
// least as many of them as parts. The result tells only whether the limit allowed the split: it is
// true even when a window could not be created and the loop stopped early.
bool MainDialogSplitFacet::OpenSplitPartWindows(KRFileWindow* source,
                                      const std::vector<std::pair<LSoundTime, LSoundTime>>& parts,
                                      const std::vector<std::string>& suffixes, const char* undoName,
                                      const char* lastUndoName)
{
    if (documents_.GetOpenFileCount() + int(parts.size()) > kSplitMaximumWindows) {
        ShowWindowLimit(window_.view.get());
        return false;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        KRFileWindow* part = clipboard_.CreateFileWindowFrom(source, suffixes[i].c_str());
        if (!part)
            break;
        const bool last = i + 1 == parts.size();
        if (!frame_.CreateUndoPoint(part, last ? lastUndoName : undoName, true, true, nullptr))
            continue;
        // The tail goes first because cutting the front moves all later frames. For 300 to 700 of
        // 1000 frames, cutting at 700 and then dropping 300 leaves the wanted 400. The other way
        // round, 700 frames would remain after the first cut, the end at 700 would no longer lie
        // inside them, and the tail would stay.
        const LSoundTime start = parts[i].first, end = parts[i].second;
        if (end < part->Document()->sound.GetLength())
            frame_.DeleteToEnd(part, end);
        if (start > 0)
            frame_.DeleteFromStart(part, start);
        // A part keeps no bookmarks of the whole.
        if (!part->Document()->bookmarks.empty()) {
            part->Document()->bookmarks.clear();
            part->Document()->modified = 1;
            part->RefreshBookmarks();
        }
        frame_.FinishEditAction(part, nullptr);
    }
    // Done once after the loop, not per part, and also when the loop ended early, since some
    // windows may already be open by then.
    frame_.EditorViews().UpdateFileDependentViews(true);
    return true;
}

void MainDialogSplitFacet::SplitAtSilences(KRFileWindow* window, KRSplitRequest* request)
{
    // The search fills the request's own range list, which SplitCommand frees, so every return
    // below can simply leave it.
    KRSilentRegionSearchTask search(&window_, window->Document(), request->silenceThresholdDb, request->silenceMs,
                                    &request->ranges);
    search.title = "Auto Split Complete";
    search.RunWithProgress(window_.view.get());
    if (search.result != 0)
        return;
    const uint32_t n = CountSplitRanges(request->ranges);
    // A single range would give one part, which is no split, so at least two are required.
    if (n < 2) {
        LMessageBox box(window_.view.get(), "Klangor could not find any points at which to split this file.",
                        "Auto Split Complete");
        box.style = 1;
        box.Show();
        return;
    }
    if (request->saveToFiles) {
        if (RunSplitToFiles("Split at Silences", request) == 0)
            IncrementUsageCounter("SpltSilF");
        return;
    }
    // OpenSplitPartWindows checks the same limit, but it only refuses. Testing here first lets the
    // user go back to the split dialog and choose files instead.
    if (documents_.GetOpenFileCount() + int(n) > kSplitMaximumWindows) {
        ShowWindowLimit(window_.view.get());
        SplitCommand(kSplitAtSilences);
        return;
    }
    std::vector<std::pair<LSoundTime, LSoundTime>> parts;
    std::vector<std::string> suffixes;
    int k = 1;
    // The ranges are taken exactly as found: if one ends before the next starts, the audio between
    // them goes into no window.
    for (const KRSplitRange* r = request->ranges; r; r = r->next) {
        parts.push_back({r->start, r->end});
        suffixes.push_back(PartSuffix(k++, n));
    }
    if (OpenSplitPartWindows(window, parts, suffixes, "Split into intervals", "Split into intervals"))
        IncrementUsageCounter("SpltSilEd");
}

void MainDialogSplitFacet::SplitIntoIntervals(KRFileWindow* window, KRSplitRequest* request)
{
    const LSoundTime p = MsToFrames(request->intervalMs, window->Document()->sound.GetRate());
    // An interval as long as the file is still accepted and gives one part. Passing true lets a
    // remainder become a shorter last part.
    if (p <= window->Document()->sound.GetLength()) {
        SplitByPartLength(window, request, p, true);
        return;
    }
    ShowCritical(window_.view.get(), "The interval length is longer than the file. No intervals can be created.",
                 "Interval too long");
}

void MainDialogSplitFacet::SplitIntoEqualParts(KRFileWindow* window, KRSplitRequest* request)
{
    // The count must not be zero; SplitCommand checks that. The division rounds down, so 5 frames
    // in 8 parts give a length of 0 and end in the message below.
    const LSoundTime partLength = window->Document()->sound.GetLength() / LSoundTime(request->partCount);
    if (partLength > 0) {
        SplitByPartLength(window, request, partLength, false);
        return;
    }
    // More parts than frames: no part could hold a frame.
    char text[200];
    snprintf(text, sizeof text, "The file is too short to be split into %llu parts.",
             static_cast<unsigned long long>(request->partCount));
    ShowCritical(window_.view.get(), text, "Split into Equal Parts");
}

// roundUp decides where a remainder goes. With 1000 frames and a part length of 300, true gives
// four parts, the last from 900 to 1000, while false gives three, the last from 600 to 1000.
void MainDialogSplitFacet::SplitByPartLength(KRFileWindow* window, KRSplitRequest* request, LSoundTime partLength,
                                   bool roundUp)
{
    const LSoundTime length = window->Document()->sound.GetLength();
    if (partLength <= 0)
        return;
    LSoundTime n = length / partLength;
    if (roundUp && length % partLength != 0)
        ++n;
    if (n < 1)
        return;
    // The engine is handed nothing but the request, so the count and length have to be stored in
    // it before the split into files starts.
    request->fixedPartCount = uint32_t(n);
    request->partLength = partLength;
    if (request->saveToFiles) {
        if (RunSplitToFiles("Split into equal parts: ", request) == 0 && request->kind == kSplitFixedLength)
            IncrementUsageCounter("SpltEqPrts");
        frame_.EditorViews().UpdateFileDependentViews(true);
        return;
    }
    if (documents_.GetOpenFileCount() + int(n) > kSplitMaximumWindows) {
        ShowWindowLimit(window_.view.get());
        SplitCommand(kSplitFixedLength);
        return;
    }
    std::vector<std::pair<LSoundTime, LSoundTime>> parts;
    std::vector<std::string> suffixes;
    for (LSoundTime k = 0; k < n; ++k) {
        // The last part keeps the rest.
        parts.push_back({k * partLength, k + 1 == n ? length : (k + 1) * partLength});
        suffixes.push_back(PartSuffix(int(k + 1), uint32_t(n)));
    }
    if (OpenSplitPartWindows(window, parts, suffixes, "Split into intervals", "Split into Equal Parts") &&
        request->kind == kSplitFixedLength)
        IncrementUsageCounter("SpltEqPrts");
}

void MainDialogSplitFacet::SplitAutomatically(KRFileWindow* window, KRSplitRequest* request)
{
    KREditDocument* d = window->Document();
    const int64_t rate = d->sound.GetRate();
    const LSoundTime partLength = MillisecondsToFrames(request->intervalMs, int32_t(rate));
    if (partLength < 1) {
        ShowCritical(window_.view.get(), "The audio interval is too short to be splitted.", kAutosplitTitle);
        return;
    }
    const LSoundTime length = d->sound.GetLength();
    // Rounded up, so a remainder counts as a part: 1000 frames at 300 per part give 1299 / 300 =
    // 4.
    const LSoundTime expected = (length + partLength - 1) / partLength;
    KRSplitPointSearch search(d, request->intervalMs);
    pasteCommands_.Dialogs().RunAutoSplitSearch(&search);
    // RunAutoSplitSearch passes no status back, so the count in the search is the only sign of a
    // result; zero ends the command without a message.
    if (search.count == 0)
        return;
    const LSoundTime n = search.count;
    // The number found must be more than half and less than double the expected one. With 4
    // expected, 3 to 7 are accepted; with 1 expected, only 1 is, because 1 / 2 rounds down to 0.
    if (n <= expected / 2 || n >= 2 * expected) {
        ShowCritical(window_.view.get(),
                     "Invalid number of split points for the current file. Please use other split options.",
                     kAutosplitTitle);
        return;
    }
    if (request->saveToFiles) {
        const int status = RunSplitToFiles("Split automatically based on the audio signal", request);
        // RunSplitToFiles has already told the user about the failure; here it is only noted in
        // the settings.
        if (status == 2) {
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "AutoSplit");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        } else if (status == 0) {
            IncrementUsageCounter("AutoSplit");
        }
        return;
    }
    if (documents_.GetOpenFileCount() + int(n) > kSplitMaximumWindows) {
        ShowWindowLimit(window_.view.get());
        SplitCommand(kSplitAutomatic);
        return;
    }
    std::vector<std::pair<LSoundTime, LSoundTime>> parts;
    std::vector<std::string> suffixes;
    LSoundTime p = 0;
    // Every point closes a part, so there are as many parts as points: 400 and 1000 give 0 to 400
    // and 400 to 1000. Unlike the bookmark split, nothing is added after the loop, so the last
    // point has to be the end of the sound for the whole file to be covered.
    for (uint32_t i = 0; i < search.count; ++i) {
        parts.push_back({p, search.points[i]});
        suffixes.push_back(PartSuffix(int(i + 1), search.count));
        p = search.points[i];
    }
    if (OpenSplitPartWindows(window, parts, suffixes, "Split Automatically", "Split Automatically"))
        IncrementUsageCounter("AutoSplit");
}

void ShownPasteDialogs::RunAutoSplitSearch(KRSplitPointSearch* search)
{
    // The results come back through the search object, not through the status, which is 0 whatever
    // was found.
    host_.RunEffectTask("Autosplit", [search](LTaskContext* task) {
        FindAutoSplitPoints(task, search);
        return 0;
    });
}

void MainDialogSplitFacet::ShowSplitMenuAtMouse()
{
    // This reference has to live until the popup is done, since the holder is filled from it and
    // used to the end of the method.
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = &window_;
    ShowSplitMenu(&holder);
    // Refilled before the early return below, so the list matches the menu just built even when
    // nothing pops up. Without an active file ShowSplitMenu adds no entries and the list stays
    // empty.
    dispatch_.lastPopupMenu.clear();
    for (int i = 0; i < menu->ItemCount(); ++i)
        dispatch_.lastPopupMenu.push_back({menu->ItemAt(i)->Tag(), menu->ItemAt(i)->Title()});
    if (!window_.view || menu->ItemCount() == 0)
        return;
    toolCommands_.PopUpUnderBarButton(&holder, {2108, 2151});
}
