// Requests to open or act on files: the command line (the process's own and
// a later start's), the desktop's open-documents request, files dropped on
// the window, the recent-files list and the preview of the last saved file.
// Each stops the transport first; a take that refuses to stop keeps running
// and the request is dropped, so nothing opens behind a recording.

#include "app/mainwindow/main_dialog.h"

#include "editor/files/open_dialog.h"
#include "editor/files/save_commands.h"
#include "audio/io/open/openable_extensions.h"
#include "core/files/file_handle.h"
#include "core/files/folders.h"
#include "core/files/text_readers.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <string>
#include <unistd.h>

namespace {

bool IsOption(const char* word, const char* name)
{
    return strcasecmp(word, name) == 0;
}

std::string ExtensionOf(const char* path)
{
    char extension[260];
    GetFileExtension(extension, path);
    return extension;
}

bool IsProjectExtension(const std::string& extension)
{
    return IsProjectFileExtension(extension);
}

// The missing-value boxes of "-batch": {option, informative text, message}.
struct MissingBatchValue
{
    const char* option;
    const char* text;
    const char* message;
};
const MissingBatchValue kMissingBatchValues[] = {
    {"-inpdir",
     "No input folder name is given for batch conversion in command-line arguments, but '-inpdir' command "
     "has "
     "been used.",
     "Input folder name not given"},
    {"-destdir",
     "No output folder name is given for batch conversion in command-line arguments, but '-destdir' command "
     "has been used.",
     "Output folder name not given"},
    {"-output",
     "No output format type is given for batch conversion in command-line arguments, but '-output' command "
     "has "
     "been used.",
     "Output format type not given"},
};

// A list line longer than any path: it and the rest of the list are refused.
void ReportLongListLine(platform::View* owner, const char* list, int line)
{
    const std::string text = "Line " + std::to_string(line) + " of the list \"" + list +
                             "\" is longer than any file name (" + std::to_string(PATH_MAX) +
                             " bytes). It and the lines after it were not opened.";
    LMessageBox box(owner, text.c_str(), "File list not read to the end");
    std::strcpy(box.button1, "OK");
    box.Show();
}

} // namespace

void MainDialog::BringForward()
{
    for (platform::Window* w : std::vector<platform::Window*>(platform::Application::Shared().Windows()))
        if (w->IsMiniaturized())
            w->Deminiaturize();
    if (nsWindow)
        nsWindow->OrderFront();
    platform::Application::Shared().SetActive(true);
}

bool MainDialog::IsActiveWindow()
{
    return nsWindow && nsWindow->IsKeyWindow();
}

bool MainDialog::MustHoldLaterCommandLine()
{
    return !cmdlineFacet.laterCommandLines.empty() || GetOtherModalView(this) ||
           platform::RunLoop::Depth() > 1;
}

void MainDialog::HoldLaterCommandLine(const SingleInstanceMessage& message)
{
    cmdlineFacet.laterCommandLines.push_back(std::make_unique<SingleInstanceMessage>(message));
    if (cmdlineFacet.laterCommandLinesTimer)
        return;
    std::weak_ptr<int> alive = deletionToken;
    cmdlineFacet.laterCommandLinesTimer = platform::RunLoop::AddRepeatingTimer(100, [this, alive] {
        if (alive.expired())
            return false;
        if (GetOtherModalView(this) || platform::RunLoop::Depth() > 1)
            return true;
        std::unique_ptr<SingleInstanceMessage> next = std::move(cmdlineFacet.laterCommandLines.front());
        cmdlineFacet.laterCommandLines.pop_front();
        const bool more = !cmdlineFacet.laterCommandLines.empty();
        if (!more)
            cmdlineFacet.laterCommandLinesTimer = 0;
        LDocumentHostMainWindow::OnSingleInstanceMessage(*next);
        return more;
    });
}

// An unattended run's file that opened no window failed; the open's own
// box (an unreadable file, no audio) usually said why already.
void MainDialog::OpenCommandLineFile(const char* path)
{
    LUnattendedSubject subject(path);
    const size_t before = openedDocuments.size();
    OpenDocument(path);
    if (IsUnattendedRun() && openedDocuments.size() == before)
        ReportUnattendedFailure(path, "not opened");
}

void MainDialog::ProcessCommandLine(const char* const* words, int count)
{
    // Unattended, the work of a killed run stays for a start with a person.
    OfferCrashRecovery();
    bool exitReached = false;
    for (int i = 1; i < count; ++i) {
        const char* word = words[i];
        if (IsOption(word, "-block") || IsOption(word, "-minimize") || IsOption(word, "-maximize") ||
            IsOption(word, "-restore") || IsOption(word, "-runedit")) {
            // Meaningful to a first start only, or not at all here.
        } else if (IsOption(word, "-save")) {
            BringForward();
            SaveCommand();
        } else if (IsOption(word, "-saveas")) {
            BringForward();
            if (i + 1 >= count)
                continue;
            const char* path = words[++i]; // consumed whether or not anything saves
            LUnattendedSubject subject(path);
            KRFileWindow* window = GetActiveFileWindow();
            if (window && window->view && window->view->Superview() && !window->closing && window->Document()) {
                if (!SaveFileWindowAs(window, path) && IsUnattendedRun())
                    ReportUnattendedFailure(path, "not written");
            } else if (IsUnattendedRun()) {
                ReportUnattendedFailure(path, "not written: no sound is open to save");
            }
        } else if (IsOption(word, "-close")) {
            LWindow::Show(this, false);
        } else if (IsOption(word, "-exit")) {
            exitReached = true;
            if (!LWindow::TryClose(this) && IsUnattendedRun()) {
                // Something kept the window open; the run must still end.
                ReportUnattendedFailure("", "the main window refused to close; ending anyway");
                platform::RunLoop::QuitAll();
            }
        } else if (IsOption(word, "-play")) {
            Play(-1);
        } else if (IsOption(word, "-record")) {
            RecordCommand();
        } else if (IsOption(word, "-stop")) {
            StopTransport(false);
        } else if (IsOption(word, "-restart")) {
            MoveToStart(0);
        } else if (IsOption(word, "-window")) {
            BringForward();
            int width = 0, height = 0;
            GetSize(&width, &height);
            bool both = false;
            if (i + 1 < count)
                width = atoi(words[++i]);
            if (i + 1 < count) {
                height = atoi(words[++i]);
                both = true;
            }
            if (both && view)
                SetSize(width, height);
        } else if (IsOption(word, "-batch")) {
            BringForward();
            // The process's folder, whole however deep.
            std::string working = "/";
            if (char* cwd = getcwd(nullptr, 0)) {
                working = cwd;
                free(cwd);
            }
            const char* base = working.c_str();
            for (++i; i < count; ++i) {
                const char* arg = words[i];
                const MissingBatchValue* valued = nullptr;
                for (const MissingBatchValue& v : kMissingBatchValues)
                    if (IsOption(arg, v.option))
                        valued = &v;
                if (valued) {
                    if (i + 1 >= count) {
                        if (IsUnattendedRun()) {
                            // Nothing is converted on a guess: the run ends.
                            ReportCommandLineRefused(std::string(valued->message) + ": \"" + valued->option +
                                                     "\" needs a value");
                            LWindow::TryClose(this);
                            return;
                        }
                        LMessageBox box(view.get(), valued->text, valued->message);
                        std::strcpy(box.button1, "OK");
                        box.Show();
                        continue;
                    }
                    const char* value = words[++i];
                    if (valued == &kMissingBatchValues[0]) {
                        cmdlineFacet.batchState.inputFolder = value;
                        cmdlineFacet.batchState.filesGiven = true;
                    } else if (valued == &kMissingBatchValues[1]) {
                        cmdlineFacet.batchState.outputFolder = value;
                    } else {
                        cmdlineFacet.batchState.outputFormat = value;
                    }
                } else if (IsOption(arg, "-run")) {
                    cmdlineFacet.batchState.run = true;
                } else if (IsOption(arg, "-quit")) {
                    cmdlineFacet.batchState.run = true;
                    cmdlineFacet.batchState.quit = true;
                } else if (!arg[0]) {
                    // nothing to add
                } else if (strcasecmp(ExtensionOf(arg).c_str(), ".krb") == 0) {
                    cmdlineFacet.batchState.script = MakeAbsolutePath(base, arg, "");
                } else {
                    AddBatchFile(arg);
                    cmdlineFacet.batchState.filesGiven = true;
                }
            }
            OpenBatchConverter(0);
            // The converter ends an unattended run when it is done.
            return;
        } else if (IsOption(word, "-list")) {
            BringForward();
            if (i + 1 >= count)
                break;
            const char* list = words[++i];
            if (list[0] == '-')
                continue; // an option where the list belongs is skipped, not run
            if (!StopTransport(true))
                break;
            int fd = open(list, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            LFileHandle file(fd);
            if (flock(fd, LOCK_SH | LOCK_NB) != 0)
                continue;
            // Whole lines, since a cut name would open another file, but no
            // longer than a path can be: a list without line ends (a device,
            // a damaged file) must not grow one line until memory runs out.
            std::string line;
            int number = 0;
            for (;;) {
                const LTextLineResult r = ReadTextLine(file, line, PATH_MAX);
                if (r == LTextLineResult::kEnd)
                    break;
                ++number;
                if (r == LTextLineResult::kTooLong) {
                    ReportLongListLine(view.get(), list, number);
                    break;
                }
                if (!line.empty() && creationFacet.CheckOpenFileLimit())
                    OpenCommandLineFile(line.c_str());
            }
            break; // the rest of the command line is not for us
        } else {
            BringForward();
            const std::string extension = ExtensionOf(word);
            if (extension.empty())
                continue; // a name without an extension is not a document
            if (!StopTransport(true))
                break;
            if (IsProjectExtension(extension)) {
                LoadProject(word);
            } else if (strcasecmp(extension.c_str(), ".krb") == 0) {
                if (IsActiveWindow() && !RecorderActive() && !frameFacet.recordingInProgress) {
                    WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile", word);
                    OpenBatchConverter(0);
                }
            } else if (creationFacet.CheckOpenFileLimit()) {
                OpenCommandLineFile(word);
            } else if (IsUnattendedRun()) {
                ReportUnattendedFailure(word, "not opened: too many files are open");
            }
        }
    }
    // The sibling multitrack program's offer (IsMultitrackOfferRun) is not
    // shown: related programs have no Linux form.
    // A run with nobody at the screen ends once its words are worked
    // through, whether or not one of them was "-exit".
    if (IsUnattendedRun() && !exitReached && !LWindow::TryClose(this)) {
        ReportUnattendedFailure("", "the main window refused to close; ending anyway");
        platform::RunLoop::QuitAll();
    }
}

bool MainDialog::IsMultitrackOfferRun(int32_t runs)
{
    const int64_t n = int64_t(runs) + 1;
    if (runs < 6 || n % 7 != 0)
        return false;
    const int64_t k = n / 7;
    return (k & (k - 1)) == 0;
}

void MainDialog::AddBatchFile(const char* path)
{
    cmdlineFacet.batchState.files.emplace_back(path);
}

void MainDialog::OpenBatchConverter(int mode)
{
    // Mode 1 comes from the suggestion naming the files to convert.
    if (mode == 1) {
        std::vector<std::string>& pending = pasteCommandsFacet.pendingBatchFiles;
        std::vector<std::string>& suggested = quickActionCommandsFacet.batchConverterSuggestionFiles;
        pending.insert(pending.end(), suggested.begin(), suggested.end());
        suggested.clear();
    }
    pasteCommandsFacet.BatchConvertCommand(true);
}

void MainDialog::OnOpenDocumentEvent(const char* path)
{
    OfferCrashRecovery();
    if (!StopTransport(true))
        return;
    // OpenFile applies its own checks; the limit is not tested first here.
    if (strcasecmp(ExtensionOf(path).c_str(), ".krp") == 0) {
        LoadProject(path);
        return;
    }
    OpenDocument(path);
    UpdateFileDependentViews(false);
}

void MainDialogFilesFacet::OnFilesDropped(const std::vector<std::string>& files)
{
    if (host_.IsPlaying())
        host_.StopPlayback();
    for (const std::string& path : files) {
        if (!documents_.CheckOpenFileLimit())
            break;
        if (IsDirectory(path.c_str())) {
            host_.LoadFolderOfFiles(path.c_str());
            continue;
        }
        if (IsProjectExtension(ExtensionOf(path.c_str())))
            host_.LoadProject(path.c_str());
        else
            host_.OpenDocument(path.c_str());
        host_.UpdateFileDependentViews(false);
    }
}

void MainDialog::OpenRecentFile(const char* path)
{
    if (!path || !*path || !StopTransport(true) || !creationFacet.CheckOpenFileLimit())
        return;
    if (IsProjectExtension(ExtensionOf(path))) {
        LoadProject(path);
    } else {
        if (!OpenFile(path, true, false, false))
            return;
        if (IsAssistantBarShown()) {
            // The guided task's "open a file" step is done.
            NoteAction(1);
            RefreshAssistantBar();
        }
    }
    UpdateFileDependentViews(false);
    IncrementUsageCounter("OpenRcntF");
}

// The player half of Preview Waveform from Previous Save; the command's
// checks are PreviewPreviousSave's.
void MainDialog::PreviewSavedFile()
{
    if (!saveFacet.saveState.lastSavedPath.empty())
        OpenPreviewPlayer(saveFacet.saveState.lastSavedPath.c_str());
}
