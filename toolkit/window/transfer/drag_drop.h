#pragma once

// Drops from other programs and from the program itself. A view's drop target
// takes typed data or files with enter/over/leave/drop feedback; its
// drag-and-drop handler just hears that files were dropped. Flavour codes
// stand for the type identifiers a drag offers. Drags whose files the source
// writes only after the drop ("file promises") do not exist on Linux: their
// reception answers "not available".

#include "core/text/string_list.h"
#include "core/text/vector.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <string>

namespace platform {
class DragSession;
class DraggingInfo;
class Pasteboard;
class View;
} // namespace platform
class LWindow;

// 'hfs ': a list of files.
constexpr uint32_t kFlavorTypeHFS = 0x68667320;
// The type a promise drag carries (never on a Linux drag).
extern const char kPasteboardTypeFilePromise[];

// The process-wide flavour registry: a code per type identifier, handed out
// from 1 on first sight.
uint32_t GetFlavorCode(const char* uti);
// The identifier of a registered code; null when none.
const char* GetFlavorUTI(uint32_t code);

class LDropData
{
public:
    virtual ~LDropData() = default;
};

// A typed drop: a copy of the flavour's bytes.
class LDropFlavorData : public LDropData
{
public:
    LDropFlavorData(const void* bytes, uint64_t size);
    ~LDropFlavorData() override;
    uint8_t* data = nullptr;
    uint64_t size = 0;
};

// A file drop: whole paths (a cut path names another file).
class LDropFileNames : public LDropData
{
public:
    struct Node
    {
        Node* next;
        std::string path;
    };
    LDropFileNames() = default;
    ~LDropFileNames() override;
    LDropFileNames(const LDropFileNames&) = delete;
    LDropFileNames& operator=(const LDropFileNames&) = delete;
    void AddFront(const char* path);
    // Ascending by path, ignoring case.
    void Sort();
    uint64_t Count() const;
    Node* head = nullptr;
};

// {dragging info, view}: what a drag-and-drop handler and the file iterator get.
struct LDragDropInfo
{
    platform::DraggingInfo* info = nullptr;
    platform::View* view = nullptr;
};

class LDragDropHandler
{
public:
    virtual ~LDragDropHandler() = default;
    virtual void OnDragDrop(const LDragDropInfo& drop) = 0;
};

class LDropTarget
{
public:
    LDropTarget(LWindow* window, uint32_t acceptedFlavor);
    virtual ~LDropTarget();
    LDropTarget(const LDropTarget&) = delete;
    LDropTarget& operator=(const LDropTarget&) = delete;

    virtual bool AcceptsFlavor(uint32_t code) { return code == acceptedFlavor; }
    virtual void OnDragEnter(const LPoint*) {}
    virtual void OnDragEnterReserved() {}
    virtual void OnDragOver(const LPoint*) {}
    virtual void OnDragLeave() {}
    // The handler may take the data by clearing *data; otherwise it is deleted.
    virtual void OnDrop(uint32_t, const LPoint*, LDropData** /*data*/) {}

    // True: the view answers "copy".
    bool Enter(platform::DraggingInfo& info);
    // The drag location in pixels of the window's view.
    LPoint DropPoint(platform::DraggingInfo& info) const;
    void Over(platform::DraggingInfo& info);
    void Leave();
    void Reset();
    bool Drop(platform::DraggingInfo& info, platform::View* view);

    uint32_t acceptedFlavor;
    LWindow* window;
    platform::Pasteboard* pasteboard = nullptr; // the current drag's, retained; null between drags
    uint32_t currentFlavor = 0;
    uint64_t itemIndex = 0; // 1-based
    LStringListTemplate<char> files;
};

// The first flavour of the item that conforms to the type: with testOnly only
// whether there is one, else its bytes into out.
bool ReadPasteboardFlavor(platform::Pasteboard* pasteboard, uint64_t itemIndex, const char* uti,
                          LVector<uint8_t>* out, bool testOnly);

// 0 files delivered, 1 cancelled, 2 not a promise drag or failure. Linux drags
// carry no file promises: files is emptied and the answer is always 2.
int ReceivePromisedFiles(platform::DraggingInfo* info, platform::View* owner, LStringListTemplate<char>* files);

// The dropped files, one after the other (the main window's file drops).
class LDraggedFileIterator
{
public:
    // Collects the paths and moves to the first.
    void Init(const LDragDropInfo& drop);
    // False when there is no further path.
    bool Next();
    bool HasPath() const { return index >= 1 && index <= paths.Count(); }

    std::string path;
    uint64_t index = 0; // 1-based index of the current path
    LStringListTemplate<char> paths;
};

// A drag the program starts from one of its views. A list view's row drag
// that ends clears the session when it is this drag's or none.
class LDragSource
{
public:
    explicit LDragSource(LWindow* owner = nullptr) : window(owner) {}
    virtual ~LDragSource() = default;

    LWindow* window = nullptr;
    void* object = nullptr;
    platform::DragSession* draggingSession = nullptr; // not owned; null when none
};

// The data of drags the program starts: every type asked for gets these bytes.
class LDragSourceDataProvider
{
public:
    LDragSourceDataProvider(const void* bytes, uint64_t size);
    // Puts the bytes on the item under the asked type.
    void ProvideDataForType(platform::Pasteboard& pasteboard, uint64_t item, const char* type) const;

private:
    LVector<uint8_t> data_;
};
