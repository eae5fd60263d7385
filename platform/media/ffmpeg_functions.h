#pragma once

// Internal to the FFmpeg adapter: the function table the loader fills and
// the adapter's .cpp files call through. Included only by platform/media's
// .cpp files, so no FFmpeg type reaches a public header.

#include "platform/media/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

// The scaler's few entries, declared here: Debian ships no development
// package of it with the other headers we build against.
struct SwsContext;
struct SwsFilter;
using SwsGetContextFn = SwsContext* (*)(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                                        AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                                        SwsFilter* dstFilter, const double* param);
using SwsScaleFn = int (*)(SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                           int srcSliceH, uint8_t* const dst[], const int dstStride[]);
using SwsFreeContextFn = void (*)(SwsContext* c);
constexpr int kSwsBilinear = 2;

namespace platform {
namespace media {
namespace ffmpeg {

struct Functions
{
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_seek_frame) seekFrame = nullptr;
    decltype(&av_add_index_entry) addIndexEntry = nullptr;
    decltype(&avformat_index_get_entries_count) indexEntriesCount = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_parameters_to_context) parametersToContext = nullptr;
    decltype(&avcodec_open2) open2 = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&avcodec_flush_buffers) flushBuffers = nullptr;
    decltype(&avcodec_get_name) getName = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_ref) packetRef = nullptr;
    decltype(&av_new_packet) newPacket = nullptr;
    decltype(&av_packet_get_side_data) packetSideData = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_frame_unref) frameUnref = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_dict_get) dictGet = nullptr;
    decltype(&av_opt_set_int) optSetInt = nullptr;
    decltype(&av_opt_set) optSet = nullptr;
    decltype(&av_opt_get_int) optGetInt = nullptr;
    decltype(&av_d2q) d2q = nullptr;
    decltype(&av_mallocz) mallocz = nullptr;
    decltype(&av_image_get_buffer_size) imageBufferSize = nullptr;
    decltype(&av_image_fill_arrays) imageFillArrays = nullptr;
    decltype(&av_image_copy) imageCopy = nullptr;
    // The encoding side.
    decltype(&avcodec_find_encoder) findEncoder = nullptr;
    decltype(&avcodec_send_frame) sendFrame = nullptr;
    decltype(&avcodec_receive_packet) receivePacket = nullptr;
    decltype(&avcodec_close) close = nullptr;
    decltype(&avcodec_parameters_from_context) parametersFromContext = nullptr;
    decltype(&av_packet_rescale_ts) packetRescaleTs = nullptr;
    decltype(&av_frame_get_buffer) frameGetBuffer = nullptr;
    decltype(&av_frame_make_writable) frameMakeWritable = nullptr;
    decltype(&av_channel_layout_default) channelLayoutDefault = nullptr;
    decltype(&av_channel_layout_from_mask) channelLayoutFromMask = nullptr;
    decltype(&av_sample_fmt_is_planar) sampleFmtIsPlanar = nullptr;
    decltype(&av_get_bytes_per_sample) bytesPerSample = nullptr;
    decltype(&avformat_alloc_output_context2) allocOutputContext = nullptr;
    decltype(&avformat_new_stream) newStream = nullptr;
    decltype(&avio_open) ioOpen = nullptr;
    decltype(&avio_closep) ioClose = nullptr;
    decltype(&avio_alloc_context) ioAllocContext = nullptr;
    decltype(&avio_context_free) ioContextFree = nullptr;
    decltype(&avio_flush) ioFlush = nullptr;
    decltype(&av_malloc) avMalloc = nullptr;
    decltype(&av_freep) avFreep = nullptr;
    decltype(&avformat_write_header) writeHeader = nullptr;
    decltype(&av_interleaved_write_frame) writeFrame = nullptr;
    decltype(&av_write_frame) writeFramePlain = nullptr;
    decltype(&av_write_trailer) writeTrailer = nullptr;
    decltype(&avformat_free_context) freeFormatContext = nullptr;
    // The scaler (libswscale).
    SwsGetContextFn swsGetContext = nullptr;
    SwsScaleFn swsScale = nullptr;
    SwsFreeContextFn swsFreeContext = nullptr;
};

// The resampling entries come from libswresample, which may be missing while
// everything else loads; they are filled only all together.
struct ResampleFunctions
{
    decltype(&swr_alloc_set_opts2) allocSetOpts = nullptr;
    decltype(&swr_init) init = nullptr;
    decltype(&swr_free) free = nullptr;
    decltype(&swr_convert) convert = nullptr;
};

// Filled once by LoadCodecLibraries and read-only after; valid only when it
// answered true (gResample only when ResamplingAvailable()).
extern Functions gAv;
extern ResampleFunctions gResample;

// avcodec_open2 and avcodec_close with the process-wide count of open codecs.
int OpenCodecCounted(AVCodecContext* context, const AVCodec* codec, AVDictionary** options = nullptr);
// Closes an open codec and frees its context; the count goes down only when
// the close succeeded.
void CloseCodecCounted(AVCodecContext** context, bool wasOpen);

// One decoded sample of any FFmpeg sample format as float; integers are
// scaled by 127, 32767 and 2^31 - 1, as the program's own readers do.
float SampleAt(const AVFrame* f, int format, int channel, int index, int channels);

AVCodecID ToFfmpeg(CodecId id);
CodecId FromFfmpeg(AVCodecID id);

} // namespace ffmpeg
} // namespace media
} // namespace platform
