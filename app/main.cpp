#include "app/components/components_folder.h"
#include "app/crash/crash_reports.h"
#include "app/delegate/application.h"
#include "app/delegate/related_programs.h"
#include "app/entry/process_entry.h"
#include "app/shell/application_commands.h"
#include "app/startup/process_state.h"
#include "app/startup/startup_seams.h"
#include "editor/commands/effects/noise_removal.h"
#include "effects/framework/equaliser/eq_panel_makers.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    gCrashReportOffer = RunCrashHandlerJob;
    gRelatedProgramsInstaller = InstallSelectedRelatedPrograms;
    ProcessJob job = PrepareProcess(argc, argv);
    // The toolkit and the speech analyzers ask the flags of the shell above
    // them through their seams.
    InstallFeatureVariantSeams();
    InstallNeuralSeams();
    InstallMailSeams();
    // The noise removal wizard's processing and preview page are the editor's.
    InstallNoiseRemovalSeams();
    // Hosts of an effect's editor panel make it by the effect's editor kind.
    RegisterEQPanelMakers();
    InitialiseProcessState(job != ProcessJob::kCrashHandler);
    if (job == ProcessJob::kCrashHandler) {
        // The question needs the run loop, and a window when there is a display.
        platform::RunLoop::MarkMainThread();
        if (getenv("DISPLAY") && *getenv("DISPLAY"))
            platform::gtk::Start();
    }
    if (job != ProcessJob::kNormalStart)
        return RunProcessJob(job);
    InstallShippedComponents();
    // Help links sample the usage counts the last run left.
    LoadUsageCounts();
    // The frame's application commands and about box, help and the update
    // check's progress window.
    InstallApplicationShellServices();
    platform::RunLoop::MarkMainThread();
    return RunApplication();
}
