// Batch Join: the open files and their regions offered in the join window
// (or the two-list dialog), the chosen pieces joined in a progress window and
// opened as a new untitled file.

#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "editor/commands/editor_frame.h"
#include "toolkit/window/frames/main_window.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/analyzer_thread.h"
#include "batch/join_command.h"
#include "batch/join_dialog.h"
#include "batch/join_window.h"
#include "core/settings/feature_flags.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"

#include <memory>

// Runs in one call: collect candidates, let the user choose, join under a progress window, then
// open the result. A transport that refuses to stop ends it before anything is locked or
// suspended.
void MainDialogCmdlineFacet::BatchJoin()
{
    if (!frame_.StopTransport(true))
        return;
    ResetBatchJoinItemCounter();
    BatchJoinParameters parameters;
    parameters.result.Clear();
    parameters.result.SetFormat(44100, 1);
    ReadBatchJoinSettings(&parameters);

    // The list keeps closed windows alive while it is held.
    std::vector<BatchJoinDocument> documents;
    // Each entry carries the address of a document's sound, so the list stays locked until the
    // join is over; both exits below unlock it.
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (const auto& window : container->windows)
            if (window && !window->closing && window->Document())
                documents.push_back({window->Document()->path, window->Document()->modified != 0,
                                     &window->Document()->sound});
    GatherBatchJoinCandidates(documents, facets_.files.project.regions, &parameters.items);

    // Suspended through the choice and the join; the cancel path and the finished path each hand
    // the same state back.
    AnalyzerSuspendState analyzers{};
    SuspendAnalyzers(&analyzers, 0);
    LMP3LosslessContext* lossless = &facets_.furniture.losslessContext;
    const bool chosen = IsFeatureVariantOn("Fg6l") ? RunBatchJoinWindow(window_.view.get(), &parameters, lossless)
                                                   : RunBatchJoinDialog(window_.view.get(), &parameters);
    if (!chosen) {
        SetAnalyzerEnables(&analyzers, 1);
        documents_.UnlockFileWindowList();
        return;
    }
    BatchJoinTask task(&window_, &parameters, lossless);
    task.RunWithProgress(window_.view.get());
    SetAnalyzerEnables(&analyzers, 1);

    // With any other status the joined sound is dropped with parameters and no window opens.
    if (task.status == 0) {
        auto window = std::make_unique<KRFileWindow>(window_.view.get(), "Untitled", &parameters.result);
        std::string name;
        if (facets_.files.MakeUniqueFileName(&name, "Untitled", false))
            window->Document()->SetFilePath(name.c_str());
        // Taken before the move below, which leaves window empty; the project still needs the
        // document afterwards.
        KREditDocumentPtr document = window->document;
        if (facets_.frame.AddFileWindow(std::move(window))) {
            facets_.files.project.AddDocument(document, true);
            // These calls name no window and act on the active one, so they come after
            // AddFileWindow has succeeded. The optional normalize sits between the undo point and
            // the finish, making it part of the same edit.
            frame_.CreateUndoPointForActive("Batch Join", true, nullptr);
            if (parameters.normalize)
                frame_.Normalize(true);
            frame_.FinishEditForActive();
            IncrementUsageCounter("BatchJoin");
        }
    }
    documents_.UnlockFileWindowList();
}
