/*
 * Moves text and typed data between the program and the system pasteboard, and reports when its
 * contents change. Reads look for a flavour conforming to the wanted type and copy its bytes;
 * writes put flavours on one fixed item after a clear. A flavour written without bytes is a
 * promise, which the registered keeper later passes to a data provider. A separate watcher object
 * compares change counts and calls back when they differ.
 */
#include "toolkit/window/transfer/clipboard.h"

#include "core/text/string_long.h"
#include "core/text/utf_conversion.h"
#include "platform/ui/clipboard.h"

#include <cstring>
#include <vector>

const char kUTTypeUTF8PlainText[] = "public.utf8-plain-text";
const char kUTTypeUTF16PlainText[] = "public.utf16-plain-text";
const char kUTTypeTraditionalMacText[] = "com.apple.traditional-mac-plain-text";
const char kUTTypeRTF[] = "public.rtf";
const char kUTTypeFileURL[] = "public.file-url";
const char kUTTypeAIFFAudio[] = "public.aiff-audio";

namespace {

// The item flavours are written to; always 1.
uint64_t gWriteItem = 1;

// The first item's flavour that conforms to the type.
bool FindConforming(platform::Pasteboard& pasteboard, const char* uti, uint64_t* item, std::string* type)
{
    // Items are numbered from 1, so the bound is inclusive. Earlier items win, and within an item
    // the earlier flavour does; on failure the outputs stay untouched.
    for (uint64_t i = 1; i <= pasteboard.ItemCount(); ++i)
        for (const std::string& t : pasteboard.ItemFlavors(i))
            if (platform::UtiConformsTo(t, uti)) {
                *item = i;
                *type = t;
                return true;
            }
    return false;
}

bool ReadFlavorBytes(const char* uti, std::vector<uint8_t>* out)
{
    platform::Pasteboard* pasteboard = GetClipboardPasteboard();
    uint64_t item = 0;
    std::string type;
    if (!pasteboard || !FindConforming(*pasteboard, uti, &item, &type))
        return false;
    return pasteboard->CopyItemFlavorData(item, type, out) == platform::kPasteboardOk;
}

} // namespace

platform::Pasteboard* GetClipboardPasteboard()
{
    platform::Pasteboard& pasteboard = platform::Pasteboard::General();
    pasteboard.Synchronize();
    return &pasteboard;
}

// The caller keeps the flag across one series of writes, so the first call clears the pasteboard
// and later ones keep what has been put there. If clearing fails the flag stays false and the next
// call tries again.
void ClipboardBeginWrite(bool* cleared)
{
    if (*cleared)
        return;
    platform::Pasteboard* pasteboard = GetClipboardPasteboard();
    if (pasteboard && pasteboard->Clear() == platform::kPasteboardOk) {
        gWriteItem = 1;
        *cleared = true;
    }
}

void ClipboardPutData(const char* uti, const void* data, uint64_t size)
{
    platform::Pasteboard* pasteboard = GetClipboardPasteboard();
    if (!pasteboard)
        return;
    // No bytes: a promise the keeper fulfils on demand.
    pasteboard->PutItemFlavor(gWriteItem, uti, size ? data : nullptr, size);
}

// The text must not be null. Sizes include the terminator, so even an empty string writes one byte
// and is not mistaken for a promise.
void PutClipboardText(const char* text)
{
    uint64_t length = strlen(text);
    ClipboardPutData(kUTTypeUTF8PlainText, text, length + 1);
    // UTF-16 with its terminating zero unit.
    std::vector<uint16_t> utf16(length + 1);
    // The buffer is large enough because no UTF-8 sequence yields more UTF-16 units than it has
    // bytes. For "Hi", 2 units plus the zero make 6 bytes.
    uint64_t units = UTF8ToUTF16(utf16.data(), text, utf16.size());
    ClipboardPutData(kUTTypeUTF16PlainText, utf16.data(), (units + 1) * 2);
    ClipboardPutData(kUTTypeTraditionalMacText, text, length + 1);
}

bool ReadClipboardFlavor(const char* uti, LVector<uint8_t>* out)
{
    // A null output asks only whether the flavour exists; no data is fetched.
    if (!out) {
        platform::Pasteboard* pasteboard = GetClipboardPasteboard();
        uint64_t item = 0;
        std::string type;
        return pasteboard && FindConforming(*pasteboard, uti, &item, &type);
    }
    std::vector<uint8_t> bytes;
    if (!ReadFlavorBytes(uti, &bytes))
        return false;
    if (!out->SetCount(bytes.size()))
        return false;
    // An empty flavour still counts as a successful read and leaves the output with a count of
    // zero.
    if (!bytes.empty())
        memcpy(out->Data(), bytes.data(), bytes.size());
    return true;
}

bool ClipboardHasText()
{
    return ClipboardHasType(kUTTypeTraditionalMacText) || ClipboardHasType(kUTTypeUTF8PlainText) ||
           ClipboardHasType(kUTTypeUTF16PlainText);
}

// The output is cleared first, so it ends up empty when no text flavour can be read. The next
// flavour is tried only when a read fails; an empty UTF-8 flavour ends the search.
void GetClipboardText(LStringLongTemplate<char>* out)
{
    out->Clear();
    std::vector<uint8_t> bytes;
    // Text up to its first zero (another program's text may have none).
    auto assignBytes = [&] {
        size_t n = 0;
        while (n < bytes.size() && bytes[n] != 0)
            ++n;
        out->AppendBytes(bytes.data(), n);
    };
    if (ReadFlavorBytes(kUTTypeUTF8PlainText, &bytes)) {
        assignBytes();
        return;
    }
    if (ReadFlavorBytes(kUTTypeTraditionalMacText, &bytes)) {
        assignBytes();
        return;
    }
    if (ReadFlavorBytes(kUTTypeUTF16PlainText, &bytes)) {
        // The extra zero unit terminates data that has no terminator of its own, and an odd last
        // byte is dropped: 5 bytes give 2 units plus the zero.
        std::vector<uint16_t> units(bytes.size() / 2 + 1, 0);
        if (bytes.size() >= 2)
            memcpy(units.data(), bytes.data(), (bytes.size() / 2) * 2);
        out->AssignUTF16(units.data());
    }
}

bool ClipboardHasType(const char* uti)
{
    return ReadClipboardFlavor(uti, nullptr);
}

// Maps the requested flavour to the provider's index; the three text flavours share one, so the
// provider is asked for text in general. An unknown flavour returns the error before the provider
// is used, while a null provider still returns 0.
int32_t ClipboardPromiseKeeper(platform::Pasteboard*, const char* flavor, void* context)
{
    int index;
    if (!strcmp(flavor, kUTTypeTraditionalMacText) || !strcmp(flavor, kUTTypeUTF8PlainText) ||
        !strcmp(flavor, kUTTypeUTF16PlainText))
        index = LClipboardDataProvider::kText;
    else if (!strcmp(flavor, kUTTypeRTF))
        index = LClipboardDataProvider::kRTF;
    else if (!strcmp(flavor, kUTTypeFileURL))
        index = LClipboardDataProvider::kFileURL;
    else if (!strcmp(flavor, kUTTypeAIFFAudio))
        index = LClipboardDataProvider::kAIFFAudio;
    else
        return kBadPasteboardFlavorErr;
    if (auto* provider = static_cast<LClipboardDataProvider*>(context))
        provider->ProvideClipboardData(index, "");
    return 0;
}

void SetClipboardPromiseKeeper(LClipboardDataProvider* provider)
{
    platform::Pasteboard& pasteboard = platform::Pasteboard::General();
    if (!provider) {
        pasteboard.SetPromiseKeeper(nullptr);
        return;
    }
    // The lambda holds the bare pointer, so the provider must stay alive until the keeper is
    // replaced or removed by passing null.
    pasteboard.SetPromiseKeeper([provider](platform::Pasteboard& p, const std::string& type) {
        return ClipboardPromiseKeeper(&p, type.c_str(), provider);
    });
}

// Taking the current count here means that changes made before construction are not reported.
LCocoaPasteBoard::LCocoaPasteBoard(std::function<void()> clipboardChanged)
    : pMainWindow(std::move(clipboardChanged)), iLastChangeCount(platform::Pasteboard::General().ChangeCount())
{
}

LCocoaPasteBoard::~LCocoaPasteBoard()
{
    pMainWindow = nullptr;
    // The listener's lambda captures this object, so it has to be removed before the object goes
    // away.
    if (listener_)
        platform::Pasteboard::General().RemoveChangeListener(listener_);
}

void LCocoaPasteBoard::ScheduleEventMonitorHandle()
{
    // Repeated calls keep the one registered listener, so a change is not delivered twice.
    if (listener_)
        return;
    listener_ = platform::Pasteboard::General().AddChangeListener([this] { CheckForChangesInPasteboard(); });
}

void LCocoaPasteBoard::CheckForChangesInPasteboard()
{
    uint64_t count = platform::Pasteboard::General().ChangeCount();
    if (count == iLastChangeCount)
        return;
    // Stored before the callback runs, so a nested check during it sees an equal count and
    // returns. Several changes between two checks lead to a single callback.
    iLastChangeCount = count;
    if (pMainWindow)
        pMainWindow();
}
