/*
 * Wraps a WAV reader so that the file behind it is deleted together with the stream. Rate,
 * channels and status are copied from the reader once at construction; reading, seeking, length
 * and growth are passed on at each call. With an empty inner stream the calls give silence, zero
 * or nothing.
 */
#include "audio/io/wave/temp_wave_file.h"

#include "audio/io/wave/wave_file.h"

#include <unistd.h>

#include <cstring>

// The path is stored before the inner stream is looked at, so the file is deleted even if no
// reader came of it.
LTempWaveFileSource::LTempWaveFileSource(const LSoundSource& inner, const char* path)
    : LSoundSourceBase(kDefaultSampleRate, 1, kPeakBoundUnknown), inner_(inner), path_(path ? path : "")
{
    if (inner_.IsEmpty()) {
        SetStatus(kStreamEmpty);
        return;
    }
    rate_ = inner_->GetRate();
    channels_ = inner_->GetChannels();
    SetStatus(inner_->GetStatus());
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
}

LTempWaveFileSource::~LTempWaveFileSource()
{
    // Members are destroyed only after this body, which would be after the unlink, so the reader
    // has to be let go by hand first.
    LSoundSource keep = inner_;
    inner_.Reset(); // the null stream: our reference to the reader is gone
    keep.Release(); // closes the file unless another holder has the reader
    if (!path_.empty())
        unlink(path_.c_str());
}

void LTempWaveFileSource::Read(float* buffer, LSoundTime frames)
{
    if (inner_.IsEmpty()) {
        if (frames > 0)
            memset(buffer, 0, size_t(frames) * channels_ * sizeof(float));
        return;
    }
    inner_->Read(buffer, frames);
}

LSoundTime LTempWaveFileSource::GetPosition()
{
    return inner_.IsEmpty() ? 0 : inner_->GetPosition();
}

LSoundTime LTempWaveFileSource::GetLength()
{
    return inner_.IsEmpty() ? 0 : inner_->GetLength();
}

void LTempWaveFileSource::Seek(LSoundTime frame)
{
    if (!inner_.IsEmpty())
        inner_->Seek(frame);
}

bool LTempWaveFileSource::IsGrowing()
{
    return !inner_.IsEmpty() && inner_->IsGrowing();
}

void LTempWaveFileSource::WaitForData(uint32_t ms)
{
    if (!inner_.IsEmpty())
        inner_->WaitForData(ms);
}

// The wrapper is created even when the open failed, which is what carries the status and still
// removes the file.
void OpenTempWaveFile(LSoundSource& out, const char* path)
{
    LSoundSource inner;
    OpenWaveFile(inner, path);
    out = LSoundSource(new LTempWaveFileSource(inner, path));
}
