#pragma once

// The main window's channel and sample-rate conversion (1015-1017, the
// surround targets 1021-1028, the defaults of new files without one), the
// rescaling of the project's regions after a rate change, the record-device
// probe every format change is followed by, bringing the active file into
// the format a save will have, and the Auto Normalize menu. The conversions
// edit through the editor frame, find the active file through the
// documents and hand their modal runs to the dialogs handed in (tests hand
// stand-ins).

#include "app/mainwindow/editing/conversion_dialogs.h"
#include "app/mainwindow/editing/conversion_facet_host.h"
#include "editor/commands/editor_save_format.h"

#include <cstdint>
#include <vector>

class KREditorFrame;
class KRFileWindow;
class LCutListAudio;
class LDocumentHostMainWindow;
class MainDialogActiveFileRefresh;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogEventsFacet;
class MainDialogToolCommandsFacet;

class MainDialogConversionFacet : public KREditorSaveFormat
{
public:
    MainDialogConversionFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogConversionHost& host,
                              MainDialogDocuments& documents, MainDialogDispatchFacet& dispatch,
                              MainDialogEventsFacet& events, MainDialogConversionDialogs& dialogs,
                              MainDialogToolCommandsFacet& toolCommands, MainDialogActiveFileRefresh& activeFile)
        : window_(window), frame_(frame), host_(host), documents_(documents), dispatch_(dispatch), events_(events),
          shownDialogs_(dialogs), activeFile_(activeFile), dialogs_(&dialogs), toolCommands_(toolCommands)
    {
    }
    MainDialogConversionFacet(const MainDialogConversionFacet&) = delete;
    MainDialogConversionFacet& operator=(const MainDialogConversionFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogConversionDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogConversionDialogs& Dialogs() { return *dialogs_; }

    // Channel and sample-rate conversion (documents/main_dialog_conversion.cpp).
    // channels -1 toggles mono and stereo; without a file the default changes.
    bool ConvertChannels(int channels);
    // The active window's conversion; true when it has that many channels afterwards.
    bool ConvertChannelsTo(KRFileWindow* window, int channels);
    bool ConvertSampleRate(int32_t rate, bool confirm);
    bool ConvertSampleRateOf(KRFileWindow* window, int32_t rate, bool confirm);
    // 1015: the rate dialog over the active file, the defaults without one.
    void ConvertSampleRateCommand();
    // "Settings"/"DefaultSurroundChannels" for a new file.
    void ApplyDefaultSurroundChannels();
    // Surround targets: the channels dialog, the surround editor upward,
    // ConvertChannels otherwise.
    bool ConvertSurroundChannels(bool ask, int channels);
    // The project's regions of the window's file follow a new rate.
    void RescaleRegionsForRate(KRFileWindow* window, int32_t rate);
    // The record device probed again for the active file.
    void ApplyRecordSettings();
    bool ApplyRecordVolumeSetting(KRFileWindow* window);
    void ApplyRecordRate(KRFileWindow* window);
    // The active window when a conversion may act on it.
    KRFileWindow* ConversionTarget();
    // The record probe and the silence detection after every format change.
    void AfterFormatChange();
    bool ConformToSaveFormat(const char* path, LCutListAudio* sound) override;
    // The sound cache in the save path's format, under a progress window.
    int BuildSoundCacheForSave(const char* path, KRFileWindow* window, LCutListAudio* sound,
                               LMP3LosslessContext* context) override;
    int MatchActiveToSaveFormat(const char* path, LCutListAudio* sound); // one undo step each conversion

    // The Auto Normalize menu (editing/main_dialog_normalize.cpp).
    struct AutoNormalizeMenuItem
    {
        int32_t id; // 0 a separator
        const char* title;
        bool enabled;
        bool checked;
    };
    std::vector<AutoNormalizeMenuItem> AutoNormalizeMenuItems(bool fromSuggestion);
    void ShowAutoNormalizeMenu(bool fromSuggestion);
    std::vector<AutoNormalizeMenuItem> autoNormalizeMenu; // the last one shown

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogConversionHost& host_;
    MainDialogDocuments& documents_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogEventsFacet& events_;
    MainDialogConversionDialogs& shownDialogs_;
    MainDialogActiveFileRefresh& activeFile_; // the format item after a conversion
    MainDialogConversionDialogs* dialogs_;
    MainDialogToolCommandsFacet& toolCommands_; // the frequency analyses, the menus under the tool bar
};
