#pragma once

// The combo box: an editable field with a drop-down list of texts. It can
// be restricted to digits, shows a grey prompt while empty and remembers every
// text the user finishes typing. Its manager holds the item models; indices
// count items without the separator, rows count every item.

#include "platform/ui/text_field.h"
#include "toolkit/controls/dark/dark_theme.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LWindow;
class LCocoaComboBoxImpl;

inline constexpr const char* kComboSeparatorText = "------------------------------";

struct LCocoaComboBoxItemModel
{
    std::string _text;
    uint64_t _data = 0;
    // Extended items; no caller makes a combo extended.
    int _image = 0, _imageSelected = 0;
};

class LCocoaComboBoxNumberFormatter : public platform::Formatter
{
public:
    bool IsPartialStringValid(const std::u16string& proposed, std::string* error) override;
};

class LCocoaComboBoxManager
{
public:
    LCocoaComboBoxManager(LCocoaComboBoxImpl* combo, LWindow* window);

    int addItem(const char* text);
    int addItemWithData(const char* text, uint64_t data);
    // Appends even when the text is listed already: lists whose rows repeat
    // under two headings.
    int appendItem(const char* text);
    int insertItem(const char* text, int row);
    void reloadAndSelectItem(int row);
    void addSeparator();
    void deleteItemAtIndex(int index);
    void deleteAllItems();
    void selectItemWithText(const char* text);
    void selectItemAtIndex(int index);
    int getSelecteditem() const;
    char* getCurrentText(char* buffer) const;
    void setCurrentText(const char* text);
    char* getItemText(char* buffer, int position, bool skipSeparators) const;
    void setItemData(uint64_t data, int index);
    uint64_t getItemDataAtIndex(int index) const;
    int getItemWithText(const char* text) const;
    int getItemCount() const;
    bool isPopupMenuOpen() const { return bPopupMenuOpen; }
    int dropdownCommand() const { return _dropdownCommand; }
    void setDropdownCommand(int command) { _dropdownCommand = command; }
    int selectionChangeCommand() const { return _selectionChangeCommand; }
    void setSelectionChangeCommand(int command) { _selectionChangeCommand = command; }
    int numberOfItemsInComboBox() const { return int(arrItems.size()); }
    std::string objectValueForItemAtIndex(int row) const;

    // Events of the combo.
    void editingEnded();
    void willPopUp();
    void willDismiss();
    void selectionDidChange();

    LCocoaComboBoxImpl* cmbBox;
    LWindow* pWindow;
    std::vector<LCocoaComboBoxItemModel> arrItems;
    uint64_t nSeparators = 0;
    bool bPopupMenuOpen = false;
    int _dropdownCommand = -1;
    int _selectionChangeCommand = -1;

private:
    // Row of the item with that index (separators skipped); -1 when none.
    int RowOfIndex(int index) const;
    void Reload();
};

class LCocoaComboBoxImpl : public platform::ComboBox, public LDarkThemeHooks
{
public:
    LCocoaComboBoxImpl(platform::Rect frame, LWindow* window);
    ~LCocoaComboBoxImpl() override;

    void setID(int id) { SetTag(id); }
    void setIsNumeric(bool numeric);
    bool isNumeric() const { return bNumeric; }
    bool isExtended() const { return _isExtended; }
    void setIsExtended(bool extended) { _isExtended = extended; }
    LCocoaComboBoxManager* manager() const { return _manager.get(); }
    const std::string& prompt() const { return placeholder; }
    void setPrompt(const char* text);
    void pasteTextOverSelection(const char* text);
    void selectTextFromIndex(int from, int to);

    void RightMouseDown(const platform::Event&) override {}
    void MouseDown(const platform::Event& e) override;
    void MouseUp(const platform::Event& e) override;
    void MouseEntered(const platform::Event& e) override;
    void MouseExited(const platform::Event& e) override;
    void UpdateTrackingAreas() override;

    // The dark appearance (dark/dark_lists.cpp). A press counts only on the
    // arrow box, the last 20 points.
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    void DeallocDarkTheme() override;
    void MouseEnteredDarkTheme() override;
    void MouseExitedDarkTheme() override;
    void MouseDownDarkTheme(const platform::Event& e);
    void MouseUpDarkTheme() override;
    // The list opened (by the arrow box) or closed: the pressed face follows.
    void ListShownDarkTheme(bool shown);
    bool DrawsOverWidget() const override;
    bool ShowsWidgetEditor() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;

    LWindow* pWindow = nullptr;
    bool bNumeric = false;
    bool _isExtended = false;
    bool darkTheme = false;

protected:
    void TextDidBeginEditing() override;
    void TextDidChange() override;
    void TextDidEndEditing() override;
    void ValidationFailed(const std::string& description) override;
    void WillPopUp() override;
    void WillDismiss() override;
    void SelectionDidChange() override;

private:
    std::unique_ptr<LCocoaComboBoxManager> _manager;
};

struct LComboBox
{
    static void CreateAt(LWindow* window, int32_t id, int x, int y, int width);
    static int AddItem(platform::View* view, int32_t id, const char* text);
    // AddItem without the uniqueness of texts: the row is appended in any case.
    static int AppendItem(platform::View* view, int32_t id, const char* text);
    // A null-terminated list of texts.
    static void AddItems(platform::View* view, int32_t id, const char* const* texts);
    static void AddSeparator(platform::View* view, int32_t id);
    static void SetSelectedIndex(platform::View* view, int32_t id, int index);
    static int GetSelectedIndex(platform::View* view, int32_t id);
    static void SelectItemWithText(platform::View* view, int32_t id, const char* text);
    static void SetNumeric(platform::View* view, int32_t id);
    static char* GetText(platform::View* view, int32_t id, char* buffer);
    static void SetText(LWindow* window, int32_t id, const char* text);
    static void SetPrompt(platform::View* view, int32_t id, const char* prompt);
    // Sets the selection-change command of the combo box with id 110 under the view.
    static void SetSelectionChangeCommand(platform::View* view, int32_t command);
};
