/*
 * Reduces a sound to one peak per pixel column and paints as many columns as are ready.
 * GeneratePreview publishes a shared column set and then fills it, raising the done count after
 * each peak; PaintContent takes its own reference and draws up to that count, so painting can go
 * on during generation. The mutex guards the sound, the set's pointer, the scale and the play
 * position, while size, flags and progress are atomics. As long as the generating flag is up, the
 * redraw timer re-arms itself and the caption shows the percentage.
 */
#include "toolkit/paint/dialogs/effect_preview_view.h"

#include "audio/stream/device_adapters.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<LPreviewFeatureTest> gFeatureTest{nullptr};

void Fill(LPaintContext& c, LRGBColor colour, int x, int y, int w, int h)
{
    // Empty or negative rectangles are dropped here, so callers need not check their sizes.
    if (w > 0 && h > 0)
        c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, float(x), float(y), float(w), float(h));
}

// Column of a frame; 0 while there is no scale.
int64_t ColumnOf(LSoundTime frame, double framesPerPixel)
{
    // Written as a negated test so that NaN is caught along with zero and negative scales.
    if (!(framesPerPixel > 0))
        return 0;
    const double column = double(frame) / framesPerPixel;
    // Converting a double outside the int64_t range is undefined, so such columns become 0. In
    // range the fraction is cut: frame 4450 at 100 frames per pixel is column 44.
    return column >= 9.0e18 || column <= -9.0e18 ? 0 : int64_t(column);
}

} // namespace

void SetPreviewFeatureVariantTest(LPreviewFeatureTest test)
{
    gFeatureTest.store(test);
}

bool IsPreviewFeatureVariantOn(const char* code)
{
    const LPreviewFeatureTest test = gFeatureTest.load();
    // Without a test installed, features count as off.
    return test ? test(code) : false;
}

KREffectPreviewView::KREffectPreviewView()
{
    // Read once, so installing another test later does not recolour a view that already exists.
    const bool variant = IsPreviewFeatureVariantOn("FPJf");
    waveColour = variant ? LRGBColor::FromBytes(140, 180, 255) : LRGBColor::FromBytes(41, 181, 163);
    centreColour = variant ? LRGBColor::FromBytes(106, 189, 255) : LRGBColor::FromBytes(34, 177, 159);
    // An empty set instead of null lets the readers use CurrentColumns without checking the
    // pointer.
    columns_ = std::make_shared<Columns>(0);
    notifier_.Create();
}

KREffectPreviewView::~KREffectPreviewView()
{
    notifier_.Destroy();
    redrawTimer_.Stop();
}

void KREffectPreviewView::Create(LWindow* owner, int32_t id)
{
    Attach(owner, id);
    // Passes on the size now, since GeneratePreview gives up when the column count is 0.
    OnSize();
}

void KREffectPreviewView::OnSize()
{
    // Copies for GeneratePreview, which reads the size from these atomics and leaves the plain
    // width and height to the view.
    columnCount_.store(width, std::memory_order_release);
    pixelHeight_.store(height, std::memory_order_release);
}

std::shared_ptr<KREffectPreviewView::Columns> KREffectPreviewView::CurrentColumns() const
{
    // The lock covers only the copy of the pointer. The caller's reference keeps the set alive
    // even if Publish replaces it meanwhile.
    std::lock_guard<std::mutex> guard(stateLock_);
    return columns_;
}

void KREffectPreviewView::Publish(std::shared_ptr<Columns> columns)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    columns_ = std::move(columns);
}

int KREffectPreviewView::ColumnsDone() const
{
    // Pairs with the release store in GeneratePreview: the peaks below this count are completely
    // written.
    return CurrentColumns()->done.load(std::memory_order_acquire);
}

std::vector<uint16_t> KREffectPreviewView::Peaks() const
{
    // Count and peaks must come from the same set, so the pointer is fetched once.
    const std::shared_ptr<Columns> columns = CurrentColumns();
    const int done = columns->done.load(std::memory_order_acquire);
    return std::vector<uint16_t>(columns->peaks.begin(), columns->peaks.begin() + done);
}

double KREffectPreviewView::FramesPerPixel() const
{
    std::lock_guard<std::mutex> guard(stateLock_);
    return framesPerPixel_;
}

LSoundTime KREffectPreviewView::PlayPosition() const
{
    std::lock_guard<std::mutex> guard(stateLock_);
    return playPosition_;
}

void KREffectPreviewView::ArmTimer()
{
    redrawArmed_.store(true, std::memory_order_release);
    redrawTimer_.Start(kRedrawSeconds);
}

void KREffectPreviewView::OnRedrawTimer(KREffectPreviewView* self)
{
    self->redrawArmed_.store(false, std::memory_order_release);
    // Painting shows the progress; it goes on while the columns are made.
    if (self->IsGenerating()) {
        self->Redraw();
        // Each tick arms the next one, so the redraws stop by themselves once the generating flag
        // is down.
        self->ArmTimer();
    }
}

void KREffectPreviewView::RequestRedraw()
{
    notifier_.Post();
    ArmTimer();
}

void KREffectPreviewView::ClearCaption()
{
    if (!captionCleared_) {
        caption_.clear();
        captionCleared_ = true;
    }
    Redraw();
}

void KREffectPreviewView::ForgetTaskContext()
{
    // GeneratePreview tests for this null just before it starts on the columns, and then ends
    // without making any.
    taskContext_.store(nullptr, std::memory_order_release);
}

void KREffectPreviewView::GeneratePreview(const LSoundSource& sound, LTaskContext* context)
{
    if (!enabled_.load(std::memory_order_acquire))
        return;
    taskContext_.store(context, std::memory_order_release);
    // The old waveform goes at once, before the new sound has been looked at.
    Publish(std::make_shared<Columns>(0));
    LSoundSource taken = sound.IsEmpty() ? LSoundSource() : sound;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        sound_ = taken;
    }
    if (Cancelled(context))
        return;

    // The size is read once and used throughout, so a resize in the middle of a run cannot make
    // the loop outgrow its column set.
    const int W = columnCount_.load(std::memory_order_acquire);
    const int H = pixelHeight_.load(std::memory_order_acquire);
    // No columns, no scale: a width of 0 would divide by zero.
    if (W <= 0) {
        generating_.store(false, std::memory_order_release);
        notifier_.Post();
        return;
    }
    // An unreadable sound counts as length 0. The scale is then 0, the columns read no frames, and
    // the preview is a flat line.
    const LSoundTime length = taken->GetStatus() == kStreamOk ? taken->GetLength() : 0;
    double framesPerPixel;
    {
        // The play line keeps its column under the new scale.
        std::lock_guard<std::mutex> guard(stateLock_);
        // Position 4000 at 100 frames per pixel is column 40; if the new scale is 50, the position
        // becomes 2000, which is still column 40.
        const int64_t column = ColumnOf(playPosition_, framesPerPixel_);
        framesPerPixel_ = double(length) / W;
        playPosition_ = LSoundTime(double(column) * framesPerPixel_);
        framesPerPixel = framesPerPixel_;
        scaledLength_ = length;
    }
    notifier_.Post();

    if (Cancelled(context))
        return;
    notifier_.Post();
    // The flag goes up before the timer is armed, because a tick that finds it down does not arm
    // another.
    generating_.store(true, std::memory_order_release);
    ArmTimer();
    if (Cancelled(context))
        return;
    if (taskContext_.load(std::memory_order_acquire) == nullptr) {
        generating_.store(false, std::memory_order_release);
        notifier_.Post();
        return;
    }

    auto columns = std::make_shared<Columns>(size_t(W));
    // Published while still empty, with a done count of 0, so that painting can follow it as it
    // fills.
    Publish(columns);
    // At least one channel, so the buffer has room for samples whatever the source reports.
    const uint8_t channels = std::max<uint8_t>(taken->GetChannels(), 1);
    std::vector<float> buffer(size_t(kStreamBlockFrames) * channels);
    // Whole frames only: 100000 frames over 300 columns gives 333 each.
    const LSoundTime perColumn = LSoundTime(framesPerPixel);
    const bool readable = taken->GetStatus() == kStreamOk;
    // The reads below simply continue from one column to the next, so the source has to start at
    // its first frame.
    if (readable)
        taken->Seek(0);
    // Whole half-height, matching the centre line at H / 2. At a height of 101, a full-scale peak
    // of 1.0 reaches 50 pixels to each side.
    const double scale = double(H / 2);
    bool cancelled = false;
    for (int c = 0; c < W && !cancelled; ++c) {
        uint16_t peak = 0;
        // Reading a column in blocks keeps the buffer small however long the sound is, and lets a
        // cancellation take effect within a column.
        for (LSoundTime left = perColumn; left > 0;) {
            if (Cancelled(context)) {
                cancelled = true;
                break;
            }
            const LSoundTime n = std::min(left, kStreamBlockFrames);
            if (readable)
                taken->Read(buffer.data(), n);
            else
                std::fill(buffer.begin(), buffer.begin() + n * channels, 0.0f);
            const double height = double(PeakAbsValue(buffer.data(), uint64_t(n), channels)) * scale;
            // Samples can exceed 1.0, so the height is capped at what a uint16_t holds before the
            // conversion.
            const uint16_t h = height >= 65535.0 ? 65535 : uint16_t(height);
            peak = std::max(peak, h);
            left -= n;
        }
        if (cancelled)
            break;
        columns->peaks[size_t(c)] = peak;
        // The product is 64 bits wide to avoid overflow. Column 150 of 200 reports 75; the last
        // column, 199, reports 99.
        progress_.store(int(int64_t(c) * 100 / W), std::memory_order_release);
        // Must follow the write of the peak: the release store is what makes that peak visible to
        // a reader that sees the new count.
        columns->done.store(c + 1, std::memory_order_release);
        cancelled = Cancelled(context);
    }
    // A cancelled generation leaves the flag to the one that replaces it.
    if (Cancelled(context))
        return;
    generating_.store(false, std::memory_order_release);
    notifier_.Post();
}

// Changes the scale for a new length but keeps the peaks already made. The play line stays in its
// column, as in GeneratePreview.
void KREffectPreviewView::Rescale(LSoundTime length)
{
    const int W = columnCount_.load(std::memory_order_acquire);
    if (W <= 0 || length < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        const int64_t column = ColumnOf(playPosition_, framesPerPixel_);
        framesPerPixel_ = double(length) / W;
        playPosition_ = LSoundTime(double(column) * framesPerPixel_);
        scaledLength_ = length;
    }
    notifier_.Post();
}

void KREffectPreviewView::SetDimmed(bool on)
{
    if (dimmed_ == on)
        return;
    dimmed_ = on;
    Redraw();
}

LSoundTime KREffectPreviewView::ScaledLength() const
{
    std::lock_guard<std::mutex> guard(stateLock_);
    return scaledLength_;
}

void KREffectPreviewView::SetPlayPosition(LSoundTime frame)
{
    int64_t oldColumn, newColumn;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        // Both columns are worked out under one lock with one scale, so a rescale cannot fall
        // between them.
        oldColumn = ColumnOf(playPosition_, framesPerPixel_);
        newColumn = ColumnOf(frame, framesPerPixel_);
        playPosition_ = frame;
    }
    // A move within one column changes nothing on screen: 4010 and 4090 at 100 frames per pixel
    // are both column 40.
    if (oldColumn != newColumn) {
        const int64_t from = std::min(oldColumn, newColumn);
        // The extra one covers both ends: from column 40 to 43, four columns are repainted, which
        // erases the old line and draws the new.
        const int64_t span = std::llabs(newColumn - oldColumn) + 1;
        InvalidateColumns(int(std::clamp<int64_t>(from, INT32_MIN, INT32_MAX)),
                          int(std::min<int64_t>(span, INT32_MAX)));
    }
}

void KREffectPreviewView::InvalidateColumns(int x, int columns)
{
    InvalidateRect(x, 0, columns, height);
}

void KREffectPreviewView::PostToOwner(uint32_t message, int64_t p1, int64_t p2)
{
    // Without a window or an event handler record the message is dropped.
    if (LIOSEventHandlerRecord* record = window ? FindWindowEventHandler(window) : nullptr)
        DispatchWindowEvent(record, message, uint64_t(p1), uint64_t(p2), false, true);
}

void KREffectPreviewView::OnLButtonDown(int x, int)
{
    if (IsGenerating() || ColumnsDone() < 1)
        return;
    // A click at x 40 with 100 frames per pixel asks for frame 4000. The stored position is not
    // changed here; it moves when SetPlayPosition is called.
    const double frame = double(x) * FramesPerPixel();
    PostToOwner(kPreviewPlayPositionMessage, 0, LSoundTime(frame));
}

std::string KREffectPreviewView::CaptionText() const
{
    if (IsGenerating()) {
        char text[64];
        std::snprintf(text, sizeof text, "Generating Preview (%d%%)", Progress());
        return text;
    }
    return caption_;
}

void KREffectPreviewView::PaintContent(LPaintContext& c)
{
    const int W = width, H = height;
    if (W <= 0 || H <= 0)
        return;
    Fill(c, darkColour, 0, 0, W, H);
    c.StrokeRectangle(centreColour.red, centreColour.green, centreColour.blue, 0.5f, 0.5f, float(W - 1),
                      float(H - 1));

    // The columns done so far, each a line from H/2 - h to H/2 + h.
    const std::shared_ptr<Columns> columns = CurrentColumns();
    // The set may have been made for a wider view, so the count is also limited to the present
    // width.
    const int done = std::min<int>(columns->done.load(std::memory_order_acquire), W);
    const LRGBColor& wave = dimmed_ ? centreColour : waveColour;
    for (int x = 0; x < done; ++x) {
        const int h = columns->peaks[size_t(x)];
        // A peak of 3 in a height of 100 covers rows 47 to 53, seven pixels around row 50; a peak
        // of 0 still gives one pixel.
        Fill(c, wave, x, H / 2 - h, 1, 2 * h + 1);
    }
    Fill(c, centreColour, 0, H / 2, W, 1);
    const int64_t playColumn = ColumnOf(PlayPosition(), FramesPerPixel());
    // Drawn after the wave and the centre line, so that it stays visible over both.
    if (playColumn >= 0 && playColumn < W)
        Fill(c, lightColour, int(playColumn), 0, 1, H);

    const std::string text = CaptionText();
    if (text.empty())
        return;
    int tw = 0, th = 0;
    c.font.MeasureText(text.c_str(), -1, &tw, &th);
    int charWidth = 0, ch = 0;
    c.font.MeasureText("x", 1, &charWidth, &ch);
    const int mx = int(0.8 * charWidth), my = int(0.4 * std::max(th, 1));
    // The box fits its text and margins but stays inside the view. With W 200, margins of 8 and
    // text 250 wide, it is 184 and not 266.
    const int boxW = std::min(tw + 2 * mx, std::max(W - 2 * mx, 1));
    const int boxH = th + 2 * my;
    const int bx = (W - boxW) / 2, by = (H - boxH) / 2;
    Fill(c, darkColour, bx, by, boxW, boxH);
    c.StrokeRectangle(lightColour.red, lightColour.green, lightColour.blue, bx + 0.5f, by + 0.5f, float(boxW - 1),
                      float(boxH - 1));
    // The context belongs to the caller, so its text colour is restored after the caption.
    const LGuiColorAlpha saved = c.textColour;
    c.textColour = {lightColour, 255};
    c.DrawText(text.c_str(), 1, 1, 0, 3, true, float(bx + mx), float(by + my), float(std::max(boxW - 2 * mx, 1)),
               float(std::max(th, 1)));
    c.textColour = saved;
}
