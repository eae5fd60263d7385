// Requests to open or act on files: the command line (the process's own and
// a later start's), the desktop's open-documents request, files dropped on
// the window, the recent-files list and the preview of the last saved file.
// Each stops the transport first; a take that refuses to stop keeps running
// and the request is dropped, so nothing opens behind a recording.

#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_quick_action_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/project_loader.h"
#include "app/mainwindow/documents/shown_cmdline_dialogs.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/transport/main_dialog_record_facet.h"
#include "app/mainwindow/transport/transport_calls.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/file_command_host.h"
#include "toolkit/window/frames/main_window.h"

#include "app/delegate/command_line_text.h"
#include "app/entry/process_entry.h"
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

void ShownCmdlineDialogs::BringForward()
{
    for (platform::Window* w : std::vector<platform::Window*>(platform::Application::Shared().Windows()))
        if (w->IsMiniaturized())
            w->Deminiaturize();
    if (window_.nsWindow)
        window_.nsWindow->OrderFront();
    platform::Application::Shared().SetActive(true);
}

bool ShownCmdlineDialogs::IsActiveWindow()
{
    return window_.nsWindow && window_.nsWindow->IsKeyWindow();
}

void ShownCmdlineDialogs::RecordCommand()
{
    record_.RecordCommand();
}

void ShownCmdlineDialogs::MoveToStart(int mode)
{
    transport_.CallTransport(MainDialogTransportCalls::TransportCall::kGoToStart, mode);
}

bool MainDialogCmdlineFacet::MustHoldLaterCommandLine()
{
    return !laterCommandLines.empty() || GetOtherModalView(&window_) || platform::RunLoop::Depth() > 1;
}

void MainDialogCmdlineFacet::HoldLaterCommandLine(const SingleInstanceMessage& message)
{
    laterCommandLines.push_back(std::make_unique<SingleInstanceMessage>(message));
    if (laterCommandLinesTimer)
        return;
    std::weak_ptr<int> alive = alive_;
    laterCommandLinesTimer = platform::RunLoop::AddRepeatingTimer(100, [this, alive] {
        if (alive.expired())
            return false;
        if (GetOtherModalView(&window_) || platform::RunLoop::Depth() > 1)
            return true;
        std::unique_ptr<SingleInstanceMessage> next = std::move(laterCommandLines.front());
        laterCommandLines.pop_front();
        const bool more = !laterCommandLines.empty();
        if (!more)
            laterCommandLinesTimer = 0;
        window_.LDocumentHostMainWindow::OnSingleInstanceMessage(*next);
        return more;
    });
}

void MainDialogCmdlineFacet::OpenDocument(const char* path)
{
    // Missing files and failed loads are reported by the open itself.
    if (facets_.files.OpenFile(path, true, false, false))
        openedDocuments.emplace_back(path);
}

void MainDialogCmdlineFacet::OnSingleInstanceMessage(const SingleInstanceMessage& message)
{
    std::vector<const char*> words;
    for (int i = 0; i < message.count; ++i)
        words.push_back(message.args[i]);
    if (ready) {
        // A sign-in redirect; everything else is the frame's (bring forward, command lines).
        if (words.size() == 2 && strncmp(words[1], kOwnUrlScheme, strlen(kOwnUrlScheme)) == 0)
            ::HandleCommandLineWords(window_, hasLaunchProperty, words.data(), int(words.size()));
        else if (MustHoldLaterCommandLine())
            HoldLaterCommandLine(message);
        else
            window_.LDocumentHostMainWindow::OnSingleInstanceMessage(message);
        return;
    }
    // Before the window is ready only documents are kept for the start-up command.
    std::vector<std::string> paths;
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i][0] && words[i][0] != '-')
            paths.emplace_back(words[i]);
    QueueOpenDocuments(std::move(paths));
}

void MainDialogCmdlineFacet::QueueOpenDocuments(std::vector<std::string> paths)
{
    if (hasPendingDocuments || paths.empty())
        return;
    pendingDocuments = std::move(paths);
    hasPendingDocuments = true;
    if (!ready)
        return;
    std::vector<std::string> list = std::move(pendingDocuments);
    pendingDocuments.clear();
    hasPendingDocuments = false;
    for (auto& path : list)
        OnOpenDocumentEvent(path.c_str());
}

void MainDialogCmdlineFacet::RunStartupCommand()
{
    if (hasPendingDocuments) {
        std::vector<std::string> list = std::move(pendingDocuments);
        pendingDocuments.clear();
        hasPendingDocuments = false;
        // The program's own file arguments came first; they are not lost
        // when another start handed documents over meanwhile.
        ::HandleCommandLineWords(window_, hasLaunchProperty, gProgramArgs, gProgramArgCount);
        for (auto& path : list)
            OnOpenDocumentEvent(path.c_str());
    } else if (hasLaunchProperty) {
        std::string text = launchProperty;
        ::HandleCommandLineText(window_, hasLaunchProperty, text.c_str());
    } else {
        ::HandleCommandLineWords(window_, hasLaunchProperty, gProgramArgs, gProgramArgCount);
    }
}

// An unattended run's file that opened no window failed; the open's own
// box (an unreadable file, no audio) usually said why already.
void MainDialogCmdlineFacet::OpenCommandLineFile(const char* path)
{
    LUnattendedSubject subject(path);
    const size_t before = openedDocuments.size();
    window_.OpenDocument(path);
    if (IsUnattendedRun() && openedDocuments.size() == before)
        ReportUnattendedFailure(path, "not opened");
}

void MainDialogCmdlineFacet::ProcessCommandLine(const char* const* words, int count)
{
    // Unattended, the work of a killed run stays for a start with a person.
    dialogs_->OfferCrashRecovery();
    bool exitReached = false;
    for (int i = 1; i < count; ++i) {
        const char* word = words[i];
        if (IsOption(word, "-block") || IsOption(word, "-minimize") || IsOption(word, "-maximize") ||
            IsOption(word, "-restore") || IsOption(word, "-runedit")) {
            // Meaningful to a first start only, or not at all here.
        } else if (IsOption(word, "-save")) {
            dialogs_->BringForward();
            facets_.save.SaveCommand();
        } else if (IsOption(word, "-saveas")) {
            dialogs_->BringForward();
            if (i + 1 >= count)
                continue;
            const char* path = words[++i]; // consumed whether or not anything saves
            LUnattendedSubject subject(path);
            KRFileWindow* window = documents_.GetActiveFileWindow();
            if (window && window->view && window->view->Superview() && !window->closing && window->Document()) {
                if (!SaveFileWindowAs(window, path, false) && IsUnattendedRun())
                    ReportUnattendedFailure(path, "not written");
            } else if (IsUnattendedRun()) {
                ReportUnattendedFailure(path, "not written: no sound is open to save");
            }
        } else if (IsOption(word, "-close")) {
            LWindow::Show(&window_, false);
        } else if (IsOption(word, "-exit")) {
            exitReached = true;
            if (!LWindow::TryClose(&window_) && IsUnattendedRun()) {
                // Something kept the window open; the run must still end.
                ReportUnattendedFailure("", "the main window refused to close; ending anyway");
                platform::RunLoop::QuitAll();
            }
        } else if (IsOption(word, "-play")) {
            host_.Play(-1);
        } else if (IsOption(word, "-record")) {
            dialogs_->RecordCommand();
        } else if (IsOption(word, "-stop")) {
            frame_.StopTransport(false);
        } else if (IsOption(word, "-restart")) {
            dialogs_->MoveToStart(0);
        } else if (IsOption(word, "-window")) {
            dialogs_->BringForward();
            int width = 0, height = 0;
            window_.GetSize(&width, &height);
            bool both = false;
            if (i + 1 < count)
                width = atoi(words[++i]);
            if (i + 1 < count) {
                height = atoi(words[++i]);
                both = true;
            }
            if (both && window_.view)
                window_.SetSize(width, height);
        } else if (IsOption(word, "-batch")) {
            dialogs_->BringForward();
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
                            LWindow::TryClose(&window_);
                            return;
                        }
                        LMessageBox box(window_.view.get(), valued->text, valued->message);
                        std::strcpy(box.button1, "OK");
                        box.Show();
                        continue;
                    }
                    const char* value = words[++i];
                    if (valued == &kMissingBatchValues[0]) {
                        batchState.inputFolder = value;
                        batchState.filesGiven = true;
                    } else if (valued == &kMissingBatchValues[1]) {
                        batchState.outputFolder = value;
                    } else {
                        batchState.outputFormat = value;
                    }
                } else if (IsOption(arg, "-run")) {
                    batchState.run = true;
                } else if (IsOption(arg, "-quit")) {
                    batchState.run = true;
                    batchState.quit = true;
                } else if (!arg[0]) {
                    // nothing to add
                } else if (strcasecmp(ExtensionOf(arg).c_str(), ".krb") == 0) {
                    batchState.script = MakeAbsolutePath(base, arg, "");
                } else {
                    AddBatchFile(arg);
                    batchState.filesGiven = true;
                }
            }
            dialogs_->OpenBatchConverter(0);
            // The converter ends an unattended run when it is done.
            return;
        } else if (IsOption(word, "-list")) {
            dialogs_->BringForward();
            if (i + 1 >= count)
                break;
            const char* list = words[++i];
            if (list[0] == '-')
                continue; // an option where the list belongs is skipped, not run
            if (!frame_.StopTransport(true))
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
                    ReportLongListLine(window_.view.get(), list, number);
                    break;
                }
                if (!line.empty() && documents_.CheckOpenFileLimit())
                    OpenCommandLineFile(line.c_str());
            }
            break; // the rest of the command line is not for us
        } else {
            dialogs_->BringForward();
            const std::string extension = ExtensionOf(word);
            if (extension.empty())
                continue; // a name without an extension is not a document
            if (!frame_.StopTransport(true))
                break;
            if (IsProjectExtension(extension)) {
                files_.FileCommandWindow().LoadProject(word);
            } else if (strcasecmp(extension.c_str(), ".krb") == 0) {
                if (dialogs_->IsActiveWindow() && !host_.RecorderActive() &&
                    !facets_.frame.recordingInProgress) {
                    WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile", word);
                    dialogs_->OpenBatchConverter(0);
                }
            } else if (documents_.CheckOpenFileLimit()) {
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
    if (IsUnattendedRun() && !exitReached && !LWindow::TryClose(&window_)) {
        ReportUnattendedFailure("", "the main window refused to close; ending anyway");
        platform::RunLoop::QuitAll();
    }
}

bool MainDialogCmdlineFacet::IsMultitrackOfferRun(int32_t runs)
{
    const int64_t n = int64_t(runs) + 1;
    if (runs < 6 || n % 7 != 0)
        return false;
    const int64_t k = n / 7;
    return (k & (k - 1)) == 0;
}

void MainDialogCmdlineFacet::AddBatchFile(const char* path)
{
    batchState.files.emplace_back(path);
}

void ShownCmdlineDialogs::OpenBatchConverter(int mode)
{
    // Mode 1 comes from the suggestion naming the files to convert.
    if (mode == 1) {
        std::vector<std::string>& pending = pasteCommands_.pendingBatchFiles;
        std::vector<std::string>& suggested = quickActionCommands_.batchConverterSuggestionFiles;
        pending.insert(pending.end(), suggested.begin(), suggested.end());
        suggested.clear();
    }
    pasteCommands_.BatchConvertCommand(true);
}

void MainDialogCmdlineFacet::OnOpenDocumentEvent(const char* path)
{
    dialogs_->OfferCrashRecovery();
    if (!frame_.StopTransport(true))
        return;
    // OpenFile applies its own checks; the limit is not tested first here.
    if (strcasecmp(ExtensionOf(path).c_str(), ".krp") == 0) {
        files_.FileCommandWindow().LoadProject(path);
        return;
    }
    window_.OpenDocument(path);
    files_.FileCommandWindow().UpdateFileDependentViews(false);
}

void MainDialogFilesFacet::OnFilesDropped(const std::vector<std::string>& files)
{
    if (frame_.EditorTransport().IsPlaying())
        host_.StopPlayback();
    for (const std::string& path : files) {
        if (!documents_.CheckOpenFileLimit())
            break;
        if (IsDirectory(path.c_str())) {
            cmdline_.LoadFolderOfFiles(path.c_str());
            continue;
        }
        if (IsProjectExtension(ExtensionOf(path.c_str())))
            projects_->LoadProject(path.c_str());
        else
            window_.OpenDocument(path.c_str());
        host_.UpdateFileDependentViews(false);
    }
}

void MainDialogCmdlineFacet::OpenRecentFile(const char* path)
{
    if (!path || !*path || !frame_.StopTransport(true) || !documents_.CheckOpenFileLimit())
        return;
    if (IsProjectExtension(ExtensionOf(path))) {
        files_.FileCommandWindow().LoadProject(path);
    } else {
        if (!facets_.files.OpenFile(path, true, false, false))
            return;
        const std::unique_ptr<LAssistantBar>& bar = facets_.pasteCommands.assistantBar;
        if (bar && bar->shown) {
            // The guided task's "open a file" step is done.
            frame_.EditorWindowNotes().NoteAction(1);
            host_.RefreshAssistantBar();
        }
    }
    files_.FileCommandWindow().UpdateFileDependentViews(false);
    IncrementUsageCounter("OpenRcntF");
}

// The player half of Preview Waveform from Previous Save; the command's
// checks are PreviewPreviousSave's.
void MainDialogCmdlineFacet::PreviewSavedFile()
{
    if (!facets_.save.saveState.lastSavedPath.empty())
        dialogs_->OpenPreviewPlayer(facets_.save.saveState.lastSavedPath.c_str());
}
