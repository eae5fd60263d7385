// The main window's side of New File and the Open File dialog: thin members
// over the file commands, and what those commands ask of the window.

#include "app/mainwindow/main_dialog.h"

#include "editor/files/new_file.h"
#include "editor/files/open_dialog.h"
#include "editor/filewindow/file_window.h"

bool MainDialog::NewFile(bool quiet)
{
    return NewFileCommand(this, quiet);
}

bool MainDialog::AskNewFileFormat()
{
    return ::AskNewFileFormat(this);
}

void MainDialog::NewFileInNewContainer()
{
    ::NewFileInNewContainer(this);
}

bool MainDialog::ShowOpenDialog(const char* title, bool projectsOnly, bool newTabContainer)
{
    return ::ShowOpenDialog(this, &filesFacet.openCommand, title, projectsOnly, newTabContainer, &dialogOpenedFiles);
}

void MainDialog::ShowDocumentArea()
{
    if (creationFacet.activeContainer) {
        creationFacet.activeContainer->Show();
        logoFacet.LayoutLogoBackground();
    }
}

bool MainDialog::HasActiveContainer()
{
    return creationFacet.activeContainer != nullptr;
}

bool MainDialog::AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer)
{
    if (!window)
        return false;
    KREditDocumentPtr document = window->document;
    if (newContainer)
        CreateTabContainer();
    creationFacet.AttachFileWindow(std::move(window));
    filesFacet.project.AddDocument(document, true);
    if (creationFacet.activeContainer)
        creationFacet.activeContainer->RefreshTitle();
    return true;
}

bool MainDialog::IsClosing()
{
    return creationFacet.closeState == 1;
}
