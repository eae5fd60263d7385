/*
 * Supplies the counting and failure handling that the nodes of a chain rely on. Source handles
 * count on references and writer holders on writerReferences, and whichever handle brings its
 * counter to 0 deletes the node, so nodes must come from new.
 */
#include "video/pipeline/frame_pipeline.h"

#include "core/formats/rescale.h"

namespace {

class LNullFrameSource : public LFrameSource
{
public:
    LNullFrameSource()
    {
        status_ = kNodeEmpty;
        references.Add(1024);
    }
    bool ReadFrame(LTaskContext*, LFrameRecord*, uint32_t) override { return false; }
    bool Seek(int64_t) override { return false; }
};

void AddSourceReference(LFrameSource* source)
{
    source->references.Add(1);
}

} // namespace

void LMediaNode::Fail(uint8_t status)
{
    SetStatus(status);
    // The first status is kept, but the format is emptied on every call.
    format_.image = LImageFormat{};
    format_.frameRate = 30.0;
}

LFrameSource* GetNullFrameSource()
{
    // The object is deliberately left undeleted, so handles destroyed while the program exits can
    // still reach it.
    static LNullFrameSource* const source = new LNullFrameSource;
    return source;
}

LFrameSourceRef::LFrameSourceRef() : source_(GetNullFrameSource())
{
    AddSourceReference(source_);
}

LFrameSourceRef::LFrameSourceRef(LFrameSource* source) : source_(source ? source : GetNullFrameSource())
{
    AddSourceReference(source_);
}

LFrameSourceRef::LFrameSourceRef(const LFrameSourceRef& other) : source_(other.source_)
{
    AddSourceReference(source_);
}

LFrameSourceRef::~LFrameSourceRef()
{
    ReleaseFrameSource(this);
}

LFrameSourceRef& LFrameSourceRef::operator=(const LFrameSourceRef& other)
{
    // With a single reference, self-assignment goes from 1 to 2 and back to 1; releasing first
    // would delete the source about to be kept.
    AddSourceReference(other.source_);
    ReleaseFrameSource(this);
    source_ = other.source_;
    return *this;
}

void ReleaseFrameSource(LFrameSourceRef* ref)
{
    if (ref->source_ && ref->source_->references.Add(-1) == 0)
        delete ref->source_;
}

LFrameFilter::LFrameFilter(const LFrameSourceRef& input) : input_(input)
{
    format_ = input_->Format();
    timeExtent_ = input_->TimeExtent();
}

bool ReadThrough(LFrameFilter* filter, LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    LFrameSource* input = filter->input_.Get();
    if (input->ReadFrame(task, frame, flags))
        return frame->IsValid();
    // Reached when the read itself fails, not when it delivers an invalid picture. An extent that
    // was already known stays as it is.
    if (filter->timeExtent_ == kOpenEndedDurationMs)
        filter->timeExtent_ = input->TimeExtent();
    return false;
}

FrameWriterHolder::FrameWriterHolder(LFrameWriter* writer) : writer_(writer)
{
    if (writer_)
        writer_->writerReferences.Add(1);
}

FrameWriterHolder::FrameWriterHolder(const FrameWriterHolder& other) : writer_(other.writer_)
{
    if (writer_)
        writer_->writerReferences.Add(1);
}

FrameWriterHolder::~FrameWriterHolder()
{
    Release();
}

void FrameWriterHolder::Release()
{
    // The member is cleared before the count drops, so a second Release, or the destructor after
    // one, finds nothing to give back.
    LFrameWriter* writer = writer_;
    writer_ = nullptr;
    if (writer && writer->writerReferences.Add(-1) == 0)
        delete writer;
}

FrameWriterHolder& FrameWriterHolder::operator=(const FrameWriterHolder& other)
{
    if (&other == this)
        return *this;
    // The pointer is fetched before Release because deleting the old writer could destroy the
    // holder that other refers to.
    LFrameWriter* next = other.writer_;
    if (next)
        next->writerReferences.Add(1);
    Release();
    writer_ = next;
    return *this;
}

void SetResultFailed(FrameWriterHolder& holder)
{
    holder = FrameWriterHolder(new LNullFrameWriter(kNodeCannotWork));
}

int64_t RescaleTimeStamp(int64_t a, int32_t bNum, int32_t bDen, int32_t cNum, int32_t cDen)
{
    if (a == kNoPacketTime)
        return kNoPacketTime;
    // A time of 90000 in units of 1/90000 becomes 90000 x 1000 / 90000 = 1000 in units of 1/1000.
    // Widening to 64 bits keeps the two products from overflowing.
    return RescaleRounded(a, int64_t(bNum) * cDen, int64_t(cNum) * bDen, kRoundNearest);
}
