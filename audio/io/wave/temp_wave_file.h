#pragma once

// A decoder's temporary WAV output as a stream that deletes the file when the
// stream goes away.

#include "audio/stream/sound_source.h"

#include <string>

class LTempWaveFileSource : public LSoundSourceBase
{
public:
    LTempWaveFileSource(const LSoundSource& inner, const char* path);
    // Closes the file before deleting it.
    ~LTempWaveFileSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool IsGrowing() override;
    void WaitForData(uint32_t ms) override;

private:
    LSoundSource inner_;
    std::string path_;
};

// Opens path with OpenWaveFile; the stream carries the WAV reader's status and
// owns the file from now on, failed or not.
void OpenTempWaveFile(LSoundSource& out, const char* path);
