/*
 * Plays Creative Voice files as float frames. OpenVocFile walks the block chain once and turns it
 * into a list of entries, sound or silence, each with its repeat count; the VocFileSource built
 * from that list takes over the descriptor and reads data when asked. Read limits a request to the
 * length and calls Pump, which cuts it at entry borders and passes the pieces to the PCM or ADPCM
 * decoder. The cursor entry_, repetition_ and offset_ moves with each piece. ADPCM also carries a
 * predictor from piece to piece, so after a jump Read first replays from the start.
 */
#include "audio/io/voc/voc_file.h"

#include "audio/io/wave/sound_file_source.h"
#include "core/files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kHeaderBytes = 26;

bool ReadFullyAt(int fd, uint64_t offset, uint8_t* out, uint64_t count)
{
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, out + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += uint64_t(n);
    }
    return true;
}

bool IsAdpcm(uint16_t codec)
{
    return codec == kVocAdpcm4 || codec == kVocAdpcm26 || codec == kVocAdpcm2 || codec == kVocAdpcm16;
}

// Codes per data byte of the 8-bit ADPCM variants.
int CodesPerByte(uint16_t codec)
{
    return codec == kVocAdpcm4 ? 2 : codec == kVocAdpcm26 ? 3 : 4;
}

// The code at position `index` of a byte, most significant first: sign and
// magnitude.
void Code8(uint16_t codec, uint8_t byte, int index, bool* negative, int* magnitude)
{
    switch (codec) {
    case kVocAdpcm4: {
        // Byte 0xA3 holds 1010 and 0011: the first code is minus 2, the second plus 3.
        const int nibble = index == 0 ? byte >> 4 : byte & 15;
        *negative = (nibble & 8) != 0;
        *magnitude = nibble & 7;
        return;
    }
    case kVocAdpcm26: {
        // Three codes share the byte as 3, 3 and 2 bits, so the last has a single magnitude bit.
        // 0xB6 is 101 101 10: minus 1, minus 1 and a negative zero.
        static const int kSign[3] = {7, 4, 1};
        static const int kShift[3] = {5, 2, 0};
        static const int kMask[3] = {3, 3, 1};
        *negative = (byte >> kSign[index] & 1) != 0;
        *magnitude = byte >> kShift[index] & kMask[index];
        return;
    }
    default: {
        const int sign = 7 - 2 * index;
        *negative = (byte >> sign & 1) != 0;
        *magnitude = byte >> (sign - 1) & 1;
        return;
    }
    }
}

// Centres the unsigned 8-bit predictor: 128 gives 0, 0 gives just below -1 and 255 about 0.992.
float Adpcm8Sample(int32_t p)
{
    return float(p * 256 - 32768) / 32767.0f;
}

// Step factors in 256ths, by code magnitude: 230 shrinks the step to about 0.9 of itself, 614
// grows it to about 2.4 times.
constexpr int32_t kAdpcm16Adapt[8] = {230, 230, 230, 230, 307, 409, 512, 614};

} // namespace

uint64_t VocSampleCount(uint16_t codec, uint64_t n)
{
    switch (codec) {
    case kVocAdpcm4:
        // The reference byte is itself a sample and each later byte holds two codes: 10 bytes give
        // 1 + 2 * 9 = 19. The test for 0 keeps the unsigned subtraction from wrapping.
        return n == 0 ? 0 : 2 * n - 1;
    case kVocAdpcm26:
        return n == 0 ? 0 : 3 * n - 2;
    case kVocAdpcm2:
        return n == 0 ? 0 : 4 * n - 3;
    case kVocSigned16:
        return n / 2;
    case kVocAdpcm16:
        return 2 * n;
    default:
        return n;
    }
}

// Takes ownership of fd. An unusable rate or channel count is replaced, so that divisions by
// channels_ never meet 0, and the body then marks the stream as bad.
VocFileSource::VocFileSource(int fd, int32_t rate, uint16_t codec, uint8_t channels, float peakBound,
                             std::vector<VocBlockEntry> entries)
    : LSoundSourceBase(rate < 1 ? 44100 : rate, channels == 0 ? 1 : channels, peakBound), fd_(fd),
      codec_(codec), entries_(std::move(entries)), adpcm_(channels_)
{
    if (rate < 1 || channels == 0)
        SetStatus(kStreamBadFormat);
    uint64_t samples = 0;
    for (const VocBlockEntry& e : entries_)
        samples += uint64_t(e.repeatCount + 1) * e.sampleCount;
    // Rounds the total down once, while EntryFrames rounds each entry, so the entries may run out
    // before length_; Pump fills the difference with silence.
    length_ = LSoundTime(samples / channels_);
}

VocFileSource::~VocFileSource()
{
    if (fd_ >= 0)
        close(fd_);
}

LSoundTime VocFileSource::EntryFrames(size_t entry) const
{
    return LSoundTime(entries_[entry].sampleCount / channels_);
}

void VocFileSource::Advance()
{
    offset_ = 0;
    if (repetition_ < entries_[entry_].repeatCount) {
        ++repetition_;
        return;
    }
    ++entry_;
    repetition_ = 0;
}

void VocFileSource::ReadEntry(uint64_t offset, uint8_t* out, uint64_t count)
{
    // Bytes past the entry's data stay 0, so a decoder may ask for more than the entry holds.
    std::memset(out, 0, count);
    const VocBlockEntry& e = entries_[entry_];
    if (fd_ < 0 || offset >= e.dataSize)
        return;
    const uint64_t n = std::min<uint64_t>(count, e.dataSize - offset);
    // A file shorter than its blocks promise reads as silence where bytes are missing.
    if (!ReadFullyAt(fd_, e.dataOffset + offset, out, n))
        std::memset(out, 0, n);
}

// The caller keeps the span within one play of one entry. A codec without a conversion here yields
// silence rather than an error.
void VocFileSource::ProducePcm(float* out, LSoundTime frames)
{
    const VocBlockEntry& e = entries_[entry_];
    const uint64_t count = uint64_t(frames) * channels_;
    if (e.silence || !(codec_ == kVocUnsigned8 || codec_ == kVocSigned16 || codec_ == kVocALaw ||
                       codec_ == kVocMuLaw)) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    const uint64_t width = codec_ == kVocSigned16 ? 2 : 1;
    bytes_.resize(count * width);
    ReadEntry(uint64_t(offset_) * channels_ * width, bytes_.data(), bytes_.size());
    switch (codec_) {
    case kVocUnsigned8:
        ConvertSamples(LSampleLayout::kUnsigned8, out, bytes_.data(), count);
        break;
    case kVocALaw:
        ConvertSamples(LSampleLayout::kALaw, out, bytes_.data(), count);
        break;
    case kVocMuLaw:
        ConvertSamples(LSampleLayout::kMuLaw, out, bytes_.data(), count);
        break;
    default:
        for (uint64_t i = 0; i < count; ++i)
            out[i] = float(int16_t(bytes_[2 * i] | bytes_[2 * i + 1] << 8)) / 32767.0f;
        break;
    }
}

void VocFileSource::ProduceAdpcm(float* out, LSoundTime frames)
{
    const VocBlockEntry& e = entries_[entry_];
    const uint64_t ch = channels_;
    if (e.silence) {
        std::fill(out, out + uint64_t(frames) * ch, 0.0f);
        return;
    }
    // The first sound entry, on its first play, opens with each channel's
    // reference (the predictor to start from); every other play continues
    // the predictor and has codes from its first byte.
    const bool hasReference = entry_ == FirstSoundEntry() && repetition_ == 0;
    if (hasReference && offset_ == 0 && !referenceTaken_) {
        std::vector<uint8_t> ref(ch * (codec_ == kVocAdpcm16 ? 2 : 1));
        ReadEntry(0, ref.data(), ref.size());
        for (uint64_t c = 0; c < ch; ++c) {
            adpcm_[c].predictor = codec_ == kVocAdpcm16 ? int16_t(ref[2 * c] | ref[2 * c + 1] << 8) : ref[c];
            // In the 16-bit codec a step of 0 makes the first code add no difference; the clamp
            // after it lifts the step to 511.
            adpcm_[c].step = 0;
        }
        referenceTaken_ = true;
    }
    if (codec_ == kVocAdpcm16) {
        // 16-bit words interleaved by channel, four codes each, most
        // significant nibble first; the reference word is not a sample.
        const uint64_t skip = hasReference ? 1 : 0;
        const uint64_t first = uint64_t(offset_);
        // With a reference, 4 frames from offset 6 need codes 6 to 9, so words 2 and 3 of each
        // channel. Code 6 is in word 1 + 6 / 4 = 2, and its shift is 12 - 4 * 2 = 4.
        const uint64_t firstWord = skip + first / 4;
        const uint64_t lastWord = skip + (first + uint64_t(frames) - 1) / 4;
        bytes_.resize((lastWord - firstWord + 1) * ch * 2);
        ReadEntry(firstWord * ch * 2, bytes_.data(), bytes_.size());
        for (LSoundTime f = 0; f < frames; ++f) {
            const uint64_t code = first + uint64_t(f);
            const uint64_t word = skip + code / 4 - firstWord;
            const int shift = 12 - 4 * int(code % 4);
            for (uint64_t c = 0; c < ch; ++c) {
                const uint8_t* w = bytes_.data() + (word * ch + c) * 2;
                const int nibble = (w[0] | w[1] << 8) >> shift & 15;
                const int m = nibble & 7;
                AdpcmChannel& a = adpcm_[c];
                const int32_t diff = int16_t((a.step * (2 * m + 1)) / 8);
                // The predictor decays by 254/256 before the difference is added. From 1000 with
                // step 511 and code 3: 992 + 447 = 1439, and the step, 459 after scaling, is
                // clamped back to 511.
                const int32_t p = (a.predictor * 254) / 256 + ((nibble & 8) ? -diff : diff);
                a.predictor = std::clamp(p, -32769, 32767);
                a.step = std::clamp((a.step * kAdpcm16Adapt[m]) >> 8, 511, 32767);
                out[uint64_t(f) * ch + c] = float(a.predictor) / 32767.0f;
            }
        }
        return;
    }

    // 8-bit codes, bytes interleaved by channel; with a reference, frame 0
    // is the reference and frame f the code f - 1 after it.
    const uint64_t k = uint64_t(CodesPerByte(codec_));
    const uint64_t base = hasReference ? 1 : 0;
    const uint64_t firstFrame = uint64_t(offset_);
    const uint64_t lastFrame = firstFrame + uint64_t(frames) - 1;
    // The reference frame has no code, hence the guard against unsigned wrap. For 4-bit codes with
    // a reference, 5 frames from offset 4 need codes 3 to 7, which are bytes 2 to 4 of each
    // channel.
    const uint64_t firstCode = firstFrame >= base ? firstFrame - base : 0;
    const uint64_t lastCode = lastFrame >= base ? lastFrame - base : 0;
    const uint64_t firstByte = base + firstCode / k;
    bytes_.resize((base + lastCode / k - firstByte + 1) * ch);
    ReadEntry(firstByte * ch, bytes_.data(), bytes_.size());
    for (LSoundTime f = 0; f < frames; ++f) {
        const uint64_t frame = firstFrame + uint64_t(f);
        for (uint64_t c = 0; c < ch; ++c) {
            AdpcmChannel& a = adpcm_[c];
            if (frame < base) {
                out[uint64_t(f) * ch + c] = Adpcm8Sample(a.predictor);
                continue;
            }
            const uint64_t code = frame - base;
            const uint8_t byte = bytes_[(base + code / k - firstByte) * ch + c];
            bool negative = false;
            int m = 0;
            Code8(codec_, byte, int(code % k), &negative, &m);
            // The 2-bit variant has a single magnitude bit, so its possible moves are 4, 8, 16 and
            // 32.
            const int shift = codec_ == kVocAdpcm2 ? a.step + 2 : a.step;
            const int32_t delta = m << shift;
            a.predictor = std::clamp(a.predictor + (negative ? -delta : delta), 0, 255);
            // The step adapts after the sample is formed: 4-bit codes widen it from magnitude 5
            // and narrow it at 0, while the other variants widen it at any nonzero magnitude.
            if (codec_ == kVocAdpcm4)
                a.step += m >= 5 ? 1 : (m == 0 ? -1 : 0);
            else
                a.step += m != 0 ? 1 : -1;
            a.step = std::clamp(a.step, 0, 3);
            out[uint64_t(f) * ch + c] = Adpcm8Sample(a.predictor);
        }
    }
}

// With nothing but silence it returns the entry count, which matches no entry.
size_t VocFileSource::FirstSoundEntry() const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].silence)
            return i;
    return entries_.size();
}

void VocFileSource::Produce(float* out, LSoundTime frames)
{
    if (IsAdpcm(codec_))
        ProduceAdpcm(out, frames);
    else
        ProducePcm(out, frames);
}

void VocFileSource::Pump(float* out, LSoundTime frames)
{
    LSoundTime done = 0;
    while (done < frames && entry_ < entries_.size()) {
        const LSoundTime entryFrames = EntryFrames(entry_);
        // Skips entries of no frames: ProduceAdpcm takes its last frame as start plus count minus
        // one and needs a count of at least one.
        if (offset_ >= entryFrames) {
            Advance();
            continue;
        }
        const LSoundTime chunk = std::min(frames - done, entryFrames - offset_);
        Produce(out + uint64_t(done) * channels_, chunk);
        offset_ += chunk;
        done += chunk;
        // Advancing at once leaves the cursor at the start of the next play, the same place Seek
        // computes, so seeking an ADPCM stream to where it already stands needs no replay.
        if (offset_ >= entryFrames)
            Advance();
    }
    std::fill(out + uint64_t(done) * channels_, out + uint64_t(frames) * channels_, 0.0f);
}

// A predictor depends on the codes before it, so a position is reached by decoding from the start
// and dropping the output; the cost grows with the distance from the start.
void VocFileSource::ReplayAdpcmTo(LSoundTime frame)
{
    entry_ = 0;
    offset_ = 0;
    repetition_ = 0;
    referenceTaken_ = false;
    for (AdpcmChannel& a : adpcm_)
        a = AdpcmChannel();
    std::vector<float> scratch(size_t(kStreamBlockFrames) * channels_);
    for (LSoundTime at = 0; at < frame;) {
        const LSoundTime n = std::min<LSoundTime>(kStreamBlockFrames, frame - at);
        Pump(scratch.data(), n);
        at += n;
    }
    adpcmAt_ = frame;
}

void VocFileSource::Read(float* out, LSoundTime frames)
{
    if (!out || frames <= 0)
        return;
    const LSoundTime avail = position_ < length_ ? std::min(frames, length_ - position_) : 0;
    if (avail > 0 && IsAdpcm(codec_) && adpcmAt_ != position_)
        ReplayAdpcmTo(position_);
    Pump(out, avail);
    std::fill(out + uint64_t(avail) * channels_, out + uint64_t(frames) * channels_, 0.0f);
    position_ += frames;
    // After a short read the decoder no longer stands at position_; -1 matches no position and
    // forces a replay if playback returns inside the length.
    adpcmAt_ = avail == frames ? position_ : -1;
}

// For ADPCM this moves only the cursor; the predictor is brought into line by the next Read.
void VocFileSource::Seek(LSoundTime frame)
{
    frame = std::max<LSoundTime>(frame, 0);
    position_ = frame;
    // Positions inside a repeated entry land inside one repetition.
    LSoundTime before = 0;
    entry_ = entries_.empty() ? 0 : entries_.size() - 1;
    offset_ = 0;
    repetition_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const LSoundTime frames = EntryFrames(i);
        const LSoundTime total = frames * (entries_[i].repeatCount + 1);
        if (before + total > frame) {
            entry_ = i;
            const LSoundTime inside = frame - before;
            // With 100 frames and repeatCount 2 in the first entry, frame 250 lands in play 2,
            // counted from 0, at offset 50.
            repetition_ = frames > 0 ? int32_t(inside / frames) : 0;
            offset_ = frames > 0 ? inside % frames : 0;
            return;
        }
        before += total;
    }
    if (!entries_.empty()) {
        // At or past the end: nothing more plays.
        entry_ = entries_.size();
    }
}

void OpenVocFile(LSoundSource& out, const char* path)
{
    auto fail = [&](int fd, uint8_t status) {
        if (fd >= 0)
            close(fd);
        auto* failed = new LNullSoundSource(status);
        out = LSoundSource(failed);
    };
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(-1, kStreamCannotOpen);
    uint8_t header[kHeaderBytes];
    if (!ReadFullyAt(fd, 0, header, sizeof header))
        return fail(fd, kStreamBadFormat);
    // This other signature would fail the next test as well; testing it first gives it a status of
    // its own.
    if (std::memcmp(header + 6, "_VOC_File", 9) == 0)
        return fail(fd, kStreamWrongSignature);
    if (std::memcmp(header, "Creative Voice File", 19) != 0)
        return fail(fd, kStreamBadFormat);

    // Blocks claim up to 16 MB each; only bytes the file holds are data.
    auto held = [&](uint64_t offset, uint64_t size) { return CapAtFileEnd(fd, int64_t(offset), size); };

    int32_t rate = 0;
    uint16_t codec = kVocCodecUnset;
    uint8_t channels = 1;
    int32_t repeat = 0;
    // Not stated by the older blocks: the unknown bound, never 0.
    float peak = kPeakBoundUnknown;
    std::vector<VocBlockEntry> entries;
    uint64_t pos = kHeaderBytes;
    auto add = [&](uint64_t offset, uint64_t size, uint64_t count, bool silence) {
        VocBlockEntry e;
        e.dataOffset = uint32_t(offset);
        e.dataSize = uint32_t(size);
        e.sampleCount = count;
        e.repeatCount = repeat;
        e.silence = silence;
        entries.push_back(e);
    };
    for (;;) {
        uint8_t type = 0;
        uint8_t lengthBytes[3];
        if (!ReadFullyAt(fd, pos, &type, 1) || type == 0)
            break;
        if (!ReadFullyAt(fd, pos + 1, lengthBytes, 3))
            break;
        const uint64_t length = uint64_t(lengthBytes[0]) | uint64_t(lengthBytes[1]) << 8 |
                                uint64_t(lengthBytes[2]) << 16;
        // Only the end-of-repeat block may be empty; another empty block ends the walk with the
        // entries found so far.
        if (length == 0 && type != 7)
            break;
        const uint64_t body = pos + 4;
        uint8_t b[12] = {};
        switch (type) {
        case 1:
            // This break leaves the switch, not the loop: a block too short for its fields is
            // stepped over.
            if (length < 2 || !ReadFullyAt(fd, body, b, 2))
                break;
            // The first block to state a rate or codec wins, so a type 8 block ahead of this one
            // overrides it. A byte of 165 gives 1000000 / 91 = 10989 Hz.
            if (rate == 0)
                rate = 1000000 / (256 - b[0]);
            if (codec == kVocCodecUnset)
                codec = b[1];
            add(body + 2, held(body + 2, length - 2), VocSampleCount(codec, held(body + 2, length - 2)),
                false);
            break;
        case 2:
            add(body, held(body, length), VocSampleCount(codec, held(body, length)), false);
            break;
        case 3:
            if (length < 3 || !ReadFullyAt(fd, body, b, 3))
                break;
            if (rate == 0)
                rate = 1000000 / (256 - b[2]);
            add(body, uint64_t(b[0] | b[1] << 8) + 1, uint64_t(b[0] | b[1] << 8) + 1, true);
            break;
        case 6:
            // The count is of extra plays: 2 makes the entries that follow play three times, until
            // type 7 clears it.
            if (length >= 2 && ReadFullyAt(fd, body, b, 2))
                repeat = b[0] | b[1] << 8;
            break;
        case 7:
            repeat = 0;
            break;
        case 8:
            if (length < 4 || !ReadFullyAt(fd, body, b, 4))
                break;
            channels = uint8_t(b[3] + 1);
            // A stereo byte of 255 wraps to 0 channels: a bad file, not a rate.
            if (channels == 0)
                return fail(fd, kStreamBadFormat);
            // The 16-bit value covers the channels together: stereo with 62636 gives 256000000 /
            // (2 * 2900) = 44137 Hz per channel.
            if (rate == 0)
                rate = int32_t(256000000 / (int64_t(channels) * (65536 - (b[0] | b[1] << 8))));
            if (codec == kVocCodecUnset)
                codec = b[2];
            break;
        case 9:
            if (length < 12 || !ReadFullyAt(fd, body, b, 12))
                break;
            channels = b[5];
            if (rate == 0) {
                const uint32_t stated = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                        uint32_t(b[3]) << 24;
                // Beyond what a rate can be: the stream reports a bad format.
                rate = stated > uint32_t(INT32_MAX) ? -1 : int32_t(stated);
            }
            if (codec == kVocCodecUnset)
                codec = uint16_t(b[6] | b[7] << 8);
            peak = 32767.0f * 16.0f;
            add(body + 12, held(body + 12, length - 12), VocSampleCount(codec, held(body + 12, length - 12)),
                false);
            break;
        default:
            break;
        }
        if (entries.size() > size_t(kVocMaxEntries))
            return fail(fd, kVocTooManyBlocks);
        // The stated length is used, not the capped one; past the end of the file the next read
        // fails and the loop stops.
        pos = body + length;
    }
    if (entries.empty())
        return fail(fd, kStreamBadFormat);
    // The source owns fd from here. If no block stated a rate it is still 0, which the constructor
    // marks as a bad format.
    out = LSoundSource(new VocFileSource(fd, rate, codec, channels, peak, std::move(entries)));
}
