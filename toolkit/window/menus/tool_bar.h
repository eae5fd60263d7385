#pragma once

// Tool bars of windows. An owner embeds an LToolBar, fills a static array of
// item records and calls Create; the tool bar keeps copies of the records and
// a native side that builds one item per record: a button above a small label,
// a drop-down button for drop-down kinds. A click sends the item's command to
// the owner like a menu command; the arrow of a drop-down sends its second
// command. Items are addressed by command. The keys of the items are stored
// under "ToolBar" so that a changed item set starts the bar afresh.

#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "platform/ui/tool_bar.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Canvas;
class Image;
} // namespace platform

class LBackgroundPainter;
class LCocoaToolbarImpl;
class LWindow;
struct LKeyToCommandMap;

// Item kinds (ToolBarItem::type). A kind may have several traits.
enum : uint8_t
{
    kToolBarKindNotInSignature = 2, // left out of the settings signature
    kToolBarKindFlexibleSpace = 5,
    kToolBarKindSeparator = 6, // never shown as an item
};
bool IsToolBarDropDownKind(uint8_t type);      // 3, 8, 9, 11, 16, 17, 18
bool IsToolBarWholeDropDownKind(uint8_t type); // 9, 16, 18: any click opens the drop-down
bool IsToolBarToggleKind(uint8_t type);        // 10, 15, 17, 18
bool IsToolBarSelectableKind(uint8_t type);    // 7, 8, 9, 14

class LToolBar
{
public:
    struct ToolBarItem
    {
        uint8_t type = 0;
        int32_t command = 0; // sent on click; the item's key for every operation
        int32_t icon = 0;    // image resource number, 0 none
        const char* key = nullptr;
        const char* label = nullptr;
        const char* toolTip = nullptr;
        bool flag = false;
        bool ownsToolTip = false; // toolTip was allocated by AddItems
        // Filled by the owners of tool bars for their own layout.
        int16_t ownerShort = 0;
        uint8_t ownerByte = 0;
        bool ownerFlag = false;
        int8_t ownerSmall = 0;
    };

    LToolBar();
    virtual ~LToolBar();
    LToolBar(const LToolBar&) = delete;
    LToolBar& operator=(const LToolBar&) = delete;

    // A count of 0 does nothing. Otherwise makes the native side anew, adds
    // the records and syncs with the settings.
    virtual void Create(LWindow* ownerWindow, const ToolBarItem* records, int count,
                        const LKeyToCommandMap* keys, int keyCount);
    // Nothing for a count of 0. Otherwise as Create, with a flexible space
    // and the Help item ("Display the manual", Command-Shift-/) at the end.
    void CreateWithHelp(LWindow* ownerWindow, const ToolBarItem* records, int count, const LKeyToCommandMap* keys,
                        int keyCount);
    // Appends copies of the records; an item whose command has a shortcut in
    // the table shows it in its tool tip: "%s (%s)".
    void AddItems(const ToolBarItem* records, int count, const LKeyToCommandMap* keys, int keyCount);
    // Compares the item signature with the stored one ("ToolBar" / settings
    // name), resets the native items when they differ, stores the signature
    // and creates the native items.
    void SyncWithSettings();
    // The keys of every item that is not kind 2 and has a key, joined by
    // single spaces.
    std::string Signature() const;

    float layoutValues[3] = {2.5f, 2.5f, 1.17f};
    int32_t counter = 0;
    uint32_t counter2 = 801;
    std::vector<platform::Ref<platform::View>> smallButtons;
    bool flag = true;
    std::unique_ptr<LBackgroundPainter> backgroundPainter;
    LWindow* owner = nullptr;
    std::vector<ToolBarItem*> items; // the copies, owned
    char settingsName[260] = {};
    char identifier[260] = {};
    platform::Ref<LCocoaToolbarImpl> native;
};

// A drop-down button: an icon, and an arrow that is the whole button (whole
// type) or its right part (split type).
class LCocoaDropDownButton : public platform::Button
{
public:
    static constexpr double kSplitWidth = 65, kWholeWidth = 58, kHeight = 42;

    LCocoaDropDownButton(platform::Rect frame, bool wholeType);

    void updateColors();
    int iconID() const { return _iconID; }
    // Loads the icon and makes its pressed and disabled forms.
    void setIconID(int icon);
    int dropDownCommand() const { return _dropDownCommand; }
    void setDropDownCommand(int command) { _dropDownCommand = command; }
    bool darkMode() const { return _darkMode; }
    void setDarkMode(bool dark) { _darkMode = dark; }
    bool isSplitTypeArrowClicked() const { return bSplitTypeArrowClicked; }
    bool isWholeType() const { return bWholeType; }
    void setWholeType(bool whole) { bWholeType = whole; }
    // Whether a press at x (in the button) hits the arrow.
    bool IsArrowHit(double x) const;

    // The press and its tracking, in the button's flipped space: a release
    // inside the bounds sends the action.
    void trackMouseDown(platform::Point p);
    void trackMouseDragged(platform::Point p);
    void trackMouseUp(platform::Point p);
    bool isClicked() const { return bClicked; }
    void draw(platform::Canvas& canvas) const;

    bool bSplitTypeArrowClicked = false;
    bool bWholeType = false;
    bool bClicked = false;
    bool _darkMode = false;
    std::shared_ptr<platform::Image> imgNormal, imgHighlighted, imgDisabled;
    platform::Colour crStart, crEnd, crBorder, crArrow, crBorderDisabled, crArrowDisabled;
    platform::Shading theGradient;
    platform::Ref<platform::TrackingArea> trackingArea;
    int _iconID = 0;
    int _dropDownCommand = 0;
};

// The item view of toggle items: filled with its colour while its button is on.
class LCocoaToolbarCheckItem : public platform::View
{
public:
    using platform::View::View;
    platform::Colour backgroundColor;
};

class LCocoaToolbarItemImpl : public platform::ToolbarItem
{
public:
    static constexpr double kLabelHeight = 14;
    static constexpr double kLabelFontSize = 11;
    static constexpr double kButtonWidth = 48, kButtonHeight = 42;

    LCocoaToolbarItemImpl(platform::Button* button, const std::string& identifier,
                          const LToolBar::ToolBarItem* record, LWindow* window);

    platform::Button* button() const { return itemButton.get(); }
    bool isDropDown() const { return bDropDown; }
    bool isDropDownWhole() const { return bDropDownWhole; }
    int commandID() const { return _commandID; }
    void setCommandID(int command) { _commandID = command; }
    int iconID() const { return _iconID; }
    void setIconID(int icon);
    bool darkMode() const { return _darkMode; }
    void setDarkMode(bool dark);
    const std::string& itemString() const { return itemLabel->text; }
    // Sets the label and widens the item to the label's width plus 8 when it
    // is wider than the button.
    void setItemString(const char* text);
    bool allowsDuplicatesInToolbar() const { return false; }

    void SetEnabled(bool enabled) override;
    void Validate() override;
    void Draw(platform::Canvas& canvas, platform::Size size) const override;
    void MouseDown(platform::Point p) override;
    void MouseDragged(platform::Point p) override;
    void MouseUp(platform::Point p) override;

    platform::Ref<platform::View> itemView;
    platform::FontRef labelFont;
    const LToolBar::ToolBarItem* pItem;
    platform::Ref<platform::Button> itemButton;
    platform::Ref<platform::TextLabel> itemLabel;
    std::shared_ptr<platform::Image> buttonImage; // plain buttons
    bool bDropDown = false, bDropDownWhole = false, _darkMode = false;
    int _commandID = -1, _iconID = -1;

private:
    bool pressed_ = false, inside_ = false;
};

class LCocoaToolbarImpl : public platform::Object, public platform::ToolbarDelegate
{
public:
    LCocoaToolbarImpl(LWindow* window, const char* toolbarID);
    ~LCocoaToolbarImpl() override;

    void createItems();
    platform::Ref<LCocoaToolbarItemImpl> createItem(int index);
    std::string getItemIdentifier(int index) const; // empty for a missing record
    void resetItems();
    void showToolbar(bool show);
    bool isToolbarVisible() const;
    void enableItem(int command, bool enabled);
    bool isItemEnabled(int command) const;
    void showItem(int command, bool visible);
    bool isItemVisible(int command) const;
    void setItemLabel(int command, const char* label);
    void setItemIcon(int command, int icon);
    void setItemTooltip(int command, const char* toolTip);
    void setToolbarItemIcon(LCocoaToolbarItemImpl* item, int icon);
    void selectItem(int command, bool selected);
    bool isItemSelected(int command) const;
    void setDropDownCommand(int command, int dropDownCommand);
    // The item's span in the owner's view (points): x and width of the item,
    // y 0 and the tool bar's height; empty when there is no such item.
    platform::Rect getDropDownItemBounds(int command) const;
    // The action of item buttons and menu forms.
    void handleItemClick(platform::Object* sender);
    void destroyToolbar();
    std::vector<LToolBar::ToolBarItem*>* items() const { return pItems; }
    void setItems(std::vector<LToolBar::ToolBarItem*>* records) { pItems = records; }

    // The delegate.
    platform::Ref<platform::ToolbarItem> ItemForIdentifier(platform::Toolbar*, const std::string& identifier,
                                                   bool willBeInserted) override;
    std::vector<std::string> AllowedItemIdentifiers(platform::Toolbar*) override;
    std::vector<std::string> DefaultItemIdentifiers(platform::Toolbar*) override { return {}; }
    std::vector<std::string> SelectableItemIdentifiers(platform::Toolbar*) override;
    void DidRemoveItem(platform::Toolbar*, platform::ToolbarItem* item) override;
    bool ValidateItem(platform::Toolbar*, platform::ToolbarItem* item) override;

    LCocoaToolbarItemImpl* FindItem(int command) const;

    platform::Ref<platform::Toolbar> tlbr;
    LWindow* pWindow = nullptr;
    std::vector<LToolBar::ToolBarItem*>* pItems = nullptr;
    std::vector<platform::Ref<LCocoaToolbarItemImpl>> arrItems;

private:
    // Buttons and menu forms hold this weakly: a dead tool bar is never called.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
