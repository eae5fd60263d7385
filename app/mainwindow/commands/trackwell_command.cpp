// Send to Trackwell: the file window's audio handed to the sibling mixer.
// The path travels as one element of the launcher's argument vector, so a
// name with spaces or quotes reaches the program unchanged.

#include "app/mainwindow/commands/live_effect_engines.h"

#include "app/delegate/related_programs.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"
#include "tools/mixer/trackwell_export.h"

#include <cstring>
#include <string>

int LiveEffectEngines::SendToTrackwell(KRFileWindow* window)
{
    if (!IsUsableFileWindow(window) || window->Document()->sound.GetLength() <= 0)
        return -1;
    const KREditDocument& d = *window->Document();
    std::string path = d.path;
    if (!IsHandOverWave(path.c_str())) {
        path = TrackwellExportPath(d.path.c_str());
        const int exported = ExportForTrackwell(&window_, window_.view.get(), d.sound, path.c_str());
        if (exported == 1)
            return 1;
        if (exported != 0) {
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "SendWaveFileToTrackwell");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "Export");
            return 2;
        }
    }
    RelatedProgramRequest request;
    request.waitFlag = 0;
    request.name = "Trackwell";
    request.installedByMarker = "co";
    request.argumentVector = {path};
    const int result = RunFunctionWithProgress(
        &window_, window_.view.get(), "Run Trackwell",
        [&](LTaskContext* task) { return LaunchRelatedProgram(task, request); }, 2);
    if (result == 0) {
        IncrementUsageCounter("SnddWv2TW");
    } else if (result == 2) {
        LMessageBox box(window_.view.get(), "Trackwell is not installed on this computer.", "Trackwell");
        strcpy(box.button1, "OK");
        box.Show();
    }
    return result;
}
