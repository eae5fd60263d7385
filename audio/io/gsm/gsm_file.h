#pragma once

// GSM 06.10 speech in its two framings: ".gsm" files (bare 33-byte frames)
// and WAV files with format tag 49 (65-byte blocks of two frames). Whole
// units are decoded straight into the caller's buffer and encoded straight
// from it; only a partial unit at either end of a call is buffered.

#include "audio/io/gsm/gsm_codec.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

// The decoding stream of either framing.
class LGsmSourceBase : public LSoundSourceBase
{
public:
    ~LGsmSourceBase() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

protected:
    // unitFrames 160 or 320, unitBytes 33 or 65; takes over fd.
    LGsmSourceBase(int fd, int32_t rate, float peakBound, int unitFrames, int unitBytes, int64_t dataOffset,
                   LSoundTime length);

private:
    // Reads the next unit at the file offset (missing bytes read as zeros)
    // and decodes it into out.
    void DecodeUnit(float* out);

    GsmDecoderState decoder_;
    int fd_;
    const int unitFrames_;
    const int unitBytes_;
    float buffer_[kGsmBlockSamples];
    int64_t index_;
    int64_t dataOffset_;
    LSoundTime position_ = 0;
    LSoundTime length_;
};

class GsmFileSource : public LGsmSourceBase
{
public:
    // length = floor(file size / 33) x 160.
    GsmFileSource(int fd, LSoundTime length);
};

class WaveGsmSource : public LGsmSourceBase
{
public:
    WaveGsmSource(int fd, int32_t rate, int64_t dataOffset, LSoundTime length);
};

// The ".gsm" stage of the open: status 4 and length 0 when the file cannot
// be opened.
void OpenGsmFile(LSoundSource& out, const char* path);

// The WAV reader's tag 49: takes over fd, positioned just after the data
// chunk's header. A data size of 0xFFFFFF01 or more (a file still being
// written) means "up to the end of the file".
void CreateWaveGsmSource(LSoundSource& out, int fd, int32_t rate, uint32_t dataSize);

// The encoding writer of either framing. Write failures set the error flag.
class LGsmSinkBase : public LSoundSinkBase
{
public:
    ~LGsmSinkBase() override;

    void Write(const float* buffer, LSoundTime frames) override;
    void Finish() override;

protected:
    LGsmSinkBase(const char* path, int32_t rate, int unitFrames);

    // Encodes one unit of samples and writes it.
    virtual void EncodeUnit(const float* samples) = 0;
    // What the subclass adds to the finished file (the WAV header).
    virtual void Complete() {}
    void WriteBytes(const void* data, uint64_t size);

    GsmEncoderState encoder_;
    int fd_ = -1;

private:
    const int unitFrames_;
    float pending_[kGsmBlockSamples];
    int64_t pendingCount_ = 0;
    bool finished_ = false;
};

class GsmFileSink : public LGsmSinkBase
{
public:
    explicit GsmFileSink(const char* path);
    ~GsmFileSink() override;

private:
    void EncodeUnit(const float* samples) override;
};

class WaveGsmSink : public LGsmSinkBase
{
public:
    static constexpr int kHeaderSize = 48;

    WaveGsmSink(const char* path, int32_t rate);
    ~WaveGsmSink() override;

    // final: the real sizes; otherwise 0xFFFFFFFF and 0xFFFFFFD7, which a
    // reader takes as a file still being written.
    void WriteHeader(bool final);

private:
    void EncodeUnit(const float* samples) override;
    void Complete() override;

    uint32_t dataBytes_ = 0;
};

// The factories the save registry and the WAV writer call.
void CreateGsmFileSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);
void CreateWaveGsmSink(LSoundSink* out, const char* path, uint32_t rate);
