#pragma once

// Export to Video over the active file, as the file commands start it.

class KREditorVideoExport
{
public:
    virtual ~KREditorVideoExport() = default;

    // The wizard with nothing given: its own file name and folder.
    virtual void ExportToVideo() = 0;
};
