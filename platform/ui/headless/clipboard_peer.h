#pragma once

// Another program on the headless clipboard: it copies (takes the clipboard
// with its own flavours) and pastes (asks whoever owns the clipboard for a
// flavour, as a real program's request would, promises included). While it
// lives it is the clipboard's backend.

#include "platform/ui/clipboard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

class ClipboardPeer : public ClipboardBackend
{
public:
    struct Flavor
    {
        std::string type;
        std::vector<uint8_t> data;
    };

    ClipboardPeer();
    ~ClipboardPeer() override;
    ClipboardPeer(const ClipboardPeer&) = delete;
    ClipboardPeer& operator=(const ClipboardPeer&) = delete;

    void Copy(std::vector<Flavor> flavors);
    void CopyText(const std::string& type, const std::string& bytes);
    int32_t Paste(const std::string& type, std::vector<uint8_t>* out);
    // The types the program offered at its last announcement.
    const std::vector<std::string>& Offered() const { return offered_; }
    int Announcements() const { return announcements_; }
    bool OwnsClipboard() const { return owns_; }

    void Announce(const Pasteboard& pasteboard) override;
    std::vector<std::string> ForeignFlavors() override;
    bool ForeignData(const std::string& type, std::vector<uint8_t>* out) override;

private:
    ClipboardBackend* previous_ = nullptr;
    std::vector<Flavor> flavors_;
    std::vector<std::string> offered_;
    int announcements_ = 0;
    bool owns_ = false;
};

} // namespace platform::headless
