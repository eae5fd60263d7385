#pragma once

// The native controls of the model: static texts, push buttons, progress
// bars and image views. They hold their state; a backend mirrors it.

#include "platform/ui/view.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Image;

class TextLabel : public View
{
public:
    using View::View;
    std::string text;
    int truncation = 0; // 0 none, 1 middle, 2 tail
    int alignment = 0;  // 0 left, 1 centre, 2 right
    bool darkTheme = false;
    // A text colour of 0..1 components; unset keeps the theme's.
    bool hasTextColor = false;
    double textRed = 0, textGreen = 0, textBlue = 0;
    // A background of 0..1 components, drawn only while drawsBackground.
    bool hasBackgroundColor = false;
    bool drawsBackground = false;
    double backgroundRed = 0, backgroundGreen = 0, backgroundBlue = 0;
    // Bold, and a size in points (0 keeps the system size).
    bool bold = false;
    double pointSize = 0;
    // Greyed and insensitive while false.
    bool enabled = true;
    void SetText(const std::string& t)
    {
        text = t;
        SetNeedsDisplay();
    }
};

void ControlChanged(View* control);

// A static text is drawn on one line, centred vertically, when its text fits
// the width and the label is at most 24 points high; otherwise it is drawn
// wrapped from the top of its rectangle.
bool DrawsOnOneLine(const TextLabel& label);

class Button : public View
{
public:
    using View::View;
    std::string title;
    // A key equivalent as its characters ("\r" Return, "\x1b" Escape).
    std::string keyEquivalent;
    bool pushType = true;
    bool enabled = true;
    bool darkTheme = false;
    std::function<void(Button*)> action;
    // The kind as the platform numbers it: type 0 momentary light, 1 push
    // on/off, 3 check box, 4 radio, 6 on/off, 7 momentary push-in; bezel 1
    // rounded, 2 square, 5 disclosure, 9 help. State 1 is on.
    int buttonType = 0;
    int bezel = 1;
    int state = 0;
    void SetState(int s)
    {
        state = s;
        SetNeedsDisplay();
        ControlChanged(this);
    }

    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool e) override;
    // What a click does: the action, when enabled and shown.
    void PerformClick();
    bool PerformKeyEquivalent(const Event& e) override;
    void MouseUp(const Event& e) override;
    void MouseDown(const Event&) override {}
};

class ProgressIndicator : public View
{
public:
    using View::View;
    double minValue = 0, maxValue = 1, value = 0;
    bool indeterminate = false;
    void SetValue(double v)
    {
        value = v;
        SetNeedsDisplay();
    }
};

class ImageView : public View
{
public:
    using View::View;
    int resourceId = 0;
    // Shown centred, scaled proportionally to fit the frame.
    std::shared_ptr<platform::Image> image;
    // A frame with a zero width or height takes the image's size.
    void SetImage(std::shared_ptr<platform::Image> newImage);
};

// A clickable link text. What a press does is the toolkit's action; the
// link's own enabled flag is separate from any control state.
class HyperLink : public TextLabel
{
public:
    using TextLabel::TextLabel;
    std::string url;
    double linkRed = 0, linkGreen = 0, linkBlue = 238 / 255.0;
    bool underline = true;
    bool linkEnabled = true;
    std::function<void(HyperLink*)> action;
    void MouseDown(const Event&) override;
    // An enabled link shows the pointing hand while the pointer is over it.
    void UpdateTrackingAreas() override;
    void CursorUpdate(const Event&) override;
    void MouseEntered(const Event&) override;
    void MouseExited(const Event&) override;
};

// A scroll bar: the platform value 0..1 and the knob's share 0..1; the
// logical range is the toolkit's. The action reports the person's moves.
class Scroller : public View
{
public:
    using View::View;
    bool vertical = false;
    bool enabled = true;
    double value = 0;
    double knobProportion = 0;
    std::function<void(Scroller*)> action;
    void SetValue(double v);
    void SetKnobProportion(double p);
    // The person moved the knob to v (clamped to 0..1); the action follows.
    void PersonMoved(double v);
};

// A slider with a knob of fixed thickness. Presses on an enabled slider
// track: the hooks run at the start, on every change and at the end. A
// vertical slider has its maximum at the top.
class Slider : public View
{
public:
    using View::View;
    double minValue = 0, maxValue = 100, value = 0;
    int tickMarks = 10;
    double knobThickness = 15;
    bool enabled = true;
    bool continuous = true;
    bool darkTheme = false;
    bool IsVertical() const { return Frame().height > Frame().width; }
    bool IsTracking() const { return tracking_; }
    void SetValue(double v);
    void SetRange(double low, double high);
    // The knob as last laid out, in the slider's bounds.
    Rect KnobRect() const;
    // The value under a point of the slider's bounds.
    double ValueAt(Point p) const;

    // The tracking steps, whichever input drives them.
    void BeginTracking();
    void PersonSetValue(double v);
    void EndTracking();

    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool e) override;
    void MouseDown(const Event& e) override;
    void MouseDragged(const Event& e) override;
    void MouseUp(const Event& e) override;

protected:
    virtual void OnTrackBegin() {}
    virtual void OnValueChanged() {}
    virtual void OnTrackEnd() {}

private:
    bool tracking_ = false;
};

// A titled box around a group of controls.
class GroupBox : public View
{
public:
    using View::View;
    std::string title;
    bool enabled = true;
    bool darkTheme = false;
};

// A horizontal line between parts of a dialog.
class Separator : public View
{
public:
    using View::View;
    bool darkTheme = false;
};

// Backends that mirror controls hear about changes of their state.
using ControlChangeObserver = std::function<void(View* control)>;
void SetControlChangeObserver(ControlChangeObserver observer);
void ControlChanged(View* control);

} // namespace platform
