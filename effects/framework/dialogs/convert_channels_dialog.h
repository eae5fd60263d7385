#pragma once

// Convert Channels: asks for the channel count the active file should have,
// one of Mono, Stereo, Quad, 5.1 and 7.1. A count the list lacks opens on
// Stereo.

#include "toolkit/window/base/window.h"

#include <cstdint>

inline constexpr int32_t kConvertChannelsWidth = 368;
inline constexpr int32_t kConvertChannelsHeight = 97;
inline constexpr int32_t kConvertChannelsListId = 101;
inline constexpr int32_t kConvertChannelsLabelId = 102;

// "Mono" 1, "Stereo" 2, "Quad" 4, "5.1" 6, "7.1" 8; the item of a count, "Stereo" for any other.
const char* ConvertChannelsItem(int channels);
// The count of an item; 2 for any other text.
int ConvertChannelsCount(const char* item);

void BuildConvertChannelsControls(LWindow* window, int x, int y, bool buttons);

class KRConvertChannelsDlg : public LLayoutWindow
{
public:
    explicit KRConvertChannelsDlg(uint8_t* channels) : channels_(channels) {}

    void Create() override;
    bool OnOK() override;
    void ShowHelp() override;

private:
    uint8_t* channels_;
};

// Runs the dialog over the owner; true with the chosen count in *channels.
bool RunConvertChannelsDialog(platform::View* ownerView, uint8_t* channels);
