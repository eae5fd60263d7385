#pragma once

// The open project written to a path without progress or questions, as the
// auto-save writes it (the files facet's; a test hands a stand-in for the
// disk).

class MainDialogProjectFileWriter
{
public:
    virtual ~MainDialogProjectFileWriter() = default;

    // 0 on success, else an error number.
    virtual int WriteProjectFile(const char* path) = 0;
};
