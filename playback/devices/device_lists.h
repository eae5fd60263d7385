#pragma once

// Filling the record device and input pull-down lists of a window. The
// output list and the input list of the selected device are LPullDownList's
// (toolkit/controls/pull_down_list.h, defined in device_lists.cpp).

#include "playback/devices/record_device_setting.h"

#include <cstdint>

class LWindow;

// Every counted input device in the device list (its name, or its unique id
// when it has none, so that a list position is the device's index), the
// choice's device selected; the inputs of that device in the input list
// ("Default" when it names none) with the choice's input selected, else the
// first.
void FillRecordDeviceLists(LWindow* window, int32_t deviceListId, int32_t inputListId,
                           const KRRecordDeviceChoice& choice);
