#pragma once

// Copy and paste through the system clipboard. Text always goes out in three
// flavours (UTF-8, UTF-16, traditional Mac text, in this order) and is read
// back preferring UTF-8. Audio and rich formats are announced as promised
// flavours; the main window's data provider makes them only when another
// program asks. The watcher tells the main window when the clipboard changed.

#include "core/text/vector.h"

#include <cstdint>
#include <functional>

namespace platform {
class Pasteboard;
}
template <class T> class LStringLongTemplate;

extern const char kUTTypeUTF8PlainText[];
extern const char kUTTypeUTF16PlainText[];
extern const char kUTTypeTraditionalMacText[];
extern const char kUTTypeRTF[];
extern const char kUTTypeFileURL[];
extern const char kUTTypeAIFFAudio[];

// The answer of the promise keeper for a flavour it does not make.
constexpr int32_t kBadPasteboardFlavorErr = -25133;

// The main window's maker of promised clipboard data.
class LClipboardDataProvider
{
public:
    enum Index : int
    {
        kText = 0,
        kRTF = 1,
        kFileURL = 2,
        kAIFFAudio = 3,
    };
    virtual ~LClipboardDataProvider() = default;
    // Puts the data of the flavour group on the clipboard (ClipboardPutData).
    virtual void ProvideClipboardData(int index, const char* text) = 0;
};

// The clipboard, synchronised; null when it cannot be had.
platform::Pasteboard* GetClipboardPasteboard();
// Clears the clipboard once per copy: only while *cleared is false.
void ClipboardBeginWrite(bool* cleared);
// Size 0 announces the flavour as promised.
void ClipboardPutData(const char* uti, const void* data, uint64_t size);
void PutClipboardText(const char* text);
// The first item with a flavour conforming to the type; a null out only tests.
bool ReadClipboardFlavor(const char* uti, LVector<uint8_t>* out);
bool ClipboardHasText();
void GetClipboardText(LStringLongTemplate<char>* out);
bool ClipboardHasType(const char* uti);

// The keeper of promised flavours: 0 after the provider was asked, else
// kBadPasteboardFlavorErr without asking it.
int32_t ClipboardPromiseKeeper(platform::Pasteboard* pasteboard, const char* flavor, void* context);
// Installs the keeper on the clipboard with the provider (null removes it).
void SetClipboardPromiseKeeper(LClipboardDataProvider* provider);

// The clipboard watcher. Linux has no input monitoring of other programs:
// the clipboard's own change notices drive it, so no permission is asked.
class LCocoaPasteBoard
{
public:
    // clipboardChanged is the main window's change operation.
    explicit LCocoaPasteBoard(std::function<void()> clipboardChanged);
    ~LCocoaPasteBoard();
    LCocoaPasteBoard(const LCocoaPasteBoard&) = delete;
    LCocoaPasteBoard& operator=(const LCocoaPasteBoard&) = delete;

    // Starts watching (idempotent).
    void ScheduleEventMonitorHandle();
    // Calls the main window when the change count moved since the last look.
    void CheckForChangesInPasteboard();
    bool IsWatching() const { return listener_ != 0; }

private:
    std::function<void()> pMainWindow;
    uint64_t iLastChangeCount = 0;
    uint64_t listener_ = 0;
};
