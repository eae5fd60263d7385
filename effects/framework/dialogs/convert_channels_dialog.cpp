/*
 * Asks for a channel count and hands it back through the caller's pointer, with one table
 * translating between counts and list texts. The layout procedure makes an empty list, Create
 * fills it from the table and selects the row of the current count, and OnOK turns the selected
 * text back into a count. OnOK is the one place that writes the caller's value, so the pointer
 * must outlive the dialog.
 */
#include "effects/framework/dialogs/convert_channels_dialog.h"

#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstring>

namespace {

struct Item
{
    const char* text;
    int count;
};
// The order here is the order of the rows in the list. The counts have gaps (no 3, 5 or 7), so a
// row index cannot stand in for a count.
constexpr Item kItems[] = {{"Mono", 1}, {"Stereo", 2}, {"Quad", 4}, {"5.1", 6}, {"7.1", 8}};

} // namespace

const char* ConvertChannelsItem(int channels)
{
    for (const Item& item : kItems)
        if (item.count == channels)
            return item.text;
    return "Stereo";
}

int ConvertChannelsCount(const char* text)
{
    // The match is exact and case-sensitive. A null text matches nothing and falls through to 2.
    for (const Item& item : kItems)
        if (text && std::strcmp(item.text, text) == 0)
            return item.count;
    return 2;
}

void BuildConvertChannelsControls(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LPullDownList::CreateAt(window, kConvertChannelsListId, x + 206, y + 14, 144);
    LTextStatic::CreateAt(window, kConvertChannelsLabelId, "Channels:", LTextStaticStyle{}, x + 18, y + 16, 187,
                          21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 44, 332);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 60, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Convert", x + 250, y + 60, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 136, y + 60, 100, 21);
    if (window->view) {
        LButton::SetCancelKey(window->view.get());
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
    }
}

void KRConvertChannelsDlg::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    for (const Item& item : kItems)
        LPullDownList::AddItem(v, kConvertChannelsListId, item.text);
    // A null pointer opens the list on Stereo, and OnOK then has nowhere to write.
    const char* current = ConvertChannelsItem(channels_ ? *channels_ : 2);
    LPullDownList::SetSelectedIndex(v, kConvertChannelsListId,
                                    LPullDownList::FindItem(v, kConvertChannelsListId, current));
}

bool KRConvertChannelsDlg::OnOK()
{
    platform::View* v = view.get();
    if (!v || !channels_)
        return true;
    char text[260] = {};
    const int index = LPullDownList::GetSelectedIndex(v, kConvertChannelsListId);
    // With no row selected the text stays empty, matches no item, and the count becomes 2.
    if (index >= 0)
        LPullDownList::GetItemText(v, kConvertChannelsListId, index, text);
    *channels_ = uint8_t(ConvertChannelsCount(text));
    return true;
}

void KRConvertChannelsDlg::ShowHelp()
{
    OpenHelpTopic("convert");
}

bool RunConvertChannelsDialog(platform::View* ownerView, uint8_t* channels)
{
    LDialogGenData record;
    SetDialogGenData(&record, kConvertChannelsWidth, kConvertChannelsHeight, "Convert Channels", true,
                     BuildConvertChannelsControls);
    KRConvertChannelsDlg dialog(channels);
    return dialog.RunDialog(ownerView, record);
}
