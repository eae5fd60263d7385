#pragma once

// Scroll bars, track bars (sliders with a value bubble while dragged), the
// volume slider between two speaker icons, and titled group boxes.

#include "platform/ui/controls.h"
#include "toolkit/controls/dark/dark_theme.h"

#include <cstdint>

class LWindow;
class LCocoaTooltipImpl;

class LCocoaScrollBarImpl : public platform::Scroller, public LDarkThemeHooks
{
public:
    LCocoaScrollBarImpl(platform::Rect frame, LWindow* window);
    void setID(int32_t id);
    // The knob in the bar's points.
    platform::Rect KnobRect() const;
    // The dark appearance (dark/dark_values.cpp).
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;

    LWindow* pWindow;
    int32_t minValue = 0, maxValue = 0, thumbSize = 0;
};

class LCocoaTrackBarImpl : public platform::Slider, public LDarkThemeHooks
{
public:
    LCocoaTrackBarImpl(platform::Rect frame, LWindow* window);
    ~LCocoaTrackBarImpl() override;
    void setID(int32_t id) { SetTag(id); }
    // Bar fillings for colour pickers: a two-colour gradient, or every hue.
    void setGradientStartingColor(const LGuiColor& start, const LGuiColor& end);
    void enableHueFilling(bool on);
    // The dark appearance (dark/dark_values.cpp).
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;

    LWindow* pWindow;
    bool showToolTip = false;
    // The value bubble, made on first use; shown only while tracking.
    LCocoaTooltipImpl* ValueTip() const { return tip_.get(); }

protected:
    void OnTrackBegin() override;
    void OnValueChanged() override;
    void OnTrackEnd() override;

private:
    void UpdateTip();
    platform::Ref<LCocoaTooltipImpl> tip_;
};

// A titled box around a group of controls.
class LCocoaGroupImpl : public platform::GroupBox, public LDarkThemeHooks
{
public:
    using platform::GroupBox::GroupBox;
    // The dark appearance (dark/dark_texts.cpp).
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;
};

class LCocoaVolumeSliderImpl : public platform::View
{
public:
    using platform::View::View;
    void initializeControl(LWindow* window, int32_t iconVolMin, int32_t iconVolMax);
    void SetFrame(const platform::Rect& frame) override;
    int minimumWidthPoints() const;
    void setEnabled(bool enabled);
    LCocoaTrackBarImpl* slider() const { return slider_.get(); }
    platform::ImageView* lowIcon() const { return low_.get(); }
    platform::ImageView* highIcon() const { return high_.get(); }

private:
    void Layout();
    platform::Ref<LCocoaTrackBarImpl> slider_;
    platform::Ref<platform::ImageView> low_, high_;
};

struct LScrollBar
{
    static void CreateHorizontal(LWindow* window, int32_t id);
    static void CreateVertical(LWindow* window, int32_t id);
    static void SetRange(platform::View* view, int32_t id, int32_t n);
    static void SetPageSize(platform::View* view, int32_t id, int32_t page);
    static int32_t GetPageSize(platform::View* view, int32_t id);
    static void SetPos(platform::View* view, int32_t id, int32_t pos);
    static int32_t GetPos(platform::View* view, int32_t id);
    static void SetCommand(platform::View* view, int32_t id, int32_t command);
};

struct LTrackBarFlags
{
    uint8_t showToolTip = 0;
};

struct LTrackBar
{
    static void Create(LWindow* window, int32_t id, const LTrackBarFlags& flags);
    static void CreateAt(LWindow* window, int32_t id, const LTrackBarFlags& flags, int x, int y, int width);
    static void CreateVertical(LWindow* window, int32_t id, const LTrackBarFlags& flags);
    // The slider (7001) of an effect dialog's slider-and-input pair.
    static void CreateEffectSlider(LWindow* window);
    static void SetRange(platform::View* view, int32_t id, int32_t low, int32_t high);
    // A vertical bar counts from the top.
    static void SetValue(platform::View* view, int32_t id, int32_t value);
    static int32_t GetValue(platform::View* view, int32_t id);
    static void SetKnobThickness(platform::View* view, int32_t id);
    static void SetCommand(platform::View* view, int32_t id, int32_t command);
    static void SetChangeCommand(platform::View* view, int32_t id, int32_t command);
};

struct LVolumeSlider
{
    static void Create(LWindow* window, int32_t id);
    // The speaker icons are the image resources 663 and 664.
    static void Initialize(LWindow* window, int32_t id);
    static void SetLevel(platform::View* view, int32_t id, int32_t level);
    static int32_t GetLevel(platform::View* view, int32_t id);
};

struct LGroup
{
    // Behind the other controls; radio buttons made after it form a new group.
    static void Create(LWindow* window, int32_t id, const char* title);
    static void CreateAt(LWindow* window, int32_t id, const char* title, int x, int y, int width, int height);
    static void SetTitle(platform::View* view, int32_t id, const char* title);
    // Where the title is drawn in the light appearance.
    static constexpr double kTitleX = 10, kTitleY = 5;
};
