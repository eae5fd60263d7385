#include "audio/stream/stereo_pan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double PanAngle(int v)
{
    return static_cast<double>(v + 100) * std::numbers::pi / 400.0;
}

} // namespace

LStereoPanSource::LStereoPanSource(const LSoundSource& input, const std::vector<PositionValue>& points)
    : LSoundFilterSource(input), points_(points)
{
}

void LStereoPanSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || input_.IsEmpty())
        return;
    const LSoundTime p = input_->GetPosition();
    int64_t left_pos = 0;
    int left_pan = 0;
    int64_t right_pos = 0;
    int right_pan = 0;
    bool found_right = false;
    bool found_left = false;
    for (const PositionValue& pt : points_) {
        if (pt.position <= p) {
            left_pos = pt.position;
            left_pan = pt.Pan();
            found_left = true;
        } else {
            right_pos = pt.position;
            right_pan = std::min<int>(pt.Pan(), 100);
            found_right = true;
            break;
        }
    }
    left_pan = std::min(left_pan, 100);

    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());

    double slope = 0.0;
    double a = 0.0;
    if (!found_right) {
        // Beyond the last point: hold its pan. A list whose only point lies
        // at 0 (or an empty one) leaves the audio as it is.
        if (!found_left || left_pos == 0)
            return;
        a = PanAngle(std::max(left_pan, -100));
    } else {
        if (right_pos == left_pos)
            return;
        left_pan = std::max(left_pan, -100);
        right_pan = std::max(right_pan, -100);
        const double d = static_cast<double>(right_pos - left_pos);
        slope = (PanAngle(right_pan) - PanAngle(left_pan)) / d;
        a = static_cast<double>(p - left_pos) * slope + PanAngle(left_pan);
    }
    const LSoundTime samples = frames * GetChannels();
    for (LSoundTime i = 0; i + 1 < samples; i += 2) {
        // A block that runs past its right point goes on along the same line;
        // the angle stays within the quarter turn so the gains never flip sign.
        const double angle = std::clamp(a, 0.0, std::numbers::pi / 2);
        buffer[i] *= static_cast<float>(std::cos(angle));
        buffer[i + 1] *= static_cast<float>(std::sin(angle));
        a += slope;
    }
}

void StereoPanProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LStereoPanSource(input, points));
}
