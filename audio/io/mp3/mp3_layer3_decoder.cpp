#include "audio/io/mp3/mp3_layer3_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint64_t kEmptySeekPoint = ~uint64_t(0);
constexpr int64_t kSeekWarmUpFrames = 23;
constexpr int kMaxLostSync = 65535;
constexpr int kMatchingTries = 11;
// The main data of the longest frame taken (free format, 640 kbit/s at
// 32 kHz, padded, the smallest side information).
constexpr int32_t kMaxMainData = int32_t(kMpegLargestFreeFormatFrame) + 1 - 4 - 9;
constexpr uint64_t kMaxSeekPoints = 7456540;

} // namespace

LMpegLayer3Decoder::LMpegLayer3Decoder(MP3FileReader& reader, const LMpegStreamInfo& info) : reader_(reader)
{
    BuildMP3DecoderTables();
    streamHeader_ = info.first;
    dataStart_ = info.audioStart;
    dataEnd_ = reader.DataEnd();
    pos_ = dataStart_;
    samplesPerFrame_ = info.samplesPerFrame;
    record_ = new MP3FrameRecord;
    totalFrames_ = std::max<int64_t>(info.frameCount, 0);
    // Free format too: its frames' lengths are exact, a byte estimate from
    // its bit rate is not.
    useSeekTable_ = info.vbr || info.first.FreeFormat();
    // Opening walked every header: the count is the data's, never estimated.
    freeFormatLength_ = info.freeFormatLength;
    const double coefficient = info.first.version == kMpegVersion1 ? 144.0 : 72.0;
    const int64_t dataBytes = std::max<int64_t>(dataEnd_ - dataStart_, 0);
    if (useSeekTable_) {
        bytesPerFrame_ = totalFrames_ > 0 ? double(dataBytes) / double(totalFrames_) : 0;
        // One point per frame; beyond the cap several frames share a point.
        uint64_t points = uint64_t(totalFrames_) + 1;
        while (points / framesPerSeekPoint_ > kMaxSeekPoints)
            framesPerSeekPoint_++;
        ResizeSeekTable(points / framesPerSeekPoint_ + 1);
    } else {
        bytesPerFrame_ = info.bitrate * 1000.0 * coefficient / info.sampleRate;
        if (!info.paddedFrame)
            bytesPerFrame_ = double(int64_t(bytesPerFrame_));
    }
}

LMpegLayer3Decoder::~LMpegLayer3Decoder()
{
    delete record_;
    delete[] seekTable_;
}

void LMpegLayer3Decoder::Totals(int64_t* totalFrames, int64_t* leadingSkipped) const
{
    *totalFrames = totalFrames_;
    *leadingSkipped = leadingSkipped_;
}

bool LMpegLayer3Decoder::ReadBytes(int64_t offset, uint8_t* out, int64_t n)
{
    if (offset < 0 || n > int64_t(sizeof cache_))
        return false;
    if (offset < cacheStart_ || offset + n > cacheStart_ + cacheLength_) {
        cacheStart_ = offset;
        cacheLength_ = std::max<int64_t>(reader_.ReadAt(offset, cache_, sizeof cache_), 0);
        if (n > cacheLength_)
            return false;
    }
    memcpy(out, cache_ + (offset - cacheStart_), size_t(n));
    return true;
}

bool LMpegLayer3Decoder::FindMP3FrameHeader(LMpegFrameHeader* header, int64_t* headerOffset)
{
    uint8_t b[10];
    if (!ReadBytes(pos_, b, 4))
        return false;
    int lost = 0;
    // Where the search began, or where a tag stepped over ends: a header
    // there is in step; one found further on must be confirmed.
    int64_t inStep = pos_;
    for (;;) {
        if (b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
            if (!ReadBytes(pos_, b, 10))
                return false;
            if (b[3] != 255 && b[4] != 255 && b[6] < 128 && b[7] < 128 && b[8] < 128 && b[9] < 128) {
                const int64_t size = int64_t(b[6]) << 21 | int64_t(b[7]) << 14 | int64_t(b[8]) << 7 | b[9];
                pos_ += 10 + size;
                inStep = pos_;
                if (!ReadBytes(pos_, b, 4))
                    return false;
                continue;
            }
        }
        if (ParseMpegFrameHeader(b, header, freeFormatLength_) && (pos_ == inStep || Confirmed(*header, pos_))) {
            *headerOffset = pos_;
            pos_ += 4 + (header->protection ? 0 : 2);
            return true;
        }
        if (b[0] != 255 || b[1] < 224) {
            if (++lost > kMaxLostSync)
                return false;
        }
        pos_++;
        skipped_ = true;
        if (!ReadBytes(pos_, b, 4))
            return false;
    }
}

// The length walk's terms for a header found by searching: of the stream's
// version and rate, its frame ending at the data end or where a second
// such header starts.
bool LMpegLayer3Decoder::Confirmed(const LMpegFrameHeader& h, int64_t at)
{
    if (h.version != streamHeader_.version || h.sampleRateIndex != streamHeader_.sampleRateIndex ||
        h.frameLength == 0)
        return false;
    const int64_t end = at + int64_t(h.frameLength);
    if (end == dataEnd_)
        return true;
    uint8_t next[4];
    LMpegFrameHeader second;
    return end + 4 <= dataEnd_ && ReadBytes(end, next, 4) &&
                    ParseMpegFrameHeader(next, &second, freeFormatLength_) &&
                    second.version == streamHeader_.version && second.sampleRateIndex == streamHeader_.sampleRateIndex;
}

bool LMpegLayer3Decoder::FindMatchingHeader(MP3FrameRecord& record)
{
    // Any channel mode belongs to the stream: a frame of the other channel
    // count is mapped to the opened one by the synthesis.
    for (int i = 0; i < kMatchingTries; i++) {
        LMpegFrameHeader h;
        int64_t at;
        if (!FindMP3FrameHeader(&h, &at))
            return false;
        if (h.version == streamHeader_.version && h.sampleRateIndex == streamHeader_.sampleRateIndex) {
            record.header = h;
            record.headerOffset = at;
            record.frameEnd = at + h.frameLength;
            return true;
        }
        // Not this stream's: its bytes are searched again.
        pos_ = at + 1;
        skipped_ = true;
    }
    return false;
}

bool LMpegLayer3Decoder::ParseFrame(MP3FrameRecord& record, float (*lines)[2][576])
{
    record.framesRead = 0;
    record.silent = false;
    record.keptGranules = 2;
    skipped_ = false;
    if (!FindMatchingHeader(record))
        return false;
    record.framesRead = 1;
    // Bytes passed over to find this frame may have held main data: the
    // reservoir before it is not whole, so it starts empty (as mpg123 has it).
    if (skipped_)
        record.mainDataBytes = 0;
    const LMpegFrameHeader& h = record.header;
    uint8_t side[32];
    if (!ReadBytes(pos_, side, h.sideInfoSize))
        return false;
    pos_ += h.sideInfoSize;
    const bool sideValid = DecodeMpegSideInfo(side, h, &record.side);
    const int32_t mainBytes = MpegMainDataBytes(h);
    // A frame that cannot be decoded keeps its place in time as a frame of
    // silence, as the reference decoder gives it.
    if (mainBytes < 0 || mainBytes > kMaxMainData) {
        record.silent = true;
        record.mainDataBytes = 0;
        pos_ = std::max(pos_, record.frameEnd);
        return true;
    }
    // The reservoir: the last main_data_begin bytes of the frames before.
    const uint32_t previous = record.mainDataBytes;
    const uint32_t keep = std::min(previous, record.side.mainDataBegin);
    memmove(record.mainData, record.mainData + previous - keep, keep);
    int64_t got = 0;
    while (got < mainBytes) {
        const int64_t piece = std::min<int64_t>(mainBytes - got, 4096);
        if (!ReadBytes(pos_ + got, record.mainData + keep + got, piece))
            break;
        got += piece;
    }
    if (got < mainBytes) {
        // The last frame is cut short.
        record.mainDataBytes = 0;
        return false;
    }
    pos_ += mainBytes;
    record.mainDataBytes = uint16_t(keep + uint32_t(mainBytes));
    if (pos_ > record.frameEnd)
        record.frameEnd = pos_;
    // Its main data still feeds the reservoir of the frames after it.
    if (!sideValid) {
        record.silent = true;
        return true;
    }
    if (previous < record.side.mainDataBegin) {
        // Without its reservoir: no lines, but the synthesis runs on, so
        // the frames before ring out through it (as mpg123 gives it).
        std::fill(&(lines ? lines : record.spectrum)[0][0][0], &(lines ? lines : record.spectrum)[0][0][0] + 2 * 2 * 576,
                  0.0f);
        return true;
    }
    // Big values past the granule's bits: mpg123 gives up the frame there.
    // The granule before it sounds; from the first granule on that is a
    // frame of zeros.
    const int overran = DecodeMpegSpectrum(record, lines);
    if (overran == 0)
        record.silent = true;
    else if (overran > 0)
        record.keptGranules = overran;
    return true;
}

bool LMpegLayer3Decoder::SkipFrame()
{
    if (!FindMatchingHeader(*record_)) {
        totalFrames_ = leadingSkipped_ + currentFrame_;
        return false;
    }
    RecordSeekPoint(uint64_t(std::max<int64_t>(currentFrame_, 0)), record_->headerOffset);
    pos_ = record_->frameEnd;
    currentFrame_++;
    return true;
}

bool LMpegLayer3Decoder::ResizeSeekTable(uint64_t count)
{
    if (count <= seekPointCapacity_) {
        seekPointCount_ = std::max(seekPointCount_, count);
        return true;
    }
    const uint64_t capacity = std::max(seekPointCapacity_ * 2, count);
    MP3SeekPoint* table = nullptr;
    if (MpegAllocationAllowed(capacity * sizeof(MP3SeekPoint)))
        table = new (std::nothrow) MP3SeekPoint[capacity];
    if (!table) {
        delete[] seekTable_;
        seekTable_ = nullptr;
        seekPointCount_ = seekPointCapacity_ = 0;
        highestSeekPoint_ = 0;
        return false;
    }
    if (seekTable_)
        std::copy(seekTable_, seekTable_ + seekPointCount_, table);
    delete[] seekTable_;
    seekTable_ = table;
    seekPointCapacity_ = capacity;
    seekPointCount_ = count;
    return true;
}

void LMpegLayer3Decoder::RecordSeekPoint(uint64_t frame, int64_t headerOffset)
{
    if (!useSeekTable_)
        return;
    const uint64_t index = frame / framesPerSeekPoint_;
    if (index >= seekPointCount_ && !ResizeSeekTable(2 * index + 1)) {
        framesPerSeekPoint_ = 1;
        return;
    }
    MP3SeekPoint& point = seekTable_[index];
    if (point.frame != kEmptySeekPoint)
        return;
    point.frame = frame;
    point.offset = uint64_t(headerOffset);
    highestSeekPoint_ = std::max(highestSeekPoint_, index);
}

bool LMpegLayer3Decoder::ParseNextFrame(int64_t* index, float (*lines)[2][576])
{
    if (!ParseFrame(*record_, lines)) {
        totalFrames_ = leadingSkipped_ + currentFrame_;
        return false;
    }
    if (currentFrame_ >= 0)
        RecordSeekPoint(uint64_t(currentFrame_), record_->headerOffset);
    *index = currentFrame_++;
    return true;
}

bool LMpegLayer3Decoder::DecodeFrame(int32_t* pcm, int64_t* index)
{
    if (!ParseNextFrame(index))
        return false;
    // A silent frame leaves the synthesis as it was.
    if (record_->silent) {
        std::fill(pcm, pcm + samplesPerFrame_ * streamHeader_.Channels(), 0);
        return true;
    }
    synth_.DecodeFrame(record_->header, record_->side, record_->spectrum, pcm, streamHeader_.Channels(),
                       record_->keptGranules);
    return true;
}

uint8_t LMpegLayer3Decoder::DecodeNextFrame(LMpegFrameSlot* slot)
{
    int64_t index = 0;
    const bool ok = ParseNextFrame(&index, slot->parsed.lines);
    slot->totalFrames = totalFrames_;
    slot->leadingSkipped = leadingSkipped_;
    if (!ok) {
        slot->frames = 0;
        return 1;
    }
    slot->parsed.header = record_->header;
    slot->parsed.side = record_->side;
    slot->parsed.silent = record_->silent;
    slot->parsed.keptGranules = record_->keptGranules;
    // The whole synthesis is the reader's: the thread's part, the parsing
    // (its spectrum straight into the slot), is then the smaller one and the
    // reader seldom waits for it.
    slot->frames = uint32_t(samplesPerFrame_);
    slot->frameIndex = index;
    return 0;
}

void LMpegLayer3Decoder::Synthesize(LMpegFrameSlot* slot)
{
    SynthesizeInto(slot, slot->samples, streamHeader_.Channels());
}

void LMpegLayer3Decoder::SynthesizeInto(LMpegFrameSlot* slot, float* out, int channels)
{
    (void)channels; // the stream's own: the synthesis maps to it
    if (slot->parsed.silent) {
        std::fill(out, out + samplesPerFrame_ * streamHeader_.Channels(), 0.0f);
        return;
    }
    float subbands[2][2][576];
    synth_.Hybrid(slot->parsed.header, slot->parsed.side, slot->parsed.lines, subbands, slot->parsed.keptGranules);
    synth_.Polyphase(slot->parsed.header, subbands, pcm_, streamHeader_.Channels(), slot->parsed.keptGranules);
    const int n = int(samplesPerFrame_) * streamHeader_.Channels();
    constexpr float kScale = 1.0f / 524288.0f;
    for (int i = 0; i < n; i++)
        out[i] = float(pcm_[i]) * kScale;
}

void LMpegLayer3Decoder::Land(int64_t start)
{
    if (start == 0) {
        pos_ = dataStart_;
        currentFrame_ = 0;
        return;
    }
    if (useSeekTable_) {
        pos_ = dataStart_;
        currentFrame_ = -leadingSkipped_;
        // No table (its allocation was refused): from the data start.
        if (!seekTable_ || seekPointCount_ == 0)
            return;
        uint64_t index = std::min({uint64_t(start) / framesPerSeekPoint_, seekPointCount_ - 1, highestSeekPoint_});
        while (index > 0 && seekTable_[index].frame == kEmptySeekPoint)
            index--;
        if (seekTable_[index].frame != kEmptySeekPoint) {
            currentFrame_ = int64_t(seekTable_[index].frame);
            pos_ = int64_t(seekTable_[index].offset);
        }
        return;
    }
    currentFrame_ = start;
    const int64_t at = dataStart_ + int64_t(double(start) * bytesPerFrame_);
    pos_ = at > 0 ? at - 1 : 0;
}

void LMpegLayer3Decoder::Position(LSoundTime sample)
{
    const int64_t frame = samplesPerFrame_ ? sample / samplesPerFrame_ : 0;
    // A stream found shorter than thought is positioned once more.
    for (int attempt = 0; attempt < 2; attempt++) {
        synth_.Reset();
        record_->mainDataBytes = 0;
        if (attempt > 0 && frame >= totalFrames_ - leadingSkipped_) {
            currentFrame_ = frame;
            return;
        }
        const int64_t start = std::max<int64_t>(frame - kSeekWarmUpFrames, 0);
        Land(start);
        bool ok = true;
        while (ok && currentFrame_ < start)
            ok = SkipFrame();
        int64_t index;
        while (ok && currentFrame_ < frame)
            ok = DecodeFrame(pcm_, &index);
        if (ok)
            return;
    }
}

void LMpegLayer3Decoder::CompleteFrameIndex()
{
    pos_ = dataStart_;
    currentFrame_ = 0;
    while (SkipFrame()) {
    }
    pos_ = dataStart_;
    currentFrame_ = 0;
}

LMpegFrameDecoder* MakeMpegLayer3Decoder(MP3FileSource& source)
{
    return new (std::nothrow) LMpegLayer3Decoder(source.Reader(), source.Info());
}
