#pragma once

// What the input device can record before a take may start: a trial start
// of a device at a format, the search for a format the device accepts, and
// the one-time recording test of the chosen device.

#include "playback/devices/audio_devices.h"

#include <cstdint>
#include <functional>

class LTaskContext;

// The rates the format search tries, in order.
extern const int32_t kStandardRecordRates[15];
// Every step of the search advances the progress by one part of this.
constexpr int32_t kRecordFormatSearchSteps = 46;

// Opens the device for rate and channels into a sink that keeps nothing
// (standby, activation off) and stops it again; the format the device
// really works at lands in gotRate and gotChannels. False when it did not
// start.
using KRRecordTrial =
    std::function<bool(int32_t rate, uint8_t channels, int32_t* gotRate, uint8_t* gotChannels)>;
bool TryRecordFormat(const LSoundRecordDevice& device, int32_t rate, uint8_t channels, int32_t* gotRate,
                     uint8_t* gotChannels);

// The wanted format first; when that does not start, the device's usable
// rate for every standard rate, then those rates from the wanted one up and
// from below it down, first with the wanted channel count and then with the
// other one. The first start ends the search with the format the device
// delivered. False when nothing started or the task was cancelled (tested
// between all steps).
bool SearchRecordFormat(LTaskContext* task, const LSoundRecordDevice& device, int32_t wantedRate,
                        uint8_t wantedChannels, const KRRecordTrial& trial, int32_t* rate, uint8_t* channels);

// "RecordingTest"/<name of the chosen input device> is on.
bool IsRecordDeviceTested();
// The one-time trial of the device (null: the chosen one) at 44100 Hz
// stereo; marks it tested whatever the outcome.
void TestRecordDevice(const LSoundRecordDevice* device);

// The record command of a mode: 3026 overdub, 3021 voice activated, else 3001.
int32_t RecordCommandForMode(int32_t mode);
