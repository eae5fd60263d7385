#pragma once

// The progress task "Saving losslessly to MP3": the lossless MP3 save of a
// copy of a document's sound, run inside the progress window.

#include "audio/storage/cut_list.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <string>

class KRLosslessMP3SaveTask : public LTaskWorker
{
public:
    // The task keeps its own copy of sound.
    KRLosslessMP3SaveTask(LWindow* owner, const LCutListAudio& sound, const char* path);

    void Run() override;

    // 0 written, 1 cancelled, 2 failed.
    int result = 2;

private:
    LCutListAudio sound_;
    std::string path_;
};
