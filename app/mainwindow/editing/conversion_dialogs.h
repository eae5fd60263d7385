#pragma once

// The modal runs the conversion facet hands over to a person: the
// conversion task in its progress window, the rate-conversion question, the
// sample-rate, new-file and channels dialogs and the surround editor.
// ShownConversionDialogs shows them; tests hand the facet a stand-in.

#include <cstdint>

class KRFileWindow;
class LCutListAudio;

class MainDialogConversionDialogs
{
public:
    virtual ~MainDialogConversionDialogs() = default;

    // The conversion task in its progress window: 0 done, 1 cancelled, 2 failed.
    virtual int RunConversionTask(const char* title, LCutListAudio* sound, int32_t rate, uint8_t channels) = 0;
    // "Confirm Sample Rate Conversion": true for "Convert to %d".
    virtual bool ConfirmSampleRateConversion(KRFileWindow* window, int32_t newRate) = 0;
    // The sample-rate dialog over *rate; false when cancelled.
    virtual bool AskSampleRate(int32_t* rate) = 0;
    // The new files' defaults dialog; false when cancelled.
    virtual bool AskNewFileDefaults() = 0;
    // The channels dialog over *channels; false when cancelled.
    virtual bool RunConvertChannelsDialog(int* channels) = 0;
    // The surround editor prepared for channels over the active file; false when cancelled.
    virtual bool RunSurroundEditor(int channels) = 0;
};
