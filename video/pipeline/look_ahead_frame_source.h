#pragma once

// A source that can tell the time of its next frame before handing it out:
// it reads that frame ahead into a cache and gives it on the next ReadFrame.

#include "video/pipeline/frame_pipeline.h"

class LLookAheadFrameSource : public LFrameFilter
{
public:
    explicit LLookAheadFrameSource(const LFrameSourceRef& input);
    ~LLookAheadFrameSource() override;

    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
    // Drops the cached frame first.
    bool Seek(int64_t timeMs) override;
    // kFrameInfoCanPeek: true. kFrameInfoNextTime: the next frame's time in
    // the query's value (the inner time extent at the end), false only when
    // the inner source failed or without a query. Others go to the input.
    bool GetInfo(uint32_t id, LFrameQuery* query) override;

private:
    void DropCache();

    LFrameRecord cached_;
    bool hasCached_ = false;
};

// out receives source itself (one more reference) when it can already tell
// its next frame's time, else a look-ahead source over it.
void MakeLookAheadFrameSource(LFrameSourceRef* out, const LFrameSourceRef& source);

// target takes source's object; the same object keeps its count.
LFrameSourceRef& AssignFrameSourceRef(LFrameSourceRef& target, const LFrameSourceRef& source);
