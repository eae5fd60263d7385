/*
 * Computes short-time spectra of cached audio into one ".fft" file per cache id and reads them
 * back along a cut list. A grid ties file frames to columns, and both sides use it, so they agree
 * on where a column's record lies and which frames it stands for. The build job walks the list on
 * its own thread and fills the columns not yet present; the reader walks the same list and returns
 * one column per call. The two meet only in the file: a flag byte of 1 at the start of a record
 * tells the reader that its bins are complete.
 */
#include "audio/storage/spectrogram_cache.h"

#include "audio/storage/cache_ids.h"
#include "audio/stream/fft.h"
#include "audio/stream/fft_buffer.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/file_lock.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// These chunk ids are stored in the files, so a changed value makes existing files fail the header
// check and be rebuilt.
enum : uint16_t
{
    kFftRate = 1,
    kFftChannels = 2,
    kFftOrder = 3,
    kFftHop = 4,
    kFftValueSize = 7,
    // Present (value 1) when columns are stored before any segment gain; files
    // without it were scaled by the first builder's gain and are rebuilt.
    kFftUnscaled = 8,
};

// The -1 of a failed fstat is below every record offset, so callers treat it like a file that is
// too short.
int64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Goes on after partial writes and interrupted calls; a return of 0 counts as failure, which keeps
// the loop from spinning. pwrite leaves the descriptor's own offset alone.
bool WriteAll(int fd, const void* data, size_t length, int64_t at)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = pwrite(fd, p, length, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        at += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Returns fewer bytes than asked at the end of the file or on an error; the two look the same, so
// callers compare the count.
size_t ReadAll(int fd, void* data, size_t length, int64_t at)
{
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < length) {
        const ssize_t n =
            pread(fd, p + got, length - got, static_cast<off_t>(at + static_cast<int64_t>(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

bool IsStopped(LThread* thread)
{
    return thread->StopSignal().IsSet();
}

} // namespace

// Grid ---------------------------------------------------------------------------

void SpectrumColumnGrid::MakeForFrames(int64_t fileFrames, const LSpectrogramSettings& settings,
                                       int32_t sampleRate, uint8_t channelCount)
{
    order = settings.order;
    window = settings.window;
    // A hop of at least 1 keeps the division below defined.
    hop = settings.hop > 0 ? settings.hop : 1;
    frames = fileFrames;
    // With 10000 frames, window 1024 and hop 256, usable is 8976, q is 35, columns is 36 and
    // remainder is 16. A file shorter than the window still gets one column, and the test on
    // columns then avoids a modulo by zero.
    const int64_t usable = std::max<int64_t>(frames - window, 0);
    const int64_t q = usable / hop;
    columns = q + 1;
    // The divisor is the quotient, not the hop: the spare frames spread over the columns.
    remainder = columns >= 2 ? usable % q : 0;
    // Neighbouring windows overlap, so a column stands only for the middle hop of its window. In
    // the example half is 384, and both hopPlusHalf and windowMinusHalf are 640.
    half = (window - hop) / 2;
    hopPlusHalf = hop + half;
    windowMinusHalf = window - half;
    rate = static_cast<uint32_t>(sampleRate);
    channels = channelCount;
}

void SpectrumColumnGrid::Make(const LCutListSegment& segment, const LSpectrogramSettings& settings,
                              int32_t sampleRate, uint8_t channelCount)
{
    // Lets go of the previous segment's file and reference first, so one grid can be made again
    // and again.
    Free();
    id = segment.id;
    AddCacheFileRef(id);
    const std::string path = GetCacheFilePath(id, ".aud");
    struct stat st;
    int64_t fileFrames = 0;
    // A missing or unreadable audio file counts as 0 frames; samples are 4-byte floats.
    if (path[0] && stat(path.c_str(), &st) == 0 && channelCount > 0)
        fileFrames = static_cast<int64_t>(st.st_size) / (static_cast<int64_t>(channelCount) * 4);
    MakeForFrames(fileFrames, settings, sampleRate, channelCount);
}

// Both members go back to their empty values, so a second call does nothing and the cache
// reference is released once.
void SpectrumColumnGrid::Free()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    if (id != kNoGridId)
        ReleaseCacheFileRef(id);
    id = kNoGridId;
}

// First frame of the window of column c. In the example column 35 starts at 256 * 35 + 16 = 8976,
// so its window ends exactly at frame 10000.
int64_t SpectrumColumnGrid::ColumnStart(int64_t c) const
{
    if (columns < 2)
        return 0;
    return hop * c + (remainder * c) / (columns - 1);
}

// The first column is stretched back to frame 0 and the last one, through NextDisplayStart, on to
// the end of the file, so the strips leave no gap. Column 1 of the example shows frames from 256 +
// 384 = 640.
int64_t SpectrumColumnGrid::DisplayStart(int64_t c) const
{
    if (c <= 0)
        return 0;
    if (c >= columns - 1)
        return frames - windowMinusHalf;
    return ColumnStart(c) + half;
}

int64_t SpectrumColumnGrid::NextDisplayStart(int64_t c) const
{
    return c >= columns - 1 ? frames : DisplayStart(c + 1);
}

// Goes from a frame to its column by taking off the interpolated share of the remainder and
// dividing by hop. Frame 639 of the example gives 0 and frame 640 gives 1. A single-column grid
// never reaches the division by columns - 1: frames is then below window + hop, so one of the two
// range tests catches every p.
int64_t SpectrumColumnGrid::ColumnOf(int64_t p) const
{
    if (p < hopPlusHalf)
        return 0;
    if (p >= frames - windowMinusHalf)
        return columns - 1;
    const int64_t shifted = p - half;
    return (shifted - (shifted - hop) * remainder / ((columns - 1) * hop)) / hop;
}

// File header -----------------------------------------------------------------------

bool CheckSpectrumFileHeader(SpectrumColumnGrid* grid, const char* path)
{
    LFileHandle handle(open(path, O_RDONLY | O_CLOEXEC));
    if (!handle.IsOpen())
        return false;
    LBufferedFile file(handle.Descriptor());
    LSDFReader reader;
    if (!reader.Open(&file, kSDFTypeCache))
        return false;
    LSDFChunkIterator it;
    if (!reader.BeginRoot(&it))
        return false;
    // One bit per required chunk; 63 means all six were found, whatever their order.
    int seen = 0;
    do {
        const LSDFChunk& c = it.Current();
        uint64_t value = 0;
        if (c.id == kFftRate || c.id == kFftChannels || c.id == kFftOrder || c.id == kFftHop ||
            c.id == kFftValueSize || c.id == kFftUnscaled) {
            // Integers are accepted in 4 or 8 bytes; any other length rejects the file.
            uint32_t v32 = 0;
            if (c.length == 4 && reader.ReadUInt32(c, &v32))
                value = v32;
            else if (!(c.length == 8 && reader.ReadUInt64(c, &value)))
                return false;
        }
        switch (c.id) {
        case kFftRate:
            if (value != grid->rate)
                return false;
            seen |= 1;
            break;
        case kFftChannels:
            if (value != grid->channels)
                return false;
            seen |= 2;
            break;
        case kFftOrder:
            if (value != grid->order)
                return false;
            seen |= 4;
            break;
        case kFftHop:
            // Only the low 32 bits are compared because the writer stores no more of hop.
            if ((value & 0xFFFFFFFFu) != (static_cast<uint64_t>(grid->hop) & 0xFFFFFFFFu))
                return false;
            seen |= 8;
            break;
        case kFftValueSize:
            if (value != 4)
                return false;
            seen |= 16;
            break;
        case kFftUnscaled:
            if (value != 1)
                return false;
            seen |= 32;
            break;
        default:
            break; // 5 and 6 and anything else are skipped
        }
    } while (it.Next());
    if (seen != 63 || !reader.CheckTrailer())
        return false;
    // Records begin right after the trailer. The grid is changed only here, once every test has
    // passed.
    grid->dataOffset = static_cast<int64_t>(reader.Root().End() + kSDFTrailerSize);
    return true;
}

bool WriteSpectrumFileHeader(int fd, SpectrumColumnGrid* grid)
{
    // Borrows the caller's descriptor for the writer; Release below gives it back on success and
    // failure alike, since OpenSpectrumFile closes it itself.
    LFileHandle handle(fd);
    LSDFWriter writer;
    const bool ok =
        writer.Open(&handle, kSDFTypeCache, kSDFFlagsDefault) && writer.WriteUInt32(kFftRate, grid->rate) &&
        writer.WriteUInt32(kFftChannels, grid->channels) && writer.WriteUInt32(kFftOrder, grid->order) &&
        writer.WriteUInt32(kFftHop, static_cast<uint32_t>(grid->hop)) &&
        writer.WriteUInt32(kFftValueSize, 4) && writer.WriteUInt32(kFftUnscaled, 1) && writer.Usable() &&
        writer.Close();
    // Taken after Close, when the whole header is out, so the offset is where the first record
    // goes.
    const off_t end = lseek(fd, 0, SEEK_CUR);
    handle.Release();
    if (!ok || end < 0)
        return false;
    grid->dataOffset = end;
    return true;
}

// Build job ---------------------------------------------------------------------------

LSpectrogramBuildJob::LSpectrogramBuildJob(const LSpectrogramSettings& settings, const LCutListAudio* list,
                                           int64_t start, int64_t end, LSpectrogramNotify* notify)
    : settings_(settings), list_(list), start_(start), end_(end), notify_(notify)
{
}

LSpectrogramBuildJob::~LSpectrogramBuildJob()
{
    // Must happen here and not in a base destructor: the thread uses this class's members, which
    // are destroyed before the base is.
    StopAndWait();
}

void LSpectrogramBuildJob::Run()
{
    if (!list_) {
        finished_ = true;
        return;
    }
    // position and segmentStart count frames in the list, not in a cache file.
    int64_t position = start_;
    int64_t segmentStart = 0;
    for (const LCutListSegment& segment : list_->GetSegments()) {
        // A stopped run returns without setting finished_, which tells it apart from one that
        // reached its end.
        if (IsStopped(this))
            return;
        const int64_t segmentEnd = segmentStart + segment.length;
        if (segmentStart >= end_)
            break;
        // With start_ 500 and segments of 300 and 400 frames, the first is skipped and the second,
        // covering 300 to 700, is filled from 500.
        if (segmentEnd <= position || segment.id == kSilenceCacheId) {
            segmentStart = segmentEnd;
            continue;
        }
        // Catches up after silence or after a segment that FillSegment gave up on.
        if (position < segmentStart)
            position = segmentStart;
        const SegmentResult result = FillSegment(segment, segmentStart, &position);
        if (result == kJobStopped)
            return;
        if (result == kJobFinished)
            break;
        segmentStart = segmentEnd;
    }
    finished_ = true;
}

bool LSpectrogramBuildJob::OpenSpectrumFile(SpectrumColumnGrid* grid)
{
    const std::string path = GetCacheFilePath(grid->id, ".fft");
    if (!path[0])
        return false;
    // A file with a matching header is shared with other builders. One that fails the check is
    // unlinked, so a process that still has it open keeps the old contents.
    if (access(path.c_str(), F_OK) == 0) {
        if (CheckSpectrumFileHeader(grid, path.c_str())) {
            grid->fd = OpenLocked(path.c_str(), O_RDWR | O_CLOEXEC, 0, LOCK_SH, kLockTimeoutFile);
            if (grid->fd >= 0)
                return true;
        } else if (unlink(path.c_str()) != 0) {
            return false; // a file we may not replace: nothing is written
        }
    }
    // Exclusive only while the header is made; columns are written under a shared lock.
    int fd =
        OpenLocked(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kCacheFileMode, LOCK_EX, kLockTimeoutFile);
    if (fd < 0)
        return false;
    const bool written = WriteSpectrumFileHeader(fd, grid);
    // Closed before the shared open below: a flock held through one open of a file conflicts with
    // another open, even within one process.
    close(fd);
    if (!written)
        return false;
    grid->fd = OpenLocked(path.c_str(), O_RDWR | O_CLOEXEC, 0, LOCK_SH, kLockTimeoutFile);
    return grid->fd >= 0;
}

LSpectrogramBuildJob::SegmentResult LSpectrogramBuildJob::FillSegment(const LCutListSegment& segment,
                                                                      int64_t listStart, int64_t* position)
{
    SpectrumColumnGrid grid;
    grid.Make(segment, settings_, list_->GetRate(), list_->GetChannels());
    const int channels = grid.channels;
    const int64_t n = int64_t{1} << settings_.order;
    const int64_t w = settings_.window;
    // kSegmentDone also stands for failure, so a segment that can't be built is passed over and
    // the job goes on. The window must fit into the transform's n points.
    if (channels < 1 || w < 2 || w > n || !OpenSpectrumFile(&grid))
        return kSegmentDone;

    LFFT fft;
    if (!fft.Init(settings_.order))
        return kSegmentDone;
    const std::vector<float> window = MakeHammingWindow(static_cast<uint64_t>(w));
    std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    std::vector<float> frames(static_cast<size_t>(w * channels));
    const int64_t bins = w / 2;
    LFileHandle aud;

    const int64_t fileEnd = segment.offset + segment.length;
    // From list to file frames: with offset 5000, listStart 20000 and *position 20600, the first
    // column is the one showing frame 5600.
    int64_t c = grid.ColumnOf(segment.offset + (*position - listStart));
    for (; c < grid.columns; ++c) {
        if (IsStopped(this))
            return kJobStopped;
        const int64_t record = grid.RecordOffset(c);
        uint8_t flag = 0;
        // Records past the end of the file are holes that read as zeros: the
        // file grows sparsely by the writes below and never shrinks, so two
        // builders sharing it cannot cut each other's records.
        if (FileSize(grid.fd) > record && ReadAll(grid.fd, &flag, 1, record) == 1 && flag == 1) {
            // already computed
        } else {
            // Opened at the first column that has to be computed, so a fully cached segment never
            // touches the audio file.
            if (!aud.IsOpen()) {
                const std::string path = GetCacheFilePath(grid.id, ".aud");
                aud.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
                if (!aud.IsOpen())
                    return kSegmentDone;
            }
            const size_t want = frames.size() * sizeof(float);
            const size_t got = ReadAll(aud.Descriptor(), frames.data(), want,
                                       grid.ColumnStart(c) * channels * static_cast<int64_t>(sizeof(float)));
            // No audio at all ends the segment; a window cut short by the end of the file is
            // padded with zeros.
            if (got == 0)
                return kSegmentDone;
            // Stored without the segment's gain: other segments of this id may
            // carry another one, and the reader applies each segment's own.
            memset(reinterpret_cast<char*>(frames.data()) + got, 0, want - got);
            // The flag is written as 0, then the bins, then the flag as 1. A stop or a failed
            // write in between leaves 0, so the column is computed again later and the reader
            // doesn't take it.
            const uint8_t zero = 0;
            if (!WriteAll(grid.fd, &zero, 1, record))
                return kSegmentDone;
            for (int ch = 0; ch < channels; ++ch) {
                if (IsStopped(this))
                    return kJobStopped;
                LFFTBuffer::LoadWindowedChannel(re.data(), im.data(), frames.data(), static_cast<uint64_t>(w),
                                                window.data(), channels, ch);
                // The transform works in place and overwrites all n values, so the tail has to be
                // cleared again for every channel.
                std::fill(re.begin() + w, re.end(), 0.0f);
                std::fill(im.begin() + w, im.end(), 0.0f);
                fft.Forward(re.data(), im.data());
                // Each channel takes w floats, first w/2 real parts and then w/2 imaginary parts.
                // With w 1024, channel 1 has its real parts at record + 4097 and its imaginary
                // parts at record + 6145.
                const int64_t at = record + 1 + ch * w * 4;
                if (!WriteAll(grid.fd, re.data(), static_cast<size_t>(bins) * 4, at) ||
                    !WriteAll(grid.fd, im.data(), static_cast<size_t>(bins) * 4, at + bins * 4))
                    return kSegmentDone;
            }
            const uint8_t done = 1;
            if (!WriteAll(grid.fd, &done, 1, record))
                return kSegmentDone;
            // Called on the job's thread, and only for newly computed columns.
            if (notify_)
                notify_->ColumnFinished();
        }
        // The segment is covered once the next column's strip starts at or after its end, even if
        // the file has more columns.
        const int64_t next = grid.NextDisplayStart(c);
        if (next >= fileEnd || c == grid.columns - 1)
            break;
        *position = listStart + (next - segment.offset);
        if (*position >= end_)
            return kJobFinished;
    }
    *position = listStart + segment.length;
    return *position >= end_ ? kJobFinished : kSegmentDone;
}

// Reader -------------------------------------------------------------------------------

LSpectrumReader::LSpectrumReader(const LSpectrogramSettings& settings, const LCutListAudio* list)
    : settings_(settings), list_(list), rate_(list ? list->GetRate() : 0),
      channels_(list ? list->GetChannels() : 0)
{
    // Without a list there are no channel buffers, and WriteOutput then gives zeros.
    const size_t bins = static_cast<size_t>(settings_.window / 2);
    real_.assign(channels_, std::vector<float>(bins, 0.0f));
    imag_.assign(channels_, std::vector<float>(bins, 0.0f));
    if (list_)
        segment_ = list_->GetSegments().begin();
}

void LSpectrumReader::ClearBuffers()
{
    for (auto& b : real_)
        std::fill(b.begin(), b.end(), 0.0f);
    for (auto& b : imag_)
        std::fill(b.begin(), b.end(), 0.0f);
}

// Adds the channels up without averaging: 0.5 and 0.25 in a bin give 0.75. Either output may be
// null.
void LSpectrumReader::WriteOutput(const LSpectrumOutput& out) const
{
    const size_t bins = static_cast<size_t>(settings_.window / 2);
    for (size_t i = 0; i < bins; ++i) {
        float r = 0.0f;
        float m = 0.0f;
        for (size_t ch = 0; ch < real_.size(); ++ch) {
            r += real_[ch][i];
            m += imag_[ch][i];
        }
        if (out.real)
            out.real[i] = r;
        if (out.imag)
            out.imag[i] = m;
    }
}

void LSpectrumReader::NextSegment()
{
    // The grid belongs to the segment being left; Read makes the next one when it needs it.
    grid_.Free();
    gridMade_ = false;
    ++segment_;
    segmentPosition_ = 0;
}

// frames must not exceed what is left of the segment, because an excess isn't carried over; Seek
// and Read both limit it. Reaching the end exactly already enters the next segment.
void LSpectrumReader::Advance(int64_t frames)
{
    listPosition_ += frames;
    segmentPosition_ += frames;
    if (segmentPosition_ >= segment_->length)
        NextSegment();
}

void LSpectrumReader::Seek(LSoundTime position)
{
    if (!list_)
        return;
    // Going back means starting over from the first segment. The grid is kept when that is already
    // the current one.
    if (position < listPosition_) {
        if (segment_ != list_->GetSegments().begin() || segmentPosition_ != 0) {
            if (segment_ != list_->GetSegments().begin()) {
                grid_.Free();
                gridMade_ = false;
            }
            segment_ = list_->GetSegments().begin();
        }
        listPosition_ = 0;
        segmentPosition_ = 0;
    }
    // With segments of 300 and 400 frames, a seek to 350 steps 300 and then 50. A segment of
    // length 0 is left at once, so the loop can't hang.
    while (segment_ != list_->GetSegments().end() && listPosition_ < position) {
        const int64_t rest = segment_->length - segmentPosition_;
        const int64_t step = std::min<int64_t>(rest, position - listPosition_);
        Advance(step);
    }
    if (listPosition_ < position)
        listPosition_ = position; // past the end
}

// Returns the frames moved over. 0 means the end of the list or a column that isn't available, and
// the position stays, so the same call can be repeated once the builder has got there.
int64_t LSpectrumReader::Read(const LSpectrumOutput& out)
{
    if (!list_ || segment_ == list_->GetSegments().end()) {
        WriteOutput(out);
        return 0;
    }
    const LCutListSegment& segment = *segment_;
    if (segment.id == kSilenceCacheId) {
        ClearBuffers();
        WriteOutput(out);
        // Computed before Advance, which resets segmentPosition_ when it enters the next segment.
        const int64_t moved = segment.length - segmentPosition_;
        Advance(moved);
        return moved;
    }
    if (!gridMade_) {
        grid_.Make(segment, settings_, rate_, channels_);
        gridMade_ = true;
    }
    const int64_t p = segmentPosition_ + segment.offset;
    const int64_t c = grid_.ColumnOf(p);
    // Tried again on each call until the file exists, as the builder may create it later. The
    // header check also sets the grid's dataOffset, so it comes before RecordOffset.
    if (grid_.fd < 0) {
        const std::string path = GetCacheFilePath(grid_.id, ".fft");
        if (path[0] && CheckSpectrumFileHeader(&grid_, path.c_str()))
            grid_.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (grid_.fd < 0) {
            ClearBuffers();
            WriteOutput(out);
            return 0;
        }
    }
    const int64_t record = grid_.RecordOffset(c);
    // The size alone isn't enough, since a later column may have extended the file over a hole;
    // the flag test below covers that.
    if (FileSize(grid_.fd) < record + grid_.RecordSize()) {
        ClearBuffers();
        WriteOutput(out);
        return 0;
    }
    uint8_t flag = 0;
    if (ReadAll(grid_.fd, &flag, 1, record) != 1 || flag != 1) {
        // The buffers aren't cleared here, so the output repeats what they last held.
        WriteOutput(out);
        return 0;
    }
    const int64_t bins = settings_.window / 2;
    const size_t bytes = static_cast<size_t>(bins) * 4;
    for (size_t ch = 0; ch < real_.size(); ++ch) {
        const int64_t at = record + 1 + static_cast<int64_t>(ch) * settings_.window * 4;
        if (ReadAll(grid_.fd, real_[ch].data(), bytes, at) != bytes ||
            ReadAll(grid_.fd, imag_[ch].data(), bytes, at + bins * 4) != bytes) {
            WriteOutput(out);
            return 0;
        }
    }
    // The transform is linear: scaling the bins equals scaling the samples.
    if (segment.gain != 1.0f) {
        // The buffers have just been refilled from the file, so the gain is applied once and
        // doesn't build up.
        for (size_t ch = 0; ch < real_.size(); ++ch) {
            for (float& v : real_[ch])
                v *= segment.gain;
            for (float& v : imag_[ch])
                v *= segment.gain;
        }
    }
    WriteOutput(out);
    // From p 700 in the example grid, column 1 lasts until 896, so the reader moves 196 frames, or
    // fewer if the segment ends sooner. The minimum of 1 keeps it moving when the segment runs
    // past the end of the file.
    const int64_t next = grid_.NextDisplayStart(c);
    int64_t moved = next - p;
    if (moved < 1)
        moved = 1;
    moved = std::min(moved, segment.length - segmentPosition_);
    Advance(moved);
    return moved;
}
