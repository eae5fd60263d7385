#pragma once

// One dispatcher from the bytes of an image file, in memory or in an open
// file, to a picture. Both sources take the same routes (a file is read whole
// first, refused at 2^32 bytes), so memory and file always agree.

#include "image/codecs/image_file_type.h"
#include "image/codecs/image_streams.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"

#include <atomic>
#include <cstdint>

class LBufferedFile;
class LImageBuffer;
class LTaskContext;

struct ImageDecodeRequest
{
    LMemoryReader* memory = nullptr; // one of the two sources
    LBufferedFile* file = nullptr;
    ImageFileType type = kImageTypeNone;
    LImageBuffer* target = nullptr;
    uint32_t sourceBits = 0; // out: bits per pixel as the reader defines them
};

namespace ImageDecoder {
// 0 done, 1 cancelled, 2 failed ("The image could not be loaded."; types 5, 7
// and above 32 fail without a message).
int DecodeFromMemory(LTaskContext* ctx, ImageDecodeRequest* request);
int DecodeFromFile(LTaskContext* ctx, ImageDecodeRequest* request);
} // namespace ImageDecoder

// The source bits per pixel, 0 on any failure (a kind above 15, no data).
uint32_t DecodeImageFromMemory(LImageBuffer* target, const uint8_t* data, uint64_t size, ImageKind kind);

struct PlatformImageRequest
{
    LMemoryReader* source = nullptr;
    LImageBuffer* target = nullptr;
    uint32_t sourceBits = 0;
    bool cameraRaw = false; // develop the bytes as a camera raw file
};

// The codec libraries' step: the bytes decide the reader. 0, 1 or 2; the
// target's resolution is the file's, in pixels per metre.
int DecodeImageWithPlatform(LTaskContext* ctx, PlatformImageRequest* request);
int DecodeJpegImage(LTaskContext* ctx, PlatformImageRequest* request);
int DecodePngImage(LTaskContext* ctx, PlatformImageRequest* request);

// Decodes a camera raw file on a worker while the main thread's modal loop
// stays live: the worker's status, progress and messages come to the
// caller's context as queued notifications (codes 0 to 4), dropped once a
// stop is signalled.
class LImageDecodeThread : public LThread, public LQueuedNotifyDataHandler
{
public:
    LImageDecodeThread(LTaskContext* caller, PlatformImageRequest* request);
    ~LImageDecodeThread() override;

    void OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue) override;
    // The whole route on the main thread: 0, 1 (only after the worker ended) or 2.
    static int Decode(LTaskContext* caller, PlatformImageRequest* request);

    LSignalObject completion;
    std::atomic<int32_t> result{2};

protected:
    void Run() override;

private:
    LTaskContext* caller_;
    PlatformImageRequest* request_;
};
