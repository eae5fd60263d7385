// The main window's side of New File and the Open File dialog: thin members
// over the file commands, and what those commands ask of the window.

#include "app/mainwindow/documents/main_dialog_save_facet.h"

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/guide/main_dialog_logo_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/files/file_command_host.h"
#include "editor/files/new_file.h"
#include "editor/files/open_dialog.h"
#include "editor/filewindow/file_window.h"

bool MainDialogSaveFacet::NewFile(bool quiet)
{
    return NewFileCommand(&commands_, quiet);
}

bool MainDialogSaveFacet::AskNewFileFormat()
{
    return ::AskNewFileFormat(&commands_);
}

void MainDialogSaveFacet::NewFileInNewContainer()
{
    ::NewFileInNewContainer(&commands_);
}

bool MainDialogSaveFacet::ShowOpenDialog(const char* title, bool projectsOnly, bool newTabContainer)
{
    return ::ShowOpenDialog(&commands_, &files_.openCommand, title, projectsOnly, newTabContainer, &dialogOpenedFiles);
}

void MainDialogSaveFacet::ShowDocumentArea()
{
    if (KRTabbedFileWindow* activeContainer = documents_.ActiveContainer()) {
        activeContainer->Show();
        facets_.logo.LayoutLogoBackground();
    }
}

bool MainDialogSaveFacet::HasActiveContainer()
{
    return documents_.ActiveContainer() != nullptr;
}

bool MainDialogSaveFacet::AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer)
{
    if (!window)
        return false;
    KREditDocumentPtr document = window->document;
    if (newContainer)
        files_.CreateTabContainer();
    documents_.AttachFileWindow(std::move(window));
    files_.project.AddDocument(document, true);
    if (KRTabbedFileWindow* activeContainer = documents_.ActiveContainer())
        activeContainer->RefreshTitle();
    return true;
}

bool MainDialogSaveFacet::IsClosing()
{
    return documents_.GetCloseState() == 1;
}
