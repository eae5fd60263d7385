/*
 * Carries a drag from the view's dragging calls to a drop target or, failing that, to a
 * drag-and-drop handler. Enter picks the flavour and retains the pasteboard, Over reports
 * positions, Drop builds the data object and hands it on, and Reset gives up what Enter took; they
 * share the target's flavour, item index, pasteboard and file list. Flavours are compared as codes
 * from a locked process-wide registry. An iterator lists dropped paths for handlers, and a small
 * provider supplies the bytes of drags the program starts.
 */
#include "toolkit/window/transfer/drag_drop.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

const char kPasteboardTypeFilePromise[] = "com.apple.pasteboard.promised-file-url";

namespace {

struct FlavorEntry
{
    std::string uti;
    uint32_t code;
};

struct FlavorRegistry
{
    std::mutex lock;
    std::vector<FlavorEntry> entries;
    uint32_t next = 1;
};

FlavorRegistry& Registry()
{
    static FlavorRegistry registry;
    return registry;
}

} // namespace

// Search and append happen under one lock, so two threads asking for a new type get the same code.
// Only the first 259 bytes count; longer identifiers that agree that far share a code. In a fresh
// registry the first type gets 1, a second gets 2, and asking for the first again returns 1.
// Numbering starts at 1 because a currentFlavor of 0 means none.
uint32_t GetFlavorCode(const char* uti)
{
    FlavorRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::string key(uti, strnlen(uti, 259));
    for (const FlavorEntry& e : r.entries)
        if (e.uti == key)
            return e.code;
    r.entries.push_back({key, r.next});
    return r.next++;
}

const char* GetFlavorUTI(uint32_t code)
{
    FlavorRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const FlavorEntry& e : r.entries)
        if (e.code == code)
            return e.uti.c_str(); // entries are never removed, the text stays
    return nullptr;
}

LDropFlavorData::LDropFlavorData(const void* bytes, uint64_t n)
{
    // The size is set only once the copy exists, so zero bytes and a failed allocation both leave
    // data null and size 0.
    if (n) {
        data = static_cast<uint8_t*>(malloc(n));
        if (data) {
            memcpy(data, bytes, n);
            size = n;
        }
    }
}

LDropFlavorData::~LDropFlavorData()
{
    free(data);
}

LDropFileNames::~LDropFileNames()
{
    while (head) {
        Node* next = head->next;
        delete head;
        head = next;
    }
}

void LDropFileNames::AddFront(const char* path)
{
    auto* node = new Node{head, path ? path : ""};
    head = node;
}

// Sorts pointers and relinks the existing nodes, so no path is copied. Paths that differ only in
// case keep their order; b, A, c becomes A, b, c.
void LDropFileNames::Sort()
{
    std::vector<Node*> nodes;
    for (Node* n = head; n; n = n->next)
        nodes.push_back(n);
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node* a, const Node* b) {
        return strcasecmp(a->path.c_str(), b->path.c_str()) < 0;
    });
    head = nullptr;
    // Going from the back, each node is put before the current head, which leaves the smallest
    // path in front.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->next = head;
        head = *it;
    }
}

uint64_t LDropFileNames::Count() const
{
    uint64_t n = 0;
    for (Node* node = head; node; node = node->next)
        ++n;
    return n;
}

LDropTarget::LDropTarget(LWindow* owner, uint32_t accepted) : acceptedFlavor(accepted), window(owner) {}

LDropTarget::~LDropTarget()
{
    Reset();
}

bool LDropTarget::Enter(platform::DraggingInfo& info)
{
    if (!window || !window->IsAlive())
        return false;
    // A pasteboard still held from an earlier Enter is kept, so one Retain matches the one Release
    // in Reset.
    if (!pasteboard) {
        pasteboard = info.GetPasteboard();
        if (pasteboard)
            pasteboard->Retain();
    }
    currentFlavor = 0;
    itemIndex = 0;
    if (pasteboard) {
        pasteboard->Synchronize();
        // The first accepted flavour wins, by item and then by the item's own order. With codes 3
        // and 4 on item 1 and 5 on item 2, a target for 5 ends with currentFlavor 5 and itemIndex
        // 2. Types looked at on the way are registered even when they are not accepted.
        for (uint64_t i = 1; i <= pasteboard->ItemCount() && !currentFlavor; ++i)
            for (const std::string& type : pasteboard->ItemFlavors(i)) {
                uint32_t code = GetFlavorCode(type.c_str());
                if (AcceptsFlavor(code)) {
                    currentFlavor = code;
                    itemIndex = i;
                    break;
                }
            }
    }
    // Files count only when no typed flavour was accepted.
    if (!currentFlavor) {
        if (ReceivePromisedFiles(&info, window->view.get(), &files) == 0) {
            currentFlavor = kFlavorTypeHFS;
        } else {
            files.Clear();
            // Plain file drops: a file target takes the files the items name
            // (Drop reads them from the items when the list is empty). Without
            // this no file could ever reach a file target on Linux.
            bool hasFiles = false;
            for (uint64_t i = 1; pasteboard && i <= pasteboard->ItemCount() && !hasFiles; ++i)
                hasFiles = ReadPasteboardFlavor(pasteboard, i, platform::uti::kFileURL, nullptr, true);
            if (!hasFiles)
                return false;
            currentFlavor = kFlavorTypeHFS;
        }
        // A target for typed data also gets here when the drag offers files but not its type, so
        // the file flavour has to be accepted too.
        if (!AcceptsFlavor(kFlavorTypeHFS)) {
            currentFlavor = 0;
            return false;
        }
    }
    LPoint p = DropPoint(info);
    OnDragEnter(&p);
    return true;
}

// Scales to pixels first and adds the toolbar height afterwards, so that height is not scaled:
// (100, 40) at scale 2 with a height of 30 gives (200, 110). Fractions are cut toward zero, and
// without a window or view the answer is the origin.
LPoint LDropTarget::DropPoint(platform::DraggingInfo& info) const
{
    if (!window || !window->view)
        return {0, 0};
    platform::View* view = window->view.get();
    platform::Point p = view->ConvertPointFromWindow(info.DraggingLocation());
    double scale = GetBackingScaleFactor(view);
    if (scale > 1.0) {
        p.x *= scale;
        p.y *= scale;
    }
    p.y += GetToolbarHeight(view);
    return {int32_t(p.x), int32_t(p.y)};
}

void LDropTarget::Over(platform::DraggingInfo& info)
{
    LPoint p = DropPoint(info);
    OnDragOver(&p);
}

void LDropTarget::Leave()
{
    // The hook runs first, while the flavour and pasteboard are still set.
    OnDragLeave();
    Reset();
}

// May be called repeatedly: the null test keeps the pasteboard from being released twice.
void LDropTarget::Reset()
{
    if (pasteboard) {
        pasteboard->Release();
        pasteboard = nullptr;
    }
    currentFlavor = 0;
    itemIndex = 0;
    files.Clear();
}

// Works from the state Enter left. After a Reset currentFlavor is 0, which has no identifier, so
// the drop is refused. The pasteboard stays retained here; DraggingEnded resets the target
// afterwards.
bool LDropTarget::Drop(platform::DraggingInfo& info, platform::View*)
{
    LDropData* data = nullptr;
    if (currentFlavor != kFlavorTypeHFS) {
        const char* uti = GetFlavorUTI(currentFlavor);
        LVector<uint8_t> bytes;
        if (!uti || !ReadPasteboardFlavor(pasteboard, itemIndex, uti, &bytes, false))
            return false;
        data = new LDropFlavorData(bytes.Data(), bytes.Count());
    } else if (files.Count() == 0) {
        auto* names = new LDropFileNames;
        for (const std::string& path : info.FilePaths())
            names->AddFront(path.c_str());
        data = names;
    } else {
        auto* names = new LDropFileNames;
        for (uint64_t i = 0; i < files.Count(); ++i)
            names->AddFront(files[i]);
        names->Sort();
        data = names;
    }
    LPoint p = DropPoint(info);
    OnDrop(currentFlavor, &p, &data);
    // Deleting null does nothing, so a handler that cleared the pointer keeps its object.
    delete data;
    return true;
}

// The first conforming flavour settles the answer: if its data cannot be copied, later ones are
// not tried. A flavour without bytes still succeeds and leaves out empty. A null out is allowed
// only with testOnly.
bool ReadPasteboardFlavor(platform::Pasteboard* pasteboard, uint64_t itemIndex, const char* uti,
                          LVector<uint8_t>* out, bool testOnly)
{
    if (!pasteboard || !uti || !*uti || itemIndex < 1 || itemIndex > pasteboard->ItemCount())
        return false;
    for (const std::string& type : pasteboard->ItemFlavors(itemIndex)) {
        if (!platform::UtiConformsTo(type, uti))
            continue;
        if (testOnly)
            return true;
        std::vector<uint8_t> bytes;
        if (pasteboard->CopyItemFlavorData(itemIndex, type, &bytes) != platform::kPasteboardOk)
            return false;
        if (!out->SetCount(bytes.size()))
            return false;
        if (!bytes.empty())
            memcpy(out->Data(), bytes.data(), bytes.size());
        return true;
    }
    return false;
}

int ReceivePromisedFiles(platform::DraggingInfo*, platform::View*, LStringListTemplate<char>* files)
{
    files->Clear();
    return 2;
}

// Starts afresh on each call. One promise type on any item makes the whole drag a promise drag,
// which yields no paths here even if plain files come with it. With no paths index stays 0, so
// HasPath is false.
void LDraggedFileIterator::Init(const LDragDropInfo& drop)
{
    paths.Clear();
    index = 0;
    path.clear();
    if (!drop.info)
        return;
    platform::Pasteboard* pb = drop.info->GetPasteboard();
    bool promise = false;
    for (uint64_t i = 1; pb && i <= pb->ItemCount() && !promise; ++i)
        for (const std::string& t : pb->ItemFlavors(i))
            if (t == kPasteboardTypeFilePromise)
                promise = true;
    if (promise) {
        if (ReceivePromisedFiles(drop.info, drop.view, &paths) != 0)
            paths.Clear();
    } else {
        for (const std::string& p : drop.info->FilePaths())
            paths.Add(p.c_str());
    }
    if (paths.Count())
        Next();
}

// With two paths index runs 1, 2, 3; at 3 the answer is false, HasPath turns false and path still
// holds the last file.
bool LDraggedFileIterator::Next()
{
    ++index;
    if (index > paths.Count())
        return false;
    path = paths[index - 1];
    return true;
}

LDragSourceDataProvider::LDragSourceDataProvider(const void* bytes, uint64_t size)
{
    if (size && data_.SetCount(size))
        memcpy(data_.Data(), bytes, size);
}

void LDragSourceDataProvider::ProvideDataForType(platform::Pasteboard& pasteboard, uint64_t item,
                                                 const char* type) const
{
    static const uint8_t kNothing = 0;
    // Empty data still goes out with a valid address, and length 0.
    pasteboard.PutItemFlavor(item, type, data_.Count() ? data_.Data() : &kNothing, data_.Count());
}

// The view's dragging-destination calls (the view base forwards drags here).

namespace {

// A target hears of drags from other programs only when its acceptedFlavor field is the file type.
// The field is tested, not the virtual AcceptsFlavor, so an override that also takes files does
// not open the gate.
bool ThroughGate(const LCocoaViewBase& view, const LDropTarget* target, const platform::DraggingInfo& info)
{
    (void)view;
    return target && (info.FromThisApplication() || target->acceptedFlavor == kFlavorTypeHFS);
}

} // namespace

void LCocoaViewBase::SetDragDropHandler(LDragDropHandler* handler)
{
    pDragDropHandler = handler;
    if (!handler)
        platform::UnregisterDragTypes(this);
    else
        platform::RegisterDragTypes(this, {platform::uti::kFileURL, kPasteboardTypeFilePromise});
}

uint32_t LCocoaViewBase::DraggingEntered(platform::DraggingInfo& info)
{
    if (ThroughGate(*this, pDropTarget, info))
        return pDropTarget->Enter(info) ? platform::kDragOperationCopy : platform::kDragOperationNone;
    return pDragDropHandler ? platform::kDragOperationCopy : platform::kDragOperationNone;
}

uint32_t LCocoaViewBase::DraggingUpdated(platform::DraggingInfo& info)
{
    if (ThroughGate(*this, pDropTarget, info)) {
        pDropTarget->Over(info);
        return platform::kDragOperationCopy;
    }
    return pDragDropHandler ? platform::kDragOperationCopy : platform::kDragOperationNone;
}

void LCocoaViewBase::DraggingExited(platform::DraggingInfo& info)
{
    if (ThroughGate(*this, pDropTarget, info))
        pDropTarget->Leave();
}

// A handler agrees to every drag, whatever its source; without one the answer follows the gate's
// rule.
bool LCocoaViewBase::PrepareForDragOperation(platform::DraggingInfo& info)
{
    if (pDragDropHandler)
        return true;
    if (!pDropTarget)
        return false;
    return info.FromThisApplication() || pDropTarget->acceptedFlavor == kFlavorTypeHFS;
}

bool LCocoaViewBase::PerformDragOperation(platform::DraggingInfo& info)
{
    // Past the gate the target's answer is final: a refused Drop is not offered to the handler.
    if (ThroughGate(*this, pDropTarget, info))
        return pDropTarget->Drop(info, this);
    if (pDragDropHandler) {
        pDragDropHandler->OnDragDrop({&info, this});
        return true;
    }
    return false;
}

void LCocoaViewBase::DraggingEnded(platform::DraggingInfo& info)
{
    if (ThroughGate(*this, pDropTarget, info))
        pDropTarget->Reset();
}
