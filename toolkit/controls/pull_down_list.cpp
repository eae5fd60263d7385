/*
 * Keeps a pull-down menu in a flat vector whose slot 0 mirrors the chosen title, and lets callers
 * address the other entries by an index that skips separators. Each real item's tag holds its
 * index; PositionOf turns an index into a menu position, and inserting or deleting real items
 * rewrites the tags. The selection is held as a menu position, so edits that shift items read the
 * index first and reselect by index afterwards. A pick by the user refreshes the title, then sends
 * a command to the window. The static functions at the end find a list by id and forward to it.
 */
#include "toolkit/controls/pull_down_list.h"

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/text_field.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <cstring>

using namespace controls_detail;

namespace {

constexpr double kTitleInset = 30; // the arrow part of the closed control

// The untitled entry an empty list holds before its first real item.
platform::PopUpItem EmptyListPlaceholder()
{
    platform::PopUpItem item;
    // Lookups and counts start at position 1, so this entry is never found as an item, whatever
    // its tag.
    item.tag = -1;
    return item;
}

// Width in the system font, which getTruncatedItemTitle compares with the room in the control;
// empty text counts as 0.
double MenuTextWidth(const std::string& text)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::System(platform::SystemFontSize());
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(text);
    return text.empty() ? 0 : layout.Measure().width;
}

} // namespace

void LCocoaPullDownListMenuDelegate::menuWillOpen()
{
    // A menu position, not an index. It is taken before the command goes out, so a selection
    // change made by the command's handler is still noticed at close.
    selectedItem = pdl->SelectedItem();
    if (pWindow)
        SendCommandWithKey(pdl, &kCommandKeyMenuOpen, pWindow);
    bMenuOpen = true;
}

void LCocoaPullDownListMenuDelegate::menuDidClose()
{
    bMenuOpen = false;
    int now = pdl->SelectedItem();
    // With position 2 remembered and 4 now selected, item 2 loses its mark and item 4 gains one.
    // The remembered position is checked against the present size because items can have gone
    // while the menu was open.
    if (now != selectedItem) {
        // The check mark follows the new choice.
        if (selectedItem >= 0 && selectedItem < int(pdl->items.size()))
            pdl->items[size_t(selectedItem)].state = 0;
        if (now >= 0)
            pdl->items[size_t(now)].state = 1;
        selectedItem = -1;
    }
    if (pWindow)
        SendCommandWithKey(pdl, &kCommandKeyMenuClose, pWindow);
}

LCocoaPullDownListImpl::LCocoaPullDownListImpl(platform::Rect frame, LWindow* window)
    : platform::PopUpButton(frame), pWindow(window)
{
    // In a pull-down menu slot 0 supplies the title of the closed control and is not a choice,
    // which is why real items start at position 1.
    pullsDown = true;
    autoenablesItems = false;
}

// The list owns its delegate, which holds a plain pointer back to the list and so must not outlive
// it.
LCocoaPullDownListImpl::~LCocoaPullDownListImpl()
{
    DeallocDarkTheme();
    delete _menuDelegate;
}

// Takes ownership and deletes the previous delegate. Setting the same pointer again must not
// delete it, or the list would keep a dangling one.
void LCocoaPullDownListImpl::setMenuDelegate(LCocoaPullDownListMenuDelegate* delegate)
{
    if (_menuDelegate != delegate)
        delete _menuDelegate;
    _menuDelegate = delegate;
}

void LCocoaPullDownListImpl::MenuWillOpen()
{
    // However the menu opens, an edit elsewhere ends first.
    LoseEditControlFocus(this);
    if (_menuDelegate)
        _menuDelegate->menuWillOpen();
}

void LCocoaPullDownListImpl::MenuDidClose()
{
    if (_menuDelegate)
        _menuDelegate->menuDidClose();
}

// Searches by tag because separators take up positions without having an index. In the menu
// [title, A, separator, B], index 1 is found at position 3.
int LCocoaPullDownListImpl::PositionOf(int index) const
{
    if (index < 0)
        return -1;
    for (size_t i = 1; i < items.size(); ++i)
        if (!items[i].separator && items[i].tag == index)
            return int(i);
    return -1;
}

// Hands out 0, 1, 2 and so on in menu order, passing over separators. insertItem depends on it:
// until this has run, the new item and the one it displaced carry the same tag.
void LCocoaPullDownListImpl::Renumber()
{
    int tag = 0;
    for (size_t i = 1; i < items.size(); ++i)
        if (!items[i].separator)
            items[i].tag = tag++;
    platform::ControlChanged(this);
}

// Counts entries rather than reading the last tag, so addItem can use it while the newest item has
// no index yet.
int LCocoaPullDownListImpl::getItemCount() const
{
    int n = 0;
    for (size_t i = 1; i < items.size(); ++i)
        n += items[i].separator ? 0 : 1;
    return n;
}

int LCocoaPullDownListImpl::addItem(const char* text)
{
    if (!text || !*text)
        return -1;
    if (items.empty())
        items.push_back(EmptyListPlaceholder());
    // Read before the append and restored after it, so the chosen item, its check mark and the
    // title stay as they were.
    int selected = getSelectedItem();
    platform::PopUpItem item;
    item.title = text;
    items.push_back(item);
    if (selected >= 0)
        selectAtIndex(selected);
    // The new item is already counted: after two real items the count is 3 and the new index 2,
    // however many separators lie between.
    int index = getItemCount() - 1;
    items.back().tag = index;
    items.back().data = 0;
    platform::ControlChanged(this);
    return index;
}

int LCocoaPullDownListImpl::addItemWithData(const char* text, uint64_t data)
{
    // Refused text gives -1, which is passed on without storing the data.
    int index = addItem(text);
    if (index >= 0)
        setItemData(data, index);
    return index;
}

int LCocoaPullDownListImpl::addItemWithImage(const char* text, int imageId, uint64_t data)
{
    int index = addItemWithData(text, data);
    if (int pos = PositionOf(index); pos >= 0)
        items[size_t(pos)].imageId = imageId;
    return index;
}

// The item is added before the font is examined. An unknown family, or one without the first
// character, therefore still returns a valid index, and only the font name and offset are left
// unset.
int LCocoaPullDownListImpl::addItemWithFont(const char* text, const char* fontName)
{
    int index = addItem(text);
    int pos = PositionOf(index);
    if (pos < 0)
        return -1;
    if (!fontName || !text)
        return index;
    auto font = platform::Font::FromFamily(fontName, false, false, 0, platform::SystemFontSize());
    // The first character as decoded, so a name beginning with any non-ASCII
    // letter is tested for that letter.
    std::u16string u = platform::ToUtf16(text);
    char32_t first = u.empty() ? 0 : char32_t(u[0]);
    // Joins a surrogate pair into one code point: D835 DC00 gives 0x10000 + (0x35 << 10) + 0 =
    // 0x1D400. A lone surrogate is tested as it stands.
    if (u.size() > 1 && u[0] >= 0xD800 && u[0] < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000)
        first = 0x10000 + ((char32_t(u[0]) - 0xD800) << 10) + (char32_t(u[1]) - 0xDC00);
    if (!font || !font->HasCharacter(first))
        return index;
    double cap = 0, ascender = 0;
    items[size_t(pos)].fontName = fontName;
    items[size_t(pos)].baselineOffset =
        font->CapHeightAndAscender(&cap, &ascender) ? FontItemBaselineOffset(ascender, cap) : 0;
    return index;
}

// Never positive: ascender 10 with capitals of 12 gives -2, with capitals of 9 it gives 0.
double FontItemBaselineOffset(double ascender, double capHeight)
{
    return capHeight > ascender ? ascender - capHeight : 0;
}

// Puts the item in front of the one now at that index. An index without an item, such as the count
// itself or a negative one, appends instead, and the result is then the index addItem gave, not
// the one passed in.
int LCocoaPullDownListImpl::insertItem(const char* text, int index)
{
    int pos = PositionOf(index);
    if (pos < 0)
        return addItem(text);
    if (!text || !*text)
        return -1;
    // Read before the insertion, after which the held position may point at a neighbour. With A,
    // B, C and C chosen at index 2, inserting at 1 moves C to index 3, which is what gets
    // reselected.
    int selected = getSelectedItem();
    platform::PopUpItem item;
    item.title = text;
    item.tag = index;
    items.insert(items.begin() + pos, item);
    Renumber();
    // A selection after the new item moves with it; one at its index goes to the new item.
    if (selected >= 0)
        selectAtIndex(selected > index ? selected + 1 : selected);
    return index;
}

// The separator goes at the end and has no index, so neither the tags nor the selected position
// need adjusting.
void LCocoaPullDownListImpl::addItemSeparator()
{
    if (items.empty())
        items.push_back(EmptyListPlaceholder());
    platform::PopUpItem sep;
    sep.separator = true;
    sep.tag = -1;
    items.push_back(sep);
    platform::ControlChanged(this);
}

// The separator lands below the item with that index; an unknown index changes nothing.
void LCocoaPullDownListImpl::insertItemSeparatorAtIndex(int index)
{
    int pos = PositionOf(index);
    if (pos < 0)
        return;
    int selected = getSelectedItem();
    platform::PopUpItem sep;
    sep.separator = true;
    sep.tag = -1;
    items.insert(items.begin() + pos + 1, sep);
    // Indices stay the same but positions shift. With index 1 chosen at position 2, a separator
    // after index 0 takes position 2, getSelectedItem then gives -1, and reselecting index 1 moves
    // the selection to position 3.
    if (getSelectedItem() != selected)
        selectAtIndex(selected);
    platform::ControlChanged(this);
}

void LCocoaPullDownListImpl::clearSeparators()
{
    int selected = getSelectedItem();
    // Runs from the back so that an erase shifts only entries already visited. The tags skip
    // separators and remain right; the selected position may not, hence the reselection by index.
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].separator)
            items.erase(items.begin() + long(i));
    selectAtIndex(selected);
}

void LCocoaPullDownListImpl::deleteItemAtIndex(int index)
{
    int pos = PositionOf(index);
    if (pos <= 0)
        return;
    int selected = getSelectedItem();
    items.erase(items.begin() + pos);
    // Later items move down one index.
    for (size_t i = size_t(pos); i < items.size(); ++i)
        if (!items[i].separator)
            --items[i].tag;
    // No neighbour is left to select, so the selection and title are cleared. Slot 0 and any
    // separators stay in the menu.
    if (getItemCount() == 0) {
        SelectItem(-1);
        updateTitle();
        return;
    }
    // With index 2 chosen, deleting 0 keeps the same item, now at index 1. Deleting 2 itself gives
    // -1, and the step below then selects index 1.
    int keep = selected == index ? -1 : selected > index ? selected - 1 : selected;
    selectAtIndex(keep);
    // Also reached when nothing was chosen before, so a deletion that leaves real items ends with
    // one of them selected.
    if (getSelectedItem() < 0)
        selectAtIndex(index == 0 ? 0 : index - 1);
}

// Slot 0 goes as well; addItem and addItemSeparator put it back when the list is next filled.
void LCocoaPullDownListImpl::deleteAllItems()
{
    items.clear();
    SelectItem(-1);
    title.clear();
    platform::ControlChanged(this);
}

// Compares the full title exactly, including case; among duplicates the first in menu order wins.
int LCocoaPullDownListImpl::findItem(const char* text) const
{
    if (!text)
        return -1;
    for (size_t i = 1; i < items.size(); ++i)
        if (!items[i].separator && items[i].title == text)
            return items[i].tag;
    return -1;
}

// addItem stores 0, so a search for 0 can find an item that was never given data.
int LCocoaPullDownListImpl::findItemWithData(uint64_t data) const
{
    for (size_t i = 1; i < items.size(); ++i)
        if (!items[i].separator && items[i].data == data)
            return items[i].tag;
    return -1;
}

void LCocoaPullDownListImpl::setItemData(uint64_t data, int index)
{
    if (int pos = PositionOf(index); pos >= 0)
        items[size_t(pos)].data = data;
}

// A result of 0 can mean a missing item or a stored 0; the two look alike to the caller.
uint64_t LCocoaPullDownListImpl::getItemDataAtIndex(int index) const
{
    int pos = PositionOf(index);
    return pos >= 0 ? items[size_t(pos)].data : 0;
}

void LCocoaPullDownListImpl::setItemKey(int index, const std::string& key, uint32_t modifiers)
{
    if (int pos = PositionOf(index); pos >= 0) {
        items[size_t(pos)].keyEquivalent = key;
        items[size_t(pos)].keyModifiers = modifiers;
    }
}

std::string LCocoaPullDownListImpl::getItemTitleAtIndex(int index) const
{
    int pos = PositionOf(index);
    return pos >= 0 ? items[size_t(pos)].title : std::string();
}

// A selection on slot 0, on a separator, or past the end after items were removed counts as none.
int LCocoaPullDownListImpl::getSelectedItem() const
{
    int pos = SelectedItem();
    if (pos <= 0 || pos >= int(items.size()) || items[size_t(pos)].separator)
        return -1;
    return items[size_t(pos)].tag;
}

std::string LCocoaPullDownListImpl::getSelectedItemTitle() const
{
    return getSelectedItem() < 0 ? std::string() : getTruncatedItemTitle();
}

std::string LCocoaPullDownListImpl::getTruncatedItemTitle() const
{
    std::string t = getItemTitleAtIndex(getSelectedItem());
    // A control 100 points wide leaves 70 for the text.
    double available = Frame().width - kTitleInset;
    // With no room at all the full title is returned, not bare dots.
    if (available <= 0 || MenuTextWidth(t) <= available)
        return t;
    // Shortens until text and dots fit, without splitting a UTF-8 character: continuation bytes
    // (10xxxxxx) go together with their lead byte (11xxxxxx). A final "é", C3 A9, loses A9 and
    // then C3 in the same round. If nothing fits, only the dots remain.
    while (!t.empty() && MenuTextWidth(t + "...") > available) {
        t.pop_back();
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80)
            t.pop_back();
        if (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0xC0)
            t.pop_back();
    }
    return t + "...";
}

// Moves the check mark, the selected position and the title together; an index without an item
// leaves nothing selected and the title blank. The old position is checked against the size
// because callers may have erased entries before coming here.
void LCocoaPullDownListImpl::selectAtIndex(int index)
{
    if (int old = SelectedItem(); old >= 0 && old < int(items.size()))
        items[size_t(old)].state = 0;
    SelectItem(PositionOf(index));
    updateTitle();
    if (int now = SelectedItem(); now >= 0)
        items[size_t(now)].state = 1;
}

void LCocoaPullDownListImpl::selectWithTitle(const char* text)
{
    // Unknown or null text falls back to the first item; in a list without real items that leaves
    // nothing selected.
    int index = findItem(text);
    selectAtIndex(index >= 0 ? index : 0);
}

void LCocoaPullDownListImpl::updateTitle()
{
    int index = getSelectedItem();
    title = index >= 0 ? getItemTitleAtIndex(index) : std::string();
    // Slot 0 must carry the same text as the title; it is absent only while the list holds no
    // entries at all.
    if (!items.empty())
        items[0].title = title;
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaPullDownListImpl::enableItemAtIndex(int index, bool enable)
{
    if (int pos = PositionOf(index); pos >= 0) {
        items[size_t(pos)].enabled = enable;
        platform::ControlChanged(this);
    }
}

void LCocoaPullDownListImpl::enableAllItems(bool enable)
{
    // Slot 0 is left out, while separators receive the flag along with the real items.
    for (size_t i = 1; i < items.size(); ++i)
        items[i].enabled = enable;
    platform::ControlChanged(this);
}

bool LCocoaPullDownListImpl::isItemAtIndexEnabled(int index) const
{
    int pos = PositionOf(index);
    return pos >= 0 && items[size_t(pos)].enabled;
}

// Runs when the user picks an item. selectAtIndex does not come through here, so selecting from
// code does not send this command. The title is refreshed first, so the receiver finds it up to
// date.
void LCocoaPullDownListImpl::handleSelection()
{
    updateTitle();
    if (pWindow)
        SendCommand(this, _selectionChangeCommand, pWindow);
}

void LCocoaPullDownListImpl::MouseDown(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this))
        MouseDownDarkTheme();
    LoseEditControlFocus(this);
    platform::PopUpButton::MouseDown(e);
}

// Focus is given up unconditionally, after the window has been told.
bool LCocoaPullDownListImpl::ResignFirstResponder()
{
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyKillFocus, pWindow);
    return true;
}

// Toolkit functions.

namespace {

LCocoaPullDownListImpl* FindList(platform::View* view, int32_t id)
{
    return Find<LCocoaPullDownListImpl>(view, id);
}

void CreateList(LWindow* window, int32_t id, platform::Rect r)
{
    if (!window || !window->view)
        return;
    auto list = platform::MakeRef<LCocoaPullDownListImpl>(r, window);
    list->setID(id);
    list->setMenuDelegate(new LCocoaPullDownListMenuDelegate(list.get(), window));
    // A pick is reported under the control's own id until SetSelectionChangeCommand replaces it.
    list->setSelectionChangeCommand(id);
    AddToWindow(window, list.get());
    MakeDark(window, list.get());
}

} // namespace

void LPullDownList::CreateAt(LWindow* window, int32_t id, int x, int y, int width)
{
    // Needed although CreateList checks too, because the height is chosen from the window's theme
    // before that call.
    if (!window)
        return;
    double h = window->darkTheme ? 21 : 24;
    CreateList(window, id, AlignToBacking({double(x), double(y), double(width), h}, Scale(window)));
}

void LPullDownList::Create(LWindow* window, int32_t id)
{
    CreateList(window, id, kPlaceholder);
}

// Here -1 covers both a missing list and refused text.
int LPullDownList::AddItem(platform::View* view, int32_t id, const char* text)
{
    auto* l = FindList(view, id);
    return l ? l->addItem(text) : -1;
}

int LPullDownList::AddItemWithData(platform::View* view, int32_t id, const char* text, uint64_t data)
{
    auto* l = FindList(view, id);
    return l ? l->addItemWithData(text, data) : -1;
}

int LPullDownList::InsertItem(platform::View* view, int32_t id, const char* text, int index)
{
    auto* l = FindList(view, id);
    return l ? l->insertItem(text, index) : -1;
}

void LPullDownList::AddSeparator(platform::View* view, int32_t id)
{
    if (auto* l = FindList(view, id))
        l->addItemSeparator();
}

void LPullDownList::InsertSeparator(platform::View* view, int32_t id, int index)
{
    if (auto* l = FindList(view, id))
        l->insertItemSeparatorAtIndex(index);
}

void LPullDownList::ClearSeparators(platform::View* view, int32_t id)
{
    if (auto* l = FindList(view, id))
        l->clearSeparators();
}

void LPullDownList::DeleteItem(platform::View* view, int32_t id, int index)
{
    if (auto* l = FindList(view, id))
        l->deleteItemAtIndex(index);
}

void LPullDownList::DeleteAllItems(platform::View* view, int32_t id)
{
    if (auto* l = FindList(view, id))
        l->deleteAllItems();
}

int LPullDownList::FindItem(platform::View* view, int32_t id, const char* text)
{
    auto* l = FindList(view, id);
    return l ? l->findItem(text) : -1;
}

int LPullDownList::FindItemWithData(platform::View* view, int32_t id, uint64_t data)
{
    auto* l = FindList(view, id);
    return l ? l->findItemWithData(data) : -1;
}

int LPullDownList::GetItemCount(platform::View* view, int32_t id)
{
    // -1, unlike other counts, tells a missing list from an empty one.
    auto* l = FindList(view, id);
    return l ? l->getItemCount() : -1;
}

void LPullDownList::SelectItemWithText(platform::View* view, int32_t id, const char* text)
{
    if (auto* l = FindList(view, id))
        l->selectWithTitle(text);
}

void LPullDownList::SetSelectionChangeCommand(platform::View* view, int32_t id, int32_t command)
{
    if (auto* l = FindList(view, id))
        l->setSelectionChangeCommand(command);
}

int LPullDownList::GetSelectedIndex(platform::View* view, int32_t id)
{
    auto* l = FindList(view, id);
    return l ? l->getSelectedItem() : -1;
}

void LPullDownList::SetSelectedIndex(platform::View* view, int32_t id, int index)
{
    auto* l = FindList(view, id);
    // An empty list is left alone; in a filled one an index without an item, such as -1, clears
    // the selection.
    if (l && l->getItemCount() > 0)
        l->selectAtIndex(index);
}

void LPullDownList::SetItemData(platform::View* view, int32_t id, int index, uint64_t data)
{
    auto* l = FindList(view, id);
    if (l && l->getItemCount() > 0)
        l->setItemData(data, index);
}

uint64_t LPullDownList::GetItemData(platform::View* view, int32_t id, int index)
{
    auto* l = FindList(view, id);
    return l && l->getItemCount() > 0 ? l->getItemDataAtIndex(index) : 0;
}

char* LPullDownList::GetItemText(platform::View* view, int32_t id, int index, char* buffer)
{
    auto* l = FindList(view, id);
    if (!buffer)
        return buffer;
    // Emptied up front, so a missing list yields an empty string, as does an index without an
    // item.
    buffer[0] = 0;
    if (l && l->getItemCount() > 0)
        CopyToBuffer260(buffer, l->getItemTitleAtIndex(index));
    return buffer;
}

char* LPullDownList::GetSelectedText(LWindow* window, int32_t id, char* buffer)
{
    if (!buffer)
        return buffer;
    buffer[0] = 0;
    auto* l = Find<LCocoaPullDownListImpl>(window, id);
    // Copies the full title, not the one shortened to the control's width.
    if (l && l->getSelectedItem() >= 0)
        CopyToBuffer260(buffer, l->getItemTitleAtIndex(l->getSelectedItem()));
    return buffer;
}
