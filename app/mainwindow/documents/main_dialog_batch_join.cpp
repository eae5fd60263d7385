// Batch Join: the open files and their regions offered in the join window
// (or the two-list dialog), the chosen pieces joined in a progress window and
// opened as a new untitled file.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/analyzer_thread.h"
#include "batch/join_command.h"
#include "batch/join_dialog.h"
#include "batch/join_window.h"
#include "core/settings/feature_flags.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"

#include <memory>

void MainDialog::BatchJoin()
{
    if (!StopTransport(true))
        return;
    ResetBatchJoinItemCounter();
    BatchJoinParameters parameters;
    parameters.result.Clear();
    parameters.result.SetFormat(44100, 1);
    ReadBatchJoinSettings(&parameters);

    // The list keeps closed windows alive while it is held.
    std::vector<BatchJoinDocument> documents;
    for (KRTabbedFileWindow* container : LockFileWindowList())
        for (const auto& window : container->windows)
            if (window && !window->closing && window->Document())
                documents.push_back({window->Document()->path, window->Document()->modified != 0,
                                     &window->Document()->sound});
    GatherBatchJoinCandidates(documents, filesFacet.project.regions, &parameters.items);

    AnalyzerSuspendState analyzers{};
    SuspendAnalyzers(&analyzers, 0);
    const bool chosen = IsFeatureVariantOn("Fg6l")
                            ? RunBatchJoinWindow(view.get(), &parameters, &furnitureFacet.losslessContext)
                            : RunBatchJoinDialog(view.get(), &parameters);
    if (!chosen) {
        SetAnalyzerEnables(&analyzers, 1);
        UnlockFileWindowList();
        return;
    }
    BatchJoinTask task(this, &parameters, &furnitureFacet.losslessContext);
    task.RunWithProgress(view.get());
    SetAnalyzerEnables(&analyzers, 1);

    if (task.status == 0) {
        auto window = std::make_unique<KRFileWindow>(view.get(), "Untitled", &parameters.result);
        std::string name;
        if (filesFacet.MakeUniqueFileName(&name, "Untitled", false))
            window->Document()->SetFilePath(name.c_str());
        KREditDocumentPtr document = window->document;
        if (frameFacet.AddFileWindow(std::move(window))) {
            filesFacet.project.AddDocument(document, true);
            CreateUndoPointForActive("Batch Join", true, nullptr);
            if (parameters.normalize)
                Normalize(true);
            FinishEditForActive();
            IncrementUsageCounter("BatchJoin");
        }
    }
    UnlockFileWindowList();
}
