#pragma once

// The preview waveform of an effect dialog: one peak per pixel column of the
// processed sound, computed on the dialog's preview worker under its task
// context while the main thread paints the columns done so far, with a
// play-position line and a progress caption.
//
// Threads: GeneratePreview runs on the worker. It reaches the view only
// through the redraw notifier (main thread), the redraw timer (under the
// timer's own lock) and the shared state below, which is atomic or guarded
// by stateLock_. Everything else is main-thread only. The owner stops its
// worker before it destroys the view.

#include "audio/stream/sound_source.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/task_context.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/paint/paint_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The feature-flag test lives above the toolkit; the application installs it
// at start-up. Without one every variant reads as off.
using LPreviewFeatureTest = bool (*)(const char* code);
void SetPreviewFeatureVariantTest(LPreviewFeatureTest test);
bool IsPreviewFeatureVariantOn(const char* code);

// Inter-window message the view posts to its owner when clicked: (0, frame).
constexpr uint32_t kPreviewPlayPositionMessage = 1;

class KREffectPreviewView : public LPaintControlPrePaint
{
public:
    static constexpr double kRedrawSeconds = 0.3;

    KREffectPreviewView();
    ~KREffectPreviewView() override;

    // Binds to the owner's host view with the id.
    void Create(LWindow* owner, int32_t id);
    void OnSize() override;
    void OnLButtonDown(int x, int y) override;
    void PaintContent(LPaintContext& context) override;

    // Any thread (the preview worker): takes the sound and computes one peak
    // per column under the context. Nothing happens while disabled.
    void GeneratePreview(const LSoundSource& sound, LTaskContext* context);
    // Main thread: the context is gone; a generation that has not started its
    // columns gives up.
    void ForgetTaskContext();
    // Main thread: moves the play line, repainting the columns between.
    void SetPlayPosition(LSoundTime frame);
    // Any thread: a sound of another length takes the waveform's place
    // without rebuilding it; the scale becomes length / width and the play
    // line keeps its column. Redrawn on the main thread.
    void Rescale(LSoundTime length);
    // Length of the sound the scale is for (0 before the first).
    LSoundTime ScaledLength() const;
    // Any thread: a redraw on the main thread now and the timer 0.3 s on.
    void RequestRedraw();
    // Main thread: the first call empties the caption; every call redraws.
    void ClearCaption();
    void SetCaption(const std::string& text) { caption_ = text; }
    // The text the view shows over the waveform ("" for none).
    std::string CaptionText() const;

    // Main thread: a dimmed strip draws its waveform in the centre line's grey.
    void SetDimmed(bool on);
    bool IsDimmed() const { return dimmed_; }
    void SetGenerationEnabled(bool on) { enabled_.store(on, std::memory_order_release); }
    bool IsGenerating() const { return generating_.load(std::memory_order_acquire); }
    int Progress() const { return progress_.load(std::memory_order_acquire); }
    int ColumnsDone() const;
    // The peaks of the columns done so far.
    std::vector<uint16_t> Peaks() const;
    double FramesPerPixel() const;
    LSoundTime PlayPosition() const;
    // The redraw timer waits to fire.
    bool RedrawArmed() const { return redrawArmed_.load(std::memory_order_acquire); }
    // The timer's procedure (tests call it).
    static void OnRedrawTimer(KREffectPreviewView* self);

    // Waveform, centre line, light and dark greys.
    LRGBColor waveColour;
    LRGBColor centreColour;
    LRGBColor lightColour{LRGBColor::FromBytes(240, 240, 240)};
    LRGBColor darkColour{LRGBColor::FromBytes(20, 20, 20)};

protected:
    // Marks columns x .. x + columns - 1 for redrawing.
    virtual void InvalidateColumns(int x, int columns);
    // Posts the message to the owner window.
    virtual void PostToOwner(uint32_t message, int64_t p1, int64_t p2);

private:
    // One generation's peaks with its own count, swapped in whole so a paint
    // never sees a count of one array over another.
    struct Columns
    {
        explicit Columns(size_t n) : peaks(n, 0) {}
        std::vector<uint16_t> peaks;
        std::atomic<int> done{0};
    };
    struct Notifier : LThreadQueuedNotify
    {
        explicit Notifier(KREffectPreviewView* v) : view(v) {}
        void OnNotify() override { view->ClearCaption(); }
        KREffectPreviewView* view;
    };
    std::shared_ptr<Columns> CurrentColumns() const;
    void Publish(std::shared_ptr<Columns> columns);
    void ArmTimer();
    bool Cancelled(LTaskContext* context) const { return context && context->IsCancelled(); }

    Notifier notifier_{this};
    LTimerCallBack<KREffectPreviewView> redrawTimer_{this, &KREffectPreviewView::OnRedrawTimer};
    std::atomic<bool> redrawArmed_{false};

    mutable std::mutex stateLock_;
    LSoundSource sound_;
    LSoundTime playPosition_ = 0;
    LSoundTime scaledLength_ = 0;
    double framesPerPixel_ = 1.0;
    std::shared_ptr<Columns> columns_;

    std::atomic<bool> generating_{false};
    std::atomic<bool> enabled_{true};
    std::atomic<int> progress_{0};
    std::atomic<LTaskContext*> taskContext_{nullptr};
    // The size the worker reads; width and height belong to the main thread.
    std::atomic<int> columnCount_{0};
    std::atomic<int> pixelHeight_{0};

    std::string caption_;
    bool captionCleared_ = false;
    bool dimmed_ = false;
};
