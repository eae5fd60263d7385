#pragma once

// The dB edit: a small custom-drawn bar whose length shows a level in whole
// decibels, with a knob to drag and the value as text. Its value, range,
// reference level and drag command live on its native view as associated
// values, so the accessors by id need no pointer to the object; the object
// itself is owned by the view through a destroyer and dies with it.

#include "audio/stream/decibel.h"
#include "platform/ui/object.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_types.h"

#include <atomic>
#include <cstdint>

class LDBEdit;

// Held by the view; deleting it deletes the dB edit.
class LDBEditDestroyer : public platform::Object
{
public:
    ~LDBEditDestroyer() override;
    LDBEdit* dbEdit() const { return pDbEdit; }
    void setDbEdit(LDBEdit* edit) { pDbEdit = edit; }

private:
    LDBEdit* pDbEdit = nullptr;
};

class LDBEdit : public LPaintControl
{
public:
    LDBEdit();
    ~LDBEdit() override;

    // Binds a new dB edit to the paint-control host view with the id:
    // 0 dB in -36..+12, reference 0, the drag command the id.
    static void Create(LWindow* window, int32_t id);
    // Stores the range on the view carrying a dB edit; the value is kept.
    static void SetRange(platform::View* view, int32_t id, const LdB<signed char>* min, const LdB<signed char>* max,
                         const LdB<signed char>* reference);
    static void SetValue(platform::View* view, int32_t id, const LdB<signed char>* value);
    // As SetValue, except that silence (-127 and below) is kept as the
    // silence mark, below any range, instead of becoming the minimum: a
    // silent level shows as such and reads back as -127. A drag or a wheel
    // step moves it into the range again.
    static void SetValueOrSilence(platform::View* view, int32_t id, const LdB<signed char>* value);
    // 0 when the view carries no dB edit.
    static void GetValue(LdB<signed char>* out, platform::View* view, int32_t id);
    static void GetRange(platform::View* view, int32_t id, LdB<signed char>* value, LdB<signed char>* min,
                         LdB<signed char>* max, LdB<signed char>* reference);
    // The command sent while the knob is dragged (0: none).
    static void SetCommand(platform::View* view, int32_t id, int32_t command);
    // The dB edit bound to the view with the id, or null.
    static LDBEdit* Get(platform::View* view, int32_t id);

    // Clamps into the range, stores and redraws.
    void SetValue(LdB<signed char> value);

    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void OnMouseHWheel(int x, int y, int delta) override { OnMouseWheel(x, y, delta); }
    void Paint(LPaintContext& context) override;
    // Counts the view's reference again before letting go of it.
    void Detach() override;

    bool dragging = false;
    int32_t knobX = 0;
    LGuiFont font;
    int32_t fontPixelSize = 0;

    // Objects alive, for the tests of the view-bound lifetime.
    static std::atomic<int> liveCount;

private:
    friend class LDBEditDestroyer;
    bool Usable() const;
    double Scale() const;
    // The view's frame in points.
    void FrameSize(double* w, double* h) const;
    // The reference the base keeps to the view is not counted: the view owns us.
    bool viewNotCounted_ = false;
    bool viewDying_ = false;
};
