/*
 * Saves an edited sound as MP3 while encoding as little as possible: frames that a segment takes
 * whole from its side file are copied, and only the pieces between them are encoded. Run merges
 * the source files' settings, walks the segments and appends each run of frames to the assembler's
 * chain, where MP3FrameSeam repairs the joins. Write then reads the chain in order, repacks the
 * main data into a temporary file and updates its information frame before the rename. Two
 * counters steer this: timelineSamples is the sound taken so far, framedSamples the part that has
 * frames, and their difference is still pending.
 */
#include "audio/io/save/lossless_mp3_save.h"

#include "audio/io/mp3/mp3_file_reader.h"
#include "audio/io/mp3/mp3_side_info.h"
#include "audio/io/mp3/mpeg_stream_scan.h"
#include "audio/io/save/mp3_file_sink.h"
#include "audio/io/save/mp3_frames.h"
#include "audio/io/save/save_to_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/files/replace_file.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The encoder delays its output by this many samples; an encoded piece is
// fed from this far before its range and its leading frames are dropped.
constexpr int64_t kEncoderDelay = 576;
// A multiple of both Layer III frame lengths, 1152 and 576 samples, so a piece made of whole
// blocks is also made of whole frames.
constexpr int64_t kBlockSamples = 1152;
// Frames held on each side of a join.
constexpr int64_t kSeamFrames = 9;

int32_t ReservoirLimit(const MP3Frame& f)
{
    return int32_t(MP3ReservoirLimit(f.Fields()));
}

// A record left empty by a failed read has no side info to look into and counts as needing no
// reservoir.
int32_t MainDataBegin(const MP3Frame& f)
{
    return f.sideInfo.empty() ? 0 : int32_t(MP3MainDataBegin(f.Fields(), f.sideInfo.data()));
}

// The next lower rate of the frame's bit-rate table below kbps; kbps itself
// when there is none.
uint16_t LowerRate(const MP3Frame& f, uint16_t kbps)
{
    // Tries the frame's own header with each bit-rate index from 1 to 14, leaving out free format
    // (0) and the forbidden 15, and keeps the highest rate below kbps. For an MPEG-1 Layer III
    // frame at 128 this gives 112; at 32 nothing is lower, so 32 comes back, which callers read as
    // the end of the table.
    uint16_t best = kbps;
    for (int index = 1; index <= 14; ++index) {
        uint8_t b[4] = {f.header[0], f.header[1], uint8_t((f.header[2] & 0x0F) | index << 4), f.header[3]};
        LMpegFrameHeader h;
        if (ParseMpegFrameHeader(b, &h) && h.bitrate < kbps && (best == kbps || h.bitrate > best))
            best = uint16_t(h.bitrate);
    }
    return best;
}

// The sound from start for length frames, silence where that lies outside it.
class PaddedWindowSource : public LSoundSourceBase
{
public:
    PaddedWindowSource(const LSoundSource& sound, int64_t start, int64_t length)
        : LSoundSourceBase(sound->GetRate(), sound->GetChannels(), sound->GetPeakBound()), sound_(sound),
          start_(start), length_(length)
    {
        if (sound->GetStatus() != kStreamOk)
            SetStatus(sound->GetStatus());
    }
    // Fills the request in stretches that lie wholly before, inside or after the sound. With
    // start_ at -576, a first read of 1000 frames gives 576 frames of silence and then 424 from
    // the sound's beginning. length_ is only reported, not enforced here, so a read beyond it goes
    // on delivering sound or silence.
    void Read(float* buffer, LSoundTime frames) override
    {
        const int ch = GetChannels();
        const int64_t soundLength = sound_->GetLength();
        while (frames > 0) {
            const int64_t at = start_ + position_;
            int64_t n = frames;
            if (at < 0 || at >= soundLength) {
                if (at < 0)
                    n = std::min<int64_t>(n, -at);
                memset(buffer, 0, size_t(n) * size_t(ch) * sizeof(float));
            } else {
                n = std::min<int64_t>(n, soundLength - at);
                // Seeks only when the position differs, so reading straight on does not disturb
                // the underlying source.
                if (sound_->GetPosition() != at)
                    sound_->Seek(at);
                sound_->Read(buffer, n);
            }
            buffer += size_t(n) * size_t(ch);
            frames -= n;
            position_ += n;
        }
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundSource sound_;
    int64_t start_, length_;
    int64_t position_ = 0;
};

// Owns the folder of encoded pieces and deletes it with its contents. The chain reads those pieces
// again during Write, so the folder has to live until the save is over, which is why Saver holds
// it as a member.
class TempFolder
{
public:
    TempFolder() : path_(MakePrivateCacheFolder("0")) {}
    ~TempFolder()
    {
        if (!path_.empty())
            DeleteDirectoryTree(path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// What is known of one segment's side file. The remaining fields describe the file only when ok is
// true; path may be set even when it is not.
struct SideFile
{
    bool ok = false;
    std::string path;
    int64_t frames = 0;
    int64_t samplesPerFrame = 0;
    int32_t rate = 0;
    uint8_t version = 0;
};

// Carries out one save. The sound and the target path are borrowed, so both must outlive the
// object.
class Saver
{
public:
    Saver(LTaskContext* task, const LCutListAudio& sound, const char* target)
        : task_(task), sound_(sound), target_(target)
    {
    }
    int Run();

private:
    bool Cancelled() { return task_ && task_->IsCancelled(); }
    const SideFile& Side(uint16_t id);
    // Meant for nonzero results only: anything that is not a cancellation becomes a failure.
    int Status(int writeStatus) const
    {
        return writeStatus == kWriteCancelled ? kLosslessSaveCancelled : kLosslessSaveFailed;
    }
    int Write(const char* temp);
    bool PatchInformationFrame(const char* temp, uint64_t frames);

    LTaskContext* task_;
    const LCutListAudio& sound_;
    const char* target_;
    LosslessMP3Assembler assembler_;
    std::map<uint16_t, SideFile> sides_;
    std::unique_ptr<TempFolder> folder_;
};

const SideFile& Saver::Side(uint16_t id)
{
    auto it = sides_.find(id);
    if (it != sides_.end())
        return it->second;
    // The entry is made before the checks, so an unusable file is remembered too and not opened
    // again. Elements of a std::map keep their address when others are added, which lets Run hold
    // pointers to several of them.
    SideFile& side = sides_[id];
    if (!HasLosslessSideFile(id))
        return side;
    side.path = GetCacheFilePath(id, ".orvomp3");
    MP3FrameReader reader(side.path.c_str());
    MP3Frame first;
    if (!reader.Ok() || !reader.ReadFrame(first, nullptr))
        return side;
    LMpegFrameHeader h;
    if (!ParseMpegFrameHeader(first.header, &h))
        return side;
    side.ok = true;
    side.frames = reader.FrameCount();
    side.samplesPerFrame = reader.SamplesPerFrame();
    side.rate = h.sampleRate;
    side.version = h.version;
    return side;
}

// Frames are re-packed into a queue: each frame's main data goes as early as
// the reservoir allows, its main_data_begin saying where.
int Saver::Write(const char* temp)
{
    // Frames wait in a linked list from head to last until their room is filled or can no longer
    // be used. The list owns them: each is deleted when it is written, or by the clean-up loop
    // near the end after a failure or cancellation.
    MP3FrameSource* chain = assembler_.chain.get();
    // Opened without O_CREAT, so the temporary file must already exist.
    int fd = open(temp, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return kLosslessSaveFailed;
    int result = chain->CopyPrefix(task_, fd, chain->EncoderDelay(), chain->EncoderPadding());
    if (result == 0 && lseek(fd, 0, SEEK_END) < 0)
        result = kLosslessSaveFailed;
    chain->SeekToFrame(0);
    const int64_t total = chain->FrameCount();
    MP3Frame* head = nullptr;
    MP3Frame* last = nullptr;
    bool ok = true;
    // The unused bytes of all waiting frames together are the reservoir that the next frame can
    // reach back into.
    auto queueFree = [&]() {
        int64_t free = 0;
        for (MP3Frame* f = head; f; f = f->next)
            free += std::max(0, MP3FrameFreeBytes(*f));
        return free;
    };
    // PlaceMainData is given the address of head and can empty the queue. last must then be
    // cleared, or the next frame would be linked to one that is no longer there.
    auto settle = [&]() {
        if (!head)
            last = nullptr;
    };
    int64_t done = 0;
    for (; result == kLosslessSaveDone && done < total; ++done) {
        if (Cancelled()) {
            result = kLosslessSaveCancelled;
            break;
        }
        auto* frame = new MP3Frame;
        // A frame that could not be read (or a record left empty) is never written.
        if (!chain->ReadFrame(*frame, last) || !IsMpegFrameCandidate(frame->header) || frame->sideInfo.empty()) {
            delete frame;
            result = kLosslessSaveFailed;
            break;
        }
        const LMpegFrameHeader h = frame->Fields();
        const int32_t limit = int32_t(MP3ReservoirLimit(h));
        // The bytes after the previous frame's data (its source's stuffing)
        // are kept as long as they leave this frame the reservoir it expects.
        if (last && !last->extra.empty()) {
            // With 700 bytes free and a next frame that expects 500, at most 200 bytes of stuffing
            // are kept, even if there are 300. With only 400 free the difference is negative and
            // none are kept.
            const int64_t keep =
                std::clamp<int64_t>(queueFree() - MainDataBegin(*frame), 0, int64_t(last->extra.size()));
            ok = PlaceMainData(fd, &head, last->extra.data(), int32_t(keep)) && ok;
            settle();
        }
        // main_data_begin cannot point back further than limit, so the oldest frames leave the
        // queue with their room unused until the rest is within reach. With a limit of 511 and two
        // frames offering 300 and 250 bytes, the sum of 550 is too much: the first is written and
        // 250 remain.
        int64_t free = queueFree();
        while (head && free > limit) {
            free -= std::max(0, MP3FrameFreeBytes(*head));
            MP3Frame* old = head;
            head = head->next;
            ok = WriteQueuedMP3Frame(*old, &fd) && ok;
            delete old;
        }
        settle();
        // Data that would not fit is never dropped: the frame grows instead.
        while (int64_t(frame->mainData.size()) > free + MP3FrameFreeBytes(*frame) && RaiseFrameBitrate(*frame) > 0) {
        }
        // The frame is not linked into the queue yet, so the clean-up loop would miss it and it
        // has to be deleted here.
        if (int64_t(frame->mainData.size()) > free + MP3FrameFreeBytes(*frame)) {
            delete frame;
            result = kLosslessSaveFailed;
            break;
        }
        // free was counted before this frame joined the queue, so it is exactly the distance back
        // to where its data will start. It must be stored before PlaceMainData, which has the file
        // descriptor and may write frames out.
        SetMP3MainDataBegin(frame->Fields(), frame->sideInfo.data(), uint32_t(free));
        if (last)
            last->next = frame;
        else
            head = frame;
        last = frame;
        ok = PlaceMainData(fd, &head, frame->mainData.data(), int32_t(frame->mainData.size())) && ok;
        settle();
        if (!ok)
            result = kLosslessSaveFailed;
        if (task_ && total)
            task_->SetProgress(double(done + 1) / double(total));
    }
    // The last frame keeps the bytes its source has after its data.
    if (result == kLosslessSaveDone && last) {
        // No later frame will fetch these bytes, so they are asked for here and cut to the room
        // that is left in the queue.
        chain->TakeReservoir(*last);
        ok = PlaceMainData(fd, &head, last->extra.data(),
                           int32_t(std::min<int64_t>(queueFree(), int64_t(last->extra.size())))) &&
             ok;
        settle();
    }
    // Frames still waiting are complete by now, since no more data will come. After a failure or
    // cancellation they are only freed.
    while (head) {
        MP3Frame* old = head;
        head = head->next;
        if (result == kLosslessSaveDone)
            ok = WriteQueuedMP3Frame(*old, &fd) && ok;
        delete old;
    }
    if (result == kLosslessSaveDone && (!ok || !chain->CopyTrailer(fd)))
        result = kLosslessSaveFailed;
    // A delayed write error may show up only at close, so its result counts. The information frame
    // is updated afterwards, as that step scans the finished file by its path.
    if (close(fd) != 0 && result == kLosslessSaveDone)
        result = kLosslessSaveFailed;
    if (result == kLosslessSaveDone && !PatchInformationFrame(temp, uint64_t(total)))
        result = kLosslessSaveFailed;
    return result;
}

// CRC-16 as the encoder's information tag uses it: polynomial 0x8005,
// reflected, from 0.
uint16_t InformationTagCrc(const uint8_t* bytes, size_t n, uint16_t crc = 0)
{
    for (size_t i = 0; i < n; i++) {
        // 0xA001 is 0x8005 with its bits reversed, which is why the shift runs to the right.
        // Passing an earlier result as crc continues the sum, so data read in pieces gives the
        // same value as one long run.
        crc ^= bytes[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Each audio frame's seek-table weight, header to header from the first one,
// the end of the last frame, and the CRC of those frames' bytes.
bool WalkWrittenFrames(int fd, const LMpegStreamInfo& scan, int64_t dataEnd, std::vector<uint32_t>* weights,
                       int64_t* end, uint16_t* crc)
{
    // The walk ends at the first header that does not parse, has another version or sample rate,
    // or belongs to a frame reaching past dataEnd. Whatever follows the audio is thus left out of
    // the weights, the length and the CRC.
    int64_t at = scan.audioStart;
    uint8_t b[4];
    LMpegFrameHeader h;
    while (at + 4 <= dataEnd && pread(fd, b, 4, at) == 4 && ParseMpegFrameHeader(b, &h, scan.freeFormatLength) &&
           h.version == scan.first.version && h.sampleRateIndex == scan.first.sampleRateIndex &&
           at + int64_t(h.frameLength) <= dataEnd) {
        // The seek table weighs a frame by its bit rate; a free-format
        // frame has none in its header, so its length stands in.
        weights->push_back(h.FreeFormat() ? h.frameLength : uint32_t(h.bitrate));
        at += h.frameLength;
    }
    *end = at;
    *crc = 0;
    std::vector<uint8_t> piece(1 << 16);
    for (int64_t from = scan.audioStart; from < at;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(piece.size()), at - from));
        if (pread(fd, piece.data(), want, from) != ssize_t(want))
            return false;
        *crc = InformationTagCrc(piece.data(), want, *crc);
        from += int64_t(want);
    }
    return true;
}

// The 100-entry seek table as the encoder itself builds it, so an untouched
// file gets its own table back: running sums of the frames' bit rates kept
// in 400 slots, every other slot dropped and the step doubled when they fill;
// entry i is 256 x the slot at i % of those kept over the whole sum (entry
// 0 is 0). Float arithmetic as the encoder's.
void BuildSeekTable(const std::vector<uint32_t>& weights, uint8_t* table)
{
    constexpr size_t kSlots = 400;
    std::vector<uint64_t> bag(kSlots);
    size_t pos = 0, want = 1, seen = 0;
    uint64_t sum = 0;
    for (uint32_t w : weights) {
        sum += w;
        // want is the number of frames per slot. It starts at 1, so at first each frame stores its
        // own running sum.
        if (++seen < want)
            continue;
        if (pos < kSlots) {
            bag[pos++] = sum;
            seen = 0;
        }
        if (pos == kSlots) {
            // Keeps the slots with odd index, which hold the sums after 2, 4, 6 frames and so on.
            // Afterwards 200 slots are in use, each standing for twice as many frames, and new
            // ones are added at that same spacing.
            for (size_t i = 1; i < kSlots; i += 2)
                bag[i / 2] = bag[i];
            want *= 2;
            pos /= 2;
        }
    }
    table[0] = 0;
    for (int i = 1; i < 100; i++) {
        if (pos == 0 || sum == 0) {
            table[i] = 0;
            continue;
        }
        // With three frames of 128 the slots hold 128, 256 and 384. Entry 50 takes slot floor(1.5)
        // = 1 and becomes 256 x 256 / 384 = 170. When the last slot is picked the result can be
        // 256, which does not fit a byte, hence the cap at 255.
        const float j = float(i) / 100.0f;
        size_t index = size_t(std::floor(j * float(pos)));
        index = std::min(index, pos - 1);
        const int v = int(256. * float(bag[index]) / float(sum));
        table[i] = uint8_t(std::min(v, 255));
    }
}

// The information frame describes what was written: the frame and byte
// counts, the 100-entry seek table, and in the encoder's tag the music
// length, the music CRC and, last, the tag's own CRC.
bool Saver::PatchInformationFrame(const char* temp, uint64_t frames)
{
    LMpegStreamInfo scan;
    int64_t dataEnd = 0;
    {
        MP3FileReader reader;
        if (!reader.Open(temp) || ScanMpegStream(reader, &scan) != 0)
            return false;
        dataEnd = reader.DataEnd();
    }
    // No information frame stands before the audio, so there is nothing to update and the file is
    // already complete.
    if (scan.audioStart <= scan.firstFrameOffset)
        return true;
    std::vector<uint8_t> info(size_t(scan.audioStart - scan.firstFrameOffset));
    struct stat st;
    int pf = open(temp, O_RDWR | O_CLOEXEC);
    if (pf < 0)
        return false;
    bool ok = fstat(pf, &st) == 0 &&
              pread(pf, info.data(), info.size(), scan.firstFrameOffset) == ssize_t(info.size());
    LMpegFrameHeader h;
    ok = ok && ParseMpegFrameHeader(info.data(), &h, scan.freeFormatLength);
    std::vector<uint32_t> weights;
    int64_t framesEnd = 0;
    uint16_t musicCrc = 0;
    ok = ok && WalkWrittenFrames(pf, scan, dataEnd, &weights, &framesEnd, &musicCrc);
    if (ok) {
        // From the information frame to the last frame's end: the byte
        // count is the stream's, without the tags around it, as the
        // encoder writes it.
        const int64_t musicLength = framesEnd - scan.firstFrameOffset;
        const uint32_t size = uint32_t(musicLength);
        // Stores big-endian, as these tags do, and leaves out a value that would run past the
        // frame.
        auto put = [&](size_t at, uint32_t v) {
            if (at + 4 <= info.size()) {
                info[at] = uint8_t(v >> 24);
                info[at + 1] = uint8_t(v >> 16);
                info[at + 2] = uint8_t(v >> 8);
                info[at + 3] = uint8_t(v);
            }
        };
        // The tag follows the header, the optional CRC and the side info: for MPEG-1 stereo
        // without a CRC that is 4 + 0 + 32 = 36. A VBRI tag is instead looked for at the fixed
        // offset 36, whatever the channel mode.
        const size_t xing = 4 + (h.protection == 0 ? 2 : 0) + h.sideInfoSize;
        if (info.size() >= 4 + 32 + 18 && memcmp(&info[4 + 32], "VBRI", 4) == 0) {
            put(4 + 32 + 10, size);
            put(4 + 32 + 14, uint32_t(frames));
        } else if (info.size() >= xing + 8 &&
                   (memcmp(&info[xing], "Xing", 4) == 0 || memcmp(&info[xing], "Info", 4) == 0)) {
            const uint32_t flags = uint32_t(info[xing + 4]) << 24 | uint32_t(info[xing + 5]) << 16 |
                                   uint32_t(info[xing + 6]) << 8 | info[xing + 7];
            // The flags say which fields are present, and absent ones take no room. at therefore
            // moves on only past fields that exist; otherwise the seek table would land in the
            // wrong place.
            size_t at = xing + 8;
            if (flags & 1) {
                put(at, uint32_t(frames));
                at += 4;
            }
            if (flags & 2) {
                put(at, size);
                at += 4;
            }
            if ((flags & 4) && at + 100 <= info.size() && !weights.empty())
                BuildSeekTable(weights, &info[at]);
            const size_t lame = size_t(scan.tablePosition - scan.firstFrameOffset);
            if (scan.lame.present && scan.tablePosition > scan.firstFrameOffset && lame + 36 <= info.size()) {
                // The tag's CRC covers the counts and the seek table as well, so every other
                // change to info has to come before it.
                put(lame + 28, uint32_t(musicLength));
                info[lame + 32] = uint8_t(musicCrc >> 8);
                info[lame + 33] = uint8_t(musicCrc);
                // Over every byte of the frame before the CRC field.
                const uint16_t tagCrc = InformationTagCrc(info.data(), lame + 34);
                info[lame + 34] = uint8_t(tagCrc >> 8);
                info[lame + 35] = uint8_t(tagCrc);
            }
        }
        // The sync makes the data reach the disk before Run renames the file over the target.
        ok = pwrite(pf, info.data(), info.size(), scan.firstFrameOffset) == ssize_t(info.size()) && fsync(pf) == 0;
    }
    if (close(pf) != 0)
        ok = false;
    return ok;
}

// Works in passes over the segments: first the settings of all side files are merged, then a grid
// of version and rate is chosen, and only then are frames copied or encoded. The merge has to be
// complete first because every encoded piece and every join uses the result.
int Saver::Run()
{
    if (task_) {
        task_->SetStatusText("Saving file...", 0);
        task_->SetStatusText("Please wait...", 1);
    }
    bool any = false;
    bool first = true;
    MP3EncoderSettings& settings = assembler_.settings;
    for (const LCutListSegment& s : sound_.GetSegments()) {
        if (Cancelled())
            return kLosslessSaveCancelled;
        if (!HasLosslessSideFile(s.id))
            continue;
        any = true;
        const std::string path = GetCacheFilePath(s.id, ".orvomp3");
        MP3EncoderSettings one;
        LoadMP3EncoderSettings(&one, path.c_str());
        if (!IsValidLosslessSettings(one))
            return kLosslessSaveFailed;
        // The first file's settings are copied rather than merged with the defaults, which would
        // otherwise take part: the default constant rate of 224 would win over a file's 128.
        if (first)
            settings = one;
        else
            MergeLosslessSettings(&settings, one);
        first = false;
    }
    if (!any)
        return kLosslessSaveFailed;
    // Encoded pieces join stereo frames as stereo: a mono side file among
    // them must not make them mono.
    if (sound_.GetChannels() >= 2 && settings.channelMode == 3)
        settings.channelMode = 1;

    // Frames are copied from side files of the first usable one's version
    // and rate, which must be the sound's.
    const SideFile* grid = nullptr;
    // If no side file fits, grid stays null and the later pass encodes every segment.
    for (const LCutListSegment& s : sound_.GetSegments()) {
        const SideFile& side = Side(s.id);
        if (side.ok && side.rate == sound_.GetRate()) {
            grid = &side;
            break;
        }
    }

    folder_ = std::make_unique<TempFolder>();
    if (folder_->Path().empty())
        return kLosslessSaveFailed;
    // The folder and the sound must both be in place before the first piece is encoded, since
    // EncodePendingToFrames writes into the one and reads from the other.
    assembler_.tempFolder = folder_->Path();
    CreateCutListSource(assembler_.sound, sound_);

    for (const LCutListSegment& s : sound_.GetSegments()) {
        if (Cancelled())
            return kLosslessSaveCancelled;
        // A segment's gain is carried over into the copied frames; global_gain
        // cannot invert the phase, so a negative gain is encoded.
        const SideFile* side = s.gain >= 0.0f && s.offset >= 0 ? &Side(s.id) : nullptr;
        if (side && (!side->ok || !grid || side->rate != grid->rate || side->version != grid->version))
            side = nullptr;
        int64_t lead = 0, whole = 0;
        if (side) {
            // lead is the distance from the segment's start to the next frame boundary of its
            // file. With 1152-sample frames, offset 3000 and length 10000, lead is 1152 - 696 =
            // 456, and (10000 - 456) / 1152 gives 8 whole frames, starting with frame 3. The other
            // 328 samples wait for a later piece. An offset on a boundary gives a lead of 0.
            const int64_t n = side->samplesPerFrame;
            lead = (n - s.offset % n) % n;
            if (s.length >= lead) {
                whole = (s.length - lead) / n;
                // Never more frames than the file still has after the first one, and none when the
                // offset lies beyond its end.
                whole = std::max<int64_t>(0, std::min(whole, side->frames - (s.offset + lead) / n));
            }
        }
        int status = 0;
        if (whole > 0) {
            const int64_t n = side->samplesPerFrame;
            if (lead > 0)
                status = EncodePendingToFrames(&assembler_, task_, lead);
            if (status != 0)
                return Status(status);
            const int64_t firstFrame = (s.offset + lead) / n;
            auto range = std::make_unique<MP3FrameRange>(side->path.c_str(), firstFrame * n, whole * n, s.gain);
            if (!range->Ok() || range->Count() != whole)
                return kLosslessSaveFailed;
            // A run that starts inside its file may have a first frame whose data begins in
            // earlier frames that are not copied. It therefore needs a seam even when it opens the
            // chain.
            AppendFrameSource(&assembler_, range.release(), firstFrame != 0);
            // Counts the rest of the segment, including the partial frame at its end. That part
            // has no frame yet and so becomes pending.
            assembler_.timelineSamples += s.length - lead;
        } else {
            status = EncodePendingToFrames(&assembler_, task_, s.length);
            if (status != 0)
                return Status(status);
        }
    }
    // The end keeps every sample: the last block is filled up with silence.
    const int64_t pending = assembler_.timelineSamples - assembler_.framedSamples;
    if (pending > 0) {
        // With 1500 samples pending, 1500 % 1152 is 348, so 804 are added and two full blocks are
        // encoded. The outer remainder turns a full 1152 into 0 when the pending part already ends
        // on a block.
        const int status = EncodePendingToFrames(&assembler_, task_, (kBlockSamples - pending % kBlockSamples) % kBlockSamples);
        if (status != 0)
            return Status(status);
    }
    if (!assembler_.chain || assembler_.chain->FrameCount() == 0)
        return kLosslessSaveFailed;

    // Written beside the target, renamed over it only when complete.
    const std::string temp = MakeSiblingTempFile(target_);
    if (temp.empty())
        return kLosslessSaveFailed;
    const int r = Write(temp.c_str());
    // The target has not been touched up to this point, so a failed or cancelled save costs only
    // the temporary file.
    if (r != kLosslessSaveDone) {
        unlink(temp.c_str());
        return r;
    }
    return CommitSiblingFile(temp.c_str(), target_) ? kLosslessSaveDone : kLosslessSaveFailed;
}

} // namespace

// Joins two runs of frames so that the data around the join finds enough reservoir. Up to nine
// frames from each side are copied into records_, the tail of previous first and the head of next
// from index p_ on. Only these records are changed; all other frames are still read from their
// sources. Room is gained by raising bit rates, by encoding with less data, or both, and Shortfall
// then measures what is still missing.
MP3FrameSeam::MP3FrameSeam(const MP3EncoderSettings& settings, MP3FrameSource* previous, MP3FrameSource* next,
                           const LSoundSource& sound, int64_t join)
    : previous_(previous), next_(next), join_(join), sound_(sound)
{
    a_ = previous_->FrameCount();
    b_ = next_->FrameCount();
    p_ = int32_t(std::min(a_, kSeamFrames));
    n_ = int32_t(std::min(b_, kSeamFrames));
    records_.resize(size_t(p_ + n_));
    previous_->SeekToFrame(a_ - p_);
    for (int32_t j = 0; j < p_; ++j)
        previous_->ReadFrame(records_[size_t(j)].frame, j ? &records_[size_t(j - 1)].frame : nullptr);
    next_->SeekToFrame(0);
    for (int32_t k = 0; k < n_; ++k)
        next_->ReadFrame(records_[size_t(p_ + k)].frame, k ? &records_[size_t(p_ + k - 1)].frame : nullptr);
    // The first frame after the records stays as it is, so the records must leave it at least the
    // reservoir it expects.
    if (b_ > n_) {
        MP3Frame after;
        if (next_->ReadFrame(after, nullptr))
            nextBegin_ = MainDataBegin(after);
    }
    // next_ is left behind its recorded frames, because ReadFrame delivers those from records_.
    previous_->SeekToFrame(0);
    next_->SeekToFrame(n_);
    if (records_.empty())
        return;
    headSamples_ = int64_t(records_[size_t(n_ > 0 ? p_ : 0)].frame.Fields().samplesPerFrame);
    firstBegin_ = p_ > 0 ? MainDataBegin(records_[0].frame) : 0;

    // need is how far the first frame after the join reaches back, and available is what the frame
    // before the join leaves. If need is not larger, both search loops are passed over.
    int64_t need = n_ > 0 ? MainDataBegin(records_[size_t(p_)].frame) : 0;
    int64_t available = p_ > 0 ? MP3FrameReservoirAfter(records_[size_t(p_ - 1)].frame) : 0;
    // The stuffing of frames near the join is not kept: their layout changes.
    for (Record& r : records_) {
        r.frame.extra.clear();
        r.settings = settings;
    }
    Record* tail = records_.data();
    Record* head = records_.data() + p_;
    const int32_t sides = std::max(p_, n_);

    if (!settings.constantBitRate) {
        // Works outwards from the join, taking tail and head in turn, and adds the bytes each
        // raised frame gains. With 400 needed, 250 available and steps of 100, the second frame
        // reaches 450 and ends the search. A round that gains nothing ends it as well, as no frame
        // can be raised further.
        while (need > available) {
            bool gained = false;
            for (int32_t i = 0; i < sides && need > available; ++i) {
                if (i < p_) {
                    const int32_t g = RaiseFrameBitrate(tail[p_ - 1 - i].frame);
                    gained = gained || g > 0;
                    available += std::max(g, 0);
                    if (available >= need)
                        break;
                }
                if (i < n_) {
                    const int32_t g = RaiseFrameBitrate(head[i].frame);
                    gained = gained || g > 0;
                    available += std::max(g, 0);
                }
            }
            if (!gained)
                break;
        }
    }

    // Lowering counts each frame's room once: a frame lowered before gains
    // nothing more, so a second pass over the same frames ends the search.
    int32_t tailCount = 0, headCount = 0;
    auto lower = [&](Record& r) {
        if (r.lowered)
            return 0;
        r.lowered = true;
        const int32_t g = LowerFrameBitrateGain(r.frame, &r.settings);
        // The lowered rate only holds when the frame is encoded at it.
        r.settings.constantBitRate = 1;
        return std::max(g, 0);
    };
    // Same path outwards, but here the room comes from giving frames less data. tailCount and
    // headCount record how far the search went, because the gains counted here become real only
    // when those frames are encoded again below.
    while (need > available) {
        int64_t gained = 0;
        for (int32_t i = 0; i < sides && need > available; ++i) {
            if (i < p_) {
                const int32_t g = lower(tail[p_ - 1 - i]);
                gained += g;
                available += g;
                tailCount = std::max(tailCount, i + 1);
                if (available >= need)
                    break;
            }
            if (i < n_) {
                const int32_t g = lower(head[i]);
                gained += g;
                available += g;
                headCount = std::max(headCount, i + 1);
            }
        }
        if (gained == 0)
            break;
    }
    // At least one frame on each side is encoded again even if there was room enough. Layer III
    // frames overlap their neighbours, and the two that meet at the join were made with other
    // sound beside them.
    const int32_t tailRe = tailCount > 0 ? tailCount : (p_ > 0 ? 1 : 0);
    const int32_t headRe = headCount > 0 ? headCount : (n_ > 0 ? 1 : 0);
    for (int32_t j = p_ - tailRe; j < p_; ++j)
        Reencode(tail[j], Position(size_t(j)));
    for (int32_t k = 0; k < headRe; ++k)
        Reencode(head[k], Position(size_t(p_ + k)));

    // While the laid-out records still miss room, more frames at the join
    // are encoded anew, each a step lower, nearest the join first.
    std::vector<size_t> order;
    for (int32_t i = 0; i < sides; ++i) {
        if (i < p_)
            order.push_back(size_t(p_ - 1 - i));
        if (i < n_)
            order.push_back(size_t(p_ + i));
    }
    int32_t endReservoir = 0;
    std::vector<int32_t> before;
    // The search above worked with estimates; this measures the records as they are after
    // encoding.
    int64_t missing = Shortfall(&endReservoir, &before);
    while (missing > 0) {
        // The loop ends in any case: this branch uses up one record each time, and the other
        // lowers rates until no record can go lower or no encoding succeeds.
        auto next = std::find_if(order.begin(), order.end(), [&](size_t i) { return !records_[i].reencoded; });
        if (next != order.end()) {
            Record& r = records_[*next];
            lower(r);
            r.reencoded = true; // tried, even when the encoding failed
            Reencode(r, Position(*next));
        } else {
            // Every record is encoded anew: lower them all one more step.
            bool any = false;
            for (size_t i : order) {
                Record& r = records_[i];
                const uint16_t rate = LowerRate(r.frame, r.settings.cbrBitRate);
                if (rate == r.settings.cbrBitRate && r.settings.constantBitRate)
                    continue;
                r.settings.cbrBitRate = rate;
                r.settings.constantBitRate = 1;
                any = Reencode(r, Position(i)) || any;
            }
            if (!any)
                break;
        }
        missing = Shortfall(&endReservoir, &before);
    }
    // A remaining shortage does not stop the join here. Saver::Write still raises the rate of a
    // frame that does not fit, and fails the save if that is not enough.
    roomMet_ = missing == 0;
    // Each record says how much reservoir it is sure to find, so a later
    // join over these frames starts from a true figure.
    for (size_t i = 0; i < records_.size(); ++i)
        SetMP3MainDataBegin(records_[i].frame.Fields(), records_[i].frame.sideInfo.data(), uint32_t(before[i]));
}

// Gives the sound position where a record's frame begins. With the join at 11520, nine tail
// records and 1152 samples per frame, record 0 is at 1152, record 8 at 10368 and record 9 at the
// join itself.
int64_t MP3FrameSeam::Position(size_t record) const
{
    const int64_t i = int64_t(record);
    return i < p_ ? join_ - (p_ - i) * headSamples_ : join_ + (i - p_) * headSamples_;
}

// Marks the record even if the encoding fails, so the search does not pick it again. After a
// failure the frame keeps its old data.
bool MP3FrameSeam::Reencode(Record& r, int64_t position)
{
    r.reencoded = true;
    if (!ReencodeSeamFrame(r.frame, r.settings, sound_, position))
        return false;
    r.frame.extra.clear();
    return true;
}

// Plays the reservoir through the records without changing them. body is what a frame holds
// besides its fixed parts. With a reservoir of 100, a body of 380 and 500 bytes of data, 20 are
// missing and the reservoir drops to 0; a next frame with 300 bytes of data then leaves 80. before
// receives the reservoir each record finds at its start.
int64_t MP3FrameSeam::Shortfall(int32_t* endReservoir, std::vector<int32_t>* before) const
{
    before->assign(records_.size(), 0);
    if (records_.empty()) {
        *endReservoir = 0;
        return 0;
    }
    const int32_t limit = ReservoirLimit(records_[0].frame);
    int64_t reservoir = p_ > 0 ? std::min(firstBegin_, limit) : 0;
    int64_t missing = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
        const MP3Frame& f = records_[i].frame;
        reservoir = std::min<int64_t>(reservoir, limit);
        (*before)[i] = int32_t(reservoir);
        const int64_t body = MP3FrameLength(f) - MP3FrameOverhead(f);
        const int64_t data = int64_t(f.mainData.size());
        if (data > reservoir + body) {
            missing += data - reservoir - body;
            reservoir = 0;
        } else {
            reservoir += body - data;
        }
    }
    *endReservoir = int32_t(std::min<int64_t>(reservoir, limit));
    // The unchanged frame behind the records has its demand counted too.
    if (nextBegin_ > *endReservoir)
        missing += nextBegin_ - *endReservoir;
    return missing;
}

// Counts the attempts, so records whose encoding failed are included.
int32_t MP3FrameSeam::TailReencoded() const
{
    int32_t n = 0;
    for (int32_t j = 0; j < p_; ++j)
        n += records_[size_t(j)].reencoded;
    return n;
}

int32_t MP3FrameSeam::HeadReencoded() const
{
    int32_t n = 0;
    for (int32_t k = 0; k < n_; ++k)
        n += records_[size_t(p_ + k)].reencoded;
    return n;
}

MP3FrameSeam::~MP3FrameSeam() = default;

// Delivers one sequence from three places. With 100 frames before the join, 50 after it and nine
// records on each side, frames 0 to 90 come from previous_, 91 to 108 from the records and 109 to
// 149 from next_, as its frames 9 to 49. Past the end the caller's frame is emptied and the
// position stays. extraOut is left untouched for a recorded frame.
bool MP3FrameSeam::ReadFrame(MP3Frame& frame, MP3Frame* extraOut)
{
    const int64_t i = current_;
    if (i >= a_ + b_) {
        frame = MP3Frame();
        return false;
    }
    ++current_;
    if (i < a_ - p_) {
        if (previous_->CurrentFrame() != i)
            previous_->SeekToFrame(i);
        return previous_->ReadFrame(frame, extraOut);
    }
    if (i < a_ + n_) {
        frame = records_[size_t(i - (a_ - p_))].frame;
        return true;
    }
    if (next_->CurrentFrame() != i - a_)
        next_->SeekToFrame(i - a_);
    return next_->ReadFrame(frame, extraOut);
}

void MP3FrameSeam::SeekToFrame(int64_t n)
{
    if (n == current_)
        return;
    current_ = n;
    // Up to the end of the records next_ is parked at its first unrecorded frame, so reading
    // straight on out of the records continues there.
    if (n <= a_ + n_) {
        next_->SeekToFrame(n_);
        if (n < a_ - p_)
            previous_->SeekToFrame(n);
    } else {
        next_->SeekToFrame(n - a_);
    }
}

// The front of the file comes from the earlier side, or from next_ if that side has no frames. As
// seams nest, the call passes down to the first run of the chain; CopyTrailer goes to the last one
// in the same way.
bool MP3FrameSeam::CopyPrefix(int out, int64_t delay, int64_t padding)
{
    return (p_ > 0 ? previous_ : next_)->CopyPrefix(out, delay, padding);
}

int MP3FrameSeam::CopyPrefix(LTaskContext* task, int out, int64_t delay, int64_t padding)
{
    return (p_ > 0 ? previous_ : next_)->CopyPrefix(task, out, delay, padding);
}

bool MP3FrameSeam::CopyTrailer(int out)
{
    return next_->CopyTrailer(out);
}

void MP3FrameSeam::TakeReservoir(MP3Frame& frame)
{
    // From the source the last frame read came from; the records hold none.
    const int64_t last = current_ - 1;
    if (last >= 0 && last < a_ - p_)
        previous_->TakeReservoir(frame);
    else if (last >= a_ + n_)
        next_->TakeReservoir(frame);
    else
        frame.extra.clear();
}

int64_t MP3FrameSeam::EncoderDelay() const
{
    return (p_ > 0 ? previous_ : next_)->EncoderDelay();
}

int64_t MP3FrameSeam::EncoderPadding() const
{
    return next_->EncoderPadding();
}

int64_t MP3FrameSeam::SamplesPerFrame() const
{
    return std::max(previous_->SamplesPerFrame(), next_->SamplesPerFrame());
}

// Takes ownership of source. An existing chain becomes the earlier side of a new seam, so seams
// nest one inside the other. A first source that needs a join gets an empty source before it,
// which lets the seam repair frames whose earlier data is absent.
void AppendFrameSource(LosslessMP3Assembler* assembler, MP3FrameSource* source, bool join)
{
    const int64_t position = assembler->framedSamples;
    const int64_t samples = source->FrameCount() * source->SamplesPerFrame();
    if (assembler->chain) {
        assembler->chain = std::make_unique<MP3FrameSeam>(assembler->settings, assembler->chain.release(), source,
                                                          assembler->sound, position);
    } else if (!join) {
        assembler->chain.reset(source);
    } else {
        assembler->chain = std::make_unique<MP3FrameSeam>(assembler->settings, new MP3EmptyFrameSource, source,
                                                          assembler->sound, position);
    }
    // Advanced only now, because the seam needs the old value as the position of the join.
    assembler->framedSamples += samples;
}

// Adds samples to the timeline and encodes as many whole blocks as are pending. With 500 samples
// waiting and 2000 more, 2304 of the 2500 are encoded and 196 stay pending. Less than a block
// encodes nothing and only moves the timeline.
int EncodePendingToFrames(LosslessMP3Assembler* assembler, LTaskContext* task, int64_t samples)
{
    const int64_t total = samples + (assembler->timelineSamples - assembler->framedSamples);
    const int64_t whole = total / kBlockSamples * kBlockSamples;
    if (whole >= kBlockSamples) {
        char name[80];
        // The second number is the piece's length, not its end. framedSamples grows with every
        // piece, so the names do not repeat within the folder.
        snprintf(name, sizeof name, "/%lld-to-%lld.mp3", static_cast<long long>(assembler->framedSamples),
                 static_cast<long long>(whole));
        const std::string path = assembler->tempFolder + name;
        MP3EncodeJob job;
        // The 576 samples of lead-in and the encoder's delay of 576 add up to 1152, so the first
        // wanted sample comes out exactly one block into the file. That is where the range below
        // starts.
        job.source = LSoundSource(
            new PaddedWindowSource(assembler->sound, assembler->framedSamples - kEncoderDelay, whole + kEncoderDelay));
        job.path = path.c_str();
        job.settings = assembler->settings;
        const int status = EncodeSourceToMP3File(task, job);
        if (status != 0)
            return status;
        // The first block holds the lead-in and the encoder's start-up.
        auto range = std::make_unique<MP3FrameRange>(path.c_str(), kBlockSamples, whole, 1.0f);
        // The piece must hold all the frames asked for, and they must cover exactly the wanted
        // samples; otherwise everything after it would shift.
        if (!range->Ok() || range->First() + range->Count() > range->FileFrames() ||
            range->Count() * range->SamplesPerFrame() != whole)
            return kWriteFailed;
        AppendFrameSource(assembler, range.release(), true);
    }
    assembler->timelineSamples += samples;
    return 0;
}

int EncodeSourceToMP3File(LTaskContext* task, const MP3EncodeJob& job)
{
    if (job.source.IsEmpty() || !job.path)
        return kWriteFailed;
    // Capped at two, the most that a Layer III frame of this kind carries.
    const uint8_t channels = job.source->GetChannels() > 2 ? 2 : job.source->GetChannels();
    // At the source's own rate: the frames join others of that rate.
    auto* writer = new LMP3FileSink(job.path, &job.settings, uint32_t(job.source->GetRate()), channels, nullptr, true);
    LSoundSink sink(writer);
    if (writer->HasFailed())
        return kWriteFailed;
    SoundWriteJob write;
    write.title = "Encoding mp3";
    write.source = job.source.Get();
    write.sink = writer;
    write.limit = 1;
    int status = WriteSourceToSink(task, &write);
    if (status == kWriteDone) {
        // Finished by hand rather than left to the sink's destruction, because the last output can
        // fail as well and that has to reach the status.
        writer->Finish();
        if (writer->HasFailed())
            status = kWriteFailed;
    }
    return status;
}

// Encodes three frames' length of sound around position and takes over one frame of the result.
// For 1152-sample frames the window starts 1728 samples early and the encoder adds 576, so
// position comes out after 2304 samples, at the start of frame 2. The frames before it let the
// encoder settle. On failure the given frame is unchanged.
bool ReencodeSeamFrame(MP3Frame& frame, const MP3EncoderSettings& settings, const LSoundSource& sound,
                       int64_t position)
{
    const int64_t s = int64_t(frame.Fields().samplesPerFrame);
    std::string caches;
    GetCachesFolder(caches);
    // The user's alone: what it holds is put into the user's file.
    const std::string path = CreateEmptyMP3File(caches, 0600);
    if (path.empty())
        return false;
    bool done = false;
    MP3EncodeJob job;
    job.source = LSoundSource(new PaddedWindowSource(sound, position - kEncoderDelay - s, 3 * s));
    job.path = path.c_str();
    job.settings = settings;
    LNullTaskContext never;
    if (EncodeSourceToMP3File(&never, job) == kWriteDone) {
        MP3FrameReader reader(path.c_str());
        MP3Frame middle;
        if (reader.Ok() && reader.FrameCount() > 2) {
            reader.SeekToFrame(2);
            if (reader.ReadFrame(middle, nullptr)) {
                // The old header is kept apart from its channel mode bits, so the new data is
                // accepted only if version, sample rate and side info size agree with it.
                const LMpegFrameHeader own = frame.Fields(), made = middle.Fields();
                if (made.version == own.version && made.sampleRateIndex == own.sampleRateIndex &&
                    middle.sideInfo.size() == frame.sideInfo.size()) {
                    // The bit rate in the header is not touched, so the frame keeps its length and
                    // only the amount of data in it changes.
                    frame.sideInfo = middle.sideInfo;
                    frame.mainData = middle.mainData;
                    // The data are coded in the new frame's channel mode.
                    frame.header[3] = uint8_t((frame.header[3] & 0x0F) | (middle.header[3] & 0xF0));
                    done = true;
                }
            }
        }
    }
    unlink(path.c_str());
    return done;
}

bool IsValidLosslessSettings(const MP3EncoderSettings& s)
{
    auto rate = [](int v) { return v >= 8 && v <= 320; };
    if (!rate(s.cbrBitRate) || !rate(s.vbrMinBitRate) || !rate(s.vbrMaxBitRate))
        return false;
    if (s.vbrQuality > 9 || s.channelMode > 4 || s.quality > 9 || s.bitRateControlMethod > 15)
        return false;
    // The average rate matters only for method 2 with a variable rate, so an unset value of 0
    // passes in every other case.
    return !(s.bitRateControlMethod == 2 && !s.constantBitRate && s.abrBitRate < 8);
}

void MergeLosslessSettings(MP3EncoderSettings* m, const MP3EncoderSettings& n)
{
    // Must come before the maximum is taken. Two constant files of 128 and 192 make the result
    // variable; with the maximum stored first, 192 would be compared with 192 and the result would
    // stay constant.
    m->constantBitRate = m->constantBitRate && n.constantBitRate && m->cbrBitRate == n.cbrBitRate;
    m->cbrBitRate = std::max(m->cbrBitRate, n.cbrBitRate);
    m->vbrMaxBitRate = std::max(m->vbrMaxBitRate, n.vbrMaxBitRate);
    m->bitRateControlMethod = std::max(m->bitRateControlMethod, n.bitRateControlMethod);
    m->lowpass = std::max(m->lowpass, n.lowpass);
    m->abrBitRate = std::max(m->abrBitRate, n.abrBitRate);
    // The lower number wins here: for the quality fields it is the better setting, and a channel
    // mode of 4, not set, gives way to any real one.
    m->vbrMinBitRate = std::min(m->vbrMinBitRate, n.vbrMinBitRate);
    m->vbrQuality = std::min(m->vbrQuality, n.vbrQuality);
    m->channelMode = std::min(m->channelMode, n.channelMode);
    m->quality = std::min(m->quality, n.quality);
    m->highQuality = m->highQuality || n.highQuality;
    m->errorProtection = m->errorProtection || n.errorProtection;
}

// The saver lives only for this call, so its temporary folder is gone on return, whatever the
// result.
int SaveLosslessMP3(LTaskContext* task, const LCutListAudio& sound, const char* target)
{
    Saver saver(task, sound, target);
    return saver.Run();
}
