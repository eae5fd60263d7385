// The clipboard on the headless backend, with a second program (the peer)
// that copies and pastes the way a real one would.

#include "toolkit/window/transfer/clipboard.h"

#include "core/text/string_long.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/headless/clipboard_peer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the string byte for byte, embedded zeros included, so its length decides what is
// expected: Bytes("abc") is 3 bytes, while Bytes(std::string("abc", 4)) also takes the literal's
// closing zero.
std::vector<uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Each UTF-16 unit becomes two bytes in the machine's own byte order, with no byte order mark in
// front.
std::vector<uint8_t> Bytes16(const std::u16string& s)
{
    std::vector<uint8_t> out(s.size() * 2);
    memcpy(out.data(), s.data(), out.size());
    return out;
}

// Change notices arrive through the run loop, so a test must drain it before counting them. It
// takes turns without waiting until Step reports that nothing was left to do.
void DrainRunLoop()
{
    while (platform::RunLoop::Step(false)) {
    }
}

// The string starts out filled so that a read which finds no text has to empty it; otherwise "left
// over" would come back. The strlen check fails if the stored length counts a closing zero or
// bytes behind one.
std::string ClipboardText()
{
    LStringLongTemplate<char> text;
    text.Assign("left over");
    GetClipboardText(&text);
    EXPECT_EQ(strlen(text.Text()), text.Length());
    return text.Text();
}

// The general pasteboard is shared by the whole process, so each test starts by emptying it and
// taking it over from any earlier owner. The peer plays the other program.
class ClipboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        peer = std::make_unique<platform::headless::ClipboardPeer>();
        SetClipboardPromiseKeeper(nullptr);
        bool cleared = false;
        ClipboardBeginWrite(&cleared);
        // Delivers the notice of the clearing above now, so that a watcher made later in a test
        // does not count it.
        DrainRunLoop();
    }
    void TearDown() override
    {
        // Providers are locals of the test bodies and are gone by now. The keeper is detached
        // before the run loop turns again, so that nothing can call into a dead one.
        SetClipboardPromiseKeeper(nullptr);
        DrainRunLoop();
        peer.reset();
    }
    // For pastes that must succeed: any status but 0 fails the test, yet the bytes received so far
    // are still returned. A test that expects an error calls peer->Paste itself.
    std::vector<uint8_t> PeerPaste(const char* uti)
    {
        std::vector<uint8_t> out;
        EXPECT_EQ(0, peer->Paste(uti, &out)) << uti;
        return out;
    }
    std::unique_ptr<platform::headless::ClipboardPeer> peer;
};

TEST_F(ClipboardTest, CopiedTextGoesOutInThreeFlavoursInOrder)
{
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    PutClipboardText("abc");
    EXPECT_EQ(
        (std::vector<std::string>{kUTTypeUTF8PlainText, kUTTypeUTF16PlainText, kUTTypeTraditionalMacText}),
        peer->Offered());
    // Each flavour carries its closing zero: 4 bytes for "abc" here and 8 in UTF-16.
    EXPECT_EQ(Bytes(std::string("abc", 4)), PeerPaste(kUTTypeUTF8PlainText));
    EXPECT_EQ(Bytes16(std::u16string(u"abc", 4)), PeerPaste(kUTTypeUTF16PlainText));
    EXPECT_EQ(Bytes(std::string("abc", 4)), PeerPaste(kUTTypeTraditionalMacText));
}

// The note lies outside the 16-bit range and needs a surrogate pair. With the closing zero the
// text is 13 bytes in UTF-8 and 9 units, or 18 bytes, in UTF-16.
TEST_F(ClipboardTest, NonAsciiTextKeepsItsCharactersInEveryFlavour)
{
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    PutClipboardText("Grüße 🎵");
    std::string utf8 = "Grüße 🎵";
    EXPECT_EQ(Bytes(std::string(utf8.c_str(), utf8.size() + 1)), PeerPaste(kUTTypeUTF8PlainText));
    std::u16string utf16 = u"Grüße 🎵";
    EXPECT_EQ(Bytes16(std::u16string(utf16.c_str(), utf16.size() + 1)), PeerPaste(kUTTypeUTF16PlainText));
    EXPECT_EQ("Grüße 🎵", ClipboardText());
}

// The flag ties several writes into one copy. The first ClipboardBeginWrite clears and sets it;
// the second sees it set and leaves the RTF in place. The change count therefore rises by one, and
// putting data does not raise it further.
TEST_F(ClipboardTest, OneCopyClearsTheClipboardOnce)
{
    uint64_t before = platform::Pasteboard::General().ChangeCount();
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    ClipboardPutData(kUTTypeRTF, "{\\rtf1 a}", 9);
    ClipboardBeginWrite(&cleared);
    ClipboardPutData(kUTTypeAIFFAudio, "FORM", 4);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(before + 1, platform::Pasteboard::General().ChangeCount());
    EXPECT_EQ((std::vector<std::string>{kUTTypeRTF, kUTTypeAIFFAudio}), peer->Offered());
}

struct ReadCase
{
    const char* name;
    std::vector<platform::headless::ClipboardPeer::Flavor> flavors;
    bool hasText;
    std::string text;
};

TEST_F(ClipboardTest, ReadingPrefersUtf8ThenMacTextThenUtf16)
{
    // The peer lists UTF-16 first in the mixed cases, so the winner is chosen by the reader's
    // preference and not by the order offered. In the odd case 5 bytes hold two whole units, "hi",
    // and the fifth byte is ignored.
    const ReadCase cases[] = {
        {"utf16 only", {{kUTTypeUTF16PlainText, Bytes16(u"Grüße")}}, true, "Grüße"},
        {"utf8 and utf16",
         {{kUTTypeUTF16PlainText, Bytes16(u"sixteen")}, {kUTTypeUTF8PlainText, Bytes("eight")}},
         true,
         "eight"},
        {"mac text and utf16",
         {{kUTTypeUTF16PlainText, Bytes16(u"sixteen")}, {kUTTypeTraditionalMacText, Bytes("mac")}},
         true,
         "mac"},
        {"utf8 without a zero", {{kUTTypeUTF8PlainText, Bytes("no zero")}}, true, "no zero"},
        {"utf8 stops at its zero", {{kUTTypeUTF8PlainText, Bytes(std::string("a\0b", 3))}}, true, "a"},
        {"odd utf16 byte dropped", {{kUTTypeUTF16PlainText, {'h', 0, 'i', 0, 'x'}}}, true, "hi"},
        {"no text", {{kUTTypeRTF, Bytes("{\\rtf1 x}")}}, false, ""},
        {"nothing", {}, false, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces all that the previous case left, so the cases do not depend on their order.
        peer->Copy(c.flavors);
        EXPECT_EQ(c.hasText, ClipboardHasText());
        EXPECT_EQ(c.text, ClipboardText());
    }
}

// Asking for a general type finds a more specific one: the UTF-16 text answers for
// public.plain-text and the file URL for public.url.
TEST_F(ClipboardTest, FlavoursAreFoundByConformance)
{
    peer->Copy({{kUTTypeUTF16PlainText, Bytes16(u"x")}, {kUTTypeFileURL, Bytes("file:///tmp/a.wav")}});
    EXPECT_TRUE(ClipboardHasType("public.plain-text"));
    EXPECT_TRUE(ClipboardHasType("public.url"));
    EXPECT_FALSE(ClipboardHasType(kUTTypeAIFFAudio));
    LVector<uint8_t> data;
    ASSERT_TRUE(ReadClipboardFlavor("public.url", &data));
    // The data came without a closing zero, so the string has to be built from the count.
    EXPECT_EQ("file:///tmp/a.wav", std::string(reinterpret_cast<const char*>(data.Data()), data.Count()));
    EXPECT_FALSE(ReadClipboardFlavor(kUTTypeAIFFAudio, &data));
}

// Without ClipboardBeginWrite the program does not own the clipboard, and the put is dropped
// instead of being mixed into the peer's content.
TEST_F(ClipboardTest, WritingWithoutClearingLeavesAnotherProgramsContent)
{
    peer->CopyText(kUTTypeUTF8PlainText, "theirs");
    ClipboardPutData(kUTTypeUTF8PlainText, "mine", 5);
    EXPECT_TRUE(peer->OwnsClipboard());
    EXPECT_EQ("theirs", ClipboardText());
}

// Puts the promised flavour's data when asked, as the main window does.
struct RecordingProvider : LClipboardDataProvider
{
    std::vector<int> asked;
    // Runs in the middle of another program's paste. It puts the data without ClipboardBeginWrite,
    // because clearing here would throw away the other flavours on offer.
    void ProvideClipboardData(int index, const char* text) override
    {
        asked.push_back(index);
        EXPECT_STREQ("", text);
        if (index == kAIFFAudio)
            ClipboardPutData(kUTTypeAIFFAudio, "FORM....AIFF", 12);
        if (index == kText)
            PutClipboardText("made on demand");
    }
};

TEST_F(ClipboardTest, PromisedFlavoursAreMadeOnlyWhenAnotherProgramAsks)
{
    RecordingProvider provider;
    SetClipboardPromiseKeeper(&provider);
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    // Null data of length 0 is a promise: the flavour is offered, but the provider is not asked
    // yet.
    ClipboardPutData(kUTTypeUTF8PlainText, nullptr, 0);
    ClipboardPutData(kUTTypeAIFFAudio, nullptr, 0);
    EXPECT_TRUE(provider.asked.empty());
    EXPECT_EQ(Bytes("FORM....AIFF"), PeerPaste(kUTTypeAIFFAudio));
    // 15 is the 14 characters plus the closing zero that PutClipboardText adds.
    EXPECT_EQ(std::string("made on demand", 15), [&] {
        auto b = PeerPaste(kUTTypeUTF8PlainText);
        return std::string(b.begin(), b.end());
    }());
    // The order is that of the pastes, audio (3) before text (0), and not that of the promises.
    EXPECT_EQ((std::vector<int>{3, 0}), provider.asked);
    // Once made, the data is served without asking again.
    PeerPaste(kUTTypeAIFFAudio);
    EXPECT_EQ(2u, provider.asked.size());
}

// Calls the keeper directly, with no paste involved. The three text flavours share index 0. Names
// must match exactly here, so public.plain-text is refused although a read by that type would find
// text.
TEST_F(ClipboardTest, PromiseKeeperMapsFlavoursToProviderIndexes)
{
    struct Case
    {
        const char* flavor;
        int32_t status;
        int index; // -1: the provider is not asked
    };
    const Case cases[] = {
        {kUTTypeTraditionalMacText, 0, 0},
        {kUTTypeUTF8PlainText, 0, 0},
        {kUTTypeUTF16PlainText, 0, 0},
        {kUTTypeRTF, 0, 1},
        {kUTTypeFileURL, 0, 2},
        {kUTTypeAIFFAudio, 0, 3},
        {"public.plain-text", kBadPasteboardFlavorErr, -1},
        {"com.example.sound", kBadPasteboardFlavorErr, -1},
        {"", kBadPasteboardFlavorErr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flavor);
        // Declared inside the loop so that every case starts with an empty list.
        struct Counting : LClipboardDataProvider
        {
            std::vector<int> asked;
            void ProvideClipboardData(int index, const char*) override { asked.push_back(index); }
        } provider;
        EXPECT_EQ(c.status, ClipboardPromiseKeeper(&platform::Pasteboard::General(), c.flavor, &provider));
        EXPECT_EQ(c.index < 0 ? std::vector<int>{} : std::vector<int>{c.index}, provider.asked);
    }
}

// The promise itself is accepted and offered; the error only shows at the paste, where the
// keeper's status reaches the peer and the provider is left alone.
TEST_F(ClipboardTest, AnUnknownPromisedFlavourIsAnErrorForTheAskingProgram)
{
    RecordingProvider provider;
    SetClipboardPromiseKeeper(&provider);
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    ClipboardPutData("com.example.sound", nullptr, 0);
    std::vector<uint8_t> out;
    EXPECT_EQ(kBadPasteboardFlavorErr, peer->Paste("com.example.sound", &out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(provider.asked.empty());
}

TEST_F(ClipboardTest, WatcherTellsTheMainWindowOfEachChange)
{
    int told = 0;
    LCocoaPasteBoard watcher([&] { ++told; });
    peer->CopyText(kUTTypeUTF8PlainText, "before watching");
    DrainRunLoop();
    EXPECT_EQ(0, told);

    watcher.ScheduleEventMonitorHandle();
    // Scheduling twice must not double the notices: the count below is 1, which also shows that
    // the copy made before watching is not reported late.
    watcher.ScheduleEventMonitorHandle();
    peer->CopyText(kUTTypeUTF8PlainText, "other program");
    DrainRunLoop();
    EXPECT_EQ(1, told);
    watcher.CheckForChangesInPasteboard(); // nothing new
    EXPECT_EQ(1, told);

    bool cleared = false;
    // The program's own copies count too, and the clearing plus three flavours make a single
    // notice.
    ClipboardBeginWrite(&cleared);
    PutClipboardText("own copy");
    DrainRunLoop();
    EXPECT_EQ(2, told);
}

// The inner scope ends with the notice still waiting in the run loop. Delivering it afterwards
// must not reach the destroyed watcher or its callback.
TEST_F(ClipboardTest, WatcherGoneBeforeTheNoticeIsNotCalled)
{
    int told = 0;
    {
        LCocoaPasteBoard watcher([&] { ++told; });
        watcher.ScheduleEventMonitorHandle();
        peer->CopyText(kUTTypeUTF8PlainText, "x");
    }
    DrainRunLoop();
    EXPECT_EQ(0, told);
}

} // namespace
