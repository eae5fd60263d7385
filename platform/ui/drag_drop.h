#pragma once

// Drops on the program's windows. A drag carries a pasteboard (one item per
// dragged thing, e.g. a file URL each); views register the types they take
// and receive the platform's dragging-destination calls. Backends (headless
// injection, GTK's drag and drop) drive a DragSession as the pointer moves.

#include "platform/ui/clipboard.h"
#include "platform/ui/object.h"
#include "platform/ui/screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class View;
class Window;

enum DragOperation : uint32_t
{
    kDragOperationNone = 0,
    kDragOperationCopy = 1,
    kDragOperationMove = 16,
};

class DraggingInfo : public Object
{
public:
    DraggingInfo(Ref<Pasteboard> pasteboard, bool fromThisApplication, uint32_t sourceOperations);

    Pasteboard* GetPasteboard() const { return pasteboard_.get(); }
    bool FromThisApplication() const { return fromApp_; }
    uint32_t SourceOperationMask() const { return operations_; }
    // Where the pointer is: the window under it and the point in its base space.
    Window* DestinationWindow() const { return window_; }
    Point DraggingLocation() const { return location_; }
    void SetLocation(Window* window, Point inWindow)
    {
        window_ = window;
        location_ = inWindow;
    }
    // The local paths of the items that carry a file URL, in item order.
    std::vector<std::string> FilePaths() const;

private:
    Ref<Pasteboard> pasteboard_;
    bool fromApp_;
    uint32_t operations_;
    Window* window_ = nullptr;
    Point location_;
};

// The dragging-destination calls a view answers.
class DragDestination
{
public:
    virtual ~DragDestination() = default;
    virtual uint32_t DraggingEntered(DraggingInfo& info) = 0;
    virtual uint32_t DraggingUpdated(DraggingInfo& info) = 0;
    virtual void DraggingExited(DraggingInfo& info) = 0;
    virtual bool PrepareForDragOperation(DraggingInfo& info) = 0;
    virtual bool PerformDragOperation(DraggingInfo& info) = 0;
    virtual void DraggingEnded(DraggingInfo& info) = 0;
};

void RegisterDragTypes(View* view, const std::vector<std::string>& types);
void UnregisterDragTypes(View* view);
std::vector<std::string> RegisteredDragTypes(const View* view);

// The local path of a "file:" URL (host empty or "localhost", percent-escapes
// decoded); empty for anything else.
std::string FilePathFromURL(const std::string& url);
// "file://" and the path with everything but unreserved characters and '/' escaped.
std::string FileURLFromPath(const std::string& path);

// One drag over the program's windows.
class DragSession
{
public:
    explicit DragSession(Ref<DraggingInfo> info) : info_(std::move(info)) {}
    ~DragSession();
    DragSession(const DragSession&) = delete;
    DragSession& operator=(const DragSession&) = delete;

    DraggingInfo& Info() { return *info_; }
    // The pointer is over the window (null: over none of ours) at a point of
    // its base space. Answers the operation the destination offers.
    uint32_t Move(Window* window, Point inWindow);
    // The drag left the program's windows or was cancelled.
    void Leave();
    // The button was released: prepare and perform at the last point. True
    // when the destination took the drop.
    bool Drop();
    View* CurrentDestination() const { return destination_.get(); }

private:
    View* FindDestination(Window* window, Point inWindow) const;

    Ref<DraggingInfo> info_;
    Ref<View> destination_;
    uint32_t operation_ = kDragOperationNone;
};

} // namespace platform
