#pragma once

// Tool bars of the model: a row of items above a window's content view. The
// tool bar asks its delegate for the item of each identifier it inserts and
// tells it of every item it removes. Items are laid out left to right;
// flexible spaces share the width left over, and items that do not fit the
// window go to an overflow menu built from their menu forms. Icon only, no
// customisation, no autosave.

#include "platform/ui/menu.h"
#include "platform/ui/object.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

#include <string>
#include <vector>

namespace platform {
class Canvas;

class Toolbar;
class Window;

// The identifiers of the tool bar's own items.
inline constexpr const char* kToolbarFlexibleSpaceIdentifier = "klangor.toolbar.flexible-space";
inline constexpr const char* kToolbarSeparatorIdentifier = "klangor.toolbar.separator";

class ToolbarItem : public Object
{
public:
    explicit ToolbarItem(std::string identifier) : identifier_(std::move(identifier)) {}

    const std::string& Identifier() const { return identifier_; }
    bool IsFlexibleSpace() const { return identifier_ == kToolbarFlexibleSpaceIdentifier; }
    bool IsSeparator() const { return identifier_ == kToolbarSeparatorIdentifier; }
    Toolbar* GetToolbar() const { return toolbar_; }

    const std::string& Label() const { return label_; }
    void SetLabel(std::string label)
    {
        label_ = std::move(label);
        ModelChanged();
    }
    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(std::string tip) { toolTip_ = std::move(tip); }
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled)
    {
        if (enabled_ != enabled)
            ModelChanged();
        enabled_ = enabled;
    }
    // Copies the item's state to what shows it; the tool bar's validation
    // calls it for every item.
    virtual void Validate() {}

    Size MinSize() const { return minSize_; }
    void SetMinSize(Size s) { minSize_ = s; }
    Size MaxSize() const { return maxSize_; }
    void SetMaxSize(Size s) { maxSize_ = s; }
    View* GetView() const { return view_.get(); }
    void SetView(View* view) { view_ = view; }
    // Shown in the overflow menu when the item does not fit.
    MenuItem* MenuForm() const { return menuForm_.get(); }
    void SetMenuForm(MenuItem* item) { menuForm_ = item; }

    // Painting and pointer input, in the item's own flipped space (origin at
    // its top-left, its width by the tool bar's item height). Backends paint
    // and click items only through these.
    virtual void Draw(platform::Canvas&, Size) const {}
    virtual void MouseDown(Point) {}
    virtual void MouseDragged(Point) {}
    virtual void MouseUp(Point) {}

private:
    friend class Toolbar;
    std::string identifier_;
    std::string label_, toolTip_;
    bool enabled_ = true;
    Size minSize_, maxSize_;
    Ref<View> view_;
    Ref<MenuItem> menuForm_;
    Toolbar* toolbar_ = nullptr;
};

class ToolbarDelegate
{
public:
    virtual ~ToolbarDelegate() = default;
    // The item to insert for an identifier; null inserts nothing.
    virtual Ref<ToolbarItem> ItemForIdentifier(Toolbar*, const std::string& identifier,
                                               bool willBeInserted) = 0;
    virtual std::vector<std::string> AllowedItemIdentifiers(Toolbar*) { return {}; }
    virtual std::vector<std::string> DefaultItemIdentifiers(Toolbar*) { return {}; }
    virtual std::vector<std::string> SelectableItemIdentifiers(Toolbar*) { return {}; }
    // After the item has left the tool bar.
    virtual void DidRemoveItem(Toolbar*, ToolbarItem*) {}
    virtual bool ValidateItem(Toolbar*, ToolbarItem* item) { return item->IsEnabled(); }
};

class Toolbar : public Object
{
public:
    // Between the window's edges and the first and last item, and between items.
    static constexpr double kMargin = 8;
    static constexpr double kSpacing = 8;
    // Above and below the tallest item.
    static constexpr double kVerticalPadding = 4;
    // The overflow chevron at the right end when items do not fit.
    static constexpr double kOverflowWidth = 20;

    // height: the bar's height while it holds no item.
    explicit Toolbar(double height = 38) : emptyHeight_(height) {}
    explicit Toolbar(std::string identifier, double height = 38)
        : identifier_(std::move(identifier)), emptyHeight_(height)
    {
    }
    ~Toolbar() override;

    const std::string& Identifier() const { return identifier_; }
    ToolbarDelegate* Delegate() const { return delegate_; }
    void SetDelegate(ToolbarDelegate* delegate) { delegate_ = delegate; }
    Window* GetWindow() const { return window_; }

    // The tallest item plus the padding; the empty height without items.
    double Height() const;
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible);
    bool AllowsUserCustomization() const { return false; }
    bool AutosavesConfiguration() const { return false; }
    bool IsIconOnly() const { return true; }

    const std::vector<Ref<ToolbarItem>>& Items() const { return items_; }
    // The delegate's item for the identifier (the tool bar's own for flexible
    // spaces and separators) at the index, appended when the index is out of
    // range; an item already there with the identifier is removed first.
    // False when no item was made.
    bool InsertItem(const std::string& identifier, int index);
    void RemoveItemAt(int index);
    int IndexOfItem(const ToolbarItem* item) const; // -1 when not here

    const std::string& SelectedItemIdentifier() const { return selected_; }
    void SetSelectedItemIdentifier(std::string identifier)
    {
        selected_ = std::move(identifier);
        ModelChanged();
    }
    // Asks the delegate for each item's enabled state and lets the item show it.
    void ValidateVisibleItems();

    // Layout at the window's content width (or the width given, for a bar
    // outside a window): the item frames in the bar's flipped space, an empty
    // rectangle for items in the overflow.
    struct Placed
    {
        ToolbarItem* item;
        Rect frame;
        bool overflow;
    };
    std::vector<Placed> Layout(double width) const;
    std::vector<Placed> Layout() const { return Layout(Width()); }
    double Width() const;
    // The item under a point of the bar (flipped space), with the point in the
    // item's own space; null when none.
    ToolbarItem* ItemAtPoint(Point p, Point* local = nullptr) const;
    // Menu items of the menu forms of the items that do not fit; null when
    // all fit.
    Ref<Menu> OverflowMenu() const;

private:
    friend class Window;
    void Relayout();

    std::string identifier_;
    double emptyHeight_;
    bool visible_ = true;
    Window* window_ = nullptr;
    ToolbarDelegate* delegate_ = nullptr;
    std::vector<Ref<ToolbarItem>> items_;
    std::string selected_;
};

} // namespace platform
