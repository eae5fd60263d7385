#pragma once

// Loading a project file into the window: the save facet reads or imports it
// by its extension and opens its windows. The files facet is handed it for
// the names it is given; a test hands the files facet a stand-in.

class MainDialogProjectLoader
{
public:
    virtual ~MainDialogProjectLoader() = default;

    // False when nothing was loaded.
    virtual bool LoadProject(const char* path) = 0;
};
