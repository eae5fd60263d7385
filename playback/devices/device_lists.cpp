// The device and channel pull-down lists of the settings dialogs. They are
// pull-down accessors, but they read the device list, which the toolkit
// itself does not reach.

#include "playback/devices/device_lists.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

// Item 0 is the default device and item n the n-th record with a UID, so a list position can be
// passed to GetPlaybackDeviceIdByIndex as it is. Listing a record without a UID would shift all
// the positions after it.
void LPullDownList::FillPlaybackDevices(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    platform::View* v = window->view.get();
    DeleteAllItems(v, id);
    AddItem(v, id, "Default Playback Device");
    std::vector<LAudioDeviceRecord> list;
    EnumeratePlaybackDevices(list);
    for (const auto& r : list)
        if (r.uid[0])
            AddItem(v, id, r.name);
}

void LPullDownList::FillRecordChannels(LWindow* window, int32_t deviceListId, int32_t channelListId)
{
    if (!window || !window->view)
        return;
    platform::View* v = window->view.get();
    DeleteAllItems(v, channelListId);
    uint32_t deviceId = 0;
    char uid[260], name[260];
    // The list position is used as the device index. With nothing selected or no such device,
    // deviceId stays 0 and the input list is left empty.
    GetRecordDeviceInfo(GetSelectedIndex(v, deviceListId), &deviceId, uid, name);
    if (deviceId == 0)
        return;
    std::vector<LAudioChannelRecord> channels;
    ListRecordDeviceChannels(deviceId, channels);
    int added = 0;
    for (const auto& c : channels)
        if (c.name[0]) {
            AddItem(v, channelListId, c.name);
            ++added;
        }
    // A device that yields no channel names still gets one item, so that there is something to
    // select.
    if (added == 0)
        AddItem(v, channelListId, "Default");
    SetSelectedIndex(v, channelListId, 0);
    if (platform::View* list = LControl::Find(v, channelListId))
        list->SetNeedsDisplay();
}

void FillRecordDeviceLists(LWindow* window, int32_t deviceListId, int32_t inputListId,
                           const KRRecordDeviceChoice& choice)
{
    if (!window || !window->view)
        return;
    platform::View* v = window->view.get();
    LPullDownList::DeleteAllItems(v, deviceListId);
    const uint32_t count = GetRecordDeviceCount();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t deviceId = 0;
        char uid[260] = {}, name[260] = {};
        GetRecordDeviceInfo(int32_t(i), &deviceId, uid, name);
        LPullDownList::AddItem(v, deviceListId, name[0] ? name : uid);
    }
    // The device must be selected before FillRecordChannels runs, because that reads the selection
    // to decide whose inputs to list.
    if (choice.deviceIndex >= 0 && uint32_t(choice.deviceIndex) < count)
        LPullDownList::SetSelectedIndex(v, deviceListId, choice.deviceIndex);
    LPullDownList::FillRecordChannels(window, deviceListId, inputListId);
    // Comes after FillRecordChannels, which selects item 0 and would undo an earlier selection.
    // That is also why a choice of input 0 needs no call here, and an input past the end of the
    // list leaves the first one selected.
    if (choice.channel > 0 && choice.channel < LPullDownList::GetItemCount(v, inputListId))
        LPullDownList::SetSelectedIndex(v, inputListId, choice.channel);
}
