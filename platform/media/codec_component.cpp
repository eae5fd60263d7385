/*
 * Backs the program's video encoder, container writer, video and packet decoders, scaler and
 * resampler with FFmpeg functions looked up at run time. LoadCodecLibraries fills the shared
 * function tables once per process; each class goes through it before its first FFmpeg call and
 * fails quietly when it answers false. Encoding runs from Prepare over the options and Open to
 * Send and Receive, and the packets then go into a MediaWriter whose streams were added before its
 * header was written. Decoding pulls packets from a container, or takes them from the caller, and
 * hands out pictures or float samples. Codecs open and close through one counted, locked pair of
 * functions.
 */
#include "platform/media/codec_component.h"
#include "platform/media/audio_encoder.h"
#include "platform/media/ffmpeg_functions.h"
#include "platform/media/library_symbols.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {
namespace media {
namespace ffmpeg {

// Stays null until LoadOnce has found every entry, then is copied over in one go. Once
// LoadCodecLibraries has answered true, its pointers can be called without a null check.
Functions gAv;
// Filled only when all four resampler functions were found. That can fail while gAv is complete,
// so gState.resampling has to be tested before use.
ResampleFunctions gResample;

} // namespace ffmpeg

using ffmpeg::gAv;
using ffmpeg::gResample;

namespace {

// The sonames of Debian 12's FFmpeg 5.1, in the order they are opened.
constexpr const char* kAvUtil = "libavutil.so.57";
constexpr const char* kSwScale = "libswscale.so.6";
constexpr const char* kSwResample = "libswresample.so.4";
constexpr const char* kAvCodec = "libavcodec.so.59";
constexpr const char* kAvFormat = "libavformat.so.59";

// A failed load is remembered too: libraries that appear later in the life of the process are not
// picked up.
std::once_flag gLoadOnce;
// Written inside LoadOnce and read after call_once has returned, which makes the writes visible to
// the reading thread without a lock of its own.
CodecComponentState gState;
void* gSwScaleLibrary = nullptr; // kept for the scaler's look-ups by name
// Read while loading, so it has to be set before the first call that loads the libraries. Empty
// means the system's normal library search.
std::string gTestFolder;

// RTLD_NOW makes a library with unresolvable references fail here instead of in the middle of a
// later call, and RTLD_LOCAL keeps its symbols out of the program's global scope. With a test
// folder set, a library absent from that folder counts as missing, even when the system has one.
void* OpenLibrary(const char* soname)
{
    if (gTestFolder.empty())
        return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    const std::string path = gTestFolder + "/" + soname;
    if (access(path.c_str(), F_OK) != 0)
        return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Stops at the first symbol that is not found and leaves f partly filled, so a caller must not use
// f after false. Each function named here is a requirement for the whole component: adding one
// that a library lacks turns off every operation, not just the one that wants it.
bool ResolveAll(void* util, void* scale, void* codec, void* format, ffmpeg::Functions& f)
{
    return FindSymbol(format, "avformat_open_input", f.openInput) &&
           FindSymbol(format, "avformat_find_stream_info", f.findStreamInfo) &&
           FindSymbol(format, "av_find_best_stream", f.findBestStream) &&
           FindSymbol(format, "av_read_frame", f.readFrame) &&
           FindSymbol(format, "avformat_close_input", f.closeInput) &&
           FindSymbol(format, "av_seek_frame", f.seekFrame) &&
           FindSymbol(format, "av_add_index_entry", f.addIndexEntry) &&
           FindSymbol(format, "avformat_index_get_entries_count", f.indexEntriesCount) &&
           FindSymbol(codec, "avcodec_find_decoder", f.findDecoder) &&
           FindSymbol(codec, "avcodec_alloc_context3", f.allocContext) &&
           FindSymbol(codec, "avcodec_parameters_to_context", f.parametersToContext) &&
           FindSymbol(codec, "avcodec_open2", f.open2) &&
           FindSymbol(codec, "avcodec_free_context", f.freeContext) &&
           FindSymbol(codec, "avcodec_send_packet", f.sendPacket) &&
           FindSymbol(codec, "avcodec_receive_frame", f.receiveFrame) &&
           FindSymbol(codec, "avcodec_flush_buffers", f.flushBuffers) &&
           FindSymbol(codec, "avcodec_get_name", f.getName) &&
           FindSymbol(codec, "av_packet_alloc", f.packetAlloc) &&
           FindSymbol(codec, "av_packet_free", f.packetFree) &&
           FindSymbol(codec, "av_packet_unref", f.packetUnref) &&
           FindSymbol(codec, "av_packet_ref", f.packetRef) && FindSymbol(codec, "av_new_packet", f.newPacket) &&
           FindSymbol(codec, "av_packet_get_side_data", f.packetSideData) &&
           FindSymbol(util, "av_frame_alloc", f.frameAlloc) && FindSymbol(util, "av_frame_free", f.frameFree) &&
           FindSymbol(util, "av_frame_unref", f.frameUnref) &&
           FindSymbol(util, "av_log_set_level", f.logSetLevel) && FindSymbol(util, "av_dict_set", f.dictSet) &&
           FindSymbol(util, "av_dict_free", f.dictFree) && FindSymbol(util, "av_opt_set_int", f.optSetInt) &&
           FindSymbol(util, "av_opt_set", f.optSet) && FindSymbol(util, "av_opt_get_int", f.optGetInt) &&
           FindSymbol(util, "av_d2q", f.d2q) && FindSymbol(util, "av_dict_get", f.dictGet) &&
           FindSymbol(util, "av_mallocz", f.mallocz) &&
           FindSymbol(util, "av_image_get_buffer_size", f.imageBufferSize) &&
           FindSymbol(util, "av_image_fill_arrays", f.imageFillArrays) &&
           FindSymbol(util, "av_image_copy", f.imageCopy) &&
           FindSymbol(codec, "avcodec_find_encoder", f.findEncoder) &&
           FindSymbol(codec, "avcodec_send_frame", f.sendFrame) &&
           FindSymbol(codec, "avcodec_receive_packet", f.receivePacket) &&
           FindSymbol(codec, "avcodec_close", f.close) &&
           FindSymbol(codec, "avcodec_parameters_from_context", f.parametersFromContext) &&
           FindSymbol(codec, "av_packet_rescale_ts", f.packetRescaleTs) &&
           FindSymbol(util, "av_frame_get_buffer", f.frameGetBuffer) &&
           FindSymbol(util, "av_frame_make_writable", f.frameMakeWritable) &&
           FindSymbol(util, "av_channel_layout_default", f.channelLayoutDefault) &&
           FindSymbol(util, "av_channel_layout_from_mask", f.channelLayoutFromMask) &&
           FindSymbol(util, "av_sample_fmt_is_planar", f.sampleFmtIsPlanar) &&
           FindSymbol(util, "av_get_bytes_per_sample", f.bytesPerSample) &&
           FindSymbol(format, "avformat_alloc_output_context2", f.allocOutputContext) &&
           FindSymbol(format, "avformat_new_stream", f.newStream) && FindSymbol(format, "avio_open", f.ioOpen) &&
           FindSymbol(format, "avio_closep", f.ioClose) &&
           FindSymbol(format, "avio_alloc_context", f.ioAllocContext) &&
           FindSymbol(format, "avio_context_free", f.ioContextFree) &&
           FindSymbol(format, "avio_flush", f.ioFlush) && FindSymbol(util, "av_malloc", f.avMalloc) &&
           FindSymbol(util, "av_freep", f.avFreep) &&
           FindSymbol(format, "avformat_write_header", f.writeHeader) &&
           FindSymbol(format, "av_interleaved_write_frame", f.writeFrame) &&
           FindSymbol(format, "av_write_frame", f.writeFramePlain) &&
           FindSymbol(format, "av_write_trailer", f.writeTrailer) &&
           FindSymbol(format, "avformat_free_context", f.freeFormatContext) &&
           FindSymbol(scale, "sws_getContext", f.swsGetContext) && FindSymbol(scale, "sws_scale", f.swsScale) &&
           FindSymbol(scale, "sws_freeContext", f.swsFreeContext);
}

// Records which libraries opened before any early return, so that GetCodecComponentState can name
// the missing one after a failure. The tables are first built in locals and copied to the globals
// only when complete.
void LoadOnce()
{
    // Handles that opened stay open whatever follows: unloading FFmpeg is not safe.
    void* util = OpenLibrary(kAvUtil);
    // The order follows the dependencies: libavutil serves all the others, libavcodec uses
    // libswresample, and libavformat uses libavcodec. A library already loaded under the needed
    // soname satisfies the next one, so with a test folder the later libraries bind to the copies
    // opened from there.
    void* scale = OpenLibrary(kSwScale);
    void* resample = OpenLibrary(kSwResample);
    void* codec = OpenLibrary(kAvCodec);
    gState.avutil = util != nullptr;
    gState.swscale = scale != nullptr;
    // Kept even when the steps below give up, because ScaleFramePlanes looks up two of its
    // functions through this handle itself.
    gSwScaleLibrary = scale;
    gState.swresample = resample != nullptr;
    gState.avcodec = codec != nullptr;
    void* format = OpenLibrary(kAvFormat);
    gState.avformat = format != nullptr;
    // libswresample is left out of this test on purpose of the result: without it everything but
    // the resampler still works.
    if (!format || !codec || !util || !scale)
        return;
    ffmpeg::Functions f;
    if (!ResolveAll(util, scale, codec, format, f))
        return;
    ffmpeg::ResampleFunctions r;
    // The test of the handle comes first, so no symbol is looked up in a library that did not
    // open.
    const bool resampling = resample && FindSymbol(resample, "swr_alloc_set_opts2", r.allocSetOpts) &&
                            FindSymbol(resample, "swr_init", r.init) && FindSymbol(resample, "swr_free", r.free) &&
                            FindSymbol(resample, "swr_convert", r.convert);
    // The library's own diagnostics would go to our standard error.
    f.logSetLevel(AV_LOG_QUIET);
    gAv = f;
    if (resampling)
        gResample = r;
    gState.resolved = true;
    gState.resampling = resampling;
    // Older libraries wanted their formats registered and a lock manager;
    // 5.1 has neither call and needs neither.
    void (*registerAll)() = nullptr;
    if (!FindSymbol(format, "av_register_all", registerAll))
        return;
    registerAll();
    gState.formatsRegistered = true;
    int (*lockManagerRegister)(int (*)(void**, int)) = nullptr;
    if (!FindSymbol(codec, "av_lockmgr_register", lockManagerRegister))
        return;
    gState.lockManagerInstalled = lockManagerRegister(FFmpegLockManager) == 0;
}

// The count of open codecs and the lock it changes under.
std::mutex gCodecLock;
// Stands for successful opens minus successful closes made through OpenCodecCounted and
// CloseCodecCounted. A codec opened or closed around them would put the count out of step.
int gOpenCodecs = 0;

// The look-ups walk the table from the top and take the first match, so an id, an FFmpeg id or a
// stored number other than 0 belongs in one row only.
struct CodecRow
{
    CodecId id;
    AVCodecID ffmpeg;
    uint32_t legacy; // 0: no stored number
};

// Packs four characters with the first in the highest byte: 'H', '2', '6', '5' gives 0x48323635.
// The casts through uint8_t keep a character above 127 from spreading its sign bit over the other
// bytes.
constexpr uint32_t Tag(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// Our ids, FFmpeg's and the stored numbers, one row each.
const CodecRow kCodecs[] = {
    {CodecId::kMpeg1Video, AV_CODEC_ID_MPEG1VIDEO, 1},
    {CodecId::kMpeg2Video, AV_CODEC_ID_MPEG2VIDEO, 2},
    {CodecId::kH263, AV_CODEC_ID_H263, 5},
    {CodecId::kRv10, AV_CODEC_ID_RV10, 6},
    {CodecId::kRv20, AV_CODEC_ID_RV20, 7},
    {CodecId::kMpeg4, AV_CODEC_ID_MPEG4, 13},
    {CodecId::kWmv2, AV_CODEC_ID_WMV2, 19},
    {CodecId::kFlv1, AV_CODEC_ID_FLV1, 22},
    {CodecId::kDvVideo, AV_CODEC_ID_DVVIDEO, 25},
    {CodecId::kHuffYuv, AV_CODEC_ID_HUFFYUV, 26},
    {CodecId::kH264, AV_CODEC_ID_H264, 28},
    {CodecId::kTheora, AV_CODEC_ID_THEORA, 31},
    {CodecId::kGif, AV_CODEC_ID_GIF, 98},
    {CodecId::kAmv, AV_CODEC_ID_AMV, 108},
    {CodecId::kVp8, AV_CODEC_ID_VP8, 141},
    {CodecId::kVp9, AV_CODEC_ID_VP9, 169},
    {CodecId::kHevc, AV_CODEC_ID_HEVC, Tag('H', '2', '6', '5')},
    {CodecId::kAv1, AV_CODEC_ID_AV1, Tag('A', 'V', '0', '1')},
    {CodecId::kPcmS16, AV_CODEC_ID_PCM_S16LE, 0x10000},
    {CodecId::kAdpcmImaAmv, AV_CODEC_ID_ADPCM_IMA_AMV, 0x11013},
    {CodecId::kAmrNb, AV_CODEC_ID_AMR_NB, 0x12000},
    {CodecId::kMp2, AV_CODEC_ID_MP2, 0x15000},
    {CodecId::kMp3, AV_CODEC_ID_MP3, 0x15001},
    {CodecId::kAac, AV_CODEC_ID_AAC, 0x15002},
    {CodecId::kAc3, AV_CODEC_ID_AC3, 0x15003},
    {CodecId::kVorbis, AV_CODEC_ID_VORBIS, 0x15005},
    {CodecId::kWmaV2, AV_CODEC_ID_WMAV2, 0x15008},
    {CodecId::kOpus, AV_CODEC_ID_OPUS, 0},
    {CodecId::kFlac, AV_CODEC_ID_FLAC, 0},
    {CodecId::kAlac, AV_CODEC_ID_ALAC, 0},
    {CodecId::kAdpcmImaQt, AV_CODEC_ID_ADPCM_IMA_QT, 0},
    {CodecId::kPcmS8, AV_CODEC_ID_PCM_S8, 0},
    {CodecId::kPcmU8, AV_CODEC_ID_PCM_U8, 0},
    {CodecId::kPcmS32Le, AV_CODEC_ID_PCM_S32LE, 0},
    {CodecId::kPcmS32Be, AV_CODEC_ID_PCM_S32BE, 0},
    {CodecId::kPcmF64Le, AV_CODEC_ID_PCM_F64LE, 0},
};

AVPixelFormat ToFfmpeg(PixelFormat f)
{
    switch (f) {
    case PixelFormat::kYuv420p:
        return AV_PIX_FMT_YUV420P;
    case PixelFormat::kRgb24:
        return AV_PIX_FMT_RGB24;
    case PixelFormat::kBgra:
        return AV_PIX_FMT_BGRA;
    case PixelFormat::kNone:
        break;
    }
    return AV_PIX_FMT_NONE;
}

// Runs the switch of ToFfmpeg backwards, so the pairs are written down once. A new format needs a
// case there and a place in this list; until it has both, frames in it are reported as kNone and
// refused by the encoder and the decoders that ask here.
PixelFormat FromFfmpeg(int f)
{
    for (PixelFormat p : {PixelFormat::kYuv420p, PixelFormat::kRgb24, PixelFormat::kBgra})
        if (ToFfmpeg(p) == f)
            return p;
    return PixelFormat::kNone;
}

AVPacket* AsPacket(void* p)
{
    return static_cast<AVPacket*>(p);
}

// A codec context with the packet and frame it works with, freed together.
struct CodecParts
{
    AVCodecContext* codec = nullptr;
    // Set by the owner after OpenCodecCounted succeeded. It tells the destructor whether the codec
    // has to be closed and taken off the count, or merely freed.
    bool open = false;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // False when one of the three could not be made.
    bool Alloc(const AVCodec* c)
    {
        // All three are tried before the test, and what was made stays in the members for the
        // destructor to free.
        codec = gAv.allocContext(c);
        packet = gAv.packetAlloc();
        frame = gAv.frameAlloc();
        return codec && packet && frame;
    }

    // The null tests also keep the destructor away from gAv when the libraries never loaded and
    // its pointers are null.
    ~CodecParts()
    {
        if (frame)
            gAv.frameFree(&frame);
        if (packet)
            gAv.packetFree(&packet);
        ffmpeg::CloseCodecCounted(&codec, open);
    }
};

} // namespace

namespace ffmpeg {

// The lock is held across the open itself, so opens and closes through this pair run one at a time
// and the count matches them. A failed open leaves the count alone; the caller still owns the
// context and frees it with wasOpen false.
int OpenCodecCounted(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    std::lock_guard<std::mutex> lock(gCodecLock);
    int r = gAv.open2(context, codec, options);
    if (r >= 0)
        gOpenCodecs++;
    return r;
}

// Takes the owner's pointer, which FFmpeg sets to null, so a second call returns at the first
// test. The context is freed even when closing reports an error; in that case the count stays
// raised, which is how such a failure shows.
void CloseCodecCounted(AVCodecContext** context, bool wasOpen)
{
    if (!*context)
        return;
    if (wasOpen) {
        std::lock_guard<std::mutex> lock(gCodecLock);
        if (gAv.close(*context) == 0)
            gOpenCodecs--;
    }
    gAv.freeContext(context);
}

// An id without a row, kNone among them, gives AV_CODEC_ID_NONE. Callers test for that before
// asking FFmpeg for a codec.
AVCodecID ToFfmpeg(CodecId id)
{
    for (const CodecRow& r : kCodecs)
        if (r.id == id)
            return r.ffmpeg;
    return AV_CODEC_ID_NONE;
}

// Codecs FFmpeg knows but the table does not come out as kNone, so kNone here means "not one of
// ours" and not "no codec".
CodecId FromFfmpeg(AVCodecID id)
{
    for (const CodecRow& r : kCodecs)
        if (r.ffmpeg == id)
            return r.id;
    return CodecId::kNone;
}

} // namespace ffmpeg

// Threads that arrive during the load wait in call_once until it is done. Later calls cost little,
// which is why the functions here call it freely instead of asking their callers to.
bool LoadCodecLibraries()
{
    std::call_once(gLoadOnce, LoadOnce);
    return gState.resolved;
}

CodecComponentState GetCodecComponentState()
{
    LoadCodecLibraries();
    return gState;
}

// Null or an empty string goes back to the system's libraries. Once the libraries have been
// loaded, or have failed to load, a call changes nothing that is already open.
void SetCodecComponentFolderForTesting(const char* folder)
{
    gTestFolder = folder ? folder : "";
}

// The operations are 0 create, 1 lock, 2 unlock and 3 destroy, and 0 as the answer means success.
// FFmpeg owns the slot that mutex points to; between create and destroy it holds our heap object.
// The mutex is recursive, so a thread that already holds it may lock it again without blocking
// itself. Unknown operations are accepted and do nothing.
int FFmpegLockManager(void** mutex, int op)
{
    if (!mutex)
        return 0;
    switch (op) {
    case 0:
        *mutex = new std::recursive_mutex;
        break;
    case 1:
        static_cast<std::recursive_mutex*>(*mutex)->lock();
        break;
    case 2:
        static_cast<std::recursive_mutex*>(*mutex)->unlock();
        break;
    case 3:
        delete static_cast<std::recursive_mutex*>(*mutex);
        *mutex = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

bool IsEncoderAvailable(CodecId id)
{
    // The order of the tests matters: an id without a row is answered without loading anything,
    // and gAv is touched only after the load succeeded.
    const AVCodecID ffmpegId = ffmpeg::ToFfmpeg(id);
    return ffmpegId != AV_CODEC_ID_NONE && LoadCodecLibraries() && gAv.findEncoder(ffmpegId) != nullptr;
}

int FFmpegOpenCodecCount()
{
    std::lock_guard<std::mutex> lock(gCodecLock);
    return gOpenCodecs;
}

// Zero marks rows without a stored number and so must not match: without the first test, 0 would
// come back as kOpus, the first such row. For example 28 gives kH264 and 0x15002 gives kAac.
CodecId CodecIdFromLegacyNumber(uint32_t number)
{
    for (const CodecRow& r : kCodecs)
        if (r.legacy != 0 && r.legacy == number)
            return r.id;
    return CodecId::kNone;
}

// Answers 0 both for an id without a row and for a codec that has no stored number, such as kFlac.
// Such a codec cannot be brought back through CodecIdFromLegacyNumber.
uint32_t LegacyNumberOf(CodecId id)
{
    for (const CodecRow& r : kCodecs)
        if (r.id == id)
            return r.legacy;
    return 0;
}

// The string belongs to FFmpeg and must not be freed. The result is an empty string, not null,
// when there is no name to give.
const char* CodecName(CodecId id)
{
    const AVCodecID ffmpegId = ffmpeg::ToFfmpeg(id);
    if (ffmpegId == AV_CODEC_ID_NONE || !LoadCodecLibraries())
        return "";
    return gAv.getName(ffmpegId);
}

// Pictures.

int Picture::BufferSize(PixelFormat format, int width, int height)
{
    if (!LoadCodecLibraries() || ToFfmpeg(format) == AV_PIX_FMT_NONE || width <= 0 || height <= 0)
        return -1;
    return gAv.imageBufferSize(ToFfmpeg(format), width, height, 1);
}

// On a size or format that is refused, the picture keeps its former buffer and contents. Otherwise
// it starts out with zero bytes.
bool Picture::Allocate(PixelFormat format, int width, int height)
{
    const int size = BufferSize(format, width, height);
    if (size < 0)
        return false;
    own_.assign(size_t(size), 0);
    return Fill(own_.data(), format, width, height);
}

// Points the planes into buffer without copying. A buffer from outside is borrowed: it has to hold
// BufferSize bytes for these values and outlive the picture's use of it.
bool Picture::Fill(uint8_t* buffer, PixelFormat format, int width, int height)
{
    if (!buffer || BufferSize(format, width, height) < 0)
        return false;
    // Storage from an earlier Allocate is dropped when the caller brings a buffer, but has to stay
    // when Allocate passes that same storage in.
    if (buffer != own_.data())
        own_.clear();
    if (gAv.imageFillArrays(data_, stride_, buffer, ToFfmpeg(format), width, height, 1) < 0)
        return false;
    format_ = format;
    width_ = width;
    height_ = height;
    return true;
}

// Copies pixels between pictures of equal format and size; it neither allocates nor converts.
// There is no need to load the libraries here, since a picture gets a format other than kNone only
// after a Fill that needed them.
bool Picture::CopyFrom(const Picture& other)
{
    if (&other == this || other.format_ != format_ || other.width_ != width_ || other.height_ != height_ ||
        format_ == PixelFormat::kNone)
        return false;
    gAv.imageCopy(data_, stride_, const_cast<const uint8_t**>(other.data_), other.stride_, ToFfmpeg(format_), width_,
                  height_);
    return true;
}

// Packets.

MediaPacket::MediaPacket() : packet_(LoadCodecLibraries() ? gAv.packetAlloc() : nullptr) {}

MediaPacket::~MediaPacket()
{
    if (packet_) {
        AVPacket* p = AsPacket(packet_);
        gAv.packetFree(&p);
    }
}

// Starts from a blank packet and then assigns, so the copy has a packet of its own to take the
// reference into.
MediaPacket::MediaPacket(const MediaPacket& other) : MediaPacket()
{
    *this = other;
}

// Copies share the reference-counted bytes instead of duplicating them. The old contents go first,
// as packetRef would overwrite them without releasing them. A source without bytes leaves this
// packet blank, and its time stamps are not carried over.
MediaPacket& MediaPacket::operator=(const MediaPacket& other)
{
    if (this == &other || !packet_)
        return *this;
    gAv.packetUnref(AsPacket(packet_));
    if (other.packet_ && AsPacket(other.packet_)->size > 0)
        gAv.packetRef(AsPacket(packet_), AsPacket(other.packet_));
    return *this;
}

const uint8_t* MediaPacket::Data() const
{
    return packet_ ? AsPacket(packet_)->data : nullptr;
}

int MediaPacket::Size() const
{
    return packet_ ? AsPacket(packet_)->size : 0;
}

// The 0 is for a packet that could not be allocated. One that exists but is blank gives FFmpeg's
// "no value" stamp instead, in the same way as Dts.
int64_t MediaPacket::Pts() const
{
    return packet_ ? AsPacket(packet_)->pts : 0;
}

int64_t MediaPacket::Dts() const
{
    return packet_ ? AsPacket(packet_)->dts : 0;
}

bool MediaPacket::IsKey() const
{
    return packet_ && (AsPacket(packet_)->flags & AV_PKT_FLAG_KEY);
}

void MediaPacket::Clear()
{
    if (packet_)
        gAv.packetUnref(AsPacket(packet_));
}

// The video encoder.

struct VideoEncoder::State : CodecParts
{
    const AVCodec* encoder = nullptr;
    // Set when the encoder reports its end. From then on Receive gives nothing more, and only a
    // new Prepare starts over.
    bool drained = false;
};

VideoEncoder::VideoEncoder() : s_(new State) {}
VideoEncoder::~VideoEncoder() = default;

// Sets up a context but does not open it, so options can still be set before Open. Each call
// throws away the previous encoder, including packets not yet received.
bool VideoEncoder::Prepare(const VideoEncoderSettings& e)
{
    s_.reset(new State);
    State& s = *s_;
    if (!LoadCodecLibraries() || e.width <= 0 || e.height <= 0 || e.rateNum <= 0 || e.rateDen <= 0)
        return false;
    const AVCodecID id = ffmpeg::ToFfmpeg(e.codec);
    // An encoder is looked up by codec id, so which one comes back depends on how the installed
    // FFmpeg was built. The type test below turns away ids that belong to audio.
    s.encoder = id != AV_CODEC_ID_NONE ? gAv.findEncoder(id) : nullptr;
    if (!s.encoder || s.encoder->type != AVMEDIA_TYPE_VIDEO)
        return false;
    if (!s.Alloc(s.encoder))
        return false;
    AVCodecContext* c = s.codec;
    c->width = e.width;
    c->height = e.height;
    // Time stamps count frames, or ticks of the given scale.
    c->time_base = e.timeScale > 0 ? AVRational{1, e.timeScale} : AVRational{e.rateDen, e.rateNum};
    c->framerate = AVRational{e.rateNum, e.rateDen};
    if (e.bitRate > 0)
        c->bit_rate = e.bitRate;
    if (e.keyInterval > 0)
        c->gop_size = e.keyInterval;
    // When the caller names no format, the encoder's first one is taken. That may be one
    // PixelFormat cannot express; Open then refuses, because no Picture could match it.
    AVPixelFormat want = ToFfmpeg(e.format);
    if (want == AV_PIX_FMT_NONE)
        want = s.encoder->pix_fmts ? s.encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    c->pix_fmt = want;
    // The parameter sets go into the extradata instead of before key frames.
    if (e.globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

// Options count only between Prepare and Open. Searching the children reaches the options private
// to the chosen encoder as well as those common to all codecs. False also covers names the encoder
// does not have and values it cannot parse.
bool VideoEncoder::SetStringOption(const char* name, const char* value)
{
    State& s = *s_;
    if (!s.codec || s.open || !name || !value)
        return false;
    return gAv.optSet(s.codec, name, value, AV_OPT_SEARCH_CHILDREN) >= 0;
}

// Works before and after Open. A result of -1 stands for a failure as well as for an option whose
// value is -1.
int64_t VideoEncoder::GetOption(const char* name) const
{
    const State& s = *s_;
    int64_t value = 0;
    if (!s.codec || !name || gAv.optGetInt(s.codec, name, AV_OPT_SEARCH_CHILDREN, &value) < 0)
        return -1;
    return value;
}

std::vector<std::pair<int, int>> EncoderFrameRates(CodecId codec)
{
    std::vector<std::pair<int, int>> rates;
    if (!LoadCodecLibraries())
        return rates;
    const AVCodecID id = ffmpeg::ToFfmpeg(codec);
    const AVCodec* encoder = id != AV_CODEC_ID_NONE ? gAv.findEncoder(id) : nullptr;
    // FFmpeg ends the list with a 0/0 entry, hence the test of den. An encoder that states no list
    // gives an empty result, which means no stated limit and not that no rate works.
    for (const AVRational* r = encoder ? encoder->supported_framerates : nullptr; r && r->den; ++r)
        rates.push_back({r->num, r->den});
    return rates;
}

// Filled in while the encoder opens, so it is empty before Open. For encoders that can also repeat
// their parameter sets in the stream, it depends on globalHeader having been set in Prepare.
std::vector<uint8_t> VideoEncoder::Extradata() const
{
    const State& s = *s_;
    if (!s.open || !s.codec->extradata || s.codec->extradata_size <= 0)
        return {};
    return std::vector<uint8_t>(s.codec->extradata, s.codec->extradata + s.codec->extradata_size);
}

bool VideoEncoder::SetOption(const char* name, int64_t value)
{
    State& s = *s_;
    if (!s.codec || s.open || !name)
        return false;
    return gAv.optSetInt(s.codec, name, value, AV_OPT_SEARCH_CHILDREN) >= 0;
}

// The format test keeps out encoders that could open but never be fed. After a failed open the
// state is not marked open, so Send and Receive go on refusing.
bool VideoEncoder::Open()
{
    State& s = *s_;
    if (!s.codec || s.open || FromFfmpeg(s.codec->pix_fmt) == PixelFormat::kNone)
        return false;
    if (ffmpeg::OpenCodecCounted(s.codec, s.encoder) < 0)
        return false;
    s.open = true;
    return true;
}

// Tells the caller what Send will accept; it is known from a successful Prepare on, before Open.
PixelFormat VideoEncoder::InputFormat() const
{
    return s_->codec ? FromFfmpeg(s_->codec->pix_fmt) : PixelFormat::kNone;
}

namespace {
std::atomic<bool> gFailFlush{false};
} // namespace

void FailVideoEncoderFlushForTesting(bool fail)
{
    gFailFlush = fail;
}

// Null tells the encoder that the input has ended; the packets it still holds then come from
// Receive until Drained is true. A false can also mean that the encoder wants its packets
// collected first, so call Receive until it gives none after each picture. The stamp counts in the
// time base Prepare chose: at 30 pictures a second and a timeScale of 600 consecutive pictures are
// 20 apart, without a scale 1 apart.
bool VideoEncoder::Send(const Picture* picture, int64_t pts)
{
    State& s = *s_;
    if (!s.open)
        return false;
    if (!picture)
        return !gFailFlush && gAv.sendFrame(s.codec, nullptr) >= 0;
    if (picture->Format() != InputFormat() || picture->Width() != s.codec->width ||
        picture->Height() != s.codec->height)
        return false;
    // The frame borrows the picture's planes for the call; encoders that keep
    // a frame make their own reference-counted copy.
    gAv.frameUnref(s.frame);
    s.frame->format = s.codec->pix_fmt;
    s.frame->width = s.codec->width;
    s.frame->height = s.codec->height;
    for (int i = 0; i < 4; i++) {
        s.frame->data[i] = picture->Plane(i);
        s.frame->linesize[i] = picture->Stride(i);
    }
    s.frame->pts = pts;
    const int r = gAv.sendFrame(s.codec, s.frame);
    // The planes belong to the picture, which the caller may free or reuse after this call, so the
    // frame must not go on pointing at them.
    for (int i = 0; i < 4; i++)
        s.frame->data[i] = nullptr;
    return r >= 0;
}

// False means either that more input is needed or that the end was reached or an error occurred;
// Drained tells the end from the rest. The packet passed in is emptied before the encoder is
// asked, so after a false its old contents are gone, unless one of the first tests refused the
// call.
bool VideoEncoder::Receive(MediaPacket* out)
{
    State& s = *s_;
    if (!s.open || !out || !out->packet_ || s.drained)
        return false;
    gAv.packetUnref(AsPacket(out->packet_));
    const int r = gAv.receivePacket(s.codec, AsPacket(out->packet_));
    if (r == AVERROR_EOF)
        s.drained = true;
    return r >= 0;
}

bool VideoEncoder::Drained() const
{
    return s_->drained;
}

// The container writer.

struct MediaWriter::State
{
    std::string path;
    AVFormatContext* output = nullptr;
    // True between a successful opening of the output in WriteHeader and Finish. It closes the
    // phase for adding streams, opens the one for writing packets, and marks a file to be removed
    // if the state goes away early.
    bool fileOpen = false;
    bool finished = false;
    // Write and WriteData use one index for this list and for the output's streams, so the two
    // must keep the same order.
    std::vector<AVRational> codecTimeBases; // per stream
    AVPacket* packet = nullptr;
    int fd = -1; // the caller's file, written through an I/O context of ours

    // Frees the context over fd and closes it; false when a write or the
    // close failed.
    bool CloseDescriptorIo()
    {
        bool ok = true;
        if (output && output->pb) {
            // The context remembers a failed write here, which may not have been reported by the
            // call that caused it. It has to be read before the context is freed.
            ok = output->pb->error >= 0;
            // Freeing the context does not free its buffer. The pointer is taken from the context
            // and not from WriteHeader, since FFmpeg may have replaced the buffer meanwhile.
            gAv.avFreep(&output->pb->buffer);
            gAv.ioContextFree(&output->pb);
        }
        if (fd >= 0)
            ok = close(fd) == 0 && ok;
        fd = -1;
        return ok;
    }

    // The I/O context has to go before the format context, which does not close it.
    // CloseDescriptorIo sets fd to -1, so the close further down acts just when there was no
    // format context. A file that was opened but did not get through Finish is removed.
    ~State()
    {
        if (packet)
            gAv.packetFree(&packet);
        if (output) {
            if (fd >= 0)
                CloseDescriptorIo();
            else if (fileOpen)
                gAv.ioClose(&output->pb);
            gAv.freeFormatContext(output);
        }
        if (fd >= 0)
            close(fd);
        if (fileOpen && !finished)
            unlink(path.c_str());
    }
};

namespace {

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToDescriptor(void* opaque, const uint8_t* data, int size)
#else
int WriteToDescriptor(void* opaque, uint8_t* data, int size)
#endif
{
    // The pointer leads to the fd member of the writer's state and is read on each call, so the
    // state must stay where it is while the I/O context lives.
    const int fd = *static_cast<const int*>(opaque);
    int done = 0;
    // write may take less than it was given: of 65536 bytes it may accept 40000, and the next
    // round then offers the other 25536. A signal before any byte was written just repeats the
    // round.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error is reported as a full disk; repeating it
        // could loop forever.
        if (n <= 0)
            return AVERROR(n < 0 ? errno : ENOSPC);
        done += int(n);
    }
    return size;
}

// Muxers such as MP4 go back to fill in sizes once they are known, so writing needs this.
int64_t SeekDescriptor(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<const int*>(opaque);
    // A question for the file's size, which must not move the position.
    if (whence & AVSEEK_SIZE) {
        struct stat st{};
        return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and would make whence invalid for lseek.
    const off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

} // namespace

MediaWriter::MediaWriter() : s_(new State) {}
MediaWriter::~MediaWriter() = default;

// Picks the muxer, by short name or, with a null container, from the path's ending. The file is
// not created yet; that happens in WriteHeader, so a failure here leaves nothing on disk.
bool MediaWriter::Open(const char* path, const char* container)
{
    s_.reset(new State);
    State& s = *s_;
    if (!path || !LoadCodecLibraries())
        return false;
    s.path = path;
    s.packet = gAv.packetAlloc();
    return s.packet && gAv.allocOutputContext(&s.output, nullptr, container, path) >= 0 && s.output;
}

bool MediaWriter::Open(int descriptor, const char* path, const char* container)
{
    if (descriptor < 0)
        return false;
    if (!Open(path, container)) {
        // The descriptor is handed over here and not before, because Open replaces the state. From
        // a valid descriptor on, the writer owns it even when this answers false, and the caller
        // must not close it.
        s_->fd = descriptor; // closed with the state
        return false;
    }
    s_->fd = descriptor;
    return true;
}

// The encoder has to be open, since opening settles its parameters and extradata, and the header
// must not be written yet. Parameters and time base are copied, so the writer does not need the
// encoder afterwards. The index returned is the one Write, WriteData and SetCodecTag take.
int MediaWriter::AddStream(const VideoEncoder& encoder)
{
    State& s = *s_;
    const VideoEncoder::State& e = *encoder.s_;
    if (!s.output || s.fileOpen || !e.open)
        return -1;
    AVStream* stream = gAv.newStream(s.output, nullptr);
    if (!stream || gAv.parametersFromContext(stream->codecpar, e.codec) < 0)
        return -1;
    stream->time_base = e.codec->time_base;
    s.codecTimeBases.push_back(e.codec->time_base);
    return stream->index;
}

// Ends the phase in which streams can be added; at least one is needed, and a second call is
// refused.
bool MediaWriter::WriteHeader()
{
    State& s = *s_;
    if (!s.output || s.fileOpen || s.codecTimeBases.empty())
        return false;
    if (s.fd >= 0) {
        constexpr int kBufferSize = 65536;
        auto* buffer = static_cast<unsigned char*>(gAv.avMalloc(kBufferSize));
        if (!buffer)
            return false;
        s.output->pb = gAv.ioAllocContext(buffer, kBufferSize, 1, &s.fd, nullptr, WriteToDescriptor, SeekDescriptor);
        if (!s.output->pb) {
            // The buffer becomes the context's only when the context was made, so it is freed by
            // hand here.
            gAv.avFreep(&buffer);
            return false;
        }
        s.fileOpen = true;
    } else if (!(s.output->oformat->flags & AVFMT_NOFILE)) {
        // "file:" keeps the name a local file whatever it looks like.
        const std::string url = "file:" + s.path;
        if (gAv.ioOpen(&s.output->pb, url.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        // Set before the header is written, so a file whose header fails is closed and removed
        // with the state.
        s.fileOpen = true;
    }
    return gAv.writeHeader(s.output, nullptr) >= 0;
}

bool MediaWriter::Write(int stream, const MediaPacket& packet, bool interleaved)
{
    State& s = *s_;
    if (!s.fileOpen || stream < 0 || size_t(stream) >= s.codecTimeBases.size() || !packet.packet_ ||
        packet.Size() <= 0 || gAv.packetRef(s.packet, AsPacket(packet.packet_)) < 0)
        return false;
    gAv.packetRescaleTs(s.packet, s.codecTimeBases[size_t(stream)], s.output->streams[stream]->time_base);
    s.packet->stream_index = stream;
    // Both take the reference.
    return (interleaved ? gAv.writeFrame(s.output, s.packet) : gAv.writeFramePlain(s.output, s.packet)) >= 0;
}

namespace {
std::atomic<bool> gRefuseData{false};
} // namespace

void RefuseMediaWriterDataForTesting(bool refuse)
{
    gRefuseData = refuse;
}

// Takes pts in the time base of the encoder the stream was added with. The same value serves as
// decoding time, so this suits streams whose packets come in the order they are shown.
bool MediaWriter::WriteData(int stream, const uint8_t* data, int size, int64_t pts, bool key, bool interleaved)
{
    State& s = *s_;
    if (gRefuseData || !s.fileOpen || stream < 0 || size_t(stream) >= s.codecTimeBases.size() || !data ||
        size <= 0 || gAv.newPacket(s.packet, size) < 0)
        return false;
    std::memcpy(s.packet->data, data, size_t(size));
    s.packet->pts = pts;
    s.packet->dts = pts;
    s.packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    // The muxer may replace a stream's time base when it writes the header, so the stamps are
    // converted for each packet. From 1/30 to 1/15360, a stamp of 3 becomes 1536.
    gAv.packetRescaleTs(s.packet, s.codecTimeBases[size_t(stream)], s.output->streams[stream]->time_base);
    s.packet->stream_index = stream;
    const bool ok =
        (interleaved ? gAv.writeFrame(s.output, s.packet) : gAv.writeFramePlain(s.output, s.packet)) >= 0;
    // The plain write leaves the reference with us; after the interleaved one the packet is
    // already blank and this does nothing.
    gAv.packetUnref(s.packet);
    return ok;
}

int MediaWriter::AddStream(const AudioEncoder& encoder)
{
    State& s = *s_;
    if (!s.output || s.fileOpen)
        return -1;
    AVStream* stream = gAv.newStream(s.output, nullptr);
    int num = 0, den = 0;
    if (!stream || !encoder.StreamParameters(stream->codecpar, &num, &den))
        return -1;
    stream->time_base = AVRational{num, den};
    s.codecTimeBases.push_back(AVRational{num, den});
    return stream->index;
}

// Depends on the muxer alone, so it can be asked right after Open, in time to set globalHeader
// before the encoder is prepared.
bool MediaWriter::WantsGlobalHeader() const
{
    const State& s = *s_;
    return s.output && s.output->oformat && (s.output->oformat->flags & AVFMT_GLOBALHEADER);
}

// Finds the closest fraction whose two parts stay within max: 29.97 with a max of 10000 gives
// 2997/100.
bool DoubleToRational(double value, int max, int* num, int* den)
{
    if (!LoadCodecLibraries())
        return false;
    const AVRational r = gAv.d2q(value, max);
    *num = r.num;
    *den = r.den;
    return true;
}

const char* MediaWriter::FormatName() const
{
    const State& s = *s_;
    return s.output && s.output->oformat ? s.output->oformat->name : "";
}

// Has an effect only between AddStream and WriteHeader, as the tag goes out with the header; other
// calls are ignored.
void MediaWriter::SetCodecTag(int stream, uint32_t tag)
{
    State& s = *s_;
    if (s.output && !s.fileOpen && stream >= 0 && unsigned(stream) < s.output->nb_streams)
        s.output->streams[stream]->codecpar->codec_tag = tag;
}

// Runs the closing steps even after one has failed, so nothing stays open, and reports whether all
// went well. Once it has run, the state no longer removes the file, so after a false the caller
// has to deal with what is on disk. A second call answers false.
bool MediaWriter::Finish()
{
    State& s = *s_;
    if (!s.fileOpen || s.finished)
        return false;
    bool ok = gAv.writeTrailer(s.output) >= 0;
    if (s.fd >= 0) {
        // Buffered bytes reach the file here; a full disk shows up in them.
        gAv.ioFlush(s.output->pb);
        ok = s.CloseDescriptorIo() && ok;
    } else {
        // Closing flushes the last buffered bytes, so a write error can first appear in its
        // result.
        ok = gAv.ioClose(&s.output->pb) >= 0 && ok;
    }
    s.fileOpen = false;
    s.finished = true;
    return ok;
}

// The video decoder.

struct VideoDecoder::State : CodecParts
{
    AVFormatContext* format = nullptr;
    int stream = -1;
    bool demuxEnd = false;

    // Runs before the base's destructor: the container closes first, then the codec, which holds
    // its own copy of the stream's parameters.
    ~State()
    {
        if (format)
            gAv.closeInput(&format);
    }
};

VideoDecoder::VideoDecoder() : s_(new State) {}
VideoDecoder::~VideoDecoder() = default;

// Any failure leaves open false, and the other methods then answer with their neutral values. What
// had been opened by then is freed with the state.
bool VideoDecoder::Open(const char* path)
{
    s_.reset(new State);
    State& s = *s_;
    if (!path || !LoadCodecLibraries())
        return false;
    const std::string url = std::string("file:") + path;
    // As for audio: nothing a file names may reach beyond local files.
    AVDictionary* options = nullptr;
    gAv.dictSet(&options, "protocol_whitelist", "file", 0);
    const int opened = gAv.openInput(&s.format, url.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the file opened.
    gAv.dictFree(&options);
    if (opened < 0)
        return false;
    // Some containers state too little in their headers; this reads some packets to learn the
    // rest, which picking a stream and opening its decoder rely on.
    if (gAv.findStreamInfo(s.format, nullptr) < 0)
        return false;
    const AVCodec* decoder = nullptr;
    s.stream = gAv.findBestStream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || !decoder)
        return false;
    if (!s.Alloc(decoder) || gAv.parametersToContext(s.codec, s.format->streams[s.stream]->codecpar) < 0 ||
        ffmpeg::OpenCodecCounted(s.codec, decoder) < 0)
        return false;
    s.open = true;
    return true;
}

int VideoDecoder::Width() const
{
    return s_->open ? s_->codec->width : 0;
}

int VideoDecoder::Height() const
{
    return s_->open ? s_->codec->height : 0;
}

PixelFormat VideoDecoder::Format() const
{
    return s_->open ? FromFfmpeg(s_->codec->pix_fmt) : PixelFormat::kNone;
}

int VideoDecoder::TimeBaseNum() const
{
    return s_->open ? s_->format->streams[s_->stream]->time_base.num : 0;
}

// 1 and not 0 while closed, so a caller can divide by it and gets a time base of 0.
int VideoDecoder::TimeBaseDen() const
{
    return s_->open ? s_->format->streams[s_->stream]->time_base.den : 1;
}

namespace {

int64_t Gcd(int64_t a, int64_t b)
{
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Turns away unset fractions such as 0/1 and leaves the outputs untouched, which lets callers
// chain a second source after it. 50/2 comes out as 25/1.
bool Reduced(AVRational r, int* num, int* den)
{
    if (r.num <= 0 || r.den <= 0)
        return false;
    const int64_t g = Gcd(r.num, r.den);
    *num = int(r.num / g);
    *den = int(r.den / g);
    return true;
}

// Bytes a line of plane p takes at the width.
int64_t LineBytes(PixelFormat f, int width, int p)
{
    switch (f) {
    case PixelFormat::kYuv420p:
        // Chroma lines round up for odd widths: a width of 5 gives 5, 3, 3 and 0 bytes for the
        // four planes.
        return p == 0 ? width : p < 3 ? (int64_t(width) + 1) / 2 : 0;
    case PixelFormat::kRgb24:
        return p == 0 ? 3 * int64_t(width) : 0;
    case PixelFormat::kBgra:
        return p == 0 ? 4 * int64_t(width) : 0;
    case PixelFormat::kNone:
        break;
    }
    return 0;
}

} // namespace

// The container's statement wins over the one in the codec's data. False means that neither gives
// a ratio, which leaves the choice of square pixels to the caller.
bool VideoDecoder::SampleAspect(int* num, int* den) const
{
    if (!s_->open)
        return false;
    return Reduced(s_->format->streams[s_->stream]->sample_aspect_ratio, num, den) ||
           Reduced(s_->codec->sample_aspect_ratio, num, den);
}

// The average rate comes first, and FFmpeg's guess at the base rate serves when there is no
// average.
bool VideoDecoder::FrameRate(int* num, int* den) const
{
    if (!s_->open)
        return false;
    const AVStream* st = s_->format->streams[s_->stream];
    return Reduced(st->avg_frame_rate, num, den) || Reduced(st->r_frame_rate, num, den);
}

// Asks the decoder for a frame first and feeds it a packet only when it wants one, since one
// packet may give no frame or several. False can be the end, an error or a single frame that does
// not fit a Picture; in the last case time is still set and a further call goes on with the next
// frame.
bool VideoDecoder::Read(Picture* out, int64_t* time)
{
    State& s = *s_;
    if (!s.open || !out)
        return false;
    for (;;) {
        const int r = gAv.receiveFrame(s.codec, s.frame);
        if (r >= 0) {
            const PixelFormat f = FromFfmpeg(s.frame->format);
            bool linesWhole = true;
            // A frame whose lines are shorter than its width needs, or which runs bottom-up with
            // negative strides, is refused rather than copied.
            for (int p = 0; p < 4; p++)
                if (s.frame->linesize[p] < LineBytes(f, s.frame->width, p))
                    linesWhole = false;
            // A picture that already has the right format and size is reused, so a caller who
            // passes the same one again saves an allocation per frame.
            bool ok = f != PixelFormat::kNone && linesWhole &&
                      (out->Format() == f && out->Width() == s.frame->width && out->Height() == s.frame->height
                           ? true
                           : out->Allocate(f, s.frame->width, s.frame->height));
            if (ok) {
                uint8_t* planes[4] = {out->Plane(0), out->Plane(1), out->Plane(2), out->Plane(3)};
                int strides[4] = {out->Stride(0), out->Stride(1), out->Stride(2), out->Stride(3)};
                gAv.imageCopy(planes, strides, const_cast<const uint8_t**>(s.frame->data), s.frame->linesize,
                              AVPixelFormat(s.frame->format), s.frame->width, s.frame->height);
            }
            if (time)
                *time = s.frame->best_effort_timestamp;
            gAv.frameUnref(s.frame);
            return ok;
        }
        if (r == AVERROR_EOF || r != AVERROR(EAGAIN))
            return false;
        if (s.demuxEnd)
            return false;
        // Feed the next packet of the stream; at the end an empty one drains.
        int got;
        // Packets of other streams are released at once, as each successful read hands over a new
        // reference.
        while ((got = gAv.readFrame(s.format, s.packet)) >= 0 && s.packet->stream_index != s.stream)
            gAv.packetUnref(s.packet);
        if (got < 0) {
            s.demuxEnd = true;
            // The null packet makes the decoder give out the frames it held back for reordering.
            // The loop then collects them, one per call, until the decoder reports its end.
            gAv.sendPacket(s.codec, nullptr);
            continue;
        }
        // The result is not looked at: the decoder has just asked for input, and after a packet it
        // rejects the loop moves on to the next one.
        gAv.sendPacket(s.codec, s.packet);
        gAv.packetUnref(s.packet);
    }
}

// Takes time in the stream's time base and lands on a key frame at or before it, so the next
// frames read may lie earlier than time and are the caller's to skip.
bool VideoDecoder::Seek(int64_t time)
{
    State& s = *s_;
    if (!s.open || gAv.seekFrame(s.format, s.stream, time, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Drops frames from the old position. It also makes a decoder that was drained at the end
    // accept packets again.
    gAv.flushBuffers(s.codec);
    s.demuxEnd = false;
    return true;
}

// The packet decoder.

struct PacketDecoder::State : CodecParts
{
    // Rate and channels hold what the latest decoded frame had, and are 0 before the first one.
    // They may differ from what Open was told: AAC with band replication can be announced at 24000
    // and come out at 48000.
    int rate = 0;
    int channels = 0;
};

PacketDecoder::PacketDecoder() : s_(new State) {}
PacketDecoder::~PacketDecoder() = default;

bool PacketDecoder::Open(CodecId id, int rate, int channels, const std::vector<uint8_t>& extra)
{
    s_.reset(new State);
    State& s = *s_;
    // Rate and channels may be 0 when they are not known; the decoder then has to find them in its
    // data. The limit of 1 MiB on the extra data also keeps its size well inside an int.
    if (!LoadCodecLibraries() || rate < 0 || channels < 0 || extra.size() > (1u << 20))
        return false;
    const AVCodecID ffmpegId = ffmpeg::ToFfmpeg(id);
    const AVCodec* decoder = ffmpegId != AV_CODEC_ID_NONE ? gAv.findDecoder(ffmpegId) : nullptr;
    if (!decoder || decoder->type != AVMEDIA_TYPE_AUDIO)
        return false;
    if (!s.Alloc(decoder))
        return false;
    s.codec->sample_rate = rate;
    if (channels > 0)
        gAv.channelLayoutDefault(&s.codec->ch_layout, channels);
    if (!extra.empty()) {
        // The codec frees it with the context.
        s.codec->extradata = static_cast<uint8_t*>(gAv.mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!s.codec->extradata)
            return false;
        std::copy(extra.begin(), extra.end(), s.codec->extradata);
        s.codec->extradata_size = int(extra.size());
    }
    if (ffmpeg::OpenCodecCounted(s.codec, decoder) < 0)
        return false;
    s.open = true;
    return true;
}

// Appends to out instead of replacing its contents, and collects every frame the packet gives.
// Null data or a size of 0 drains the decoder; packets sent after that give no more samples until
// Open is called again.
bool PacketDecoder::Decode(const uint8_t* data, int size, std::vector<float>* out)
{
    State& s = *s_;
    if (!s.open || !out || size < 0)
        return false;
    int r;
    if (size > 0 && data) {
        if (gAv.newPacket(s.packet, size) < 0)
            return false;
        std::copy(data, data + size, s.packet->data);
        r = gAv.sendPacket(s.codec, s.packet);
        gAv.packetUnref(s.packet);
    } else {
        r = gAv.sendPacket(s.codec, nullptr);
    }
    // A decoder that has been drained answers with the end code, which is not an error here: the
    // call gives no samples and succeeds.
    if (r < 0 && r != AVERROR_EOF)
        return false;
    while (gAv.receiveFrame(s.codec, s.frame) >= 0) {
        const int channels = s.frame->ch_layout.nb_channels, n = s.frame->nb_samples;
        if (channels > 0 && n > 0) {
            s.rate = s.frame->sample_rate;
            s.channels = channels;
            const size_t base = out->size();
            // Grown once per frame, then filled interleaved whatever the decoder's own format.
            // With 4 samples already present, frame 2 of channel 1 in stereo lands at 4 + 2 * 2 +
            // 1 = 9.
            out->resize(base + size_t(n) * size_t(channels));
            for (int i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    (*out)[base + size_t(i) * size_t(channels) + size_t(c)] =
                        ffmpeg::SampleAt(s.frame, s.frame->format, c, i, channels);
        }
        gAv.frameUnref(s.frame);
    }
    return true;
}

int PacketDecoder::Rate() const
{
    return s_->rate;
}

int PacketDecoder::Channels() const
{
    return s_->channels;
}

// The scaler.

struct Scaler::State
{
    SwsContext* context = nullptr;
    AVPixelFormat from = AV_PIX_FMT_NONE, to = AV_PIX_FMT_NONE;
    int fromW = 0, fromH = 0, toW = 0, toH = 0;

    ~State()
    {
        if (context)
            gAv.swsFreeContext(context);
    }
};

Scaler::Scaler() : s_(new State) {}
Scaler::~Scaler() = default;

// dst has to be allocated by the caller; its format and size say what to convert to. One Scaler
// serves any sequence of sizes but rebuilds its context at each change, so steady use is cheapest
// with one Scaler per pair.
bool Scaler::Scale(const Picture& src, Picture& dst)
{
    State& s = *s_;
    if (!LoadCodecLibraries())
        return false;
    const AVPixelFormat from = ToFfmpeg(src.Format()), to = ToFfmpeg(dst.Format());
    if (from == AV_PIX_FMT_NONE || to == AV_PIX_FMT_NONE)
        return false;
    if (!s.context || s.from != from || s.to != to || s.fromW != src.Width() || s.fromH != src.Height() ||
        s.toW != dst.Width() || s.toH != dst.Height()) {
        if (s.context)
            gAv.swsFreeContext(s.context);
        s.context = gAv.swsGetContext(src.Width(), src.Height(), from, dst.Width(), dst.Height(), to, kSwsBilinear,
                                      nullptr, nullptr, nullptr);
        // The context is null now, so the next call tries again whatever sizes are still on
        // record.
        if (!s.context)
            return false;
        s.from = from;
        s.to = to;
        s.fromW = src.Width();
        s.fromH = src.Height();
        s.toW = dst.Width();
        s.toH = dst.Height();
    }
    const uint8_t* in[4] = {src.Plane(0), src.Plane(1), src.Plane(2), src.Plane(3)};
    const int inStride[4] = {src.Stride(0), src.Stride(1), src.Stride(2), src.Stride(3)};
    uint8_t* out[4] = {dst.Plane(0), dst.Plane(1), dst.Plane(2), dst.Plane(3)};
    const int outStride[4] = {dst.Stride(0), dst.Stride(1), dst.Stride(2), dst.Stride(3)};
    return gAv.swsScale(s.context, in, inStride, 0, src.Height(), out, outStride) == dst.Height();
}

// Resizes within one format, without keeping a context between calls. The result of the load is
// ignored, since the handle tested next tells whether the scaler library opened.
bool ScaleFramePlanes(FramePlaneFormat format, int flags, const FramePlanes& source, FramePlanes& destination)
{
    LoadCodecLibraries();
    if (!gSwScaleLibrary)
        return false;
    AVPixelFormat f = AV_PIX_FMT_NONE;
    switch (format) {
    case FramePlaneFormat::kYuyv422:
        f = AV_PIX_FMT_YUYV422;
        break;
    case FramePlaneFormat::kYuv420p:
        f = AV_PIX_FMT_YUV420P;
        break;
    case FramePlaneFormat::kYuvj420p:
        f = AV_PIX_FMT_YUVJ420P;
        break;
    case FramePlaneFormat::kNv12:
        f = AV_PIX_FMT_NV12;
        break;
    }
    // Looked up by name on every call, so a library without them only costs this call.
    SwsGetContextFn getContext = nullptr;
    SwsFreeContextFn freeContext = nullptr;
    if (!FindSymbol(gSwScaleLibrary, "sws_getContext", getContext) ||
        !FindSymbol(gSwScaleLibrary, "sws_freeContext", freeContext))
        return false;
    if (source.width < 1 || source.height < 1 || destination.width < 1 || destination.height < 1)
        return false;
    SwsContext* context = getContext(source.width, source.height, f, destination.width, destination.height, f,
                                     flags, nullptr, nullptr, nullptr);
    if (!context)
        return false;
    const uint8_t* in[4] = {source.planes[0], source.planes[1], source.planes[2], nullptr};
    const int inStride[4] = {source.strides[0], source.strides[1], source.strides[2], 0};
    uint8_t* out[4] = {destination.planes[0], destination.planes[1], destination.planes[2], nullptr};
    const int outStride[4] = {destination.strides[0], destination.strides[1], destination.strides[2], 0};
    // This pointer comes from the shared table, which is filled only when all the required
    // libraries resolved. Otherwise the call counts as failed, and the context is still freed
    // below.
    const int rows = gAv.swsScale ? gAv.swsScale(context, in, inStride, 0, source.height, out, outStride) : -1;
    freeContext(context);
    return rows >= 1;
}

// The resampler.

struct Resampler::State
{
    SwrContext* context = nullptr;
    int inChannels = 0;
    int outChannels = 0;

    ~State()
    {
        if (context)
            gResample.free(&context);
    }
};

Resampler::Resampler() : s_(new State) {}
Resampler::~Resampler() = default;

// Works on interleaved float on both sides, with FFmpeg's default speaker layout for each channel
// count. Different counts therefore also mix up or down.
bool Resampler::Open(int inRate, int inChannels, int outRate, int outChannels)
{
    s_.reset(new State);
    State& s = *s_;
    if (!LoadCodecLibraries() || !gState.resampling || inRate <= 0 || outRate <= 0 || inChannels <= 0 ||
        outChannels <= 0)
        return false;
    AVChannelLayout in{}, out{};
    gAv.channelLayoutDefault(&in, inChannels);
    gAv.channelLayoutDefault(&out, outChannels);
    if (gResample.allocSetOpts(&s.context, &out, AV_SAMPLE_FMT_FLT, outRate, &in, AV_SAMPLE_FMT_FLT, inRate, 0,
                               nullptr) < 0 ||
        gResample.init(s.context) < 0) {
        if (s.context)
            gResample.free(&s.context);
        return false;
    }
    s.inChannels = inChannels;
    s.outChannels = outChannels;
    return true;
}

// frames and capacity count samples per channel, so out needs room for capacity times the output
// channels. The result is the number of frames written, or negative on an error. Input that does
// not fit in out is kept inside for later calls; a null in with no more input to come fetches that
// rest.
int Resampler::Convert(const float* in, int frames, float* out, int capacity)
{
    State& s = *s_;
    if (!s.context || !out || capacity < 0 || frames < 0)
        return -1;
    // Packed samples use a single plane, so one pointer each way is enough whatever the channel
    // count.
    const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(in)};
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out)};
    return gResample.convert(s.context, outPlanes, capacity, in ? inPlanes : nullptr, in ? frames : 0);
}

} // namespace media
} // namespace platform
