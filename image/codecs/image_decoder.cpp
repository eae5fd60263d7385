/*
 * Turns the encoded bytes of an image into a picture in the caller's buffer. The memory and file
 * entries both end in Dispatch, which picks a route by file type: the platform codec, one of the
 * own readers, or for WebP a converter as second try. Routes answer 0, 1 or 2; Dispatch then
 * checks that the target really holds pixels and shows the failure message. Camera raw on the main
 * thread runs on a worker that borrows the caller's request, so the caller has to stay until the
 * worker has ended.
 */
#include "image/codecs/image_decoder.h"

#include "core/files/buffered_file.h"
#include "core/settings/system_info.h"
#include "core/threads/posted_calls.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "image/codecs/raster_formats.h"
#include "image/codecs/webp_converter.h"
#include "image/processing/image_buffer.h"
#include "image/processing/platform_image.h"
#include "platform/imageio/image_codecs.h"
#include "platform/runloop/run_loop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void SetDecodingStatus(LTaskContext* ctx, const char* label)
{
    char text[260];
    FormatToBuffer(text, sizeof text, "Decoding %s image", label);
    ctx->SetStatusText(text, 0);
}

// On the main thread the camera raw step runs on a worker; elsewhere directly.
int DecodeCameraRaw(LTaskContext* ctx, PlatformImageRequest* request)
{
    ctx->SetStatusText("Decoding RAW image", 0);
    // Set before the thread test: the worker gets this same request, and DecodeImageWithPlatform
    // reads the flag there to choose the raw developer.
    request->cameraRaw = true;
    if (!platform::RunLoop::IsMainThread())
        return DecodeImageWithPlatform(ctx, request);
    return LImageDecodeThread::Decode(ctx, request);
}

int WebpRoute(LTaskContext* ctx, PlatformImageRequest* request)
{
    ctx->SetStatusText("Decoding WebP image", 0);
    // The library decoder first; its refusal falls back to the converter.
    const int result = DecodeImageWithPlatform(ctx, request);
    // Only 2 reaches the converter: 0 is a finished picture, and 1 is a cancel, which must not
    // start a second decode.
    if (result != 2)
        return result;
    const LMemoryReader& src = *request->source;
    return DecodeWebpWithConverter(ctx, src.base, src.size, request->target, &request->sourceBits);
}

// The own readers; a format whose reader is not built fails like a failed reader.
int DecodeOwnFormat(LTaskContext* ctx, ImageFileType type, LMemoryReader* source, LImageBuffer* target,
                    uint32_t* bits)
{
    if (!target)
        return 2;
    LMemoryReader in(source->base, source->size);
    // Decoded aside, so a failure leaves the caller's picture as it was.
    LImageBuffer decoded;
    int result = 2;
    switch (type) {
    case kImageTypePnm:
    case kImageTypePbm:
    case kImageTypePgm:
    case kImageTypePpm:
        result = DecodePnmImage(ctx, &in, &decoded, bits);
        break;
    case kImageTypeBmp:
        result = DecodeBmpImage(ctx, &in, &decoded, bits);
        break;
    case kImageTypePsd:
        result = DecodePsdImage(ctx, &in, &decoded, bits);
        break;
    case kImageTypePcx:
        result = DecodePcxImage(ctx, &in, &decoded, bits);
        break;
    case kImageTypeRas:
        result = DecodeRasImage(ctx, &in, &decoded, bits);
        break;
    case kImageTypeTga:
        result = DecodeTgaImage(ctx, &in, &decoded, bits);
        break;
    case kImageTypeWbmp:
        result = DecodeWbmpImage(ctx, &in, &decoded, bits);
        break;
    default:
        // This 2 goes through the end of Dispatch, so the user sees the load message; a type
        // outside IsOwnFormatType is refused there without one.
        SetDecodingStatus(ctx, GetImageTypeLabel(type));
        return 2;
    }
    if (result == 0)
        target->MoveFrom(decoded);
    return result;
}

int Dispatch(LTaskContext* ctx, LMemoryReader* source, ImageDecodeRequest* request)
{
    PlatformImageRequest platform{source, request->target, 0, false};
    int result = 2;
    switch (IsCameraRawType(request->type) ? kImageTypeDng : request->type) {
    case kImageTypeDng:
        result = DecodeCameraRaw(ctx, &platform);
        break;
    case kImageTypeGif:
        SetDecodingStatus(ctx, "GIF");
        result = DecodeImageWithPlatform(ctx, &platform);
        break;
    case kImageTypeHeic:
        result = DecodeImageWithPlatform(ctx, &platform);
        break;
    case kImageTypeJpeg:
        result = DecodeJpegImage(ctx, &platform);
        break;
    case kImageTypePng:
        result = DecodePngImage(ctx, &platform);
        break;
    case kImageTypeTiff:
        SetDecodingStatus(ctx, "TIFF");
        result = DecodeImageWithPlatform(ctx, &platform) == 0 ? 0 : 2;
        break;
    case kImageTypeWebp:
        result = WebpRoute(ctx, &platform);
        break;
    case kImageTypeSvg:
        // An SVG therefore succeeds only if the caller's target already holds a valid picture;
        // with an empty target it ends in the message and 2.
        result = 0; // nothing is decoded; only the target check below runs
        break;
    default:
        if (!IsOwnFormatType(request->type))
            return 2; // 5 and 7: refused without a message
        result = DecodeOwnFormat(ctx, request->type, source, request->target, &platform.sourceBits);
        break;
    }
    request->sourceBits = platform.sourceBits;
    if (result == 1)
        return 1;
    LImageBuffer* t = request->target;
    // A route's 0 is not enough: the target must exist and hold pixels. A cancel has already left
    // above, so it shows no message.
    if (result == 0 && t && t->IsValid() && t->Pixels())
        return 0;
    ctx->ShowMessage("The image could not be loaded.");
    return 2;
}

int Decode(LTaskContext* ctx, ImageDecodeRequest* request, LMemoryReader* source)
{
    if (ctx->IsCancelled())
        return 1;
    // Also catches a null request: DecodeFromMemory passes a null source for it, so this return
    // has to come before the first use of request.
    if (!source || !source->base)
        return 2;
    request->sourceBits = 0;
    if (request->type < 0 || request->type > kImageTypeLast)
        return 2;
    return Dispatch(ctx, source, request);
}

} // namespace

int ImageDecoder::DecodeFromMemory(LTaskContext* ctx, ImageDecodeRequest* request)
{
    return Decode(ctx, request, request ? request->memory : nullptr);
}

int ImageDecoder::DecodeFromFile(LTaskContext* ctx, ImageDecodeRequest* request)
{
    if (ctx->IsCancelled())
        return 1;
    if (!request || !request->file || request->file->Descriptor() < 0)
        return 2;
    request->sourceBits = 0;
    if (request->type < 0 || request->type > kImageTypeLast)
        return 2;
    // The file from its start, whole: sizes checked in 64 bits before the block is taken.
    const int fd = request->file->Descriptor();
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 ||
        uint64_t(st.st_size) >= platform::imageio::kMaxPixelBytes) {
        ctx->ShowMessage("The image could not be loaded.");
        return 2;
    }
    const uint64_t size = uint64_t(st.st_size);
    // An empty file still asks for one byte, so a null block means only that the allocation
    // failed; size 0 is refused after the loop.
    auto* block = static_cast<uint8_t*>(AllocateLimited(size ? size : 1));
    uint64_t got = 0;
    if (block) {
        while (got < size) {
            // pread takes its own offset and leaves the descriptor's position alone. A short read
            // goes round again: for 10 bytes, a first read of 6 makes got 6, and the next asks for
            // 4 at offset 6. An error, or 0 because the file has shrunk since fstat, ends the loop
            // with got below size, which fails the load.
            const ssize_t n = pread(fd, block + got, size_t(size - got), off_t(got));
            if (n <= 0)
                break;
            got += uint64_t(n);
        }
    }
    if (!block || got != size || size == 0) {
        std::free(block);
        ctx->ShowMessage("The image could not be loaded.");
        return 2;
    }
    // The block must outlive Dispatch, whose routes read from it; the camera raw worker, if one
    // ran, has ended by the time Dispatch returns.
    LMemoryReader reader(block, size);
    const int result = Dispatch(ctx, &reader, request);
    std::free(block);
    return result;
}

uint32_t DecodeImageFromMemory(LImageBuffer* target, const uint8_t* data, uint64_t size, ImageKind kind)
{
    if (kind >= kImageKindCount || !data || size == 0 || !target)
        return 0;
    LMemoryReader reader(data, size);
    ImageDecodeRequest request;
    request.memory = &reader;
    request.type = ImageKindToFileType(kind);
    request.target = target;
    LNullTaskContext ctx;
    return ImageDecoder::DecodeFromMemory(&ctx, &request) == 0 ? request.sourceBits : 0;
}

int DecodeImageWithPlatform(LTaskContext* ctx, PlatformImageRequest* request)
{
    if (ctx->IsCancelled())
        return 1;
    request->sourceBits = 0;
    const LMemoryReader* src = request->source;
    if (!src || !src->base || !request->target)
        return 2;
    platform::imageio::DecodedImage decoded;
    const bool ok = request->cameraRaw ? platform::imageio::DecodeCameraRaw(src->base, size_t(src->size), &decoded)
                                       : platform::imageio::DecodeImage(src->base, size_t(src->size), &decoded);
    if (!ok)
        return 2;
    // The codec call takes no context, so a cancel during it is noticed only here, before the
    // pixels go into the target.
    if (ctx->IsCancelled())
        return 1;
    const int result = ImageBufferFromCGImage(ctx, request->target, decoded.raster);
    if (result == 0)
        request->sourceBits = decoded.bitsPerPixel;
    const uint32_t x = platform::imageio::DpiToPixelsPerMetre(decoded.dpiX);
    const uint32_t y = platform::imageio::DpiToPixelsPerMetre(decoded.dpiY);
    // One known direction is enough to store both, the other then as 0. With both 0 the target
    // keeps what the conversion left there.
    if (result == 0 && (x || y)) {
        request->target->format.resolutionX = x;
        request->target->format.resolutionY = y;
    }
    return result;
}

int DecodeJpegImage(LTaskContext* ctx, PlatformImageRequest* request)
{
    SetDecodingStatus(ctx, "JPEG");
    return DecodeImageWithPlatform(ctx, request);
}

int DecodePngImage(LTaskContext* ctx, PlatformImageRequest* request)
{
    SetDecodingStatus(ctx, "PNG");
    return DecodeImageWithPlatform(ctx, request);
}

// Camera raw worker ------------------------------------------------------------------

LImageDecodeThread::LImageDecodeThread(LTaskContext* caller, PlatformImageRequest* request)
    : caller_(caller), request_(request)
{
}

LImageDecodeThread::~LImageDecodeThread()
{
    // The worker has to end while this object is still whole: Run and OnNotifyData belong to this
    // class and use its members, which are gone once the base destructors run.
    StopAndWait();
}

void LImageDecodeThread::Run()
{
    LPostingTaskContext forward(this, this);
    result = DecodeImageWithPlatform(&forward, request_);
    // Signalled last, because the waiting side reads result as soon as its wait ends.
    completion.Signal();
}

void LImageDecodeThread::OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue)
{
    // Once a stop is signalled, whatever is still queued is dropped.
    if (StopSignal().IsSet())
        return;
    ReplayPostedCall(caller_, code, data, lengthOrValue);
}

int LImageDecodeThread::Decode(LTaskContext* caller, PlatformImageRequest* request)
{
    auto* thread = new LImageDecodeThread(caller, request);
    thread->Create();
    thread->Start(GetCurrentThreadPriority());
    int outcome;
    const int waited = caller->Wait(thread->completion, kWaitForever);
    if (waited == kWaitReady) {
        outcome = thread->result;
    } else {
        // Stop only asks: DecodeImageWithPlatform looks for a cancel before and after the codec
        // call, not during it, so the worker can run on until the codec returns.
        thread->Stop();
        outcome = 2;
        if (waited == kWaitCancelled) {
            caller->SetStatusText("Waiting for the process to stop", 0);
            outcome = 1;
        }
        // Leaving early would pull memory from under the worker: its request lies on the stack of
        // Dispatch, and the source bytes and target belong to callers further up. The answer of
        // IsCancelled is ignored, as outcome is already settled.
        while (thread->IsRunning()) {
            caller->IsCancelled();
            caller->Sleep(10);
        }
    }
    thread->Destroy();
    delete thread; // joins the worker
    return outcome;
}
