#pragma once

// The saves of the open project as the editing code asks for them: the Save
// Project command, a save to a given file and Save Project As.

class KREditorProjectSaves
{
public:
    virtual ~KREditorProjectSaves() = default;

    // The project's own file, else Save Project As; false when not saved.
    virtual bool SaveProject() = 0;
    virtual bool SaveProjectToPath(const char* path) = 0;
    virtual bool SaveProjectAs() = 0;
};
