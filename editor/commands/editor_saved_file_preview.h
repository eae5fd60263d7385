#pragma once

// The preview of the file the last save wrote, as the file commands offer it.

class KREditorSavedFilePreview
{
public:
    virtual ~KREditorSavedFilePreview() = default;

    virtual void PreviewSavedFile() = 0;
};
