/*
 * Builds a window's native toolbar from an array of item records. LToolBar copies the records,
 * adds shortcuts to their tips and passes the list to LCocoaToolbarImpl, which makes an item with
 * a button, a label and a menu form for each record that is not a separator. A click on a button
 * or menu form ends in handleItemClick, which picks the command and sends it to the window. The
 * native side works on LToolBar's own list through a pointer, so it must be destroyed before the
 * records are deleted.
 */
#include "toolkit/window/menus/tool_bar.h"

#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/background_painter.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/base/window_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char* kToolBarSection = "ToolBar";
constexpr int kIconSide = 32;

bool KindIn(uint8_t type, std::initializer_list<uint8_t> kinds)
{
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

platform::Colour White(double v, double a = 1)
{
    return {v, v, v, a};
}

// A 32 x 32 copy of the image with a colour laid over its opaque parts
// (source-atop): what pressed and disabled icons look like.
std::shared_ptr<platform::Image> TintedCopy(const platform::Image& image, platform::Colour tint, double alpha)
{
    std::vector<uint8_t> px(size_t(kIconSide) * kIconSide * 4);
    auto canvas = platform::Canvas::ForPixels(px.data(), kIconSide, kIconSide, size_t(kIconSide) * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    if (!canvas)
        return nullptr;
    // Turns the y axis over within the icon's height: y 0 maps to 32 and y 32 to 0.
    canvas->Translate(0, kIconSide);
    canvas->Scale(1, -1);
    canvas->DrawImage(image, {0, 0, double(kIconSide), double(kIconSide)}, {}, 1.0,
                      platform::CompositeOp::SourceOver, true);
    // The loop below reads the buffer directly, so the drawing has to have reached it.
    canvas->Flush();
    // An alpha of 0 keeps the plain copy, which serves as the normal icon.
    if (alpha > 0) {
        // Blue comes first to match the byte order of the buffer.
        double ts[3] = {tint.b * alpha, tint.g * alpha, tint.r * alpha};
        for (size_t i = 0; i < px.size(); i += 4) {
            // The pixels are premultiplied, so the tint is weighted by each pixel's own alpha and
            // transparent pixels stay empty. Black at 0.3 turns an opaque 200 into 140; a grey of
            // 220 at 0.55 turns an opaque 100 into 121 + 45 = 166. The alpha byte itself is not
            // changed.
            double da = px[i + 3] / 255.0;
            for (int c = 0; c < 3; ++c) {
                double v = ts[c] * da * 255.0 + px[i + size_t(c)] * (1 - alpha);
                px[i + size_t(c)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    auto raster = platform::Raster::Copy(kIconSide, kIconSide, platform::PixelLayout::PremultipliedBGRA(),
                                         size_t(kIconSide) * 4, px.data());
    return raster ? platform::Image::FromRaster(raster) : nullptr;
}

// The number in decimal is the resource name, so icon 327 is looked up as "327". Callers must
// expect null when it cannot be loaded.
std::shared_ptr<platform::Image> LoadIcon(int icon)
{
    LGuiImage image;
    if (!image.LoadResource(std::to_string(icon).c_str()))
        return nullptr;
    return image.Image();
}

// The unbounded container keeps the text from being limited, so the result is its natural width;
// setItemString sizes the item from it.
double MeasureLabel(const platform::FontRef& font, const std::string& text)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = font;
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetContainer(platform::TextLayout::kUnbounded, platform::TextLayout::kUnbounded);
    layout.SetText(text);
    return layout.Measure().width;
}

// The clip keeps the shading inside the rectangle, and restoring the state removes the clip for
// later drawing.
void FillGradient(platform::Canvas& canvas, const platform::Rect& r, const platform::Shading& shading)
{
    canvas.SaveState();
    canvas.ClipToRect(r);
    canvas.DrawShading(shading);
    canvas.RestoreState();
}

} // namespace

// The whole drop-down kinds 9, 16 and 18 are in this list too, so callers ask this first and then
// IsToolBarWholeDropDownKind to tell the two button forms apart.
bool IsToolBarDropDownKind(uint8_t type)
{
    return KindIn(type, {3, 8, 9, 11, 16, 17, 18});
}

bool IsToolBarWholeDropDownKind(uint8_t type)
{
    return KindIn(type, {9, 16, 18});
}

// Kinds 17 and 18 are drop-down kinds as well; such an item gets both a check view and a drop-down
// button.
bool IsToolBarToggleKind(uint8_t type)
{
    return KindIn(type, {10, 15, 17, 18});
}

bool IsToolBarSelectableKind(uint8_t type)
{
    return KindIn(type, {7, 8, 9, 14});
}

// ---------------------------------------------------------------------------
// LToolBar

LToolBar::LToolBar() = default;

LToolBar::~LToolBar()
{
    backgroundPainter.reset();
    if (native) {
        native->destroyToolbar();
        native = nullptr;
    }
    // The copies and the tips made for them are ours.
    for (ToolBarItem* item : items) {
        // A tip without the flag still points at the string of the caller's record and must not be
        // freed.
        if (item->ownsToolTip)
            delete[] item->toolTip;
        delete item;
    }
    items.clear();
    smallButtons.clear();
}

void LToolBar::Create(LWindow* ownerWindow, const ToolBarItem* records, int count,
                      const LKeyToCommandMap* keys, int keyCount)
{
    // The test comes before the old bar is destroyed, so a call without records leaves an existing
    // toolbar as it is.
    if (count <= 0 || !records)
        return;
    owner = ownerWindow;
    if (native) {
        native->destroyToolbar();
        native = nullptr;
    }
    native = platform::MakeRef<LCocoaToolbarImpl>(owner, identifier);
    AddItems(records, count, keys, keyCount);
    // Has to come last, because the signature and the items are taken from the finished list.
    SyncWithSettings();
}

void LToolBar::CreateWithHelp(LWindow* ownerWindow, const ToolBarItem* records, int count,
                              const LKeyToCommandMap* keys, int keyCount)
{
    if (count <= 0 || !records)
        return;
    // Built once, on the first call, and shared by later ones; AddItems copies the records and
    // does not write to them.
    static const ToolBarItem kTrailing[2] = {
        [] {
            ToolBarItem space;
            space.type = kToolBarKindFlexibleSpace;
            space.label = "";
            space.toolTip = "";
            return space;
        }(),
        [] {
            ToolBarItem help;
            help.command = FourCharCode("ahlp");
            help.icon = 327;
            help.key = "Help";
            help.label = "Help";
            help.toolTip = "Display the manual";
            return help;
        }(),
    };
    // Gives the Help tip its shortcut without needing an entry in the caller's key table.
    static const LKeyToCommandMap kHelpKeys[1] = {{LKey::Raw(0x3002F), FourCharCode("ahlp")}};
    owner = ownerWindow;
    if (native) {
        native->destroyToolbar();
        native = nullptr;
    }
    native = platform::MakeRef<LCocoaToolbarImpl>(owner, identifier);
    AddItems(records, count, keys, keyCount);
    AddItems(kTrailing, 2, kHelpKeys, 1);
    // Runs once, after the trailing records are in, so the signature is taken from the complete
    // list.
    SyncWithSettings();
}

void LToolBar::AddItems(const ToolBarItem* records, int count, const LKeyToCommandMap* keys, int keyCount)
{
    if (records && count > 0) {
        size_t needed = items.size() + size_t(count);
        // Growth at least doubles the capacity, so repeated small additions do not reallocate each
        // time: with room for 8 and 9 needed, 16 are reserved.
        if (needed > items.capacity())
            items.reserve(std::max(needed, items.capacity() * 2));
        for (int i = 0; i < count; ++i) {
            // The copy is shallow: label, key and tip still point at the caller's strings, which
            // must live as long as the toolbar uses them.
            auto* copy = new ToolBarItem(records[i]);
            // Only a tip allocated here is ours to free.
            copy->ownsToolTip = false;
            if (keys && keyCount > 0 && copy->toolTip && *copy->toolTip) {
                const LKeyToCommandMap* entry = FindShortcutForCommand(keys, size_t(keyCount), copy->command);
                // Stays empty when the command has no key, and the tip is then left as it was.
                char shortcut[kMenuTitleSize] = {};
                if (entry)
                    FormatShortcutText(entry->key, shortcut);
                if (*shortcut) {
                    // A tip "Print" with the shortcut text "X" becomes "Print (X)". The record
                    // holds a plain pointer, so the text is put on the heap and flagged for the
                    // destructor.
                    std::string tip = std::string(copy->toolTip) + " (" + shortcut + ")";
                    char* text = new char[tip.size() + 1];
                    std::memcpy(text, tip.c_str(), tip.size() + 1);
                    copy->toolTip = text;
                    copy->ownsToolTip = true;
                }
            }
            items.push_back(copy);
        }
    }
    // This is the address of the vector, not of its elements, so it stays valid when the vector
    // grows.
    if (native)
        native->setItems(&items);
}

// Joins the keys in list order with single spaces, so the text tells which keyed items there are
// and how they are arranged. The keys "Open", an empty one and "Help" give "Open Help".
std::string LToolBar::Signature() const
{
    std::string signature;
    for (const ToolBarItem* item : items) {
        if (item->type == kToolBarKindNotInSignature || !item->key || !*item->key)
            continue;
        if (!signature.empty())
            signature += ' ';
        signature += item->key;
    }
    return signature;
}

void LToolBar::SyncWithSettings()
{
    std::string signature = Signature();
    // The long read: a signature past 259 bytes must not look changed every time.
    LStringLongTemplate<char> stored;
    ReadSettingLongString(kSettingsCurrentUser, kToolBarSection, settingsName, "", &stored);
    // A difference means that the list is not the one last stored, and the items shown are
    // cleared. createItems below builds them anew in either case.
    if (native && signature != stored.Text())
        native->resetItems();
    WriteSettingString(kSettingsCurrentUser, kToolBarSection, settingsName, signature.c_str());
    if (native)
        native->createItems();
}

// ---------------------------------------------------------------------------
// LCocoaDropDownButton

LCocoaDropDownButton::LCocoaDropDownButton(platform::Rect frame, bool wholeType) : platform::Button(frame)
{
    bWholeType = wholeType;
    // Covers the frame given here; setItemString puts a new area in its place when the label
    // changes the button's width.
    trackingArea = platform::MakeRef<platform::TrackingArea>(
        platform::Rect{0, 0, frame.width, frame.height},
        platform::kTrackEnterExit | platform::kTrackActiveInKeyWindow | platform::kTrackEnabledDuringDrag, this);
    AddTrackingArea(trackingArea.get());
    updateColors();
}

// The colours are stored rather than worked out while drawing, so this has to run again after a
// change of mode; createItem calls it right after setDarkMode.
void LCocoaDropDownButton::updateColors()
{
    bool dark = _darkMode;
    crStart = White(dark ? 115 / 255.0 : 160 / 255.0);
    // In dark mode both ends have the same grey, which makes the ramp a flat fill.
    crEnd = White(dark ? 115 / 255.0 : 210 / 255.0);
    crBorder = White(dark ? 128 / 255.0 : 130 / 255.0);
    crArrow = White(dark ? 225 / 255.0 : 25 / 255.0);
    crBorderDisabled = crBorder;
    crBorderDisabled.a = 0.55;
    crArrowDisabled = crArrow;
    crArrowDisabled.a = 0.55;
    // The ramp runs down the pressed rectangle (the view is flipped).
    theGradient = platform::Shading::Axial({0, 0}, {0, 1}, crStart, crEnd);
}

void LCocoaDropDownButton::setIconID(int icon)
{
    _iconID = icon;
    // Cleared first, so an icon that cannot be loaded leaves no image rather than the previous
    // one.
    imgNormal = imgHighlighted = imgDisabled = nullptr;
    std::shared_ptr<platform::Image> image = LoadIcon(icon);
    if (!image)
        return;
    // The three states are prepared here so that draw only has to choose: unchanged, darkened by
    // 30 percent while pressed, and washed with light grey when disabled.
    imgNormal = TintedCopy(*image, {}, 0);
    imgHighlighted = TintedCopy(*image, {0, 0, 0, 1}, 0.3);
    imgDisabled = TintedCopy(*image, White(220 / 255.0), 0.55);
    SetNeedsDisplay();
}

// On a whole-type button every click counts as one on the arrow. On a split button 60 wide the
// arrow part starts at trunc(5.5) + 36 = 41, which is where draw puts the dividing line; the two
// sums must be changed together.
bool LCocoaDropDownButton::IsArrowHit(double x) const
{
    if (bWholeType)
        return true;
    double w = Frame().width;
    return x >= std::trunc((w - 49) / 2) + 36;
}

void LCocoaDropDownButton::trackMouseDown(platform::Point p)
{
    if (!enabled)
        return;
    bClicked = true;
    // Decided at the press and kept until the next one, so dragging from the icon to the arrow
    // does not change which command is sent.
    bSplitTypeArrowClicked = IsArrowHit(p.x);
    SetNeedsDisplay();
}

void LCocoaDropDownButton::trackMouseDragged(platform::Point p)
{
    // The tracking area's enter and exit while the button is held.
    bool inside = Bounds().Contains(p);
    // Acts only when the pointer crosses the edge. Leaving releases the look of the button, and
    // coming back presses it again.
    if (inside != bClicked) {
        bClicked = inside;
        SetNeedsDisplay();
    }
}

void LCocoaDropDownButton::trackMouseUp(platform::Point p)
{
    bool inside = Bounds().Contains(p);
    // Reset before the action runs, so the button is no longer pressed if the action takes a
    // while.
    bClicked = false;
    SetNeedsDisplay();
    // A release outside the bounds cancels the click.
    if (inside && action && enabled) {
        // The action may tear down the toolbar; this reference keeps the button alive until the
        // call returns.
        platform::Ref<platform::View> keep(this);
        action(this);
    }
}

void LCocoaDropDownButton::draw(platform::Canvas& canvas) const
{
    double W = Frame().width, H = Frame().height;
    bool on = enabled;
    canvas.SaveState();
    canvas.SetLineWidth(1);
    double imageX;
    bool highlighted = false;
    platform::Point arrow;
    auto pressedBox = [&](const platform::Rect& r) {
        // Works on a copy of the stored gradient, whose own end points are only (0, 0) and (0, 1),
        // and stretches it over the height of the box.
        platform::Shading s = theGradient;
        s.p0 = {r.x, r.y};
        s.p1 = {r.x, r.y + r.height};
        FillGradient(canvas, r, s);
        canvas.SetStrokeColour(crBorder);
        canvas.StrokeRect(r);
    };
    if (bWholeType) {
        // Centres a group 50 wide: in a button 60 wide the icon starts at 3 + 5 = 8 and the arrow
        // at 43.
        imageX = std::trunc(3 + (W - 50) / 2);
        if (on && bClicked) {
            pressedBox({(W - 50) / 2, 0, 50, H - 3});
            highlighted = true;
        }
        arrow = {imageX + 35, 11};
    } else {
        // Centres a group 49 wide: in a button 60 wide the icon starts at 5, the dividing line is
        // at 41 and the arrow at 45.
        imageX = std::trunc((W - 49) / 2);
        if (on && bClicked && bSplitTypeArrowClicked)
            pressedBox({imageX + 38, 4, 12, 30});
        else if (on && bClicked)
            highlighted = true;
        // While the arrow part is held down, the pressed box stands in for the dividing line.
        if (!(bClicked && bSplitTypeArrowClicked)) {
            canvas.SetStrokeColour(on ? crBorder : crBorderDisabled);
            canvas.BeginPath();
            canvas.MoveTo(imageX + 36, 4);
            canvas.LineTo(imageX + 36, 33);
            canvas.Stroke();
        }
        arrow = {imageX + 40, 27};
    }
    canvas.SetFillColour(on ? crArrow : crArrowDisabled);
    canvas.BeginPath();
    // A triangle 8 wide and 4 high with its tip at the larger y, which is downwards in the flipped
    // view.
    canvas.MoveTo(arrow.x, arrow.y);
    canvas.LineTo(arrow.x + 8, arrow.y);
    canvas.LineTo(arrow.x + 4, arrow.y + 4);
    canvas.ClosePath();
    canvas.Fill();
    // Disabled is tested first, so a disabled button does not show the pressed image.
    const auto& image = !on ? imgDisabled : highlighted ? imgHighlighted : imgNormal;
    if (image)
        canvas.DrawImage(*image, {imageX, 3, 32, 32}, {}, 1.0, platform::CompositeOp::SourceOver, true);
    canvas.RestoreState();
}

// ---------------------------------------------------------------------------
// LCocoaToolbarItemImpl

LCocoaToolbarItemImpl::LCocoaToolbarItemImpl(platform::Button* button, const std::string& identifier,
                                             const LToolBar::ToolBarItem* record, LWindow* window)
    : platform::ToolbarItem(identifier), pItem(record), itemButton(button)
{
    // Names the base version, so only the item's own flag is set; the override would also pass it
    // on to the button.
    platform::ToolbarItem::SetEnabled(true);
    labelFont = platform::Font::System(kLabelFontSize);
    // Without a record the item is a plain one, neither a drop-down nor a toggle.
    bDropDown = record && IsToolBarDropDownKind(record->type);
    bDropDownWhole = record && IsToolBarWholeDropDownKind(record->type);
    platform::Rect b = button->Frame();
    // The label strip is added below the button, and equal minimum and maximum sizes keep the
    // toolbar from stretching the item.
    platform::Size size{b.width, b.height + kLabelHeight};
    SetMinSize(size);
    SetMaxSize(size);
    bool dark = window && window->darkTheme;
    // Draw recognises a toggle item by the type of this view and fills its background while the
    // button's state is 1.
    if (record && IsToolBarToggleKind(record->type)) {
        auto check = platform::MakeRef<LCocoaToolbarCheckItem>(platform::Rect{0, 0, size.width, size.height});
        check->backgroundColor =
            dark ? White(125 / 255.0) : platform::GetSystemColour(platform::SystemColour::ControlHighlight);
        itemView = check;
    } else {
        itemView = platform::MakeRef<platform::View>(platform::Rect{0, 0, size.width, size.height});
    }
    SetView(itemView.get());
    // Image only, no border, momentary change; the label goes under it (the
    // item view is flipped, so the button sits at the top).
    button->title.clear();
    button->bezel = 0;
    button->buttonType = 5;
    button->SetFrameOrigin({0, 0});
    itemView->AddSubview(button);
    itemLabel = platform::MakeRef<platform::TextLabel>(platform::Rect{0, b.height, b.width, kLabelHeight});
    itemLabel->alignment = 1;
    itemView->AddSubview(itemLabel.get());
}

void LCocoaToolbarItemImpl::setIconID(int icon)
{
    // Icon 0 leaves the present image in place.
    if (icon == 0)
        return;
    _iconID = icon;
    // A drop-down button prepares its own images for each state; a plain item keeps a single
    // image, which Draw fades as needed.
    if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(itemButton.get()))
        dropDown->setIconID(icon);
    else if (auto image = LoadIcon(icon))
        buttonImage = image;
}

void LCocoaToolbarItemImpl::setDarkMode(bool dark)
{
    _darkMode = dark;
    itemLabel->darkTheme = dark;
    // Draw uses the colour fields only while this flag is set and otherwise asks for the system
    // text colour.
    itemLabel->hasTextColor = true;
    platform::Colour c = dark ? White(1) : platform::GetSystemColour(platform::SystemColour::Text);
    itemLabel->textRed = c.r, itemLabel->textGreen = c.g, itemLabel->textBlue = c.b;
}

void LCocoaToolbarItemImpl::setItemString(const char* text)
{
    itemLabel->SetText(text ? text : "");
    // The item's own label stays empty because Draw paints the text from itemLabel.
    SetLabel("");
    double minimum = bDropDownWhole ? LCocoaDropDownButton::kWholeWidth
                     : bDropDown    ? LCocoaDropDownButton::kSplitWidth
                                    : kButtonWidth;
    // A label that measures 70 asks for 78; a shorter one gets the minimum width of its button
    // form, so the icon and arrow have room.
    double width = std::max(MeasureLabel(labelFont, itemLabel->text) + 8, minimum);
    platform::Rect v = itemView->Frame();
    // View, button and label get the same width, so the icon and the text stay centred on one
    // axis.
    itemView->SetFrameSize({width, v.height});
    itemButton->SetFrameSize({width, itemButton->Frame().height});
    itemLabel->SetFrameSize({width, itemLabel->Frame().height});
    platform::Size size{itemView->Frame().width, itemView->Frame().height};
    SetMinSize(size);
    SetMaxSize(size);
    if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(itemButton.get())) {
        // The tracking area follows the bounds.
        dropDown->RemoveTrackingArea(dropDown->trackingArea.get());
        // The old area is still needed here for its options and is let go by the assignment.
        dropDown->trackingArea = platform::MakeRef<platform::TrackingArea>(
            dropDown->Bounds(), dropDown->trackingArea->Options(), dropDown);
        dropDown->AddTrackingArea(dropDown->trackingArea.get());
    }
}

// Keeps the button in step with the item, because drawing and mouse handling look at the button's
// flag while isItemEnabled and validation look at the item's.
void LCocoaToolbarItemImpl::SetEnabled(bool enabled)
{
    platform::ToolbarItem::SetEnabled(enabled);
    itemButton->SetEnabled(enabled);
    itemButton->SetNeedsDisplay();
}

void LCocoaToolbarItemImpl::Validate()
{
    itemButton->SetEnabled(IsEnabled());
    itemButton->SetNeedsDisplay();
    itemView->SetNeedsDisplay();
}

void LCocoaToolbarItemImpl::Draw(platform::Canvas& canvas, platform::Size) const
{
    platform::Rect v = itemView->Frame();
    if (auto* check = dynamic_cast<LCocoaToolbarCheckItem*>(itemView.get());
        check && itemButton->state == 1) {
        canvas.SetFillColour(check->backgroundColor);
        canvas.FillRect({0, 0, v.width, v.height});
    }
    platform::Toolbar* bar = GetToolbar();
    // The test for an empty identifier keeps an item without one from looking selected when
    // nothing is.
    if (bar && !bar->SelectedItemIdentifier().empty() && bar->SelectedItemIdentifier() == Identifier()) {
        canvas.SetFillColour({0, 0, 0, 0.12});
        canvas.FillRect({0, 0, v.width, v.height});
    }
    platform::Rect b = itemButton->Frame();
    canvas.SaveState();
    // Moves the origin to the button's corner, since the drop-down button draws in its own
    // coordinates.
    canvas.Translate(b.x, b.y);
    if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(itemButton.get())) {
        dropDown->draw(canvas);
    } else if (buttonImage) {
        // Disabled takes precedence. The pressed look needs the pointer inside as well, so it goes
        // away when the pointer is dragged off.
        double alpha = !itemButton->enabled ? 0.45 : pressed_ && inside_ ? 0.6 : 1.0;
        // In a button 60 wide the icon starts at (60 - 32) / 2 = 14.
        canvas.DrawImage(*buttonImage, {std::trunc((b.width - kIconSide) / 2), 5, kIconSide, kIconSide}, {},
                         alpha, platform::CompositeOp::SourceOver, true);
    }
    canvas.RestoreState();

    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = labelFont;
    platform::Colour c{itemLabel->textRed, itemLabel->textGreen, itemLabel->textBlue, 1};
    if (!itemLabel->hasTextColor)
        c = platform::GetSystemColour(platform::SystemColour::Text);
    if (!itemButton->enabled)
        c.a = 0.45;
    style.colour = c;
    layout.SetStyle(style);
    layout.SetAlignment(platform::TextAlignment::Centre);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    platform::Rect l = itemLabel->Frame();
    layout.SetContainer(l.width, l.height + 4);
    layout.SetText(itemLabel->text);
    layout.Draw(canvas, {l.x, l.y});
}

// A press beside the button or on a disabled one leaves pressed_ false, and the drag and release
// that follow are then ignored too. The drop-down button gets the point relative to its own
// corner.
void LCocoaToolbarItemImpl::MouseDown(platform::Point p)
{
    platform::Rect b = itemButton->Frame();
    if (!b.Contains(p) || !itemButton->enabled)
        return;
    pressed_ = inside_ = true;
    if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(itemButton.get()))
        dropDown->trackMouseDown({p.x - b.x, p.y - b.y});
}

void LCocoaToolbarItemImpl::MouseDragged(platform::Point p)
{
    if (!pressed_)
        return;
    platform::Rect b = itemButton->Frame();
    inside_ = b.Contains(p);
    if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(itemButton.get()))
        dropDown->trackMouseDragged({p.x - b.x, p.y - b.y});
}

void LCocoaToolbarItemImpl::MouseUp(platform::Point p)
{
    if (!pressed_)
        return;
    pressed_ = false;
    platform::Rect b = itemButton->Frame();
    // The click can remove this item from the toolbar, so a local reference keeps the button
    // alive, and no member is used after the action.
    platform::Ref<platform::Button> button = itemButton;
    if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(button.get()))
        dropDown->trackMouseUp({p.x - b.x, p.y - b.y});
    else if (b.Contains(p))
        button->PerformClick();
}

// ---------------------------------------------------------------------------
// LCocoaToolbarImpl

LCocoaToolbarImpl::LCocoaToolbarImpl(LWindow* window, const char* toolbarID)
{
    tlbr = platform::MakeRef<platform::Toolbar>(std::string(toolbarID ? toolbarID : ""));
    // The toolbar asks this object for items by identifier and reports removals to it, so
    // destroyToolbar has to clear the delegate before the object goes.
    tlbr->SetDelegate(this);
    pWindow = window;
    // The window validates the visible items when it gains or loses key.
    LMacWindowManager::SetToolbarValidator([](platform::Window* w) {
        // The function captures nothing and asks the window for its present toolbar, so it does
        // not depend on this object's lifetime.
        if (platform::Toolbar* bar = w->GetToolbar())
            bar->ValidateVisibleItems();
    });
}

LCocoaToolbarImpl::~LCocoaToolbarImpl()
{
    // Does nothing if LToolBar has destroyed the bar already, as tlbr is null then.
    destroyToolbar();
}

void LCocoaToolbarImpl::createItems()
{
    // Without records or a live window with a view, the bar is left as it is.
    if (!pItems || pItems->empty() || !pWindow || !pWindow->IsAlive() || !pWindow->view)
        return;
    platform::Window* window = pWindow->view->GetWindow();
    if (!window)
        return;
    if (window->GetToolbar() != tlbr.get())
        window->SetToolbar(tlbr.get());
    // A bar created again starts from its records alone.
    resetItems();
    arrItems.clear();
    // Counts only inserted items, so a separator, for which createItem returns null, leaves no gap
    // in the positions.
    int position = 0;
    for (int i = 0; i < int(pItems->size()); ++i) {
        platform::Ref<LCocoaToolbarItemImpl> item = createItem(i);
        if (!item)
            continue;
        // InsertItem gets only an identifier, and ItemForIdentifier resolves it through arrItems,
        // so the item has to be in the list first.
        arrItems.push_back(item);
        tlbr->InsertItem(item->Identifier(), position++);
    }
    // Switched off and on again after the change of items; a bar that was hidden stays hidden.
    if (tlbr->IsVisible()) {
        tlbr->SetVisible(false);
        tlbr->SetVisible(true);
    }
}

platform::Ref<LCocoaToolbarItemImpl> LCocoaToolbarImpl::createItem(int index)
{
    if (!pItems || index < 0 || index >= int(pItems->size()))
        return nullptr;
    const LToolBar::ToolBarItem* record = (*pItems)[size_t(index)];
    std::string identifier = getItemIdentifier(index);
    if (identifier == platform::kToolbarSeparatorIdentifier)
        return nullptr;
    bool dark = pWindow && pWindow->darkTheme;
    platform::Ref<platform::Button> button;
    if (IsToolBarDropDownKind(record->type)) {
        bool whole = IsToolBarWholeDropDownKind(record->type);
        double width = whole ? LCocoaDropDownButton::kWholeWidth : LCocoaDropDownButton::kSplitWidth;
        auto dropDown = platform::MakeRef<LCocoaDropDownButton>(
            platform::Rect{0, 0, width, LCocoaDropDownButton::kHeight}, whole);
        dropDown->setDarkMode(dark);
        dropDown->updateColors();
        button = dropDown;
    } else {
        button = platform::MakeRef<platform::Button>(
            platform::Rect{0, 0, LCocoaToolbarItemImpl::kButtonWidth, LCocoaToolbarItemImpl::kButtonHeight});
    }
    auto item = platform::MakeRef<LCocoaToolbarItemImpl>(button.get(), identifier, record, pWindow);
    item->setIconID(record->icon);
    item->setItemString(record->label);
    item->setDarkMode(dark);
    item->SetToolTip(record->toolTip ? record->toolTip : "");
    item->setCommandID(record->command);
    // handleItemClick reads the command from the sender's tag, and the menu form below is built
    // with the same command.
    button->SetTag(record->command);
    // A button or menu form may outlive this object. The weak pointer expires when destroyToolbar
    // resets life_, so a late click returns before it touches this.
    std::weak_ptr<int> life = life_;
    button->action = [this, life](platform::Button* sender) {
        if (!life.expired())
            handleItemClick(sender);
    };

    auto form = platform::MakeRef<platform::MenuItem>(record->label ? record->label : "", record->command);
    form->SetAction([this, life](platform::MenuItem* sender) {
        if (!life.expired())
            handleItemClick(sender);
    });
    form->SetEnabled(true);
    item->SetMenuForm(form.get());
    return item;
}

// In a toolbar "Main", a record labelled "Open" with command 57 gives "Main_Open_57". The label
// comes from the record, so a later setItemLabel leaves the identifier alone.
std::string LCocoaToolbarImpl::getItemIdentifier(int index) const
{
    if (!pItems || index < 0 || index >= int(pItems->size()))
        return {};
    const LToolBar::ToolBarItem* record = (*pItems)[size_t(index)];
    if (record->type == kToolBarKindFlexibleSpace)
        return platform::kToolbarFlexibleSpaceIdentifier;
    if (record->type == kToolBarKindSeparator)
        return platform::kToolbarSeparatorIdentifier;
    return tlbr->Identifier() + "_" + (record->label ? record->label : "") + "_" +
           std::to_string(record->command);
}

void LCocoaToolbarImpl::resetItems()
{
    // Removes from the end and reads the list anew each time, since every removal changes it. The
    // removal notices take the items out of arrItems.
    while (!tlbr->Items().empty())
        tlbr->RemoveItemAt(int(tlbr->Items().size()) - 1);
}

void LCocoaToolbarImpl::showToolbar(bool show)
{
    tlbr->SetVisible(show);
    if (pWindow)
        if (LMacWindowManager* manager = GetWindowManager(pWindow))
            manager->RelayoutControls();
}

bool LCocoaToolbarImpl::isToolbarVisible() const
{
    return tlbr->IsVisible();
}

// Finds only items now in arrItems, and the first one if a command occurs twice. Changes to an
// item taken out by showItem are therefore ignored, and the item comes back as its record
// describes it.
LCocoaToolbarItemImpl* LCocoaToolbarImpl::FindItem(int command) const
{
    for (auto& item : arrItems)
        if (item->commandID() == command)
            return item.get();
    return nullptr;
}

void LCocoaToolbarImpl::enableItem(int command, bool enabled)
{
    if (LCocoaToolbarItemImpl* item = FindItem(command)) {
        item->SetEnabled(enabled);
        item->Validate();
    }
}

bool LCocoaToolbarImpl::isItemEnabled(int command) const
{
    LCocoaToolbarItemImpl* item = FindItem(command);
    return item && item->IsEnabled();
}

void LCocoaToolbarImpl::showItem(int command, bool visible)
{
    if (!pItems)
        return;
    if (!visible) {
        const auto& shown = tlbr->Items();
        for (int i = 0; i < int(shown.size()); ++i) {
            auto* item = dynamic_cast<LCocoaToolbarItemImpl*>(shown[size_t(i)].get());
            if (item && item->commandID() == command) {
                // The removal notice drops it from arrItems.
                tlbr->RemoveItemAt(i);
                // The list being walked has just changed, so the loop must not go on.
                return;
            }
        }
        return;
    }
    // Keeps an item that is already there from being inserted a second time.
    if (isItemVisible(command))
        return;
    // Its place: after the items of the records before it that are shown
    // (separators never are; hidden items hold no place).
    int place = 0;
    // With the records A, B, C and D and B hidden, showing D counts A and C and inserts it at
    // place 2.
    for (int i = 0; i < int(pItems->size()); ++i) {
        const LToolBar::ToolBarItem* record = (*pItems)[size_t(i)];
        if (record->command != command) {
            if (record->type == kToolBarKindFlexibleSpace || isItemVisible(record->command))
                ++place;
            continue;
        }
        platform::Ref<LCocoaToolbarItemImpl> item = createItem(i);
        if (!item)
            return;
        arrItems.push_back(item);
        tlbr->InsertItem(item->Identifier(), place);
        // Only the first record with the command is used.
        return;
    }
}

// Tells whether the item is in the bar; it does not ask whether the bar itself is shown.
bool LCocoaToolbarImpl::isItemVisible(int command) const
{
    for (auto& shown : tlbr->Items())
        if (auto* item = dynamic_cast<LCocoaToolbarItemImpl*>(shown.get());
            item && item->commandID() == command)
            return true;
    return false;
}

namespace {
bool HasRecord(const std::vector<LToolBar::ToolBarItem*>* records, int command)
{
    if (records)
        for (const LToolBar::ToolBarItem* r : *records)
            if (r->command == command)
                return true;
    return false;
}
} // namespace

void LCocoaToolbarImpl::setItemLabel(int command, const char* label)
{
    if (!HasRecord(pItems, command))
        return;
    if (LCocoaToolbarItemImpl* item = FindItem(command)) {
        item->setItemString(label);
        // The menu form carries its own title and has to follow the button's label. The record is
        // not changed.
        if (item->MenuForm())
            item->MenuForm()->SetTitle(label ? label : "");
    }
}

void LCocoaToolbarImpl::setItemIcon(int command, int icon)
{
    if (!HasRecord(pItems, command))
        return;
    if (LCocoaToolbarItemImpl* item = FindItem(command))
        setToolbarItemIcon(item, icon);
}

void LCocoaToolbarImpl::setItemTooltip(int command, const char* toolTip)
{
    if (LCocoaToolbarItemImpl* item = FindItem(command))
        item->SetToolTip(toolTip ? toolTip : "");
}

void LCocoaToolbarImpl::setToolbarItemIcon(LCocoaToolbarItemImpl* item, int icon)
{
    if (item)
        item->setIconID(icon);
}

void LCocoaToolbarImpl::selectItem(int command, bool selected)
{
    LCocoaToolbarItemImpl* item = FindItem(command);
    if (!item)
        return;
    tlbr->SetSelectedItemIdentifier(item->Identifier());
    item->button()->SetState(selected ? 1 : 0);
}

bool LCocoaToolbarImpl::isItemSelected(int command) const
{
    LCocoaToolbarItemImpl* item = FindItem(command);
    return item && tlbr->SelectedItemIdentifier() == item->Identifier();
}

void LCocoaToolbarImpl::setDropDownCommand(int command, int dropDownCommand)
{
    // Only drop-down buttons hold a second command; for other items the call has no effect.
    if (LCocoaToolbarItemImpl* item = FindItem(command))
        if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(item->button()))
            dropDown->setDropDownCommand(dropDownCommand);
}

// The result is relative to the window's view. It is empty when the item is missing, not in the
// bar, or moved to the overflow, where it has no place of its own.
platform::Rect LCocoaToolbarImpl::getDropDownItemBounds(int command) const
{
    LCocoaToolbarItemImpl* item = FindItem(command);
    if (!item || !item->GetView() || !pWindow || !pWindow->view)
        return {};
    platform::Window* window = pWindow->view->GetWindow();
    if (!window || tlbr->IndexOfItem(item) < 0)
        return {};
    for (const platform::Toolbar::Placed& placed : tlbr->Layout()) {
        if (placed.item != item || placed.overflow)
            continue;
        // The bar spans the content rectangle from its left edge, as the
        // content view does.
        platform::Point origin = pWindow->view->ConvertPointFromWindow({placed.frame.x, 0});
        // The part of the content rectangle that the view does not cover: a content height of 700
        // and a view of 640 give 60.
        double height = window->ContentRectForFrame(window->Frame()).height - pWindow->view->Frame().height;
        return {origin.x, 0, placed.frame.width, height};
    }
    return {};
}

void LCocoaToolbarImpl::handleItemClick(platform::Object* sender)
{
    if (!pWindow || !pWindow->IsAlive() || !sender)
        return;
    // Buttons and menu forms both arrive here, and the casts tell which one was used.
    auto* button = dynamic_cast<platform::Button*>(sender);
    auto* menuItem = dynamic_cast<platform::MenuItem*>(sender);
    if ((button && !button->IsEnabled()) || (menuItem && !menuItem->IsEnabled()))
        return;
    if (platform::Window* window = pWindow->view ? pWindow->view->GetWindow() : nullptr)
        window->MakeFirstResponder(pWindow->view.get());
    int command = -1;
    // Tested before the plain button because a drop-down button is one too. Its arrow sends the
    // drop-down command, the rest of it the tag.
    if (auto* dropDown = dynamic_cast<LCocoaDropDownButton*>(sender))
        command = dropDown->isSplitTypeArrowClicked() ? dropDown->dropDownCommand() : dropDown->Tag();
    else if (button)
        command = button->Tag();
    else if (menuItem)
        command = menuItem->Tag();
    SendCommand(pWindow->view.get(), command, pWindow);
}

void LCocoaToolbarImpl::destroyToolbar()
{
    if (!tlbr)
        return;
    // Comes first, so that actions still held elsewhere stop reaching this object.
    life_.reset();
    // Runs while the delegate is still set, so the removal notices still arrive at DidRemoveItem.
    resetItems();
    tlbr->SetDelegate(nullptr);
    arrItems.clear();
    // The window gives up its toolbar only if it is still this one; another set in the meantime
    // stays.
    if (pWindow && pWindow->IsAlive() && pWindow->view)
        if (platform::Window* window = pWindow->view->GetWindow(); window && window->GetToolbar() == tlbr.get())
            window->SetToolbar(nullptr);
    tlbr = nullptr;
}

platform::Ref<platform::ToolbarItem> LCocoaToolbarImpl::ItemForIdentifier(platform::Toolbar*,
                                                                  const std::string& identifier, bool)
{
    // Hands out the item already made by createItem and never builds one; an unknown identifier
    // gives null.
    for (auto& item : arrItems)
        if (item->Identifier() == identifier)
            return item;
    return nullptr;
}

std::vector<std::string> LCocoaToolbarImpl::AllowedItemIdentifiers(platform::Toolbar*)
{
    std::vector<std::string> ids;
    for (auto& item : arrItems)
        ids.push_back(item->Identifier());
    return ids;
}

std::vector<std::string> LCocoaToolbarImpl::SelectableItemIdentifiers(platform::Toolbar*)
{
    std::vector<std::string> ids;
    for (auto& item : arrItems)
        if (item->pItem && IsToolBarSelectableKind(item->pItem->type))
            ids.push_back(item->Identifier());
    return ids;
}

void LCocoaToolbarImpl::DidRemoveItem(platform::Toolbar*, platform::ToolbarItem* removed)
{
    auto* item = dynamic_cast<LCocoaToolbarItemImpl*>(removed);
    if (!item)
        return;
    // Compares addresses rather than identifiers, so exactly the removed object is dropped even if
    // two items share an identifier.
    auto it = std::find_if(arrItems.begin(), arrItems.end(), [&](auto& p) { return p.get() == item; });
    if (it != arrItems.end())
        arrItems.erase(it);
}

bool LCocoaToolbarImpl::ValidateItem(platform::Toolbar*, platform::ToolbarItem* item)
{
    auto* ours = dynamic_cast<LCocoaToolbarItemImpl*>(item);
    // Returns the flag last set on the item, so validation does not enable an item that enableItem
    // has turned off.
    return ours && ours->IsEnabled();
}
