/*
 * Runs the lossless MP3 save on the task's own copies; a null path is kept as an empty string.
 */
#include "editor/files/lossless_mp3_task.h"

#include "audio/io/save/lossless_mp3_save.h"

KRLosslessMP3SaveTask::KRLosslessMP3SaveTask(LWindow* owner, const LCutListAudio& sound, const char* path)
    : LTaskWorker(owner, "Saving losslessly to MP3", 0), sound_(sound), path_(path ? path : "")
{
}

void KRLosslessMP3SaveTask::Run()
{
    result = SaveLosslessMP3(this, sound_, path_.c_str());
}
