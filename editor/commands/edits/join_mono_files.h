#pragma once

// Two mono edit lists joined into one stereo list: the first becomes the
// left channel, the second the right.

#include "audio/storage/cut_list.h"
#include "toolkit/window/dialogs/progress_window.h"

struct JoinMonoFilesRequest
{
    const LCutListAudio* left = nullptr;
    const LCutListAudio* right = nullptr;
    // Its rate is the rate of the join; it receives the two channels.
    LCutListAudio* result = nullptr;
};

// 0 done, 1 cancelled, 2 failed; the result is unchanged unless done. The
// shorter input is padded with silence to the longer one's length.
int JoinMonoFiles(LTaskContext* task, const JoinMonoFilesRequest& request);

class JoinMonoFilesTask : public LTaskWorker
{
public:
    JoinMonoFilesTask(LWindow* owner, const JoinMonoFilesRequest& request)
        : LTaskWorker(owner, "Joining mono files as left and right channels of a new stereo file", 0),
          request(request)
    {
    }
    void Run() override { status = JoinMonoFiles(this, request); }

    JoinMonoFilesRequest request;
    int status = 2;
};
