/*
 * Keeps a pasteboard of items with typed flavours and ties the one shared board to the system
 * clipboard through a backend. New flavours are announced to the backend as they are added.
 * ForeignOwnerChanged turns the board over to another program's content: Synchronize lists its
 * types, CopyItemFlavorData fetches bytes on demand, and writes are refused until Clear takes the
 * board back. Clear and ForeignOwnerChanged raise the change count and post the listeners to the
 * run loop; adding a flavour does neither.
 */
#include "platform/ui/clipboard.h"

#include "platform/runloop/run_loop.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace platform {

namespace {

// Each type's parent; a type conforms to itself and to its ancestors.
const std::unordered_map<std::string, std::string>& Parents()
{
    static const std::unordered_map<std::string, std::string> parents = {
        {uti::kUTF8PlainText, uti::kPlainText},
        {uti::kUTF16PlainText, uti::kPlainText},
        {uti::kTraditionalMacText, uti::kPlainText},
        {uti::kPlainText, uti::kText},
        {uti::kRTF, uti::kText},
        {uti::kText, uti::kData},
        {uti::kFileURL, uti::kURL},
        {uti::kURL, uti::kData},
        {uti::kAIFFAudio, uti::kAudio},
        {uti::kAudio, uti::kData},
    };
    return parents;
}

ClipboardBackend* gBackend = nullptr;

} // namespace

// Climbs one parent at a time: kUTF8PlainText leads to kPlainText, kText and kData, so it conforms
// to kText but not to kURL. A type without an entry conforms only to itself. New entries must not
// form a cycle, or the climb would not end.
bool UtiConformsTo(const std::string& type, const std::string& parent)
{
    if (type.empty() || parent.empty())
        return false;
    const auto& parents = Parents();
    for (std::string t = type;;) {
        if (t == parent)
            return true;
        auto it = parents.find(t);
        if (it == parents.end())
            return false;
        t = it->second;
    }
}

Pasteboard& Pasteboard::General()
{
    static Pasteboard* general = [] {
        auto* p = new Pasteboard;
        p->Retain(); // lives for the whole run
        p->clipboard_ = true;
        return p;
    }();
    return *general;
}

Ref<Pasteboard> Pasteboard::Create()
{
    return MakeRef<Pasteboard>();
}

void Pasteboard::SetBackend(ClipboardBackend* backend)
{
    gBackend = backend;
}

ClipboardBackend* Pasteboard::Backend()
{
    return gBackend;
}

int32_t Pasteboard::Clear()
{
    items_.clear();
    foreign_ = foreignStale_ = false;
    if (clipboard_ && gBackend)
        gBackend->Announce(*this);
    Changed();
    return kPasteboardOk;
}

// Items count from 1. The pointer holds only until the item's flavours or the item list change.
Pasteboard::Flavor* Pasteboard::Find(uint64_t item, const std::string& type)
{
    if (item < 1 || item > items_.size())
        return nullptr;
    for (Flavor& f : items_[item - 1].flavors)
        if (f.type == type)
            return &f;
    return nullptr;
}

int32_t Pasteboard::PutItemFlavor(uint64_t item, const std::string& type, const void* data, uint64_t size)
{
    if (foreign_)
        return kPasteboardNotOwner;
    // One past the last item is allowed and creates it: with two items, 3 appends and 4 is
    // refused.
    if (item < 1 || item > items_.size() + 1)
        return kPasteboardBadItem;
    if (type.empty())
        return kPasteboardBadFlavor;
    auto bytes = static_cast<const uint8_t*>(data);
    if (Flavor* f = Find(item, type)) {
        // Filling a promise (the keeper at work) or replacing data: the
        // offered types stay the same, so nothing is announced again.
        if (bytes) {
            f->data.assign(bytes, bytes + size);
            f->promised = false;
        }
        return kPasteboardOk;
    }
    if (item == items_.size() + 1)
        items_.emplace_back();
    Flavor f;
    f.type = type;
    // Null data makes a promise, filled when the flavour is first read; a non-null pointer with
    // size 0 is real, empty data.
    f.promised = bytes == nullptr;
    if (bytes)
        f.data.assign(bytes, bytes + size);
    items_[item - 1].flavors.push_back(std::move(f));
    if (clipboard_ && gBackend)
        gBackend->Announce(*this);
    return kPasteboardOk;
}

void Pasteboard::Synchronize()
{
    // Asks the backend once per change of owner. Until this runs, a foreign board counts as empty;
    // afterwards it has one item that lists types without their bytes.
    if (!clipboard_ || !foreign_ || !foreignStale_)
        return;
    foreignStale_ = false;
    items_.clear();
    if (!gBackend)
        return;
    std::vector<std::string> types = gBackend->ForeignFlavors();
    if (types.empty())
        return;
    Item item;
    for (const std::string& t : types) {
        Flavor f;
        f.type = t;
        item.flavors.push_back(std::move(f));
    }
    items_.push_back(std::move(item));
}

uint64_t Pasteboard::ItemCount() const
{
    return items_.size();
}

std::vector<std::string> Pasteboard::ItemFlavors(uint64_t item) const
{
    std::vector<std::string> types;
    if (item >= 1 && item <= items_.size())
        for (const Flavor& f : items_[item - 1].flavors)
            types.push_back(f.type);
    return types;
}

int32_t Pasteboard::CopyItemFlavorData(uint64_t item, const std::string& type, std::vector<uint8_t>* out)
{
    if (item < 1 || item > items_.size())
        return kPasteboardBadItem;
    Flavor* f = Find(item, type);
    if (!f)
        return kPasteboardBadFlavor;
    // Foreign bytes are kept after the first read; a failed fetch leaves fetched unset, so the
    // next read asks again.
    if (foreign_ && !f->fetched) {
        if (!gBackend || !gBackend->ForeignData(type, &f->data))
            return kPasteboardBadFlavor;
        f->fetched = true;
    }
    if (f->promised) {
        if (!keeper_)
            return kPasteboardNoPromiseKeeper;
        // The keeper delivers through PutItemFlavor, which clears promised. That flag decides, not
        // the status: a keeper that answers kPasteboardOk without filling the flavour gives
        // kPasteboardBadFlavor.
        int32_t status = keeper_(*this, type);
        f = Find(item, type); // the keeper may have added flavours
        if (!f || f->promised)
            return status != kPasteboardOk ? status : kPasteboardBadFlavor;
    }
    if (out)
        *out = f->data;
    return kPasteboardOk;
}

int32_t Pasteboard::ProvideFlavorData(const std::string& type, std::vector<uint8_t>* out)
{
    if (foreign_)
        return kPasteboardNotOwner;
    // Only the first item is served here.
    return CopyItemFlavorData(1, type, out);
}

void Pasteboard::ForeignOwnerChanged()
{
    items_.clear();
    foreign_ = foreignStale_ = true;
    Changed();
}

void Pasteboard::StoreForOtherPrograms()
{
    if (this == &General() && !foreign_)
        if (ClipboardBackend* backend = Backend())
            backend->Store();
}

uint64_t Pasteboard::AddChangeListener(std::function<void()> listener)
{
    uint64_t token = nextListener_++;
    listeners_.push_back({token, std::move(listener)});
    return token;
}

void Pasteboard::RemoveChangeListener(uint64_t token)
{
    std::erase_if(listeners_, [token](const Listener& l) { return l.token == token; });
}

void Pasteboard::Changed()
{
    ++changeCount_;
    if (listeners_.empty())
        return;
    // Listeners run later, never inside a write that is still going on; one
    // removed meanwhile is skipped.
    std::vector<uint64_t> tokens;
    for (const Listener& l : listeners_)
        tokens.push_back(l.token);
    // Holds the board until the posted call has run.
    Ref<Pasteboard> self(this);
    platform::RunLoop::Post([self, tokens] {
        for (uint64_t token : tokens) {
            auto it = std::find_if(self->listeners_.begin(), self->listeners_.end(),
                                   [token](const Listener& l) { return l.token == token; });
            if (it != self->listeners_.end()) {
                // Called through a copy, since a listener that removes itself would destroy the
                // stored function while it runs.
                auto callback = it->callback;
                callback();
            }
        }
    });
}

} // namespace platform
