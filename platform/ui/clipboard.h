#pragma once

// Pasteboards: the clipboard and the pasteboards of drags. A pasteboard holds
// items (1-based), each a list of flavours named by type identifiers with
// their bytes. A flavour put without data is promised: its bytes are made by
// the promise keeper only when someone asks for them. The model is the whole
// clipboard when no backend is installed; a backend mirrors the clipboard to
// the system (the GTK backend to the X CLIPBOARD selection) and brings in what
// other programs put there.

#include "platform/ui/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Status codes (the values callers compare with).
enum PasteboardStatus : int32_t
{
    kPasteboardOk = 0,
    kPasteboardBadItem = -25132,
    kPasteboardBadFlavor = -25133,
    kPasteboardNotOwner = -25135,
    kPasteboardNoPromiseKeeper = -25136,
};

// Type identifiers the program meets.
namespace uti {
inline constexpr const char* kData = "public.data";
inline constexpr const char* kText = "public.text";
inline constexpr const char* kPlainText = "public.plain-text";
inline constexpr const char* kUTF8PlainText = "public.utf8-plain-text";
inline constexpr const char* kUTF16PlainText = "public.utf16-plain-text";
inline constexpr const char* kTraditionalMacText = "com.apple.traditional-mac-plain-text";
inline constexpr const char* kRTF = "public.rtf";
inline constexpr const char* kURL = "public.url";
inline constexpr const char* kFileURL = "public.file-url";
inline constexpr const char* kAudio = "public.audio";
inline constexpr const char* kAIFFAudio = "public.aiff-audio";
} // namespace uti

// Whether the type is the parent or one of its descendants.
bool UtiConformsTo(const std::string& type, const std::string& parent);

class Pasteboard;

// The system side of the clipboard.
class ClipboardBackend
{
public:
    virtual ~ClipboardBackend() = default;
    // The program's clipboard content changed (flavours added or cleared):
    // offer it to other programs.
    virtual void Announce(const Pasteboard& pasteboard) = 0;
    // Another program owns the clipboard: the types it offers, and their data.
    virtual std::vector<std::string> ForeignFlavors() = 0;
    virtual bool ForeignData(const std::string& type, std::vector<uint8_t>* out) = 0;
    // Hands the program's own content, promised flavours included, to whoever
    // keeps the clipboard after the program ends. Runs the promise keeper, so
    // it must come while that still lives.
    virtual void Store() {}
};

class Pasteboard : public Object
{
public:
    // The clipboard (created on first use, never released).
    static Pasteboard& General();
    // A fresh private pasteboard (drags).
    static Ref<Pasteboard> Create();

    // Empties the pasteboard; the program owns the clipboard afterwards.
    int32_t Clear();
    // Adds or fills a flavour of an item; item ItemCount() + 1 starts a new
    // item. Null data announces the flavour as promised. kPasteboardNotOwner
    // while another program's content is on the clipboard (Clear first).
    int32_t PutItemFlavor(uint64_t item, const std::string& type, const void* data, uint64_t size);

    // Reading. Synchronize brings in what another program put on the clipboard.
    void Synchronize();
    uint64_t ItemCount() const;
    std::vector<std::string> ItemFlavors(uint64_t item) const;
    // The bytes of the item's flavour; a promised one is asked of the promise
    // keeper first. kPasteboardBadFlavor when the item lacks it.
    int32_t CopyItemFlavorData(uint64_t item, const std::string& type, std::vector<uint8_t>* out);

    // The keeper fills promised flavours with PutItemFlavor before it returns.
    using PromiseKeeper = std::function<int32_t(Pasteboard& pasteboard, const std::string& type)>;
    void SetPromiseKeeper(PromiseKeeper keeper) { keeper_ = std::move(keeper); }

    // Raised by every Clear and every change made by another program.
    uint64_t ChangeCount() const { return changeCount_; }
    // Change listeners run from the run loop after the change.
    uint64_t AddChangeListener(std::function<void()> listener);
    void RemoveChangeListener(uint64_t token);

    // Whether the content is the program's own (not another program's).
    bool IsOwnedByProgram() const { return !foreign_; }

    // Backend entries. Another program asks for a flavour of item 1.
    int32_t ProvideFlavorData(const std::string& type, std::vector<uint8_t>* out);
    // Another program took the clipboard (or it was emptied).
    void ForeignOwnerChanged();
    // The backend's Store: our content outlives the program where the
    // desktop keeps clipboards.
    void StoreForOtherPrograms();

    static void SetBackend(ClipboardBackend* backend);
    static ClipboardBackend* Backend();

private:
    struct Flavor
    {
        std::string type;
        std::vector<uint8_t> data;
        bool promised = false;
        bool fetched = false; // another program's data, brought in
    };
    struct Item
    {
        std::vector<Flavor> flavors;
    };
    Flavor* Find(uint64_t item, const std::string& type);
    void Changed();

    bool clipboard_ = false;
    bool foreign_ = false;
    bool foreignStale_ = false;
    std::vector<Item> items_;
    PromiseKeeper keeper_;
    uint64_t changeCount_ = 0;
    struct Listener
    {
        uint64_t token;
        std::function<void()> callback;
    };
    std::vector<Listener> listeners_;
    uint64_t nextListener_ = 1;
};

} // namespace platform
