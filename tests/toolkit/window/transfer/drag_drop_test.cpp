// Drops on a toolkit window through the model's drag session (what the
// headless and GTK backends drive): the drag-and-drop handler, the drop
// target's gate and feedback, file lists, typed data and file URLs.

#include "toolkit/window/transfer/drag_drop.h"

#include "platform/ui/drag_drop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// This type has no ready-made constant like kFlavorTypeHFS, so the tests get its code from
// GetFlavorCode.
constexpr const char kRegionType[] = "com.orvosoftware.klangor.region";

// A drag of items, each a list of {type, bytes}.
using Flavor = std::pair<std::string, std::string>;
using ItemList = std::vector<std::vector<Flavor>>;

// Pasteboard item numbers start at 1, so items[0] becomes item 1. Each flavour goes in with its
// explicit byte count, which lets a value hold zero bytes. An item without flavours puts nothing
// on the pasteboard.
platform::Ref<platform::DraggingInfo> MakeDrag(const ItemList& items, bool fromUs)
{
    auto pasteboard = platform::Pasteboard::Create();
    for (size_t i = 0; i < items.size(); ++i)
        for (const auto& [type, bytes] : items[i])
            pasteboard->PutItemFlavor(i + 1, type, bytes.data(), bytes.size());
    // The source allows both copy and move, so the kDragOperationCopy the tests expect is the
    // receiving side's choice, not the only operation on offer.
    return platform::MakeRef<platform::DraggingInfo>(pasteboard, fromUs,
                                             platform::kDragOperationCopy | platform::kDragOperationMove);
}

ItemList FileItems(const std::vector<std::string>& paths)
{
    ItemList items;
    for (const std::string& p : paths)
        items.push_back({{platform::uti::kFileURL, platform::FileURLFromPath(p)}});
    return items;
}

// Paths pile up over all drops this handler gets, so a test that compares the whole list needs a
// fresh handler or a single drop.
struct FileListHandler : LDragDropHandler
{
    std::vector<std::string> paths;
    int drops = 0;
    void OnDragDrop(const LDragDropInfo& drop) override
    {
        // Counted before the files are looked at, so a drop that yields no path still shows up
        // here.
        ++drops;
        LDraggedFileIterator files;
        files.Init(drop);
        // HasPath has to be asked before the first path is read, because a drop may yield no file
        // at all, as the promise test below shows. Next moves on and ends the loop when it returns
        // false.
        for (bool more = files.HasPath(); more; more = files.Next())
            paths.push_back(files.path);
    }
};

// Logs the calls with their points and copies the contents out of a drop, so that a test can
// compare both after the drag is over.
struct RecordingTarget : LDropTarget
{
    using LDropTarget::LDropTarget;
    std::vector<std::string> log;
    std::vector<std::string> files;
    std::string bytes;
    // Stays 0 until a drop arrives.
    uint32_t droppedFlavor = 0;
    bool keepData = false;
    // Owned by this target once set.
    LDropData* kept = nullptr;

    void OnDragEnter(const LPoint* p) override { log.push_back(Where("enter", p)); }
    void OnDragOver(const LPoint* p) override { log.push_back(Where("over", p)); }
    void OnDragLeave() override { log.push_back("leave"); }
    // The data comes by address so that the target can take it over: an untouched *data stays with
    // the caller, while a nulled one belongs to the target.
    void OnDrop(uint32_t flavor, const LPoint* p, LDropData** data) override
    {
        log.push_back(Where("drop", p));
        droppedFlavor = flavor;
        // A dynamic_cast gives null for another type as well as for a null pointer, so both probes
        // can run on whatever arrives.
        if (auto* names = dynamic_cast<LDropFileNames*>(*data))
            for (auto* n = names->head; n; n = n->next)
                files.push_back(n->path);
        // Passing the size keeps zero bytes; assigning from the pointer alone would stop at the
        // first one.
        if (auto* typed = dynamic_cast<LDropFlavorData*>(*data))
            bytes.assign(reinterpret_cast<const char*>(typed->data), typed->size);
        if (keepData) {
            // The pointer is saved before the caller's copy is cleared; in the other order the
            // object would be lost.
            kept = *data;
            *data = nullptr;
        }
    }
    static std::string Where(const char* what, const LPoint* p)
    {
        return std::string(what) + " " + std::to_string(p->x) + "," + std::to_string(p->y);
    }
    ~RecordingTarget() override { delete kept; }
};

class DragDropTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so the window lives entirely inside
        // the base fixture's lifetime.
        ToolkitUi::SetUp();
        // At() subtracts from this height of 300, so the two numbers must change together. At(10,
        // 12) gives the base point (10, 288), which a target reports as 10,12 again.
        window.Open({100, 100, 400, 300});
        // A borrowed pointer: the window holds the view, so content is of no use after
        // DestroyWindow.
        content = static_cast<LCocoaViewBase*>(window.view.get());
    }
    void TearDown() override
    {
        // Handlers and targets are locals of the test bodies and have ended by now. The view lets
        // go of them before the window is destroyed.
        content->SetDropTarget(nullptr);
        content->SetDragDropHandler(nullptr);
        window.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // A point of the content view (y down) in the window's base space.
    platform::Point At(double x, double y) const { return {x, 300 - y}; }

    RecordingWindow window;
    LCocoaViewBase* content = nullptr;
};

// The first Move brings the drag into the window and the second moves within it; both must offer a
// copy before the drop is made.
TEST_F(DragDropTest, DroppedFilesReachTheHandlerInItemOrder)
{
    FileListHandler handler;
    content->SetDragDropHandler(&handler);
    // A space, non-ASCII letters and a # all need escaping in a URL, so these names also check the
    // way to a file URL and back.
    ItemList items = FileItems({"/music/take one.wav", "/music/Grüße #2.aiff"});
    // Puts a text item in second place, which makes the files items 1 and 3. The iterator has to
    // step over item 2 and not stop there.
    items.insert(items.begin() + 1, {Flavor{platform::uti::kUTF8PlainText, "just text"}});
    platform::DragSession drag(MakeDrag(items, false));
    EXPECT_EQ(platform::kDragOperationCopy, drag.Move(window.nsWindow.get(), At(20, 20)));
    EXPECT_EQ(platform::kDragOperationCopy, drag.Move(window.nsWindow.get(), At(30, 25)));
    EXPECT_TRUE(drag.Drop());
    EXPECT_EQ(1, handler.drops);
    EXPECT_EQ((std::vector<std::string>{"/music/take one.wav", "/music/Grüße #2.aiff"}), handler.paths);
}

TEST_F(DragDropTest, LongPathsArriveWholeOnBothRoutes)
{
    // Two files whose paths agree in their first 300 bytes: a cut path would
    // name the wrong file, or one that does not exist.
    std::string folder = "/music/" + std::string(293, 'd') + "/";
    std::vector<std::string> paths = {folder + "take one.wav", folder + "take two.wav",
                                      "/" + std::string(5000, 'p') + ".wav"};
    FileListHandler handler;
    content->SetDragDropHandler(&handler);
    {
        platform::DragSession drag(MakeDrag(FileItems(paths), false));
        // The session needs a Move over the window first, since Drop lands at the point of the
        // last Move.
        drag.Move(window.nsWindow.get(), At(20, 20));
        EXPECT_TRUE(drag.Drop());
    }
    EXPECT_EQ(paths, handler.paths);
    // The handler goes before the target is set, so the second half can only pass through the drop
    // target.
    content->SetDragDropHandler(nullptr);

    RecordingTarget target(&window, kFlavorTypeHFS);
    content->SetDropTarget(&target);
    platform::RegisterDragTypes(content, {platform::uti::kFileURL});
    platform::DragSession drag(MakeDrag(FileItems(paths), false));
    drag.Move(window.nsWindow.get(), At(20, 20));
    EXPECT_TRUE(drag.Drop());
    // The target's list is built from the front, so the last path dragged comes out first.
    EXPECT_EQ((std::vector<std::string>{paths[2], paths[1], paths[0]}), target.files);
}

TEST_F(DragDropTest, WithoutAHandlerOrTargetNothingIsOffered)
{
    FileListHandler handler;
    content->SetDragDropHandler(&handler);
    // Setting a handler registers these types by itself, and clearing it takes them away again.
    // The tests with a drop target call RegisterDragTypes themselves.
    EXPECT_EQ((std::vector<std::string>{platform::uti::kFileURL, kPasteboardTypeFilePromise}),
              platform::RegisteredDragTypes(content));
    content->SetDragDropHandler(nullptr);
    EXPECT_TRUE(platform::RegisteredDragTypes(content).empty());
    // With no type registered the view gives no answer to the drag, so the Drop that follows is
    // refused too.
    platform::DragSession drag(MakeDrag(FileItems({"/a.wav"}), false));
    EXPECT_EQ(platform::kDragOperationNone, drag.Move(window.nsWindow.get(), At(20, 20)));
    EXPECT_FALSE(drag.Drop());
    EXPECT_EQ(0, handler.drops);
}

TEST_F(DragDropTest, FileTargetTakesFilesFromOtherProgramsWithFeedback)
{
    RecordingTarget target(&window, kFlavorTypeHFS);
    content->SetDropTarget(&target);
    platform::RegisterDragTypes(content, {platform::uti::kFileURL});
    platform::DragSession drag(MakeDrag(FileItems({"/x/c.wav", "/x/A.wav", "/x/b.wav"}), false));
    EXPECT_EQ(platform::kDragOperationCopy, drag.Move(window.nsWindow.get(), At(10, 12)));
    // A second Move inside the same window has to arrive as "over", not as another "enter".
    EXPECT_EQ(platform::kDragOperationCopy, drag.Move(window.nsWindow.get(), At(11, 13)));
    EXPECT_TRUE(drag.Drop());
    EXPECT_EQ((std::vector<std::string>{"enter 10,12", "over 11,13", "drop 11,13"}), target.log);
    EXPECT_EQ(kFlavorTypeHFS, target.droppedFlavor);
    // Each path goes in front of the list.
    EXPECT_EQ((std::vector<std::string>{"/x/b.wav", "/x/A.wav", "/x/c.wav"}), target.files);
    EXPECT_EQ(nullptr, target.pasteboard); // released at the end of the drag
}

TEST_F(DragDropTest, TypedDataFromInsideTheProgramReachesItsTarget)
{
    RecordingTarget target(&window, GetFlavorCode(kRegionType));
    target.keepData = true;
    content->SetDropTarget(&target);
    platform::RegisterDragTypes(content, {kRegionType});
    // The wanted type sits in item 2, behind a text item, so the target must search past item 1.
    // The length 4 keeps the zero byte in the middle, where a plain literal would be cut after two
    // bytes.
    ItemList items = {{Flavor{platform::uti::kUTF8PlainText, "label"}},
                      {Flavor{kRegionType, std::string("\1\2\0\3", 4)}}};
    platform::DragSession drag(MakeDrag(items, true));
    EXPECT_EQ(platform::kDragOperationCopy, drag.Move(window.nsWindow.get(), At(5, 6)));
    // Already set after the Move: the item is chosen while the drag hovers, and it counts from 1.
    EXPECT_EQ(2u, target.itemIndex);
    EXPECT_TRUE(drag.Drop());
    EXPECT_EQ(GetFlavorCode(kRegionType), target.droppedFlavor);
    EXPECT_EQ(std::string("\1\2\0\3", 4), target.bytes);
    ASSERT_NE(nullptr, target.kept); // taken by the handler, not deleted under it
    EXPECT_EQ(4u, static_cast<LDropFlavorData*>(target.kept)->size);
}

// The type matches and is registered, as in the test above; just the fromUs flag differs. That
// alone must close the target, without so much as an "enter" in its log.
TEST_F(DragDropTest, TypedTargetIsClosedToOtherPrograms)
{
    RecordingTarget target(&window, GetFlavorCode(kRegionType));
    content->SetDropTarget(&target);
    platform::RegisterDragTypes(content, {kRegionType});
    platform::DragSession drag(MakeDrag({{Flavor{kRegionType, "data"}}}, false));
    EXPECT_EQ(platform::kDragOperationNone, drag.Move(window.nsWindow.get(), At(5, 6)));
    EXPECT_FALSE(drag.Drop());
    EXPECT_TRUE(target.log.empty());
}

TEST_F(DragDropTest, TargetRefusesWhatItDoesNotAccept)
{
    RecordingTarget target(&window, kFlavorTypeHFS);
    content->SetDropTarget(&target);
    // Plain text conforms to kData, so the drag gets as far as the target and the refusal is the
    // target's own. Registering kFileURL would have stopped the drag earlier and tested nothing
    // here.
    platform::RegisterDragTypes(content, {platform::uti::kData});
    platform::DragSession drag(MakeDrag({{Flavor{platform::uti::kUTF8PlainText, "text, no files"}}}, false));
    EXPECT_EQ(platform::kDragOperationNone, drag.Move(window.nsWindow.get(), At(5, 6)));
    EXPECT_FALSE(drag.Drop());
    // Never entered nor dropped; the refused drag still ends with a leave.
    EXPECT_EQ((std::vector<std::string>{"leave"}), target.log);
    EXPECT_EQ(nullptr, target.pasteboard);
}

TEST_F(DragDropTest, LeavingTellsTheTargetAndForgetsTheDrag)
{
    RecordingTarget target(&window, kFlavorTypeHFS);
    content->SetDropTarget(&target);
    platform::RegisterDragTypes(content, {platform::uti::kFileURL});
    platform::DragSession drag(MakeDrag(FileItems({"/a.wav"}), false));
    drag.Move(window.nsWindow.get(), At(5, 6));
    ASSERT_NE(nullptr, target.pasteboard);
    // A null window stands for the pointer leaving. The target must then drop both its pasteboard
    // and its current flavour, or the next drag would start with old state.
    drag.Move(nullptr, {});
    EXPECT_EQ((std::vector<std::string>{"enter 5,6", "leave"}), target.log);
    EXPECT_EQ(nullptr, target.pasteboard);
    EXPECT_EQ(0u, target.currentFlavor);
}

// At scale 2 the point 10.75 becomes 21.5 and gives 21, so fractions are cut and not rounded. For
// y, At() turns 20.5 into 279.5, the target flips it back to 20.5, and doubling gives 41.
TEST_F(DragDropTest, DropPointIsInBackingPixels)
{
    platform::headless::SetScreens({1920, 1080}, 2.0);
    RecordingTarget target(&window, kFlavorTypeHFS);
    auto info = MakeDrag(FileItems({"/a.wav"}), false);
    info->SetLocation(window.nsWindow.get(), At(10.75, 20.5));
    LPoint p = target.DropPoint(*info);
    EXPECT_EQ(21, p.x);
    EXPECT_EQ(41, p.y);
    // Without a window there is no space to convert into, and the point falls back to 0,0.
    RecordingTarget orphan(nullptr, kFlavorTypeHFS);
    p = orphan.DropPoint(*info);
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(0, p.y);
}

TEST_F(DragDropTest, PromiseDragsAreNotAvailable)
{
    LStringListTemplate<char> files;
    // An entry from before the call, there to show that the list is emptied even though no file is
    // received.
    files.Add("/stale");
    // The item carries a real file URL beside the promise. The drop is accepted all the same, but
    // neither flavour may turn into a path.
    auto info = MakeDrag(
        {{Flavor{kPasteboardTypeFilePromise, "file:///tmp/x"}, Flavor{platform::uti::kFileURL, "file:///tmp/x"}}},
        false);
    EXPECT_EQ(2, ReceivePromisedFiles(info.get(), content, &files));
    EXPECT_EQ(0u, files.Count());
    FileListHandler handler;
    content->SetDragDropHandler(&handler);
    platform::DragSession drag(info);
    drag.Move(window.nsWindow.get(), At(5, 6));
    EXPECT_TRUE(drag.Drop());
    EXPECT_TRUE(handler.paths.empty()); // no file is made up for a promise
}

TEST(DropFlavors, RegistryHandsOutOneCodePerType)
{
    uint32_t a = GetFlavorCode("com.example.first");
    uint32_t b = GetFlavorCode("com.example.second");
    // Zero has to stay free, because currentFlavor uses it for "no flavour".
    EXPECT_NE(0u, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, GetFlavorCode("com.example.first"));
    EXPECT_STREQ("com.example.second", GetFlavorUTI(b));
    // A code that was not handed out gives null, so callers have to check before using the name.
    EXPECT_EQ(nullptr, GetFlavorUTI(0x7FFFFFF0u));
}

TEST(DropFlavors, ReadsTheFirstConformingFlavourOfAnItem)
{
    auto pb = platform::Pasteboard::Create();
    pb->PutItemFlavor(1, platform::uti::kRTF, "{\\rtf1}", 7);
    pb->PutItemFlavor(1, platform::uti::kUTF16PlainText, "h\0i\0", 4);
    pb->PutItemFlavor(1, platform::uti::kUTF8PlainText, "hi", 2);
    LVector<uint8_t> out;
    // RTF comes first in the item but is not plain text, so the search goes on to the UTF-16
    // flavour. Its 4 bytes, against 2 for UTF-8, tell which one was taken.
    ASSERT_TRUE(ReadPasteboardFlavor(pb.get(), 1, platform::uti::kPlainText, &out, false));
    EXPECT_EQ(4u, out.Count());
    // With the last argument true, no output vector is needed.
    EXPECT_TRUE(ReadPasteboardFlavor(pb.get(), 1, platform::uti::kText, nullptr, true));
    // A type the item lacks, an item number past the end and a null pasteboard all have to return
    // false.
    EXPECT_FALSE(ReadPasteboardFlavor(pb.get(), 1, platform::uti::kFileURL, &out, false));
    EXPECT_FALSE(ReadPasteboardFlavor(pb.get(), 2, platform::uti::kText, &out, false));
    EXPECT_FALSE(ReadPasteboardFlavor(pb.get(), 1, "", &out, false));
    EXPECT_FALSE(ReadPasteboardFlavor(nullptr, 1, platform::uti::kText, &out, false));
}

TEST(DropFileNamesList, SortsPathsIgnoringCase)
{
    LDropFileNames names;
    // Adding to the front leaves c, A, b, so Sort has real work to do.
    for (const char* p : {"b", "A", "c"})
        names.AddFront(p);
    names.Sort();
    std::vector<std::string> order;
    for (auto* n = names.head; n; n = n->next)
        order.push_back(n->path);
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c"}), order);
    std::string longPath = "/" + std::string(4000, 'x');
    names.AddFront(longPath.c_str());
    EXPECT_EQ(longPath, names.head->path);
}

TEST(DropFileUrls, OnlyLocalFileUrlsGivePaths)
{
    struct Case
    {
        const char* url;
        const char* path;
    };
    // An empty path means the URL was refused. Escapes are decoded as UTF-8 bytes, localhost
    // counts as this machine, and a trailing line break is dropped. A cut escape or an encoded
    // zero byte refuses the whole URL, where a shortened path could name another file.
    const Case cases[] = {
        {"file:///tmp/a%20b.wav", "/tmp/a b.wav"},
        {"file://localhost/music/x.aiff", "/music/x.aiff"},
        {"file:///tmp/line.wav\r\n", "/tmp/line.wav"},
        {"file:///tmp/%C3%BC.wav", "/tmp/ü.wav"},
        {"file://otherhost/tmp/a.wav", ""},
        {"http://example.com/a.wav", ""},
        {"file:///tmp/cut%2", ""},
        {"file:///tmp/nul%00.wav", ""},
        {"file://", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path, platform::FilePathFromURL(c.url)) << c.url;
    // Unescaped, # would start a fragment, ? a query and % an escape, so the round trip holds only
    // if FileURLFromPath escapes them all.
    const std::string odd = "/tmp/ü b#%?.wav";
    EXPECT_EQ(odd, platform::FilePathFromURL(platform::FileURLFromPath(odd)));
}

TEST(DragSourceData, AnswersEveryTypeWithItsBytes)
{
    LDragSourceDataProvider provider("\x10\x20\x30", 3);
    auto pb = platform::Pasteboard::Create();
    // No bytes are given here: the flavour is only promised, and the keeper below supplies it when
    // somebody reads it.
    pb->PutItemFlavor(1, kRegionType, nullptr, 0);
    // The keeper holds the provider by reference. The provider is declared before the pasteboard
    // and therefore outlives it.
    pb->SetPromiseKeeper([&](platform::Pasteboard& p, const std::string& type) {
        provider.ProvideDataForType(p, 1, type.c_str());
        return 0;
    });
    std::vector<uint8_t> out;
    ASSERT_EQ(platform::kPasteboardOk, pb->CopyItemFlavorData(1, kRegionType, &out));
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x20, 0x30}), out);
}

} // namespace
