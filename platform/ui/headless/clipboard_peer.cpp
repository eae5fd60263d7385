/*
 * Poses as another program on the clipboard by installing itself as the Pasteboard backend while
 * it lives. One flag decides where data comes from: after Copy its own flavours answer both its
 * pastes and the Pasteboard's foreign queries; after Announce they are dropped and Paste asks the
 * Pasteboard.
 */
#include "platform/ui/headless/clipboard_peer.h"

namespace platform::headless {

ClipboardPeer::ClipboardPeer() : previous_(Pasteboard::Backend())
{
    Pasteboard::SetBackend(this);
}

ClipboardPeer::~ClipboardPeer()
{
    // Backends nest like a stack, so peers must be destroyed in reverse order of construction.
    Pasteboard::SetBackend(previous_);
}

void ClipboardPeer::Copy(std::vector<Flavor> flavors)
{
    flavors_ = std::move(flavors);
    // Set before the notification, so that a query made during it already sees the new flavours.
    owns_ = true;
    Pasteboard::General().ForeignOwnerChanged();
}

void ClipboardPeer::CopyText(const std::string& type, const std::string& bytes)
{
    Copy({{type, std::vector<uint8_t>(bytes.begin(), bytes.end())}});
}

int32_t ClipboardPeer::Paste(const std::string& type, std::vector<uint8_t>* out)
{
    if (owns_) {
        for (const Flavor& f : flavors_)
            if (f.type == type) {
                *out = f.data;
                return kPasteboardOk;
            }
        return kPasteboardBadFlavor;
    }
    return Pasteboard::General().ProvideFlavorData(type, out);
}

void ClipboardPeer::Announce(const Pasteboard& pasteboard)
{
    owns_ = false;
    flavors_.clear();
    offered_ = pasteboard.ItemFlavors(1);
    ++announcements_;
}

std::vector<std::string> ClipboardPeer::ForeignFlavors()
{
    std::vector<std::string> types;
    if (owns_)
        for (const Flavor& f : flavors_)
            types.push_back(f.type);
    return types;
}

bool ClipboardPeer::ForeignData(const std::string& type, std::vector<uint8_t>* out)
{
    // Checking ownership first keeps Paste from turning back to the Pasteboard that is asking.
    return owns_ && Paste(type, out) == kPasteboardOk;
}

} // namespace platform::headless
