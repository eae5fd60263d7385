#pragma once

// The scrub stream: a short window of the document played over and over,
// each pass crossfaded into the next over rate / 20 frames, so that holding
// the scrub on one place sounds as a steady loop. The window moves through
// SetWindowStart under the player's live re-render.

#include "audio/stream/sound_source.h"

#include <vector>

class LScrubSource : public LSoundFilterSource
{
public:
    // window = max(rate / 10, minimumWindow), centred on position (not before 0).
    LScrubSource(const LSoundSource& inner, LSoundTime position, LSoundTime minimumWindow);

    void Read(float* buffer, LSoundTime frames) override;
    // The inner stream's position: the document frame being heard.
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime position) override;

    // A new window [start, start + length) (length at least rate / 10); the
    // inner stream is sought to its start.
    void SetWindow(LSoundTime start, LSoundTime length);

    LSoundTime WindowLength() const { return window_; }
    LSoundTime WindowStart() const { return start_; }
    LSoundTime WindowEnd() const { return end_; }
    LSoundTime FadeLength() const { return fade_; }
    bool AtStart() const { return atStart_; }
    const LSoundSource& Inner() const { return input_; }

private:
    void ReadBlock(float* out, LSoundTime frames);

    LSoundTime window_ = 0;
    LSoundTime start_ = 0;
    LSoundTime end_ = 0;
    LSoundTime fade_ = 1;
    float fadeFactor_ = 1.0f;
    bool atStart_ = false;
    LSoundTime crossed_ = -1; // frames into the crossfade at the window's end, -1 outside
    std::vector<float> tail_;
    std::vector<float> head_;
};
