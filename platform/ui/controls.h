#pragma once

// The native controls of the model: static texts, push buttons, progress
// bars and image views. They hold their state; a backend mirrors it.

#include "platform/ui/view.h"

#include <functional>
#include <string>

namespace plat {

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
    void SetText(const std::string& t)
    {
        text = t;
        SetNeedsDisplay();
    }
};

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

} // namespace plat
