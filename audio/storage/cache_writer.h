#pragma once

// The sinks through which new audio enters the cache: they write the ".aud"
// samples and the ".grf" peaks in one pass and, when finished, a fresh
// ".audinfo" with the format. Short writes (a full disk) set the error flag.

#include "audio/storage/cut_list.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/sound_sink.h"
#include "core/threads/thread.h"

#include <memory>
#include <vector>

class LTaskContext;

// Holds a cache file's bytes until a large piece can go out in one system
// call: a render writes its frames a few kilobytes at a time, and a record
// of peaks per 256 frames would otherwise be a call of its own.
class LCacheFileBuffer
{
public:
    explicit LCacheFileBuffer(size_t size);

    // Fills the held bytes up to the buffer's size and writes them; data as
    // large as the buffer goes out directly when nothing is held. False on a
    // short write.
    bool Append(int fd, const void* data, size_t length);
    // Writes what is held when it has reached the buffer's size.
    bool FlushIfFull(int fd);
    // Writes what is held. False on a short write; the bytes are dropped
    // either way, so a failed disk is reported once.
    bool Flush(int fd);
    // Where the peak fold appends its records.
    std::vector<uint8_t>* Bytes() { return &bytes_; }

private:
    size_t size_;
    std::vector<uint8_t> bytes_;
};

// Pieces of 256 KB: large enough that the calls cost little, small enough
// that the bytes are still in the processor cache when the kernel copies them.
constexpr size_t kCacheSampleBufferSize = 256 << 10;
constexpr size_t kCachePeakBufferSize = 256 << 10;

// The samples of a render into the cache go out from a thread of their own
// in pieces of about this size, several in flight: the kernel's copy into
// the page cache is as long as the whole read, conversion and peak fold, so
// the two run side by side.
constexpr size_t kCacheWriteBehindPiece = 2 << 20;
constexpr int kCacheWriteBehindPieces = 3;

// Pieces written in order by a writer thread, started when the first piece
// is full (a short render never starts it). Bytes go into the current piece
// in place (Space, Commit), so the caller copies them once. A short write is
// kept and reported by Failed and by Finish.
class LCacheWriteBehind
{
public:
    // pieceSize is rounded down to a whole number of unit bytes (a frame),
    // so a piece never splits one.
    LCacheWriteBehind(size_t pieceSize, size_t unit, int pieces);
    ~LCacheWriteBehind();
    LCacheWriteBehind(const LCacheWriteBehind&) = delete;
    LCacheWriteBehind& operator=(const LCacheWriteBehind&) = delete;

    // Where the next bytes go and how many fit there (a multiple of unit,
    // never 0): a full piece is handed to the writer first.
    uint8_t* Space(int fd, size_t* room);
    // Room for length bytes in one run (the current piece goes out early
    // when it has less), or null when length exceeds a piece.
    uint8_t* SpaceFor(int fd, size_t length);
    void Commit(size_t length) { used_ += length; }
    // The end of the held bytes and the room after it, without handing anything over.
    uint8_t* HeldEnd(size_t* room);
    // Sends the held bytes, waits for every piece and ends the writer.
    // False when any write was short. fd < 0 writes nothing.
    bool Finish(int fd);
    bool Failed();

private:
    struct Piece;
    class Writer;
    void Submit(int fd);
    void WriterLoop();
    bool WriteNow(int fd, const uint8_t* data, size_t length);

    size_t piece_size_;
    std::vector<Piece> pieces_;
    int current_ = 0;
    size_t used_ = 0; // bytes in the current piece
    std::unique_ptr<Writer> writer_;
    bool writer_tried_ = false;
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

// Writes under a cache id chosen by its owner and reports the frame count.
class ProcessedAudioCacheSink : public LSoundSinkBase
{
public:
    ProcessedAudioCacheSink(int32_t rate, uint8_t channels, const LCutListSegment& segment,
                            LSoundTime* framesOut);
    ~ProcessedAudioCacheSink() override;

    void Write(const float* buffer, LSoundTime frames) override;
    // The render reads straight into the piece the writer thread takes.
    float* WriteSpace(LSoundTime frames) override;
    void WriteInPlace(LSoundTime frames) override;
    // Writes the last block and the side file, releases the id; the error
    // flag then tells the whole story. Done once; the destructor calls it.
    void Finish() override;

protected:
    bool OpenCacheFiles();
    void WriteFrames(const float* buffer, LSoundTime frames);

    // Frames copied and folded at a time: a few kilobytes, held in the
    // first-level cache between the copy and the fold.
    static constexpr LSoundTime kFoldFrames = 1024;

    int aud_ = -1;
    int grf_ = -1;
    LPeakBlock block_;
    // Nobody reads the files before the side file exists, so both wait in
    // large pieces until Finish; the samples are written behind the render.
    std::unique_ptr<LCacheWriteBehind> aud_buffer_;
    LCacheFileBuffer grf_buffer_{kCachePeakBufferSize};
    LCutListSegment segment_;
    LSoundTime* frames_out_ = nullptr;
    bool finished_ = false;
};

// Takes a new cache id itself and makes the target list one segment over the
// new file from the first write on; the segment's length follows every write.
// A recording is read while it grows: every Write reaches the files before it
// returns (one call for the samples, one for the peak records it completes),
// and the target is changed only under the sink's lock, so the main thread
// reads it through CopyTarget while the recorder thread appends.
class AudioCacheSink : public LSoundSinkBase
{
public:
    AudioCacheSink(LCutListAudio* target, int32_t rate, uint8_t channels);
    ~AudioCacheSink() override;

    void Write(const float* buffer, LSoundTime frames) override;
    void Truncate(LSoundTime frames) override;
    uint16_t GetCacheId() const { return segment_.id; }
    // Ends what was written at frames (at most the frames written): writes
    // the partial peak record and the side file and sets the segment's
    // length. Writing may go on afterwards (a paused take resumes).
    void Finish(LSoundTime frames);
    // The target list as it stands, and its length, read under the lock.
    void CopyTarget(LCutListAudio* out);
    LSoundTime TargetLength();

protected:
    // Writes the frames and publishes the new length to the target.
    void WriteFrames(const float* buffer, LSoundTime frames);

private:
    // An empty take leaves the target empty; keepEmpty makes it one empty segment.
    void PublishLocked(bool keepEmpty = false);

    LLockObject lock_; // guards *target_ while the sink lives
    LCutListAudio* target_;
    LCutListSegment segment_;
    int aud_ = -1;
    int grf_ = -1;
    LPeakBlock block_;
};

void CreateAudioCacheSink(LSoundSink& out, LCutListAudio* target, int32_t rate, uint8_t channels);

// Free bytes a render into the cache leaves on its volume.
constexpr uint64_t kCacheRenderReserveBytes = 104857600;

// Why a render into the cache failed, when it says more than "failed".
enum class LRenderFailure
{
    kNone,
    kNoRoom,  // the cache volume fell below its reserve
    kOverrun, // the stream delivered more than the length it declared
};

// Renders source into the cache files of segment.id ("Process Audio", peaks
// limited below full scale); sourcePath names the file it was decoded from and
// may be null. A file's decode goes in as decoded, values past full scale
// too: the cache holds floats, and only an integer target limits. 2 before any file is touched when the cache volume
// (GetFreeDiskSpace) lacks length x channels x 4 bytes + 100 MiB; 2 when the
// sink failed; otherwise the render status. The render is bounded: a stream
// not growing that runs more than one block past its declared length stops
// there and fails (kOverrun; its files stay, for what was written); a growing
// stream stops when the volume falls below the reserve, and its files are
// deleted (kNoRoom). The side file is written also after a cancel, for what
// was written.
int RenderStreamIntoCacheId(LTaskContext* task, LSoundSourceBase* source, const LCutListSegment& segment,
                            LSoundTime* framesOut, const char* sourcePath = nullptr,
                            LRenderFailure* failure = nullptr);

// Renders source into a new cache id and makes target one segment over it,
// with the source's rate and channels (44100 and 1 without a source). The
// target is set whatever the status, to what was written.
int RenderStreamToNewCache(LTaskContext* task, LSoundSourceBase* source, LCutListAudio* target);
