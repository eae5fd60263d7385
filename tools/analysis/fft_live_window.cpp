/*
 * Adapts the frequency analysis pane to live recording input: the graph fills the window until it
 * is zoomed, and a context menu takes over from the hidden controls. A right click on the graph
 * reaches OnMessage, which builds the menu from the current devices and settings; the chosen item
 * comes back through OnCommand. Choices are written to the settings first and then announced to
 * the host by posted messages, so the pane does not touch the recording itself. Whether the zoom
 * controls show depends only on the panel's zoom steps, so a change between zoomed and unzoomed
 * needs a new layout.
 */
#include "tools/analysis/fft_live_window.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "playback/devices/audio_devices.h"
#include "playback/devices/record_device_setting.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"

#include <cmath>

namespace {

// Shown only while the graph is zoomed.
constexpr int32_t kZoomControls[] = {kFftHScrollId,     kFftHZoomInId, kFftHZoomOutId, kFftZoomDefaultId,
                                     kFftVScrollId,     kFftVZoomInId, kFftVZoomOutId, kFftHelpId};

// The id is what the channel list is asked for; the name is the menu text.
struct InputDevice
{
    uint32_t id;
    std::string name;
};

// The input devices in list order, up to the first without a name.
std::vector<InputDevice> NamedInputDevices()
{
    std::vector<InputDevice> devices;
    const uint32_t count = GetRecordDeviceCount();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        char uid[260], name[260];
        GetRecordDeviceInfo(int32_t(i), &id, uid, name);
        // Stopping here instead of skipping the entry keeps a position in the result equal to the
        // device index, which the menu commands and the tick rely on.
        if (!name[0])
            break;
        devices.push_back({id, name});
    }
    return devices;
}

// The inputs of a device, up to the first without a name.
std::vector<std::string> NamedInputs(uint32_t deviceId)
{
    std::vector<LAudioChannelRecord> records;
    ListRecordDeviceChannels(deviceId, records);
    std::vector<std::string> names;
    for (const LAudioChannelRecord& r : records) {
        // As with the devices, the position in the result has to stay the channel number that gets
        // stored.
        if (!r.name[0])
            break;
        names.push_back(r.name);
    }
    return names;
}

// Gives OnCommand the upper limit for input commands. A negative index, or a device reported with
// id 0, counts as having no inputs.
uint32_t InputCountOf(int32_t deviceIndex)
{
    if (deviceIndex < 0)
        return 0;
    uint32_t id = 0;
    char uid[260], name[260];
    GetRecordDeviceInfo(deviceIndex, &id, uid, name);
    if (!id)
        return 0;
    std::vector<LAudioChannelRecord> records;
    return ListRecordDeviceChannels(id, records);
}

} // namespace

KRLiveFFTDlg::KRLiveFFTDlg(int32_t rate, uint32_t channels, const std::vector<std::vector<int8_t>>& spectra,
                           const std::string& deviceName)
    : KRFFTDlg(rate, channels, spectra, deviceName)
{
}

void KRLiveFFTDlg::CreateExtraControls()
{
    platform::View* v = view.get();
    // The controls are hidden and not removed, because ChooseWindowType still sets the selection
    // of the list.
    for (int32_t id : {kFftExportId, kFftWindowTypeLabelId, kFftWindowTypeListId})
        LControl::ShowView(LControl::Find(v, id), false);
}

std::string KRLiveFFTDlg::FileTitle() const
{
    return path.empty() ? std::string(WindowTitle()) : std::string(WindowTitle()) + " - " + path;
}

void KRLiveFFTDlg::OnSize(int W, int H)
{
    platform::View* v = view.get();
    const bool zoomed = ShowsZoomControls();
    for (int32_t id : kZoomControls)
        LControl::ShowView(LControl::Find(v, id), zoomed);
    if (!zoomed) {
        MoveControl(this, kFftPanelId, 0, 0, W, H);
    } else {
        const double cw = charWidthPixels, ch = charHeightPixels;
        // With characters 7 wide and 16 high, a is 23 and b is 24. In a window 600 wide the scroll
        // bar then takes 531 pixels and the two zoom buttons end at 577, level with the panel's
        // right edge.
        const int a = RoundHalfAwayFromZero(3.25 * cw), b = RoundHalfAwayFromZero(1.5 * ch);
        MoveControl(this, kFftHScrollId, 0, H - a, W - 3 * a, a);
        MoveControl(this, kFftHZoomInId, W - 3 * a, H - a, a, a);
        MoveControl(this, kFftHZoomOutId, W - 2 * a, H - a, a, a);
        // This button lies over the lower right corner of the graph, inside the panel's own
        // rectangle.
        MoveControl(this, kFftZoomDefaultId, W - a - b, H - a - b, b, b);
        MoveControl(this, kFftPanelId, 0, 0, W - a, H - a);
        PlaceRightColumn(W, H, a);
    }
    Redraw();
    Post(kFftLayout, 0, 0);
}

// Runs the layout again at the unchanged size, for when a zoom step shows or hides the controls
// and no resize would trigger it.
void KRLiveFFTDlg::Relayout()
{
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
}

void KRLiveFFTDlg::OnCommand(int command, int extra)
{
    // The menu's device and input ids overlap the scroll bars' commands:
    // they count as a choice only while this window's menu is up.
    const bool fromMenu = LCocoaMenuImpl::CurrentPopupMenuWindow() == this;
    switch (command) {
    case kFftZoomDefaultId:
        // The zoom is reset first, since Relayout reads it to decide whether the controls are
        // hidden.
        ResetZoom();
        Relayout();
        UpdateControls();
        return;
    case kLiveFftRecordSettings:
        Post(kLiveFftOpenRecordSettings, 0, 0);
        return;
    case kLiveFftHamming:
    case kLiveFftHanning:
        ChooseWindowType(command == kLiveFftHanning ? 1 : 0);
        return;
    case kLiveFftZoom: {
        // Taken before the zoom changes: only the step from the bare graph to the zoomed one needs
        // a new layout, later steps just update the controls.
        const bool wasShown = ShowsZoomControls();
        panel.ZoomHorizontal(true);
        if (view)
            LScrollBar::SetPageSize(view.get(), kFftHScrollId, 100 >> panel.zoomX);
        if (!wasShown)
            Relayout();
        UpdateControls();
        return;
    }
    default:
        break;
    }
    if (fromMenu && command >= kLiveFftFirstDevice) {
        KRRecordDeviceChoice current;
        // An input command counts only within the inputs of the stored device. With two inputs
        // there, 130 and 131 are accepted and 132 goes on to the base class.
        ReadRecordDeviceSetting(&current);
        if (command < kLiveFftFirstDevice + int32_t(GetRecordDeviceCount())) {
            ChooseInput(command - kLiveFftFirstDevice, -1);
            return;
        }
        if (command >= kLiveFftFirstInput && command < kLiveFftFirstInput + int32_t(InputCountOf(current.deviceIndex))) {
            ChooseInput(-1, command - kLiveFftFirstInput);
            return;
        }
    }
    KRFFTDlg::OnCommand(command, extra);
}

// Exactly one argument is a real index and the other is -1. Picking what is already stored returns
// early, so the host gets no message for it.
void KRLiveFFTDlg::ChooseInput(int32_t device, int32_t input)
{
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    if (device >= 0) {
        // Another device starts at its first input.
        if (choice.deviceIndex == device)
            return;
        choice.deviceIndex = device;
        choice.channel = 0;
        // A new device starts in stereo if it has more than one channel; a change of input alone
        // leaves this flag as it was.
        choice.stereo = GetRecordDeviceChannelCount(device) > 1 ? 1 : 0;
    } else {
        if (choice.channel == input)
            return;
        choice.channel = input;
    }
    // Stored before the message is posted, so a host that reads the setting in response finds the
    // new choice.
    WriteRecordDeviceSetting(choice);
    Post(kLiveFftInputChanged, 0, 0);
}

// Type 0 is Hamming and 1 is Hanning, the same numbers the menu compares with for its tick.
void KRLiveFFTDlg::ChooseWindowType(int32_t type)
{
    WriteSettingInt(WindowId(), kFftWindowTypeKey, type);
    // The hidden list is what closing stores: it follows the menu.
    if (view)
        LPullDownList::SetSelectedIndex(view.get(), kFftWindowTypeListId, type);
}

void KRLiveFFTDlg::OnMessage(int32_t id, int64_t x, int64_t y)
{
    if (id != kFftPanelRightClick || !panel.view)
        return;
    // This local reference keeps the menu alive while the popup is being tracked.
    platform::Ref<platform::Menu> menu = BuildContextMenu();
    LMenu holder;
    holder.menu = menu.get();
    LMenu::TrackPopup(&holder, this, panel.view.get(), false, int(x), int(y));
}

// The devices and settings are read on each call, so the ticks match what is stored at that
// moment. Without named devices the Recording submenu holds just the record settings item.
platform::Ref<platform::Menu> KRLiveFFTDlg::BuildContextMenu() const
{
    KRRecordDeviceChoice current;
    ReadRecordDeviceSetting(&current);
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    platform::Ref<platform::Menu> recording = LCocoaMenuImpl::CreateMenu("Recording");
    const std::vector<InputDevice> devices = NamedInputDevices();
    if (!devices.empty()) {
        platform::Ref<platform::Menu> list = LCocoaMenuImpl::CreateMenu("Device");
        for (size_t i = 0; i < devices.size(); ++i) {
            const int32_t command = kLiveFftFirstDevice + int32_t(i);
            LCocoaMenuImpl::AddItem(list.get(), command, devices[i].name.c_str());
            LCocoaMenuImpl::CheckItem(list.get(), command, int32_t(i) == current.deviceIndex);
        }
        LCocoaMenuImpl::AddSubmenu(recording.get(), "Device", list.get());
        // The stored index may lie beyond the present list, for example 2 when only two devices
        // are left. Then no device is ticked and the Input submenu is left out.
        const bool known = current.deviceIndex >= 0 && size_t(current.deviceIndex) < devices.size();
        const std::vector<std::string> inputs =
            known ? NamedInputs(devices[size_t(current.deviceIndex)].id) : std::vector<std::string>{};
        if (!inputs.empty()) {
            platform::Ref<platform::Menu> inputList = LCocoaMenuImpl::CreateMenu("Input");
            for (size_t i = 0; i < inputs.size(); ++i) {
                const int32_t command = kLiveFftFirstInput + int32_t(i);
                LCocoaMenuImpl::AddItem(inputList.get(), command, inputs[i].c_str());
                LCocoaMenuImpl::CheckItem(inputList.get(), command, int32_t(i) == current.channel);
            }
            LCocoaMenuImpl::AddSubmenu(recording.get(), "Input", inputList.get());
        }
    }
    LCocoaMenuImpl::AddItem(recording.get(), kLiveFftRecordSettings, "Record Settings...");
    LCocoaMenuImpl::AddSubmenu(menu.get(), "Recording", recording.get());
    LCocoaMenuImpl::AddItem(menu.get(), kFftExportId, "Export FFT Graph...");
    LCocoaMenuImpl::AddItem(menu.get(), kLiveFftZoom, "Zoom");
    platform::Ref<platform::Menu> types = LCocoaMenuImpl::CreateMenu("FFT Window Type");
    // An unset type reads as 0 and ticks Hamming; a stored value other than 0 or 1 ticks neither.
    const int32_t type = ReadSettingInt(WindowId(), kFftWindowTypeKey, 0);
    LCocoaMenuImpl::AddItem(types.get(), kLiveFftHamming, "Hamming");
    LCocoaMenuImpl::CheckItem(types.get(), kLiveFftHamming, type == 0);
    LCocoaMenuImpl::AddItem(types.get(), kLiveFftHanning, "Hanning");
    LCocoaMenuImpl::CheckItem(types.get(), kLiveFftHanning, type == 1);
    LCocoaMenuImpl::AddSubmenu(menu.get(), "FFT Window Type", types.get());
    return menu;
}
