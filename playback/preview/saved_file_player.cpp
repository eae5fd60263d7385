// The saved file's provider, its opening task and the player window over it.

#include "playback/preview/saved_file_player.h"

#include "audio/io/open/open_sound_file.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/picture_ids.h"

#include <string>

namespace {

constexpr int32_t kOpenTaskIcon = pictures::kApplicationIcon;
constexpr size_t kStatusNameLimit = 258;

std::string NameAfterLastSeparator(const std::string& path)
{
    // Both slash kinds separate; a path without one is taken whole, and a path ending in one gives
    // an empty name.
    const size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.size() > kStatusNameLimit)
        name.resize(kStatusNameLimit);
    return name;
}

int CharsToPixels(float unit, int count)
{
    // Adding 0.5 before the cast rounds sizes to the nearest pixel: 7.33 x 20 is 146.6, which
    // becomes 147 instead of 146.
    return int(unit * float(count) + 0.5f);
}

} // namespace

KROpenAudioFileTask::KROpenAudioFileTask(LWindow* owner, KRFileSources* sources)
    : LTaskWorker(owner, "Opening Audio File", kOpenTaskIcon), sources_(sources)
{
}

void KROpenAudioFileTask::Run()
{
    SetStatusText(NameAfterLastSeparator(sources_->path).c_str(), 0);
    for (int k = 0; k < 2; ++k) {
        LForwardingTaskContext part(this, k * 0.5, 0.5);
        // Each pass overwrites result, so 0 at the end means both sources opened. A failure on the
        // first pass leaves source 1 untouched.
        result =
            OpenSoundFileForEffect(&part, sources_->source[k], sources_->path.c_str(), sources_->skipVideo);
        if (result != 0)
            break;
    }
}

KRFileSourceProvider::KRFileSourceProvider(const char* path, platform::View* owner) : ownerView(owner)
{
    sources.path = path ? path : "";
    char name[260];
    GetFileTitle(name, sources.path.c_str());
    title = name;
}

void KRFileSourceProvider::RunOpenTask(KROpenAudioFileTask& task)
{
    task.RunWithProgress(ownerView);
}

void KRFileSourceProvider::GetSource(LSoundSource& out)
{
    if (!opened) {
        // Set before the attempt, so a failed open is not tried again. If no folder could be made,
        // result keeps its initial 2 and later requests get nothing either.
        opened = true;
        // A private folder for what the readers keep while they work. Without
        // one the file is not opened at all: nothing is written beside
        // unknown paths and nothing is deleted by an empty name.
        const std::string folder = MakePrivateCacheFolder("0");
        if (!folder.empty()) {
            sources.temporaryPath = folder + "/" + title;
            KROpenAudioFileTask task(ownerView ? GetBoundWindow(ownerView) : nullptr, &sources);
            RunOpenTask(task);
            result = task.result;
            // The path lies inside the folder deleted next, so it must not outlive it.
            sources.temporaryPath.clear();
            DeleteDirectoryTree(folder.c_str());
        }
    }
    if (result == 0)
        out = sources.source[requests % 2];
    ++requests;
}

void (*KRSavedFilePlayDlg::readyHook)(KRSavedFilePlayDlg* dialog) = nullptr;

void KRSavedFilePlayDlg::OnReady()
{
    KRSourcePlayDlg::OnReady();
    if (readyHook)
        readyHook(this);
}

void KRSavedFilePlayDlg::OnCommand(int command, int extra)
{
    // Only one release is remembered: a second one before the first report replaces it. Its extra
    // value is not kept, and the replay passes 0.
    if (command == kPlayDlgRewindUp || command == kPlayDlgForwardUp) {
        if (!ready) {
            pending = true;
            pendingCommand = command;
            return;
        }
    }
    KRSourcePlayDlg::OnCommand(command, extra);
}

void KRSavedFilePlayDlg::OnPlayStarted(int64_t context)
{
    // A restart forgets a held release. Both flags are cleared before the base runs, so that
    // whatever it triggers already sees the new state.
    pending = false;
    ready = false;
    KRSourcePlayDlg::OnPlayStarted(context);
}

void KRSavedFilePlayDlg::OnPlayTime(const int64_t* ms, int64_t context)
{
    // The base takes the position first, so a replayed release acts on an up-to-date player. A
    // null time is passed on but does not count as a report.
    KRSourcePlayDlg::OnPlayTime(ms, context);
    if (!ms)
        return;
    ready = true;
    if (pending) {
        // Cleared before the replay, so the release is carried out once, and sent straight to the
        // base class, past the holding test above.
        pending = false;
        KRSourcePlayDlg::OnCommand(pendingCommand, 0);
    }
}

bool RunSavedFilePlayer(KRSavedFilePlayDlg* dialog, platform::View* ownerView)
{
    const int w = CharsToPixels(dialog->charWidthPixels, 80);
    const int h = CharsToPixels(dialog->charHeightPixels, 30);
    const int mw = CharsToPixels(dialog->charWidthPixels, 60);
    const int mh = CharsToPixels(dialog->charHeightPixels, 20);
    if (!LWindow::CreateTopLevelWindow(
            dialog, w, h, platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable, false, nullptr))
        return false;
    // The smallest size goes in before the stored placement is restored; the opening size serves
    // as its default.
    dialog->SetMinimumSize(mw, mh);
    dialog->RestorePlacement("PlayDlg", w, h, mw, mh);
    return dialog->DoModal(ownerView ? GetBoundWindow(ownerView) : nullptr, kPositionOnScreen);
}
