// The Speex component: a library the program loads at run time and calls by
// name. EncodeSpeex(argc, argv) takes an encoder command line ("speexenc",
// options, input WAV, output file) and writes an Ogg Speex file;
// DecodeSpeex(argc, argv) takes ("speexdec", input, output WAV) and writes a
// 16-bit WAV file. Both answer 0 on success.

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_stereo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Built byte by byte, lowest first, so the result is the same on any host byte order. The caller
// must have four readable bytes at p.
uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLE32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(char(v >> (8 * i)));
}

// The upper half of v is dropped, so a sample of -2 cast to uint16_t goes out as the bytes FE FF.
void PutLE16(std::string& s, uint32_t v)
{
    s.push_back(char(v));
    s.push_back(char(v >> 8));
}

// Appends to out without clearing it, so callers pass an empty vector. An empty file counts as
// success; after a read error, out still holds what came before it.
bool ReadFile(const char* path, std::vector<uint8_t>* out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out->insert(out->end(), buffer, buffer + n);
    // fread answers 0 both at the end and on an error; only ferror tells them apart.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// 16-bit PCM WAV: rate, channels and the samples.
bool ReadWave(const char* path, uint32_t* rate, int* channels, std::vector<int16_t>* samples)
{
    std::vector<uint8_t> b;
    if (!ReadFile(path, &b) || b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(&b[8], "WAVE", 4) != 0)
        return false;
    // The chunks follow the 12 bytes of "RIFF", size and "WAVE". The RIFF size is not consulted;
    // the bytes really read set the limit.
    size_t p = 12;
    bool haveFormat = false;
    while (p + 8 <= b.size()) {
        uint32_t size = LE32(&b[p + 4]);
        const uint8_t* body = &b[p + 8];
        size_t avail = b.size() - (p + 8);
        // The format must come before the samples: a "data" chunk met earlier is passed over like
        // an unknown one.
        if (memcmp(&b[p], "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
            if ((body[0] | body[1] << 8) != 1 || (body[14] | body[15] << 8) != 16)
                return false;
            *channels = body[2] | body[3] << 8;
            *rate = LE32(body + 4);
            haveFormat = true;
        } else if (memcmp(&b[p], "data", 4) == 0 && haveFormat) {
            // A file cut short gives the samples it has, whatever size the chunk states. An odd
            // last byte is dropped: 7 bytes give 3 samples.
            size_t bytes = std::min<size_t>(size, avail) & ~size_t(1);
            samples->resize(bytes / 2);
            for (size_t i = 0; i < samples->size(); ++i)
                (*samples)[i] = int16_t(body[2 * i] | body[2 * i + 1] << 8);
            return *channels >= 1 && *channels <= 2;
        }
        // RIFF pads chunks to even length, so a chunk of 5 bytes moves p on by 8 + 5 + 1 = 14.
        p += 8 + size + (size & 1);
    }
    return false;
}

// Without flush, libogg hands out a page only once enough data has gathered; with flush, it gives
// up all it holds. The page points into the stream's own memory, so each is written before the
// next is asked for.
bool WritePages(ogg_stream_state* os, FILE* f, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        if (fwrite(page.header, 1, size_t(page.header_len), f) != size_t(page.header_len) ||
            fwrite(page.body, 1, size_t(page.body_len), f) != size_t(page.body_len))
            return false;
    }
    return true;
}

} // namespace

// Answers 1 for too few arguments, 2 for an unreadable WAV, 3 if the encoder can't be made, 4 if
// the output can't be opened and 5 for a failed write.
extern "C" __attribute__((visibility("default"))) int EncodeSpeex(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    // Quality starts at -1 because 0 is a real quality; for the numeric options below, 0 stands
    // for "not given".
    int rate = 0, quality = -1, bitrate = 0, vbrMax = 0, abr = 0;
    bool stereo = false, vbr = false;
    int modeId = -1;
    for (int i = 1; i < argc - 2; ++i) {
        const char* a = argv[i];
        // Takes the following argument by moving i on, but never reaches into the two file names:
        // an option with its value left out gets 0.
        auto value = [&]() { return i + 1 < argc - 2 ? atoi(argv[++i]) : 0; };
        if (!strcmp(a, "--rate"))
            rate = value();
        else if (!strcmp(a, "--quality"))
            quality = value();
        else if (!strcmp(a, "--bitrate"))
            bitrate = value();
        else if (!strcmp(a, "--vbr"))
            vbr = true;
        else if (!strcmp(a, "--vbr-max-bitrate"))
            vbrMax = value();
        else if (!strcmp(a, "--abr"))
            abr = value();
        else if (!strcmp(a, "--stereo"))
            stereo = true;
        else if (!strcmp(a, "-n"))
            modeId = SPEEX_MODEID_NB;
        else if (!strcmp(a, "-w"))
            modeId = SPEEX_MODEID_WB;
        else if (!strcmp(a, "-u"))
            modeId = SPEEX_MODEID_UWB;
        // "--agc" and "--denoise" need the separate preprocessor: taken, not applied.
    }
    uint32_t waveRate = 0;
    int channels = 0;
    std::vector<int16_t> pcm;
    if (!ReadWave(argv[argc - 2], &waveRate, &channels, &pcm))
        return 2;
    // A given --rate replaces the WAV's own. Nothing is resampled: the samples are only declared
    // to have that rate.
    if (rate <= 0)
        rate = int(waveRate);
    // The bands lie between the usual rates: 8000 gives narrowband, 16000 wideband, and 32000 or
    // 44100 ultra-wideband.
    if (modeId < 0)
        modeId = rate > 25000 ? SPEEX_MODEID_UWB : rate > 12500 ? SPEEX_MODEID_WB : SPEEX_MODEID_NB;
    // Intensity stereo needs interleaved pairs, which a mono input doesn't have.
    if (channels == 1)
        stereo = false;
    const SpeexMode* mode = speex_lib_get_mode(modeId);
    void* st = speex_encoder_init(mode);
    if (!st)
        return 3;
    int frameSize = 0, lookahead = 0;
    speex_encoder_ctl(st, SPEEX_GET_FRAME_SIZE, &frameSize);
    // Set before the bitrate, since the encoder works out bitrates from its sampling rate. A given
    // bitrate comes after quality and so overrides it.
    speex_encoder_ctl(st, SPEEX_SET_SAMPLING_RATE, &rate);
    if (quality >= 0)
        speex_encoder_ctl(st, SPEEX_SET_QUALITY, &quality);
    if (bitrate > 0)
        speex_encoder_ctl(st, SPEEX_SET_BITRATE, &bitrate);
    if (vbr) {
        int on = 1;
        speex_encoder_ctl(st, SPEEX_SET_VBR, &on);
        if (vbrMax > 0)
            speex_encoder_ctl(st, SPEEX_SET_VBR_MAX_BITRATE, &vbrMax);
    }
    if (abr > 0)
        speex_encoder_ctl(st, SPEEX_SET_ABR, &abr);
    speex_encoder_ctl(st, SPEEX_GET_LOOKAHEAD, &lookahead);

    FILE* out = fopen(argv[argc - 1], "wb");
    if (!out) {
        speex_encoder_destroy(st);
        return 4;
    }
    ogg_stream_state os;
    ogg_stream_init(&os, int(rand()));
    SpeexHeader header;
    speex_init_header(&header, rate, 1, mode);
    // With one frame in a packet, each packet moves the granule position on by exactly one frame.
    header.frames_per_packet = 1;
    header.vbr = vbr ? 1 : 0;
    header.nb_channels = stereo ? 2 : 1;
    int headerSize = 0;
    char* headerBytes = speex_header_to_packet(&header, &headerSize);
    ogg_packet op{};
    op.packet = reinterpret_cast<unsigned char*>(headerBytes);
    op.bytes = headerSize;
    op.b_o_s = 1;
    op.packetno = 0;
    ogg_stream_packetin(&os, &op);
    // ogg_stream_packetin copied the bytes, so the header can go at once. The same copying lets
    // one packet buffer serve the whole encoding loop.
    speex_header_free(headerBytes);
    // Flushed so that the header has the first page to itself, as Ogg requires; the second flush
    // below makes the audio start on a fresh page.
    bool ok = WritePages(&os, out, true);
    // The comment packet is the vendor's length, the vendor text and a count of user comments,
    // here none.
    std::string comments;
    const char* vendor = "Encoded with Speex";
    PutLE32(comments, uint32_t(strlen(vendor)));
    comments += vendor;
    PutLE32(comments, 0);
    op = ogg_packet{};
    op.packet = reinterpret_cast<unsigned char*>(comments.data());
    op.bytes = long(comments.size());
    op.packetno = 1;
    ogg_stream_packetin(&os, &op);
    ok = ok && WritePages(&os, out, true);

    SpeexBits bits;
    speex_bits_init(&bits);
    const size_t frames = pcm.size() / size_t(channels);
    // Rounded up, with room for the lookahead, so that the last real samples get through the
    // encoder's delay. For 1000 frames, a lookahead of 40 and a frame size of 160: 1199 / 160
    // gives 7 packets, which hold 1120.
    const size_t packets = (frames + size_t(lookahead) + size_t(frameSize) - 1) / size_t(frameSize);
    std::vector<spx_int16_t> input(size_t(frameSize) * 2);
    std::vector<char> packet(4096);
    for (size_t k = 0; ok && k < std::max<size_t>(packets, 1); ++k) {
        // Positions past the end of the input are filled with silence.
        for (int i = 0; i < frameSize; ++i) {
            size_t f = k * size_t(frameSize) + size_t(i);
            for (int c = 0; c < channels; ++c)
                input[size_t(i * channels + c)] = f < frames ? pcm[f * size_t(channels) + size_t(c)] : 0;
        }
        speex_bits_reset(&bits);
        // Must come before the encode call: it puts the stereo information into the bits and mixes
        // the input down to mono in place, which is what speex_encode_int then reads.
        if (stereo)
            speex_encode_stereo_int(input.data(), frameSize, &bits);
        speex_encode_int(st, input.data(), &bits);
        int bytes = speex_bits_write(&bits, packet.data(), int(packet.size()));
        op = ogg_packet{};
        op.packet = reinterpret_cast<unsigned char*>(packet.data());
        op.bytes = bytes;
        // Numbers 0 and 1 went to the header and the comments.
        op.packetno = ogg_int64_t(k + 2);
        const bool last = k + 1 >= packets;
        op.e_o_s = last ? 1 : 0;
        // Granule positions count decoded samples, the encoder's lookahead left out.
        int64_t granule = int64_t((k + 1) * size_t(frameSize)) - lookahead;
        // The last position is the true length, so a decoder can tell padding from sound: 1000 in
        // the example above, where the plain count would give 1120 - 40 = 1080.
        if (last)
            granule = int64_t(frames);
        // Kept from going negative because Ogg reads -1 as "no packet ends on this page".
        op.granulepos = granule < 0 ? 0 : granule;
        ogg_stream_packetin(&os, &op);
        ok = WritePages(&os, out, last);
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(st);
    ogg_stream_clear(&os);
    // Buffered data may reach the disk only here, so a full disk can first show up in fclose.
    if (fclose(out) != 0)
        ok = false;
    return ok ? 0 : 5;
}

extern "C" __attribute__((visibility("default"))) int DecodeSpeex(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    std::vector<uint8_t> file;
    if (!ReadFile(argv[1], &file))
        return 2;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes to the sync layer in one piece, so the page loop never has to ask for
    // more.
    char* buffer = ogg_sync_buffer(&sync, long(file.size()));
    memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_stream_state os;
    bool streamReady = false;
    void* st = nullptr;
    SpeexBits bits;
    speex_bits_init(&bits);
    SpeexStereoState* stereo = speex_stereo_state_init();
    SpeexCallback callback;
    int rate = 0, channels = 1, frameSize = 0, framesPerPacket = 1, lookahead = 0, extraHeaders = 0;
    int64_t lastGranule = 0;
    std::vector<int16_t> out;
    int packetIndex = 0;
    bool ok = true;
    ogg_page page;
    // The trimming is speexdec's: a page whose granule advances less than its
    // packets hold starts with the encoder's delay, dropped with the decoder's
    // lookahead from its first frame; the end-of-stream page's shortfall is
    // cut from its last packet.
    while (ok && ogg_sync_pageout(&sync, &page) == 1) {
        // The stream takes the serial number of the first page; pagein then refuses pages of any
        // other stream, and they are passed over.
        if (!streamReady) {
            ogg_stream_init(&os, ogg_page_serialno(&page));
            streamReady = true;
        }
        if (ogg_stream_pagein(&os, &page) != 0)
            continue;
        const int pagePackets = ogg_page_packets(&page);
        const int64_t granule = ogg_page_granulepos(&page);
        int64_t skip = 0;
        // frameSize is 0 until the header packet is read, so nothing is trimmed before that. Ten
        // packets of 160 with an advance of 1560 give a skip of 40. The sign picks the end to
        // trim: positive the start, negative the tail.
        if (granule > 0 && frameSize > 0) {
            skip = int64_t(frameSize) * pagePackets * framesPerPacket - (granule - lastGranule);
            if (ogg_page_eos(&page))
                skip = -skip;
        }
        // A page on which no packet ends has granule -1 and must not disturb the running position.
        if (granule >= 0)
            lastGranule = granule;
        int packetOnPage = 0;
        ogg_packet op;
        while (ok && ogg_stream_packetout(&os, &op) == 1) {
            if (packetIndex == 0) {
                SpeexHeader* h = speex_packet_to_header(reinterpret_cast<char*>(op.packet), int(op.bytes));
                if (!h || h->mode < 0 || h->mode >= SPEEX_NB_MODES) {
                    ok = false;
                    if (h)
                        speex_header_free(h);
                    break;
                }
                rate = h->rate;
                channels = h->nb_channels == 2 ? 2 : 1;
                framesPerPacket = h->frames_per_packet > 0 ? h->frames_per_packet : 1;
                extraHeaders = h->extra_headers > 0 ? h->extra_headers : 0;
                st = speex_decoder_init(speex_lib_get_mode(h->mode));
                speex_header_free(h);
                if (!st) {
                    ok = false;
                    break;
                }
                speex_decoder_ctl(st, SPEEX_GET_FRAME_SIZE, &frameSize);
                speex_decoder_ctl(st, SPEEX_SET_SAMPLING_RATE, &rate);
                speex_decoder_ctl(st, SPEEX_GET_LOOKAHEAD, &lookahead);
                // The stereo information travels inside the speech bits. The handler stores it in
                // `stereo`, from which speex_decode_stereo_int later spreads the mono frame over
                // two channels.
                if (channels == 2) {
                    callback.callback_id = SPEEX_INBAND_STEREO;
                    callback.func = speex_std_stereo_request_handler;
                    callback.data = stereo;
                    speex_decoder_ctl(st, SPEEX_SET_HANDLER, &callback);
                }
            } else if (packetIndex >= 2 + extraHeaders) {
                // Packet 1 holds the comments and any extra headers follow, so with none of those
                // the audio starts at packet 2.
                ++packetOnPage;
                speex_bits_read_from(&bits, reinterpret_cast<char*>(op.packet), int(op.bytes));
                // Twice the frame size, because the stereo step widens the mono frame in place.
                std::vector<spx_int16_t> frame(size_t(frameSize) * 2);
                for (int j = 0; j < framesPerPacket; ++j) {
                    // A frame that fails or runs past the packet's bits ends this packet only;
                    // decoding goes on with the next one.
                    if (speex_decode_int(st, &bits, frame.data()) != 0 || speex_bits_remaining(&bits) < 0)
                        break;
                    if (channels == 2)
                        speex_decode_stereo_int(frame.data(), frameSize, stereo);
                    int64_t from = 0, count = frameSize;
                    if (packetOnPage == 1 && j == 0 && skip > 0) {
                        // With a skip of 40 and a lookahead of 40, the first 80 samples of a
                        // 160-sample frame go and 80 stay.
                        from = skip + lookahead;
                        count = frameSize - from;
                    }
                    if (packetOnPage == pagePackets && skip < 0) {
                        // The length kept of the whole packet, shared out over its frames. Two
                        // frames of 160, a skip of -200 and a lookahead of 40 leave 160: the first
                        // frame stays whole, the second gets 0.
                        const int64_t packetLength = int64_t(framesPerPacket) * frameSize + skip + lookahead;
                        count = std::min<int64_t>(std::max<int64_t>(packetLength - int64_t(j) * frameSize, 0),
                                                  frameSize);
                    }
                    // Counts are per channel, hence the factor on the offsets. A skip reaching
                    // beyond the frame makes count negative, and the whole frame is left out.
                    if (count > 0 && from >= 0 && from + count <= frameSize)
                        out.insert(out.end(), frame.begin() + from * channels,
                                   frame.begin() + (from + count) * channels);
                }
            }
            ++packetIndex;
        }
    }
    if (st)
        speex_decoder_destroy(st);
    speex_stereo_state_destroy(stereo);
    speex_bits_destroy(&bits);
    if (streamReady)
        ogg_stream_clear(&os);
    ogg_sync_clear(&sync);
    // Header and comments are enough: a stream without audio packets gives a WAV with no samples.
    if (!ok || rate <= 0 || packetIndex < 2)
        return 3;
    const size_t keep = out.size();

    std::string wav = "RIFF";
    // 36 is what follows the size field ahead of the samples: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's head. keep already counts both channels.
    PutLE32(wav, uint32_t(36 + keep * 2));
    wav += "WAVEfmt ";
    PutLE32(wav, 16);
    PutLE16(wav, 1);
    PutLE16(wav, uint32_t(channels));
    PutLE32(wav, uint32_t(rate));
    // Bytes per second: 16000 Hz in stereo gives 64000, and the block size below is 4.
    PutLE32(wav, uint32_t(rate * channels * 2));
    PutLE16(wav, uint32_t(channels * 2));
    PutLE16(wav, 16);
    wav += "data";
    PutLE32(wav, uint32_t(keep * 2));
    for (size_t i = 0; i < keep; ++i)
        PutLE16(wav, uint16_t(out[i]));
    // Opened only now, so a failed decode leaves an existing output file untouched.
    FILE* f = fopen(argv[2], "wb");
    if (!f)
        return 4;
    bool written = fwrite(wav.data(), 1, wav.size(), f) == wav.size();
    if (fclose(f) != 0)
        written = false;
    return written ? 0 : 5;
}
