/*
 * Keeps one process-wide recogniser in an atomic pointer and loads it once per call, so test and
 * call use the same function.
 */
#include "audio/meta/tags/picture_recognizer.h"

#include <atomic>

namespace {
std::atomic<PictureRecognizer> gRecognizer{nullptr};
} // namespace

void SetPictureRecognizer(PictureRecognizer recognizer)
{
    gRecognizer.store(recognizer);
}

const char* RecognizePicture(const uint8_t* data, uint64_t size)
{
    const PictureRecognizer r = gRecognizer.load();
    return r && data && size ? r(data, size) : nullptr;
}
