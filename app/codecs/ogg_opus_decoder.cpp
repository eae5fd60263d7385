/*
 * Turns an Ogg Opus file into a 48 kHz WAV in one pass. DecodeOpusFile reads small blocks into the
 * Ogg sync layer, takes pages from it, feeds them to a single logical stream and takes packets
 * from that. LinkState tells which packet comes next: the first goes through ParseOpusHead and
 * creates the decoder, the second is the tags, and the rest are audio that is trimmed, scaled,
 * reordered and written. Errors set one flag and fall through to a common cleanup, which also
 * decides whether the output stays.
 */
#include "app/codecs/ogg_opus_decoder.h"

#include "app/codecs/loaded_libraries.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/stream/sound_sink.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kOpusSetGain = 4034;
constexpr int kOpusUnimplemented = -5;
// 5760 frames are 120 ms at 48 kHz, the longest an Opus packet may last, so a valid packet fits
// the decode buffer whole.
constexpr int kMaxFrames = 5760;

// The decoded audio goes into a 16-bit WAV through the shared wave sink,
// dithered as any reduction to 16 bits.
class TempWaveWriter
{
public:
    TempWaveWriter(const char* path, int channels)
    {
        CreateWaveSink(&sink_, path, 48000, uint8_t(channels), 16, true);
    }
    bool Write(const float* samples, int frames)
    {
        sink_->Write(samples, frames);
        return !sink_->HasFailed();
    }
    // Releasing the sink writes the final header.
    bool Close()
    {
        if (sink_.IsEmpty())
            return ok_;
        // The failure flag is read before Release because the sink is gone afterwards. ok_ keeps
        // the result, so a second Close, such as the destructor's, returns the same answer.
        ok_ = !sink_->HasFailed();
        sink_.Release();
        return ok_;
    }
    ~TempWaveWriter() { Close(); }

private:
    LSoundSink sink_;
    bool ok_ = false;
};

// The page's last lacing value: 255 means its last packet goes on.
bool PageEndsWithContinuedPacket(const LOggPage& page)
{
    // Byte 26 of an Ogg page header counts the lacing values that follow from byte 27; with 3
    // segments the last one is header[29]. A packet of exactly 510 bytes is laced 255, 255, 0, so
    // a finished packet never ends in 255.
    int segments = page.headerLength > 26 ? page.header[26] : 0;
    return segments > 0 && page.header[27 + segments - 1] == 255;
}

// State of the link being decoded. packetCount selects the stage: 0 is the identification header,
// 1 the tags, 2 and above audio. There is no destructor, so DecodeOpusFile must call
// DestroyDecoder on its way out; the pointer is nulled there, which makes repeated calls harmless.
struct LinkState
{
    int serial = 0;
    int64_t packetCount = 0;
    bool hasHeader = false;
    bool hasTags = false;
    bool endOfStream = false;
    LOpusMSDecoder* decoder = nullptr;
    int channels = 0;
    int preSkip = 0;
    int64_t decoded = 0; // 48 kHz frames of the link so far, pre-skip included
    float gainFactor = 1.0f;
    const uint8_t* waveOrder = nullptr; // source channel of each WAV channel, or none

    void DestroyDecoder()
    {
        if (decoder)
            gOpus.opus_multistream_decoder_destroy(decoder);
        decoder = nullptr;
    }
};

// Mapping family 1 puts its channels in Vorbis order (L C R ..., LFE last); a
// WAV holds them in its own (L R C LFE ...), as the reference decoder writes them.
const uint8_t* VorbisToWaveOrder(int family, int channels)
{
    // Indexed by channels - 3; the unused tail of a shorter row is zero and is not read. In the
    // 6-channel row entry 3 is 5: the WAV's fourth channel, LFE, takes the decoder's sixth.
    static const uint8_t kOrders[6][8] = {
        {0, 2, 1},                   // 3: L C R
        {0, 1, 2, 3},                // 4: FL FR RL RR
        {0, 2, 1, 3, 4},             // 5: FL C FR RL RR
        {0, 2, 1, 5, 3, 4},          // 6: FL C FR RL RR LFE
        {0, 2, 1, 6, 5, 3, 4},       // 7: FL C FR SL SR RC LFE
        {0, 2, 1, 7, 5, 6, 3, 4},    // 8: FL C FR SL SR RL RR LFE
    };
    return family == 1 && channels >= 3 && channels <= 8 ? kOrders[channels - 3] : nullptr;
}

void ReorderFrames(float* samples, int frames, int channels, const uint8_t* order)
{
    // The frame is copied first because the permutation is written back in place. Eight entries
    // are enough, as VorbisToWaveOrder gives an order only for 3 to 8 channels.
    float frame[8];
    for (int f = 0; f < frames; ++f, samples += channels) {
        std::copy(samples, samples + channels, frame);
        for (int c = 0; c < channels; ++c)
            samples[c] = frame[order[c]];
    }
}

} // namespace

bool ParseOpusHead(const unsigned char* d, long length, LOpusHead* head)
{
    if (length < 19 || memcmp(d, "OpusHead", 8) != 0)
        return false;
    head->version = d[8];
    head->channels = d[9];
    // Fields are little-endian whatever the host: bytes 0x38 0x01 give a pre-skip of 312.
    head->preSkip = uint16_t(d[10] | d[11] << 8);
    head->gain = int16_t(d[16] | d[17] << 8);
    head->family = d[18];
    if (head->version > 15 || head->channels == 0)
        return false;
    long parsed = 19;
    if (head->family != 0) {
        if (length < 21)
            return false;
        head->streams = d[19];
        head->coupled = d[20];
        // Each coupled stream decodes to two channels and each other stream to one, so streams +
        // coupled is the number of decoded channels. With 4 streams of which 2 are coupled, the
        // mapping may use indices 0 to 5, or 255 for a silent channel.
        if (head->streams == 0 || head->coupled > head->streams || head->streams + head->coupled > 255)
            return false;
        parsed = 21 + head->channels;
        if (length < parsed)
            return false;
        for (int i = 0; i < head->channels; ++i) {
            head->mapping[i] = d[21 + i];
            if (head->mapping[i] != 255 && head->mapping[i] >= head->streams + head->coupled)
                return false;
        }
    } else {
        if (head->channels > 2)
            return false;
        head->streams = 1;
        head->coupled = head->channels == 2 ? 1 : 0;
        head->mapping[0] = 0;
        head->mapping[1] = 1;
    }
    // Versions 0 and 1 must have exactly the parsed length, which is 19 bytes for family 0 and 27
    // for six mapped channels. Higher versions up to 15 may carry further bytes, which are
    // ignored.
    if (head->version <= 1 && length != parsed)
        return false;
    return true;
}

int DecodeOpusFile(LTaskContext* task, const char* path, const char* tempPath)
{
    if (!LoadOpusLibrary() || !LoadOggLibrary())
        return 2;
    // Read-only: decoding must neither need write access nor create a missing file.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 2;
    flock(fd, LOCK_SH | LOCK_NB);
    const char* name = strrchr(path, '/');
    std::string line = std::string("Decoding ") + (name ? name + 1 : path);
    task->SetStatusText(line.c_str(), 0);
    task->SetStatusText("Please wait...", 1);
    struct stat st;
    // An empty file or a failed fstat counts as size 1, so the progress division below has no zero
    // divisor.
    double size = fstat(fd, &st) == 0 && st.st_size > 0 ? double(st.st_size) : 1.0;

    LOggSyncState sync;
    LOggStreamState stream;
    gOgg.ogg_sync_init(&sync);
    bool streamStarted = false;
    int streamSerial = 0;
    LinkState link;
    TempWaveWriter* writer = nullptr;
    int writerChannels = 0;
    std::vector<float> buffer;
    bool failed = false;
    double bytesRead = 0;

    while (!failed && !task->IsCancelled()) {
        char* space = gOgg.ogg_sync_buffer(&sync, 200);
        ssize_t n = read(fd, space, 200);
        if (n <= 0)
            break;
        gOgg.ogg_sync_wrote(&sync, long(n));
        bytesRead += double(n);
        LOggPage page;
        // Any result but 1 means that no whole page is ready yet, and control goes back to reading
        // more bytes.
        while (!failed && gOgg.ogg_sync_pageout(&sync, &page) == 1) {
            int serial = gOgg.ogg_page_serialno(&page);
            if (!streamStarted) {
                gOgg.ogg_stream_init(&stream, serial);
                streamStarted = true;
                streamSerial = serial;
            } else if (serial != streamSerial) {
                // A new link of a chained file.
                gOgg.ogg_stream_reset_serialno(&stream, serial);
                streamSerial = serial;
            }
            gOgg.ogg_stream_pagein(&stream, &page);
            // The last page's granule position marks where the audio ends
            // (RFC 7845 4.5), for every packet that page completes: the
            // encoder's padding beyond it is dropped.
            const bool lastPage = page.headerLength > 5 && (page.header[5] & 4) != 0;
            const int64_t endGranule = lastPage ? gOgg.ogg_page_granulepos(&page) : -1;
            LOggPacket packet;
            while (!failed && gOgg.ogg_stream_packetout(&stream, &packet) == 1) {
                if (packet.beginOfStream && packet.bytes >= 8 && memcmp(packet.packet, "OpusHead", 8) == 0) {
                    // A new header after a complete one replaces the running link even if its last
                    // page never came. The old decoder is freed here, before the pointer is
                    // overwritten below.
                    if (link.hasHeader && link.hasTags) {
                        link.DestroyDecoder();
                        link.hasHeader = false;
                    }
                    if (!link.hasHeader) {
                        if (link.packetCount > 0 && link.serial == serial) {
                            failed = true; // a new link must change the serial number
                            break;
                        }
                        link.serial = serial;
                        link.hasHeader = true;
                        link.hasTags = false;
                        link.packetCount = 0;
                        link.endOfStream = false;
                    }
                }
                // Audio can't be decoded before its header has been seen, so packets ahead of it
                // are passed over without counting as a failure.
                if (!link.hasHeader || serial != link.serial)
                    break;
                if (link.packetCount == 0) {
                    LOpusHead head;
                    int error = 0;
                    if (!ParseOpusHead(packet.packet, packet.bytes, &head)) {
                        failed = true;
                        break;
                    }
                    link.decoder = gOpus.opus_multistream_decoder_create(48000, head.channels, head.streams,
                                                                         head.coupled, head.mapping, &error);
                    if (!link.decoder || error != 0) {
                        failed = true;
                        break;
                    }
                    link.channels = head.channels;
                    link.preSkip = head.preSkip;
                    link.decoded = 0;
                    link.gainFactor = 1.0f;
                    link.waveOrder = VorbisToWaveOrder(head.family, head.channels);
                    if (head.gain != 0) {
                        int r =
                            gOpus.opus_multistream_decoder_ctl(link.decoder, kOpusSetGain, int(head.gain));
                        // A libopus without the gain control leaves the scaling to the loop below.
                        // The gain is in 1/256 dB, hence the divisor 20 * 256 = 5120: a value of
                        // 1536 is 6 dB, a factor of about 1.995.
                        if (r == kOpusUnimplemented)
                            link.gainFactor = float(std::pow(10.0, head.gain / 5120.0));
                        else if (r != 0) {
                            failed = true;
                            break;
                        }
                    }
                    LOggPacket extra;
                    // The identification header must be alone on its page: a second packet, a gap
                    // (-1) or the start of a continued packet makes the file fail. The tags packet
                    // gets the same check at its end.
                    if (gOgg.ogg_stream_packetout(&stream, &extra) != 0 ||
                        PageEndsWithContinuedPacket(page)) {
                        failed = true;
                        break;
                    }
                    buffer.assign(size_t(link.channels) * kMaxFrames, 0.0f);
                    // Links of one channel count follow each other in one file, so a
                    // chained file keeps all its audio; another count starts anew.
                    if (!writer || writerChannels != link.channels) {
                        // The old writer must go first: its destructor finishes the WAV header at
                        // tempPath, the same path that the new writer then uses.
                        delete writer;
                        writer = new TempWaveWriter(tempPath, link.channels);
                        writerChannels = link.channels;
                    }
                } else if (link.packetCount == 1) {
                    LOggPacket extra;
                    if (gOgg.ogg_stream_packetout(&stream, &extra) != 0 ||
                        PageEndsWithContinuedPacket(page)) {
                        failed = true;
                        break;
                    }
                    link.hasTags = true;
                } else {
                    if (packet.endOfStream)
                        link.endOfStream = true;
                    int frames = gOpus.opus_multistream_decode_float(
                        link.decoder, packet.packet, int32_t(packet.bytes), buffer.data(), kMaxFrames, 0);
                    if (frames < 0) {
                        failed = true;
                        break;
                    }
                    const int64_t before = link.decoded;
                    link.decoded += frames;
                    // The granule position counts pre-skip frames too, as link.decoded does. With
                    // an end of 1312 and two packets of 960, the second starts at 960 and keeps
                    // 1312 - 960 = 352 frames. A packet wholly past the end keeps none.
                    if (endGranule >= 0 && endGranule < link.decoded)
                        frames = int(std::max<int64_t>(0, endGranule - before));
                    size_t samples = size_t(frames) * size_t(link.channels);
                    if (link.gainFactor != 1.0f)
                        for (size_t i = 0; i < samples; ++i)
                            buffer[i] *= link.gainFactor;
                    if (link.waveOrder)
                        ReorderFrames(buffer.data(), frames, link.channels, link.waveOrder);
                    // The pre-skip may span several packets: 1200 frames take all 960 of the first
                    // and 240 of the second. Trimming the end comes before this, so both cuts can
                    // fall in one packet.
                    int skip = link.preSkip < frames ? link.preSkip : frames;
                    link.preSkip -= skip;
                    if (frames > skip &&
                        !writer->Write(buffer.data() + size_t(skip) * link.channels, frames - skip))
                        failed = true;
                }
                link.packetCount++;
            }
            // With the header flag cleared, later packets are passed over until a new
            // identification header starts another link. serial and packetCount stay, as the check
            // for a reused serial number needs them.
            if (link.endOfStream) {
                link.DestroyDecoder();
                link.hasHeader = false;
            }
            task->SetProgress(bytesRead / size);
        }
    }
    link.DestroyDecoder();
    if (streamStarted)
        gOgg.ogg_stream_clear(&stream);
    gOgg.ogg_sync_clear(&sync);
    close(fd);
    bool cancelled = task->IsCancelled();
    bool written = writer && writer->Close();
    delete writer;
    // A failure outranks a cancel, and a file that produced no writer counts as failed. The writer
    // is closed and deleted before this point, so the unlink comes after its last write.
    int status = failed ? 2 : cancelled ? 1 : written ? 0 : 2;
    if (status != 0)
        unlink(tempPath); // a partial decode is of no use to anybody
    return status;
}

void InstallOpusOpenStage()
{
    // The whole set is read, changed in one field and stored again, so the stages of other formats
    // are kept.
    LOpenStages stages = GetOpenStages();
    stages.opus = DecodeOpusFile;
    SetOpenStages(stages);
}
