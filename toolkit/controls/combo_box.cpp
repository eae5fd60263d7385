#include "toolkit/controls/combo_box.h"

#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <cstring>

using namespace controls_detail;

namespace {

constexpr int32_t kSelectionCommandComboId = 110;

bool IsUnsignedInteger(const std::u16string& t)
{
    if (t.empty())
        return false;
    for (char16_t c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool LCocoaComboBoxNumberFormatter::IsPartialStringValid(const std::u16string& t, std::string* error)
{
    if (t.empty() || IsUnsignedInteger(t))
        return true;
    if (error)
        *error = kNotANumberMessage;
    return false;
}

LCocoaComboBoxManager::LCocoaComboBoxManager(LCocoaComboBoxImpl* combo, LWindow* window)
    : cmbBox(combo), pWindow(window)
{
    arrItems.reserve(1);
}

void LCocoaComboBoxManager::Reload()
{
    if (cmbBox)
        cmbBox->ReloadData();
}

int LCocoaComboBoxManager::RowOfIndex(int index) const
{
    if (index < 0)
        return -1;
    int n = 0;
    for (size_t row = 0; row < arrItems.size(); ++row) {
        if (arrItems[row]._text == kComboSeparatorText)
            continue;
        if (n++ == index)
            return int(row);
    }
    return -1;
}

int LCocoaComboBoxManager::addItem(const char* text)
{
    return addItemWithData(text, 0);
}

int LCocoaComboBoxManager::addItemWithData(const char* text, uint64_t data)
{
    std::string t = text ? text : "";
    // Texts are unique in the list.
    if (int row = getItemWithText(t.c_str()); row >= 0)
        return row;
    arrItems.push_back({t, data});
    Reload();
    return int(arrItems.size()) - 1;
}

int LCocoaComboBoxManager::appendItem(const char* text)
{
    arrItems.push_back({text ? text : "", 0});
    Reload();
    return int(arrItems.size()) - 1;
}

int LCocoaComboBoxManager::insertItem(const char* text, int row)
{
    if (int existing = getItemWithText(text); existing >= 0)
        return existing;
    if (row < 0)
        return -1;
    if (row >= int(arrItems.size()))
        return addItem(text);
    arrItems.insert(arrItems.begin() + row, LCocoaComboBoxItemModel{text ? text : "", 0});
    reloadAndSelectItem(row);
    return row;
}

void LCocoaComboBoxManager::reloadAndSelectItem(int row)
{
    Reload();
    if (cmbBox && cmbBox->SelectedRow() < 0 && row >= 0 && row < int(arrItems.size())) {
        cmbBox->SelectRow(row);
        cmbBox->SetStringValue(arrItems[size_t(row)]._text);
    }
}

void LCocoaComboBoxManager::addSeparator()
{
    if (getItemWithText(kComboSeparatorText) >= 0)
        return;
    addItem(kComboSeparatorText);
    ++nSeparators;
}

void LCocoaComboBoxManager::deleteItemAtIndex(int index)
{
    int row = RowOfIndex(index);
    if (row < 0)
        return;
    arrItems.erase(arrItems.begin() + row);
    Reload();
}

void LCocoaComboBoxManager::deleteAllItems()
{
    arrItems.clear();
    nSeparators = 0;
    Reload();
}

void LCocoaComboBoxManager::selectItemWithText(const char* text)
{
    int row = getItemWithText(text);
    if (row >= 0 && cmbBox)
        cmbBox->SelectRow(row);
}

void LCocoaComboBoxManager::selectItemAtIndex(int index)
{
    int row = RowOfIndex(index);
    if (row < 0 || !cmbBox)
        return;
    cmbBox->SelectRow(row);
    cmbBox->SetStringValue(arrItems[size_t(row)]._text);
    Reload();
}

int LCocoaComboBoxManager::getSelecteditem() const
{
    int row = cmbBox ? cmbBox->SelectedRow() : -1;
    if (row < 0 || row >= int(arrItems.size()) || arrItems[size_t(row)]._text == kComboSeparatorText)
        return -1;
    int index = 0;
    for (int r = 0; r < row; ++r)
        index += arrItems[size_t(r)]._text == kComboSeparatorText ? 0 : 1;
    return index;
}

char* LCocoaComboBoxManager::getCurrentText(char* buffer) const
{
    CopyToBuffer260(buffer, cmbBox ? cmbBox->StringValue() : std::string());
    return buffer;
}

void LCocoaComboBoxManager::setCurrentText(const char* text)
{
    if (cmbBox)
        cmbBox->SetStringValue(text ? text : "");
}

char* LCocoaComboBoxManager::getItemText(char* buffer, int position, bool skipSeparators) const
{
    int row = skipSeparators ? RowOfIndex(position) : position;
    CopyToBuffer260(buffer,
                    row >= 0 && row < int(arrItems.size()) ? arrItems[size_t(row)]._text : std::string());
    return buffer;
}

void LCocoaComboBoxManager::setItemData(uint64_t data, int index)
{
    if (int row = RowOfIndex(index); row >= 0)
        arrItems[size_t(row)]._data = data;
}

uint64_t LCocoaComboBoxManager::getItemDataAtIndex(int index) const
{
    int row = RowOfIndex(index);
    return row >= 0 ? arrItems[size_t(row)]._data : 0;
}

int LCocoaComboBoxManager::getItemWithText(const char* text) const
{
    std::string t = text ? text : "";
    for (size_t row = 0; row < arrItems.size(); ++row)
        if (arrItems[row]._text == t)
            return int(row);
    return -1;
}

int LCocoaComboBoxManager::getItemCount() const
{
    return arrItems.empty() ? 0 : int(arrItems.size() - nSeparators);
}

std::string LCocoaComboBoxManager::objectValueForItemAtIndex(int row) const
{
    return row >= 0 && row < int(arrItems.size()) ? arrItems[size_t(row)]._text : std::string();
}

void LCocoaComboBoxManager::editingEnded()
{
    // Typed entries accumulate in the list.
    if (cmbBox && !cmbBox->StringValue().empty())
        addItem(cmbBox->StringValue().c_str());
}

void LCocoaComboBoxManager::willPopUp()
{
    bPopupMenuOpen = true;
    if (pWindow && cmbBox)
        SendCommand(cmbBox, _dropdownCommand, pWindow);
}

void LCocoaComboBoxManager::willDismiss()
{
    bPopupMenuOpen = false;
}

void LCocoaComboBoxManager::selectionDidChange()
{
    if (pWindow && cmbBox)
        SendCommand(cmbBox, _selectionChangeCommand, pWindow);
}

LCocoaComboBoxImpl::LCocoaComboBoxImpl(platform::Rect frame, LWindow* window)
    : platform::ComboBox(frame), pWindow(window), _manager(std::make_unique<LCocoaComboBoxManager>(this, window))
{
    drawsBackground = false;
    completes = true;
    numberOfItems = [this] { return _manager ? _manager->numberOfItemsInComboBox() : 0; };
    itemText = [this](int row) {
        return _manager ? _manager->objectValueForItemAtIndex(row) : std::string();
    };
}

LCocoaComboBoxImpl::~LCocoaComboBoxImpl()
{
    DeallocDarkTheme();
    numberOfItems = nullptr;
    itemText = nullptr;
}

void LCocoaComboBoxImpl::setIsNumeric(bool numeric)
{
    bNumeric = numeric;
    SetFormatter(platform::MakeRef<LCocoaComboBoxNumberFormatter>().get());
}

void LCocoaComboBoxImpl::setPrompt(const char* text)
{
    placeholder = text ? text : "";
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaComboBoxImpl::pasteTextOverSelection(const char* text)
{
    std::u16string s = platform::ToUtf16(text ? text : "");
    size_t start = SelectionStart();
    if (InsertText(s))
        SetSelection(start, start + s.size());
}

void LCocoaComboBoxImpl::selectTextFromIndex(int from, int to)
{
    platform::Window* w = GetWindow();
    platform::View* previous = w ? w->FirstResponder() : nullptr;
    bool borrowed = w && previous != this && w->MakeFirstResponder(this);
    SetSelection(size_t(std::max(0, from)), size_t(std::max(from, to) + 1));
    if (borrowed && previous)
        w->MakeFirstResponder(previous);
}

void LCocoaComboBoxImpl::TextDidBeginEditing()
{
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeySetFocus, pWindow);
}

void LCocoaComboBoxImpl::TextDidChange()
{
    if (pWindow)
        LWindow::HideBubbleTip(pWindow, &pWindow->bubbleTip);
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyTextChange, pWindow);
    SetNeedsDisplay();
}

void LCocoaComboBoxImpl::TextDidEndEditing()
{
    platform::Ref<platform::View> keep(this);
    if (!_manager->isPopupMenuOpen() && pWindow)
        SendCommandWithKey(this, &kCommandKeyKillFocus, pWindow);
    _manager->editingEnded();
}

void LCocoaComboBoxImpl::ValidationFailed(const std::string& description)
{
    if (pWindow && pWindow->IsAlive())
        LWindow::ShowControlBubbleTip(pWindow, &pWindow->bubbleTip, Tag(), description.c_str());
}

void LCocoaComboBoxImpl::WillPopUp()
{
    ListShownDarkTheme(true);
    _manager->willPopUp();
}

void LCocoaComboBoxImpl::WillDismiss()
{
    ListShownDarkTheme(false);
    _manager->willDismiss();
}

void LCocoaComboBoxImpl::SelectionDidChange()
{
    _manager->selectionDidChange();
}

// Toolkit functions.

namespace {

LCocoaComboBoxManager* FindManager(platform::View* view, int32_t id)
{
    auto* c = Find<LCocoaComboBoxImpl>(view, id);
    return c ? c->manager() : nullptr;
}

} // namespace

void LComboBox::CreateAt(LWindow* window, int32_t id, int x, int y, int width)
{
    if (!window || !window->view)
        return;
    double h = window->darkTheme ? 21 : 24;
    auto c = platform::MakeRef<LCocoaComboBoxImpl>(
        AlignToBacking({double(x), double(y), double(width), h}, Scale(window)), window);
    c->setID(id);
    AddToWindow(window, c.get());
    MakeDark(window, c.get());
}

int LComboBox::AddItem(platform::View* view, int32_t id, const char* text)
{
    auto* m = FindManager(view, id);
    return m ? m->addItem(text) : -1;
}

int LComboBox::AppendItem(platform::View* view, int32_t id, const char* text)
{
    auto* m = FindManager(view, id);
    return m ? m->appendItem(text) : -1;
}

void LComboBox::AddItems(platform::View* view, int32_t id, const char* const* texts)
{
    auto* m = FindManager(view, id);
    for (; m && texts && *texts; ++texts)
        m->addItem(*texts);
}

void LComboBox::AddSeparator(platform::View* view, int32_t id)
{
    if (auto* m = FindManager(view, id))
        m->addSeparator();
}

void LComboBox::SetSelectedIndex(platform::View* view, int32_t id, int index)
{
    if (auto* m = FindManager(view, id))
        m->selectItemAtIndex(index);
}

int LComboBox::GetSelectedIndex(platform::View* view, int32_t id)
{
    auto* m = FindManager(view, id);
    return m ? m->getSelecteditem() : -1;
}

void LComboBox::SelectItemWithText(platform::View* view, int32_t id, const char* text)
{
    if (auto* m = FindManager(view, id))
        m->selectItemWithText(text);
}

void LComboBox::SetNumeric(platform::View* view, int32_t id)
{
    if (auto* c = Find<LCocoaComboBoxImpl>(view, id))
        c->setIsNumeric(true);
}

char* LComboBox::GetText(platform::View* view, int32_t id, char* buffer)
{
    if (!buffer)
        return buffer;
    buffer[0] = 0;
    if (auto* m = FindManager(view, id))
        m->getCurrentText(buffer);
    return buffer;
}

void LComboBox::SetText(LWindow* window, int32_t id, const char* text)
{
    auto* c = Find<LCocoaComboBoxImpl>(window, id);
    if (!c)
        return;
    std::string t = text ? text : "";
    if (c->StringValue() == t)
        return;
    c->SetStringValue(t);
    LCocoaComboBoxManager* m = c->manager();
    for (int i = 0; i < m->getItemCount(); ++i) {
        char buf[260];
        if (t == m->getItemText(buf, i, true)) {
            m->selectItemAtIndex(i);
            break;
        }
    }
}

void LComboBox::SetPrompt(platform::View* view, int32_t id, const char* prompt)
{
    if (auto* c = Find<LCocoaComboBoxImpl>(view, id))
        c->setPrompt(prompt);
}

void LComboBox::SetSelectionChangeCommand(platform::View* view, int32_t command)
{
    if (auto* m = FindManager(view, kSelectionCommandComboId))
        m->setSelectionChangeCommand(command);
}
