#pragma once

// The open documents as the editing code sees them: the walk over the
// containers and the windows an edit acts on.

#include <cstdint>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;

class KREditorDocuments
{
public:
    virtual ~KREditorDocuments() = default;

    // The walk bracket over the containers; the release may take closed
    // windows out.
    virtual std::vector<KRTabbedFileWindow*>& LockFileWindowList() = 0;
    virtual void UnlockFileWindowList() = 0;
    virtual int32_t GetCloseState() const = 0;
    virtual KRFileWindow* GetActiveFileWindow() = 0;
    virtual KRFileWindow* GetCurrentFileWindow() = 0;
    // The open file windows of each container, closing ones left out.
    virtual std::vector<std::vector<KRFileWindow*>> FileWindowsByContainer() { return {}; }
};
