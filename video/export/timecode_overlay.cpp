/*
 * Draws a running time code and a level meter onto video frames, scales frames to a fixed size,
 * and works out a picture's display aspect. A read of the overlay source pulls a picture from the
 * input, derives its time from a frame counter and paints on it. That counter drives both the text
 * and the end of the stream, and Seek sets it anew. The meter keeps its own place in the sound and
 * moves on as frames are painted, so it counts on frames being read in order.
 */
#include "video/export/timecode_overlay.h"

#include "audio/stream/sample_array.h"
#include "core/threads/task_context.h"
#include "image/processing/image_scaling.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// Rates below this count as zero, so no frame time is computed by dividing by them.
constexpr double kNearZero = 2.2e-16;

platform::Colour Rgb(int r, int g, int b)
{
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// Sets up its layout as DrawText does, line break included. Paint sizes boxes from the result, so
// a setting changed in one must be changed in the other.
platform::Size MeasureText(const std::string& text, const platform::FontRef& font, double width)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = font;
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetContainer(width, platform::TextLayout::kUnbounded);
    layout.SetText(text);
    return layout.Measure();
}

void DrawText(platform::Canvas& canvas, const std::string& text, const platform::FontRef& font,
              const platform::Colour& colour, const platform::Rect& box)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = font;
    style.colour = colour;
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetContainer(box.width, box.height);
    layout.SetText(text);
    layout.Draw(canvas, {box.x, box.y});
}

} // namespace

// Splits the counter into whole seconds and leftover frames: 45 at rate 30 gives 1 s and 15
// frames, 15 / 30 x 100 = 50, so "00:00:01.50".
std::string FormatTimeCode(int32_t counter, double rate)
{
    if (rate < kNearZero)
        return "00:00:00.00";
    const int64_t s = int64_t(std::trunc(counter / rate));
    // At least 1, since a rate such as 0.5 truncates to 0 and the remainder below would divide by
    // zero.
    const int64_t whole = std::max<int64_t>(int64_t(std::trunc(rate)), 1);
    const int64_t hundredths = int64_t(std::trunc(double(counter % whole) / rate * 100.0));
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", int(s / 3600), int((s % 3600) / 60), int(s % 60),
                  int(hundredths));
    return text;
}

// The factor 2 puts a full-scale sine, whose mean square is 0.5, at 0 dB; 0.005 gives 10
// log10(0.01) = -20.
int MeterLevelOf(float meanSquare)
{
    // The negated test also catches NaN, along with zero and negative values, before the
    // logarithm.
    if (!(meanSquare > 0.0f))
        return -127;
    const double level = std::trunc(10.0 * std::log10(2.0 * double(meanSquare)));
    // Clamped while still a double, so an infinite level becomes 127 instead of an undefined
    // conversion to int.
    return int(std::clamp(level, -127.0, 127.0));
}

LTimecodeOverlaySource::LTimecodeOverlaySource(const LFrameSourceRef& input, const LSoundSource& sound,
                                               int64_t lengthMs, double rate,
                                               const LTimecodeOverlayOptions& options)
    : input_(input), sound_(sound), lengthMs_(lengthMs), options_(options)
{
    format_ = input_->Format();
    format_.frameRate = rate;
    timeExtent_ = lengthMs;
    if (!options_.timeCodeFont)
        options_.timeCodeFont = platform::Font::System(24);
    if (!options_.scaleFont)
        options_.scaleFont = platform::Font::System(10);
    // Sound frames measured per picture, truncated: 44100 Hz at rate 30 gives 1470. It stays 0
    // without sound or a usable rate, and MeterLevel then reports silence.
    if (!sound_.IsEmpty() && rate > kNearZero)
        framesPerVideoFrame_ = int64_t(double(sound_->GetRate()) / rate);
}

bool LTimecodeOverlaySource::Seek(int64_t t)
{
    const double rate = format_.frameRate;
    if (std::fabs(rate) < kNearZero) {
        counter_ = 0;
        if (lengthMs_ <= 0)
            counter_--;
    } else {
        counter_ = int32_t(std::trunc(double(t) / (1000.0 / rate)));
        // A frame that would start at or past the end steps back by one: with lengthMs 2000 at
        // rate 25, t = 2000 gives 50, which starts at 2000, so the counter becomes 49.
        if (std::floor(counter_ * 1000.0 / rate + 0.5) >= double(lengthMs_))
            counter_--;
    }
    currentMs_ = t;
    return true;
}

// Measures the next stretch of sound and moves meterPosition_ past it, so it must run once per
// drawn frame; a second call would measure the following frame's samples.
int LTimecodeOverlaySource::MeterLevel()
{
    if (sound_.IsEmpty())
        return -127;
    // The last stretch may be shorter than a full picture's share; past the end n is 0 or less and
    // counts as silence.
    const int64_t n = std::min(framesPerVideoFrame_, sound_->GetLength() - meterPosition_);
    if (n <= 0)
        return -127;
    const uint8_t channels = std::max<uint8_t>(sound_->GetChannels(), 1);
    // Samples are interleaved, so sizes and offsets in sound frames are multiplied by the channel
    // count.
    buffer_.resize(size_t(n) * channels);
    // The shared sound's position is put back before the call ends.
    const LSoundTime kept = sound_->GetPosition();
    sound_->Seek(meterPosition_);
    for (int64_t done = 0; done < n;) {
        const int64_t block = std::min<int64_t>(n - done, kStreamBlockFrames);
        sound_->Read(buffer_.data() + size_t(done) * channels, block);
        done += block;
    }
    sound_->Seek(kept);
    meterPosition_ += n;
    return MeterLevelOf(MeanSquare(buffer_.data(), n, channels));
}

bool LTimecodeOverlaySource::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    if (task && task->IsCancelled())
        return false;
    // The overlay goes on drawing over the last picture when the input ends.
    input_->ReadFrame(task, frame, flags);
    const double rate = format_.frameRate;
    if (rate < kNearZero)
        return false;
    const double d = 1000.0 / rate;
    // The time is taken before the counter moves on and the text after it, so the text shows when
    // the frame ends: at rate 25 the first frame has timeMs 0 and reads "00:00:00.04".
    currentMs_ = int64_t(std::trunc(counter_ * d));
    counter_++;
    if (currentMs_ >= lengthMs_ || !frame->image.IsValid())
        return false;
    if (!Paint(&frame->image))
        return false;
    frame->timeMs = currentMs_;
    return true;
}

bool LTimecodeOverlaySource::Paint(LImageBuffer* image)
{
    // The canvas draws on BGRA32 in memory; other formats go there and back.
    const LImageFormat own = image->format;
    LImageBuffer converted;
    LImageBuffer* target = image;
    if (own.pixelFormat != kPixelFormatBGRA32) {
        converted.format = LImageFormat::Make(kPixelFormatBGRA32, own.width, own.height);
        if (!LImageBuffer::ConvertToFormat(&converted, image))
            return false;
        target = &converted;
    }
    uint8_t* pixels = target->PrepareAndGetPixels();
    if (!pixels)
        return false;
    const int W = target->format.width, H = target->format.height;
    auto canvas = platform::Canvas::ForPixels(pixels, W, H, size_t(target->strides[0]),
                                              platform::PixelLayout::StraightBGRA());
    if (!canvas)
        return false;
    canvas->Translate(0, H);
    canvas->Scale(1, -1); // y down from the top row

    // Formatted and measured even when the time code is hidden, since th also sets the meter's
    // size and place.
    lastText_ = FormatTimeCode(counter_, format_.frameRate);
    const int tw =
        int(std::ceil(MeasureText(lastText_, options_.timeCodeFont, platform::TextLayout::kUnbounded).width));
    const int th = int(std::ceil(MeasureText(lastText_, options_.timeCodeFont, W).height));
    // Bottom right, with a margin of 10 plus an eighth of the text height on the right: in 1920 x
    // 1080 with tw 200 and th 80 the box starts at 1700, 990.
    if (options_.showTimeCode)
        DrawText(*canvas, lastText_, options_.timeCodeFont, Rgb(200, 200, 200),
                 {double(W - 10 - tw - th / 8), double(H - 10 - th), double(tw), double(th)});

    if (options_.showMeter) {
        lastLevel_ = MeterLevel();
        // In the same picture the meter is 768 wide and 50 high and starts 30 from the left.
        const double m = W / 2.5, t = th / 1.6;
        const int x0 = th / 4 + 10;
        const double y0 = H - th / 1.1;
        canvas->SetStrokeColour(Rgb(0, 0, 0));
        canvas->SetLineWidth(1.0);
        // The half-pixel offset centres the 1-pixel line on pixels instead of spreading it over
        // two.
        canvas->StrokeRect({x0 + 0.5, y0 + 0.5, std::trunc(m + 1) - 1, std::trunc(t + 1) - 1});
        if (options_.showScale) {
            for (int k = 1;; ++k) {
                // The width stands for 60 dB, from -48 to +12, split into eighths. Tick 4 reads
                // 0.5 x 60 - 48 = -18; tick 8 would fall on the right edge and ends the loop.
                const double x = x0 + m / 8 * k;
                if (x >= x0 + m)
                    break;
                canvas->SetStrokeColour(Rgb(220, 220, 220));
                canvas->BeginPath();
                canvas->MoveTo(x, y0 - 1);
                canvas->LineTo(x, y0 - 5);
                canvas->Stroke();
                char label[16];
                std::snprintf(label, sizeof label, "%d", int(std::trunc((x - x0) / m * 60 - 48)));
                const platform::Size size =
                    MeasureText(label, options_.scaleFont, platform::TextLayout::kUnbounded);
                DrawText(*canvas, label, options_.scaleFont, Rgb(220, 220, 220),
                         {x - size.width / 2, y0 - 5 - size.height, std::ceil(size.width) + 1,
                          std::ceil(size.height)});
            }
        }
        // Levels under -48 give no bar. A level of -18 gives v = 30, so b is half of m.
        const double v = lastLevel_ >= -48 ? lastLevel_ + 48 : 0;
        const double b = v * m / 60;
        if (b > 0) {
            canvas->SaveState();
            canvas->ClipToRect({double(x0), y0, b, t});
            canvas->ClipToRect({x0 + 1.0, y0 + 1, m, t});
            platform::Shading shading;
            // The gradient spans the whole meter, not the bar, so a colour belongs to a fixed
            // level and a longer bar uncovers more of it.
            shading.p0 = {double(x0), 0};
            shading.p1 = {x0 + m, 0};
            shading.stops = {{0.0, Rgb(50, 200, 0)},
                             {0.3, Rgb(240, 210, 0)},
                             {0.7, Rgb(204, 102, 0)},
                             {1.0, Rgb(255, 0, 0)}};
            shading.extendStart = shading.extendEnd = true;
            canvas->DrawShading(shading);
            canvas->RestoreState();
        }
    }
    canvas->Flush();
    canvas.reset(); // writes the pixels back

    if (target != image) {
        LImageBuffer back;
        back.format = LImageFormat::Make(own.pixelFormat, own.width, own.height);
        if (!LImageBuffer::ConvertToFormat(&back, &converted))
            return false;
        image->MoveFrom(back);
    }
    return true;
}

LScaleFrameFilter::LScaleFrameFilter(const LFrameSourceRef& input, int32_t width, int32_t height)
    : LFrameFilter(input)
{
    format_.image.width = width;
    format_.image.height = height;
    format_.image.aspectNumerator = format_.image.aspectDenominator = 1;
    format_.image.ComputeStride();
}

// Compares the size of the frame just read, not the input's declared format, so an input that
// changes size midway still comes out at this filter's size.
bool LScaleFrameFilter::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    if (status_ != kNodeOk)
        return false;
    if (!format_.image.IsValid()) {
        Fail(kNodeCannotWork);
        return false;
    }
    if (!ReadThrough(this, task, &buffer_, flags))
        return false;
    const LImageFormat& in = buffer_.image.format;
    if (in.width == format_.image.width && in.height == format_.image.height) {
        frame->image.MoveFrom(buffer_.image);
        frame->timeMs = buffer_.timeMs;
        frame->companion = buffer_.companion;
        buffer_.timeMs = 0;
        buffer_.companion = 0;
        return true;
    }
    // Takes the pixel format from the frame just read, so only the size differs between the two
    // pictures.
    LImageFormat out = LImageFormat::Make(in.pixelFormat, format_.image.width, format_.image.height);
    frame->image.SetFormat(out);
    if (!frame->image.IsValid() && !frame->image.Create(out))
        return false;
    ScaleImageQuality(&frame->image, &buffer_.image);
    if (!frame->image.IsValid()) {
        Fail(kNodeCannotWork);
        return false;
    }
    frame->timeMs = buffer_.timeMs;
    frame->companion = buffer_.companion;
    return true;
}

// A 720 x 576 picture with pixel aspect 16:15 gives 11520 / 8640 = 4/3; without a pixel aspect it
// gives 5/4. The products are formed in 64 bits because they can exceed 32.
void ComputeDisplayAspect(LRational& out, const LImageFormat& format)
{
    const int64_t w = format.width, h = format.height;
    const int64_t n = format.aspectNumerator, d = format.aspectDenominator;
    if (w == 0 || h == 0) {
        out = {0, 0};
        return;
    }
    if (n == 0 || d == 0) {
        const int64_t g = std::gcd(w, h);
        out = {int32_t(w / g), int32_t(h / g)};
        return;
    }
    uint32_t num = 0, den = 0;
    ReduceRational(uint64_t(n * w), uint64_t(d * h), 2147483647u, &num, &den);
    if (den == 0) {
        out = {num == 0 ? 0 : 1, 0};
        return;
    }
    const uint32_t g = std::gcd(num, den);
    out = {int32_t(num / g), int32_t(den / g)};
}
