#pragma once

// Listening to the last saved file as it was written: the provider that
// opens it (twice, into two independent streams, under one progress
// window), the opening task and the player window over it.

#include "audio/stream/sound_source.h"
#include "playback/preview/source_play_dlg.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <string>

namespace platform {
class View;
}

// What the opening task fills.
struct KRFileSources
{
    LSoundSource source[2];
    std::string path;
    std::string temporaryPath; // inside a private folder that lives while the task runs
    bool skipVideo = true;
};

class KROpenAudioFileTask : public LTaskWorker
{
public:
    KROpenAudioFileTask(LWindow* owner, KRFileSources* sources);
    // The file name on the status line, then the file into source 0 (first
    // half of the bar) and, when that worked, into source 1 (second half).
    void Run() override;

    int32_t result = 2; // not opened

private:
    KRFileSources* sources_;
};

class KRFileSourceProvider : public PlayDlgSoundProvider
{
public:
    KRFileSourceProvider(const char* path, platform::View* ownerView);

    std::string Title() override { return title; }
    uint32_t Flags() override { return flags; }
    // The first request opens the file (only once, opened or not); every
    // request then hands out source (requests mod 2) when the open worked,
    // else leaves out as it was.
    void GetSource(LSoundSource& out);
    int GetSourceWithPercent(LSoundSource& out)
    {
        GetSource(out);
        return 100;
    }
    void GetSound(LSoundSource& out) override { GetSource(out); }

    uint16_t flags = 1;
    std::string title;
    KRFileSources sources;
    platform::View* ownerView;
    int32_t result = 2;
    int64_t requests = 0;
    bool opened = false;

protected:
    // Runs the task in its progress window; tests watch it here.
    virtual void RunOpenTask(KROpenAudioFileTask& task);
};

// The player of the saved file: a release of the hold-down buttons that
// arrives before the player's first position report waits for it.
class KRSavedFilePlayDlg : public KRSourcePlayDlg
{
public:
    using KRSourcePlayDlg::KRSourcePlayDlg;
    void OnCommand(int command, int extra) override;
    void OnPlayStarted(int64_t context) override;
    void OnPlayTime(const int64_t* ms, int64_t context) override;
    // Tells readyHook, when set, that the window is up.
    void OnReady() override;

    // Who watches the window come up (tests drive it from there).
    static void (*readyHook)(KRSavedFilePlayDlg* dialog);

    bool pending = false;
    int pendingCommand = 0;
    bool ready = false;
};

// Modal over the owner view's window, placed under "PlayDlg", 80 x 30
// characters, at least 60 x 20.
bool RunSavedFilePlayer(KRSavedFilePlayDlg* dialog, platform::View* ownerView);
