#pragma once

// Keeps positions in document terms when only a stretch of the document is
// played: the inner stream's frame 0 stands at the offset.

#include "audio/stream/sound_source.h"

class LOffsetSoundSource : public LSoundFilterSource
{
public:
    LOffsetSoundSource(const LSoundSource& inner, LSoundTime offset);

    // Zeros without an inner stream.
    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime position) override;

    LSoundTime Offset() const { return offset_; }

private:
    bool HasInner() const { return !input_.IsEmpty() && input_->GetStatus() == kStreamOk; }
    LSoundTime offset_;
};
