// The main window's side of New File and the Open File dialog: thin members
// over the file commands.

#include "app/mainwindow/documents/main_dialog_save_facet.h"

#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "editor/files/file_command_host.h"
#include "editor/files/new_file.h"
#include "editor/files/open_dialog.h"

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
