#pragma once

// The message bar of a window: control 9599 above the status bar, hidden
// until a message shows. Its height follows its window's character cell.

#include "platform/ui/controls.h"

#include <string>

class LWindow;

inline constexpr int kInfoBarControlId = 9599;

class LInfoBarBase
{
public:
    LInfoBarBase() = default;
    virtual ~LInfoBarBase();
    LInfoBarBase(const LInfoBarBase&) = delete;
    LInfoBarBase& operator=(const LInfoBarBase&) = delete;

    // Adds control 9599 (hidden) to the window's view; nothing without one
    // or when the bar exists already.
    void Create(LWindow* window);
    void Destroy();

    // Shows the text (the window lays itself out again to make room).
    void ShowMessage(const char* text);
    void Hide();
    bool IsShown() const { return shown; }
    const std::string& Text() const { return text_; }
    plat::View* BarView() const { return bar_.get(); }

    // round(charHeightPixels x 2.375) of its window; 0 without one.
    int Height() const;
    // Moves the bar to (left, bottom - height, width, height) when shown and
    // raises bottom by its height.
    void Position(int left, int* bottom, int width);

    LWindow* window = nullptr;
    bool shown = false;

private:
    void Relayout();

    plat::Ref<plat::View> bar_;
    plat::Ref<plat::TextLabel> label_;
    std::string text_;
};

// The owner's type names whose bar it is; every operation is the base's.
template <class T> class LInfoBar : public LInfoBarBase
{
public:
    T* Owner() const { return static_cast<T*>(window); }
};
