#pragma once

// What the nodes of a video chain share. A chain has a pulled source half
// (the consumer asks the last source for a frame, every filter asks the one
// before it) and a pushed writer half (the job hands each frame to the
// writer at the end). Nodes carry intrusive counts and are held through
// LFrameSourceRef and FrameWriterHolder; a builder that cannot make a node
// hands out the null source or an LNullFrameWriter, so a chain is always
// complete and its failure shows through IsFailed.
//
// Times are 64-bit milliseconds from the start of the stream.

#include "audio/io/mp4/media_packet.h"
#include "audio/stream/sound_source.h"
#include "image/processing/image_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

class LTaskContext;

// Node status codes; a node sets its status once and never clears it.
enum : uint8_t
{
    kNodeOk = 0,
    kNodeEmpty = 1,             // the null source
    kNodeCannotWork = 2,        // failed flattening, no valid output format, writer not made
    kNodeZeroSize = 6,          // a scaled source asked for a zero size
    kNodeUnsupportedPixels = 7, // a pixel conversion the node needs is not supported
    kNodeOutOfMemory = 8,
    kNodeNoCodec = 9,
};

// A source length learnt from the input at the end of the stream.
constexpr int64_t kOpenEndedDurationMs = 2147483647;

// GetInfo ids: 3 whether the next time can be told without reading it,
// 4 the time of the frame the next ReadFrame would deliver.
constexpr uint32_t kFrameInfoCanPeek = 3;
constexpr uint32_t kFrameInfoNextTime = 4;

struct VideoFrameFormat
{
    LImageFormat image; // pixel format -1, 0 x 0, aspect 1:1 when empty
    double frameRate = 30.0;
    double secondRate = 30.0; // copied from node to node unchanged
    int64_t startValue = 0;   // likewise
    uint8_t startFlag = 0;    // likewise
};

// One picture in flight; the companion value travels with the time stamp
// and means nothing to the nodes.
struct LFrameRecord
{
    LImageBuffer image;
    int64_t timeMs = 0;
    uint32_t companion = 0;

    // Storage, a pixel format, width and height of at least 1.
    bool IsValid() const { return image.IsValid(); }
};

struct LFrameQuery
{
    LTaskContext* task = nullptr;
    uint32_t flags = 0;
    int64_t value = 0;
};

class LMediaNode
{
public:
    LMediaNode() = default;
    LMediaNode(const LMediaNode&) = delete;
    LMediaNode& operator=(const LMediaNode&) = delete;
    virtual ~LMediaNode() = default;

    virtual bool IsFailed() const { return status_ != kNodeOk; }
    virtual uint8_t GetStatus() const { return status_; }

    const VideoFrameFormat& Format() const { return format_; }
    double FrameRate() const { return format_.frameRate; }
    // A source's length in ms (0 until known); a writer's last written time.
    int64_t TimeExtent() const { return timeExtent_; }

    LAtomicCounter references;

protected:
    // The first failure sticks; later ones do not overwrite it.
    void SetStatus(uint8_t status)
    {
        if (status_ == kNodeOk)
            status_ = status;
    }
    // Status set, format emptied, frame rate back to 30: a node that can no
    // longer deliver anything.
    void Fail(uint8_t status);

    uint8_t status_ = kNodeOk;
    VideoFrameFormat format_;
    int64_t timeExtent_ = 0;
};

class LFrameSource : public LMediaNode
{
public:
    // The next frame into the caller's record; false at the end, on
    // cancellation or failure (IsFailed tells failure from the end).
    virtual bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) = 0;
    // The next read delivers the frame at or after the time.
    virtual bool Seek(int64_t timeMs) = 0;
    virtual bool CheckA() { return true; }
    virtual bool CheckB() { return true; }
    virtual bool GetInfo(uint32_t, LFrameQuery*) { return false; }
};

// The shared empty source (status 1), made on first use with a count of 1024
// so that stray releases never bring it to 0; callers add their own reference.
LFrameSource* GetNullFrameSource();

// Holds one reference to a source; never null (an empty handle holds the null
// source). A node made with count 0 gets its first reference here.
class LFrameSourceRef
{
public:
    LFrameSourceRef();
    explicit LFrameSourceRef(LFrameSource* source);
    LFrameSourceRef(const LFrameSourceRef& other);
    ~LFrameSourceRef();
    // Adds the new reference before dropping the old one.
    LFrameSourceRef& operator=(const LFrameSourceRef& other);

    LFrameSource* Get() const { return source_; }
    LFrameSource* operator->() const { return source_; }
    bool IsNull() const { return source_ == GetNullFrameSource(); }

private:
    friend void ReleaseFrameSource(LFrameSourceRef* ref);
    LFrameSource* source_;
};

// One reference less on the held source (deleted at 0); the handle is left as
// it is, so only the destructor and assignment call it.
void ReleaseFrameSource(LFrameSourceRef* ref);

// The base of every filter: one input, whose whole format and time extent it
// starts from. Its status, when its own is 0, is its input's, so the first
// failing node of a chain decides what the consumer sees.
class LFrameFilter : public LFrameSource
{
public:
    explicit LFrameFilter(const LFrameSourceRef& input);

    bool IsFailed() const override { return status_ != kNodeOk || input_->IsFailed(); }
    uint8_t GetStatus() const override { return status_ != kNodeOk ? status_ : input_->GetStatus(); }
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override
    {
        return input_->ReadFrame(task, frame, flags);
    }
    bool Seek(int64_t timeMs) override { return input_->Seek(timeMs); }
    bool CheckA() override { return input_->CheckA(); }
    bool CheckB() override { return input_->CheckB(); }
    bool GetInfo(uint32_t id, LFrameQuery* query) override { return input_->GetInfo(id, query); }

    const LFrameSourceRef& Input() const { return input_; }

protected:
    friend bool ReadThrough(LFrameFilter* filter, LTaskContext* task, LFrameRecord* frame, uint32_t flags);
    LFrameSourceRef input_;
};

// The read every filter pulls its input with: true only for a valid frame;
// at the first failed read a filter whose extent is still open takes its
// input's.
bool ReadThrough(LFrameFilter* filter, LTaskContext* task, LFrameRecord* frame, uint32_t flags);

// Subtitle tracks a writer carries (none in this program).
struct LSubtitleTrackSet
{
    std::vector<std::string> tracks;
};

class LFrameWriter : public LMediaNode
{
public:
    virtual bool WriteFrame(const LFrameRecord* frame) = 0;
    // What the writer reports when the job ends (bytes, frames: the writer's own).
    virtual uint64_t QueryWriter() { return 0; }
    virtual void SetEndTime(int64_t) {}
    virtual const LSubtitleTrackSet* GetSubtitleTracks() { return &subtitles_; }

    // FrameWriterHolder counts on this one, not on the node's.
    LAtomicCounter writerReferences;

private:
    LSubtitleTrackSet subtitles_;
};

// Stands in for a writer a builder failed to make.
class LNullFrameWriter : public LFrameWriter
{
public:
    explicit LNullFrameWriter(uint8_t status = kNodeCannotWork) { status_ = status; }
    bool WriteFrame(const LFrameRecord*) override { return false; }
};

// The counted handle of a writer, on the writer's second counter.
class FrameWriterHolder
{
public:
    FrameWriterHolder() = default;
    explicit FrameWriterHolder(LFrameWriter* writer);
    FrameWriterHolder(const FrameWriterHolder& other);
    virtual ~FrameWriterHolder();
    // Self-assignment does nothing; otherwise the new writer gains a
    // reference before the old one loses its own.
    FrameWriterHolder& operator=(const FrameWriterHolder& other);
    virtual void SetEndTime(int64_t timeMs)
    {
        if (writer_)
            writer_->SetEndTime(timeMs);
    }

    LFrameWriter* Get() const { return writer_; }
    LFrameWriter* operator->() const { return writer_; }
    explicit operator bool() const { return writer_ != nullptr; }
    void Release();

private:
    LFrameWriter* writer_ = nullptr;
};

// Drops the holder's writer and puts a fresh LNullFrameWriter of status 2 in
// its place.
void SetResultFailed(FrameWriterHolder& holder);

// Compressed packets of every stream of an input, for a lossless copy.
class LPacketSource
{
public:
    virtual ~LPacketSource() = default;
    // The next packet of any stream; false at the end.
    virtual bool NextPacket(LMediaPacket& packet, int* stream) = 0;
};

// The output container of a lossless copy.
class LContainerWriter
{
public:
    virtual ~LContainerWriter() = default;
    // The output stream an input stream goes to, -1 when it is not copied;
    // timeBase receives that output stream's time base.
    virtual int OutputStream(int inputStream, int32_t* timeNum, int32_t* timeDen) = 0;
    virtual bool WritePacket(int outputStream, const LMediaPacket& packet) = 0;
};

// a x (bq) / (cq) to the nearest, halves away from zero; kNoPacketTime stays
// kNoPacketTime.
int64_t RescaleTimeStamp(int64_t a, int32_t bNum, int32_t bDen, int32_t cNum, int32_t cDen);
