/*
 * Opens a sound file on a worker thread while the calling task polls, the worker storing its
 * result before it signals done and the caller reading it only after that signal.
 */
#include "audio/io/ffmpeg/open_sound_file_thread.h"

#include "audio/io/ffmpeg/ext_audio_file_source.h"

LOpenSoundFileThread::LOpenSoundFileThread(const char* path, Opener opener)
    : path(path ? path : ""), opener_(opener ? opener : CreateExtAudioFileSource)
{
}

LOpenSoundFileThread::~LOpenSoundFileThread()
{
    // Run uses members of this class, so it must end before they are destroyed.
    StopAndWait();
}

void LOpenSoundFileThread::Run()
{
    LSoundSource opened;
    opener_(opened, path.c_str());
    result = opened;
    opened.Release();
    done.Signal();
}

int OpenSoundFileOnThread(LSoundSource& out, LTaskContext* ctx, const char* path, uint32_t limitMs,
                          LOpenSoundFileThread::Opener opener)
{
    out = LSoundSource(new LNullSoundSource(kStreamEmpty));
    LOpenSoundFileThread thread(path, opener);
    thread.Start(kThreadPriorityNormal);
    for (uint32_t waited = 0;; waited += kOpenThreadPollMs) {
        if (ctx->IsCancelled())
            return 1; // the destructor stops the thread and waits for it
        if (ctx->Sleep(kOpenThreadPollMs) == kWaitCancelled)
            return 1;
        if (thread.done.IsSet()) {
            thread.StopAndWait();
            out = thread.result;
            return 0;
        }
        // Tested after the sleep, so a limit of 250 ms gives up on the third poll, at about 300
        // ms.
        if (waited + kOpenThreadPollMs >= limitMs)
            return 2;
    }
}
