#pragma once

// Export to Video (1030, commands/export_video_command.cpp): the wizard over
// the active file, the pictures and its sound into a video file inside a
// progress window, and the report on the message bar. The quick-action
// facet keeps the written file's path for its "Open video" link.

#include "app/mainwindow/commands/video_export_facet_host.h"
#include "editor/commands/editor_video_export.h"

class LDocumentHostMainWindow;
class MainDialogDocuments;
class MainDialogMessageBarKind;
class MainDialogQuickActionCommandsFacet;
struct ExportVideoOptions;

class MainDialogVideoExportFacet : public KREditorVideoExport
{
public:
    // The quick-action facet may be built after this one: it is only referred to.
    MainDialogVideoExportFacet(LDocumentHostMainWindow& window, MainDialogVideoExportHost& host,
                               MainDialogDocuments& documents, MainDialogQuickActionCommandsFacet& quickActions,
                               MainDialogMessageBarKind& messageBar)
        : window_(window), host_(host), documents_(documents), quickActions_(quickActions), messageBar_(messageBar)
    {
    }
    MainDialogVideoExportFacet(const MainDialogVideoExportFacet&) = delete;
    MainDialogVideoExportFacet& operator=(const MainDialogVideoExportFacet&) = delete;

    // Empty texts mean "not given"; a given path only pre-fills the folder.
    void ExportToVideo(const char* fileName, const char* outputPath, bool fixedOutput);
    void ExportToVideo() override { ExportToVideo("", "", false); }
    bool RunVideoExportWizard(ExportVideoOptions* options, const char* folder); // false: cancelled

    bool videoExportRunning = false; // while the wizard or the export's progress window runs

private:
    LDocumentHostMainWindow& window_;
    MainDialogVideoExportHost& host_;
    MainDialogDocuments& documents_;
    MainDialogQuickActionCommandsFacet& quickActions_;
    MainDialogMessageBarKind& messageBar_;
};
