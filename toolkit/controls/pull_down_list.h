#pragma once

// The pull-down list: a fixed set of choices in a pop-up menu, the chosen
// one shown as its title. Indices count real items only: the hidden title
// item (menu position 0) and separators have none.

#include "platform/ui/list_controls.h"
#include "toolkit/controls/dark/dark_theme.h"

#include <cstdint>
#include <string>

class LWindow;
class LCocoaPullDownListImpl;

class LCocoaPullDownListMenuDelegate
{
public:
    LCocoaPullDownListMenuDelegate(LCocoaPullDownListImpl* list, LWindow* window) : pdl(list), pWindow(window)
    {
    }
    void menuWillOpen();
    void menuDidClose();

    LCocoaPullDownListImpl* pdl;
    LWindow* pWindow;
    int selectedItem = -1; // menu position remembered when the menu opened
    bool bMenuOpen = false;
};

class LCocoaPullDownListImpl : public platform::PopUpButton, public LDarkThemeHooks
{
public:
    LCocoaPullDownListImpl(platform::Rect frame, LWindow* window);
    ~LCocoaPullDownListImpl() override;

    void setID(int id) { SetTag(id); }
    void setMenuDelegate(LCocoaPullDownListMenuDelegate* delegate);
    LCocoaPullDownListMenuDelegate* menuDelegate() const { return _menuDelegate; }
    int addItem(const char* text);
    int addItemWithData(const char* text, uint64_t data);
    int addItemWithImage(const char* text, int imageId, uint64_t data);
    int addItemWithFont(const char* text, const char* fontName);
    int insertItem(const char* text, int index);
    void addItemSeparator();
    void insertItemSeparatorAtIndex(int index);
    void clearSeparators();
    void deleteItemAtIndex(int index);
    void deleteAllItems();
    int findItem(const char* text) const;
    int findItemWithData(uint64_t data) const;
    void setItemData(uint64_t data, int index);
    uint64_t getItemDataAtIndex(int index) const;
    void setItemKey(int index, const std::string& key, uint32_t modifiers);
    std::string getItemTitleAtIndex(int index) const;
    int getSelectedItem() const;
    std::string getSelectedItemTitle() const;
    std::string getTruncatedItemTitle() const;
    void selectAtIndex(int index);
    void selectWithTitle(const char* text);
    void updateTitle();
    int getItemCount() const;
    void enableItemAtIndex(int index, bool enable);
    void enableAllItems(bool enable);
    bool isItemAtIndexEnabled(int index) const;
    int selectionChangeCommand() const { return _selectionChangeCommand; }
    void setSelectionChangeCommand(int command) { _selectionChangeCommand = command; }
    void handleSelection();

    void MouseDown(const platform::Event& e) override;
    void MouseUp(const platform::Event& e) override;
    void MouseEntered(const platform::Event& e) override;
    void MouseExited(const platform::Event& e) override;
    void UpdateTrackingAreas() override;
    void ListShown(bool shown) override;
    bool AcceptsFirstResponder() const override { return IsEnabled(); }
    bool CanBecomeKeyView() const override { return IsEnabled() && !IsHiddenOrHasHiddenAncestor(); }
    bool ResignFirstResponder() override;

    // The dark appearance (dark/dark_lists.cpp).
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    void DeallocDarkTheme() override;
    void UpdateTrackingAreasDarkTheme() override;
    void MouseEnteredDarkTheme() override;
    void MouseExitedDarkTheme() override;
    void MouseDownDarkTheme() override;
    void MouseUpDarkTheme() override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;

    LWindow* pWindow = nullptr;
    int _selectionChangeCommand = -1;
    bool darkTheme = false;

protected:
    void MenuWillOpen() override;
    void MenuDidClose() override;
    void ItemPicked() override { handleSelection(); }

private:
    // Menu position of the real item with that index; -1 when none.
    int PositionOf(int index) const;
    void Renumber();
    LCocoaPullDownListMenuDelegate* _menuDelegate = nullptr;
};

// A family shown in its own face sits this far (points) off the baseline:
// up by the difference when its capitals stand taller than its ascender.
double FontItemBaselineOffset(double ascender, double capHeight);

struct LPullDownList
{
    static void CreateAt(LWindow* window, int32_t id, int x, int y, int width);
    static void Create(LWindow* window, int32_t id);
    static int AddItem(platform::View* view, int32_t id, const char* text);
    static int AddItemWithData(platform::View* view, int32_t id, const char* text, uint64_t data);
    static int InsertItem(platform::View* view, int32_t id, const char* text, int index);
    static void AddSeparator(platform::View* view, int32_t id);
    static void InsertSeparator(platform::View* view, int32_t id, int index);
    static void ClearSeparators(platform::View* view, int32_t id);
    static void DeleteItem(platform::View* view, int32_t id, int index);
    static void DeleteAllItems(platform::View* view, int32_t id);
    static int FindItem(platform::View* view, int32_t id, const char* text);
    static int FindItemWithData(platform::View* view, int32_t id, uint64_t data);
    static int GetItemCount(platform::View* view, int32_t id);
    static void SelectItemWithText(platform::View* view, int32_t id, const char* text);
    static void SetSelectionChangeCommand(platform::View* view, int32_t id, int32_t command);
    static int GetSelectedIndex(platform::View* view, int32_t id);
    static void SetSelectedIndex(platform::View* view, int32_t id, int index);
    static void SetItemData(platform::View* view, int32_t id, int index, uint64_t data);
    static uint64_t GetItemData(platform::View* view, int32_t id, int index);
    static char* GetItemText(platform::View* view, int32_t id, int index, char* buffer);
    static char* GetSelectedText(LWindow* window, int32_t id, char* buffer);
    // Defined beside the device list (playback/devices): "Default Playback
    // Device", then every output device with a unique id.
    static void FillPlaybackDevices(LWindow* window, int32_t id);
    // The channels of the input device selected in the device list, the
    // first selected; "Default" alone when it names none; empty without a device.
    static void FillRecordChannels(LWindow* window, int32_t deviceListId, int32_t channelListId);
};
