/*
 * Wraps the toolkit's calls that address a control by id, for use by the save pages. The helpers
 * that read or change a control reach the page's view through ViewOf, while those that build one
 * pass the page itself.
 */
#include "editor/files/save_pages/save_page_controls.h"

#include "editor/files/save_pages/save_page_lists.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

namespace formatpage {

platform::View* ViewOf(const LWindow* page)
{
    // The view stays owned by the page. The result is null for a null page or one that has no
    // view.
    return page ? page->view.get() : nullptr;
}

void ShowControl(LWindow* page, int32_t id, bool show)
{
    LControl::ShowView(LControl::Find(ViewOf(page), id), show);
}

void Label(LWindow* page, int32_t id, const char* text, int x, int y, int width)
{
    LTextStatic::CreateAt(page, id, text, LTextStaticStyle{}, x, y, width, 21);
}

void ListRow(LWindow* page, int32_t labelId, const char* label, int32_t listId, int x, int y, bool inGroup)
{
    Label(page, labelId, label, x + 18, y + 2);
    // Inside a group x is already 12 further in, so the list ends at 12 + 280 + 238 = 530. Outside
    // it ends at 280 + 262 = 542.
    LPullDownList::CreateAt(page, listId, x + 280, y, inGroup ? 238 : 262);
}

void ComboRow(LWindow* page, int32_t labelId, const char* label, int32_t comboId, int x, int y, bool inGroup)
{
    Label(page, labelId, label, x + 18, y + 2);
    LComboBox::CreateAt(page, comboId, x + 280, y, inGroup ? 238 : 262);
}

void FillList(LWindow* page, int32_t id, const char* const* items, int count)
{
    platform::View* v = ViewOf(page);
    LPullDownList::DeleteAllItems(v, id);
    for (int i = 0; i < count; ++i)
        LPullDownList::AddItem(v, id, items[i]);
}

char* SelectedText(LWindow* page, int32_t id, char text[260])
{
    // Emptied first, so that no selection reads as an empty string. The buffer is the caller's and
    // must hold 260 characters.
    text[0] = 0;
    int item = LPullDownList::GetSelectedIndex(ViewOf(page), id);
    if (item >= 0)
        LPullDownList::GetItemText(ViewOf(page), id, item, text);
    return text;
}

bool Checked(LWindow* page, int32_t id)
{
    return LButton::GetState(ViewOf(page), id) == 1;
}

void Check(LWindow* page, int32_t id, bool on)
{
    LButton::SetState(ViewOf(page), id, on ? 1 : 0);
}

void ReadChannels(LWindow* page, int32_t id, uint8_t* channels, uint8_t* match)
{
    // With no selection, an index below 0, both outputs keep the caller's values. Entry 0 leaves
    // the channel count alone.
    const int item = LPullDownList::GetSelectedIndex(ViewOf(page), id);
    if (item == 0) {
        *match = 1;
    } else if (item > 0) {
        *match = 0;
        *channels = uint8_t(ChannelCountForItem(item));
    }
}

} // namespace formatpage
