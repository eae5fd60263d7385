// The start screen's page headless, at 8 x 16 pixels per unit: the item
// lists per install theme, what Build makes, which views each width shows,
// and what the clicks count, write and send.

#include "core/settings/settings_store.h"
#include "editor/furniture/startscreen/start_screen_view.h"
#include "editor/furniture/startscreen/start_screen_widgets.h"
#include "image/processing/image_buffer.h"
#include "tests/audio/storage/storage_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/paint/widgets/button_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Runs a real start screen page without its window and checks its views by id, its item lists, and
// what clicks leave in the settings. TestPage fixes the unit size so that pixel results can be
// written as plain numbers. The fixture's Make builds the page and points its sink at two vectors,
// so a test makes the page first, then resizes or clicks, then reads the views, the vectors and
// the stored counters. Only the scrolling test gives the page a host window; the others call the
// page or its views directly. The last plain test needs no page and checks the size table alone.
class TestPage : public KRStartScreenView
{
public:
    int32_t UnitsToPixelsX(float u) override { return int32_t(std::lround(u * 8)); }
    int32_t UnitsToPixelsY(float u) override { return int32_t(std::lround(u * 16)); }
};

// The default is an empty text, so a setting that was never written cannot pass for "0" or "1".
std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

class StartScreenPage : public StorageFixture
{
protected:
    // With a host, the page lives in the host's paint control 2015 of
    // width x height pixels and makes its scroll bars first, as in the window.
    void Make(int32_t theme, std::vector<std::string> recent = {}, bool logo = true, RecordingWindow* host = nullptr,
              int32_t width = 1700, int32_t height = 800)
    {
        page = std::make_unique<TestPage>();
        // The page is entered in its handle table by hand here, and TearDown frees that entry
        // while the page still exists.
        page->handle = page->table->Register(page.get());
        if (host) {
            AddPaintControlHost(host, 2015);
            // The page is attached and its view given a size before OnCreate runs, so the scroll
            // bars are made inside a placed view.
            page->AttachToHost(host, 2015);
            host->PlaceSubview(page->adapter.view.get(), 0, 0, width, height);
            page->OnCreate();
        }
        // The list is captured by copy because the page keeps this function after Make has
        // returned. An index past the end gives an empty text, which the page takes as the end of
        // the recent files.
        page->readRecentEntry = [recent](int32_t i) {
            return i < int32_t(recent.size()) ? recent[size_t(i)] : std::string();
        };
        page->logoVariant = [logo] { return logo; };
        // The featured entries have to be in place before the item lists are filled, since the
        // tiles they become are appended there. A test therefore sets the fixture's list before it
        // calls Make.
        page->featured = featured;
        FillStartScreenItems(*page, theme, {});
        page->sizes = ComputeStartScreenSizes([&](float u) { return page->UnitsToPixelsX(u); },
                                              [&](float u) { return page->UnitsToPixelsY(u); }, width, height);
        // Both sinks only record, so a test sees the exact ids and their order, and no command is
        // carried out.
        page->sink.postCommand = [this](int32_t c) { commands.push_back(c); };
        page->sink.postMessage = [this](int32_t m) { messages.push_back(m); };
        page->bounds = {0, 0, float(width), float(height)};
        page->Build(width);
    }
    void TearDown() override
    {
        // The page goes first, because it detaches from a host that must still be there. Its
        // handle is freed before the object, as the table is reached through the page.
        if (page) {
            page->DetachFromHost();
            page->table->Free(page->handle);
            page.reset();
        }
        if (host) {
            if (host->IsAlive())
                host->DestroyWindow();
            host.reset();
        }
        // Work that the page or window left in the run loop is run here, so that it does not turn
        // up in a later test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        StorageFixture::TearDown();
    }
    LView* V(int32_t id) { return page->Child(id); }
    // A view can keep its visible flag while its bounds are empty, so both are asked. An id
    // without a view counts as not shown.
    bool Shown(int32_t id)
    {
        LView* v = V(id);
        return v && v->visible && !v->bounds.IsEmpty();
    }
    // Without a host nothing sends the page a size, so the bounds are set and the layout is called
    // by hand. The height stays at 800, which leaves the width as the only thing that changes.
    void Resize(int32_t width)
    {
        page->bounds = {0, 0, float(width), 800};
        page->Resize(page.get(), 0, 0, width, 800);
    }
    // Joins title and command, as in "Open File/1002", so one comparison covers the texts, the ids
    // and the order.
    std::vector<std::string> Titles(const std::list<KRStartScreenItem>& items)
    {
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(i.title + "/" + std::to_string(i.commandId));
        return out;
    }

    std::unique_ptr<TestPage> page;
    // Declared after the page, so plain destruction would end the window before the page that is
    // attached to it. TearDown resets the two in the other order for that reason.
    std::unique_ptr<RecordingWindow> host;
    std::list<KRStartScreenView::FeaturedCopy> featured;
    // Filled through the page's sink and kept when Make is called again, so a test that wants only
    // the latest clicks clears them first.
    std::vector<int32_t> commands, messages;
};

TEST_F(StartScreenPage, ItemListsFollowTheInstallTheme)
{
    featured = {{4066, "Reduce Vocals", "Remove vocals", 10, 11, 5}, {1001, "New File", "", 12, 13, 3}};
    Make(3);
    // The theme's own tile comes third, after the two general ones, and the featured entries
    // follow in the order they were given.
    EXPECT_EQ(Titles(page->actionItems),
              (std::vector<std::string>{"Open File/1002", "Start Recording/118", "Remove Noise/4079",
                                        "Reduce Vocals/4066", "New File/1001"}));
    EXPECT_EQ(Titles(page->tutorialItems),
              (std::vector<std::string>{"Introduction/13000", "Removing Noise/13020", "Editing Tutorial/13001",
                                        "Effects Tutorial/13002"}));
    EXPECT_EQ(Titles(page->guideItems),
              (std::vector<std::string>{"Mix another file to current file/12220", "Playback an audio file/12130",
                                        "Record audio from a microphone/12170",
                                        "Remove a section of audio from a file/12101",
                                        "Join one or more audio files together/12110",
                                        "Split a file into 2 or more other files/12120",
                                        "Edit an audio file by copying, cutting and pasting audio/12140",
                                        "Auto Trim Start and End/12260"}));
    // The second video place: the noise thumbnail, and its link.
    EXPECT_NE(V(13012), nullptr);
    EXPECT_EQ(V(13009), nullptr);
    auto* second = dynamic_cast<LViewLink*>(V(13020));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->linkText, "Removing Noise");

    Make(2);
    EXPECT_EQ(Titles(page->actionItems)[2], "Dereverb/4078");
    Make(15); // the flag is off
    // Index 2 is the place after Open File and Start Recording. The featured list is still set
    // from above, and its first entry now stands where theme 2 had Dereverb.
    EXPECT_EQ(Titles(page->actionItems)[2], "Reduce Vocals/4066");
}

TEST_F(StartScreenPage, ThemeOneShowsEqualizeSecond)
{
    Make(1);
    EXPECT_NE(V(13022), nullptr);
    auto* second = dynamic_cast<LViewLink*>(V(13021));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->linkText, "Equalize");
    // Index 3 is the last tutorial, where theme 3 has Effects Tutorial/13002.
    EXPECT_EQ(Titles(page->tutorialItems)[3], "Splitting Tutorial/13003");
    // Two compact thumbnails and the two extra links.
    EXPECT_NE(V(13015), nullptr);
    EXPECT_NE(V(13016), nullptr);
    EXPECT_NE(V(13013), nullptr);
    EXPECT_NE(V(13014), nullptr);
}

TEST_F(StartScreenPage, RecentFilesShowTheirNamesUpToTheFirstEmptyPlace)
{
    // Four entries for four cases: a plain path, a path that ends in a slash and so has no file
    // name, the empty entry that ends the list, and one behind it that must not appear.
    Make(0, {"/music/take one.wav", "/music/folder/", "", "/never/shown.wav"});
    auto* first = dynamic_cast<LViewLink*>(V(3000));
    auto* second = dynamic_cast<LViewLink*>(V(3001));
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->linkText, "take one.wav");
    EXPECT_STREQ(first->toolTip, "/music/take one.wav");
    // An empty name is not an empty entry: the link is still made, with no text, and the list goes
    // on to the next place.
    EXPECT_STREQ(second->linkText, "");
    EXPECT_EQ(V(3002), nullptr);
    EXPECT_EQ(V(3003), nullptr);
    EXPECT_NE(V(2002), nullptr);
    EXPECT_STREQ(dynamic_cast<LViewLink*>(V(2004))->linkText, "Open other files...");

    // Link ids count up from 3000, so 3001 is entry 1. The click leaves the whole path in
    // recentPath and sends only message 501, so the receiver has to take the path from the page.
    page->OnViewCommand(3001);
    EXPECT_EQ(page->recentPath, "/music/folder/");
    EXPECT_EQ(messages, (std::vector<int32_t>{501}));
    EXPECT_EQ(Setting("UsageStats", "SSRecent"), "1");

    Make(0);
    // Without recent files view 2002 is not made at all, and the link below changes its wording,
    // as there are no "other" files to speak of.
    EXPECT_EQ(V(2002), nullptr);
    EXPECT_EQ(V(3000), nullptr);
    EXPECT_STREQ(dynamic_cast<LViewLink*>(V(2004))->linkText, "Open a file...");
}

TEST_F(StartScreenPage, WidthsShowTheirColumns)
{
    Make(0);
    int32_t t1, t2, t3;
    page->Breakpoints(&t1, &t2, &t3);
    // With these numbers the breakpoints are 920, 1402 and 1602. They are asserted because the
    // table below is built on them.
    ASSERT_EQ(t1, 520 + 400);
    ASSERT_EQ(t2, t1 + 402 + 80);
    ASSERT_EQ(t3, t2 + 200);

    struct Case
    {
        // Each breakpoint is tried at its own value and one pixel below, which shows that it
        // belongs to the wider form: 919 has the tiles alone, 920 adds the help and the pictures.
        int32_t width;
        bool tiles, help, pictures, left, panel, logo, thirdVideo, compact;
    } cases[] = {
        {t1 - 1, true, false, false, false, false, false, false, true},
        {t1, true, true, true, false, false, false, false, true},
        {t2 - 1, true, true, true, false, false, false, false, true},
        {t2, true, true, true, true, true, false, false, true},
        {t3 - 1, true, true, true, true, true, false, false, true},
        {t3, true, true, true, true, true, true, true, false},
        {t1 - 1, true, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        Resize(c.width);
        SCOPED_TRACE("width " + std::to_string(c.width));
        EXPECT_EQ(Shown(1002), c.tiles);
        EXPECT_EQ(Shown(118), c.tiles);
        EXPECT_EQ(Shown(2013), c.help);
        EXPECT_EQ(Shown(2019), c.pictures);
        EXPECT_EQ(Shown(2001), c.left);
        EXPECT_EQ(Shown(2011), c.left);
        EXPECT_EQ(Shown(2016), c.panel);
        EXPECT_EQ(Shown(2014), c.logo);
        EXPECT_EQ(Shown(13010), c.thirdVideo);
        EXPECT_EQ(Shown(13002), c.thirdVideo); // its link
        // This one shows at every width, while the compact thumbnail below gives way to the third
        // video at the last breakpoint.
        EXPECT_EQ(Shown(13008), true);
        EXPECT_EQ(Shown(13015), c.compact);
    }
}

TEST_F(StartScreenPage, TheLogoFollowsItsVariant)
{
    Make(0, {}, false);
    // 3000 is far past the last breakpoint, so only the variant can be what hides the logo. View
    // 2012 shows in that form.
    Resize(3000);
    EXPECT_FALSE(V(2014)->visible);
    EXPECT_TRUE(Shown(2012));
}

TEST_F(StartScreenPage, TilesStackFromTheTopAtTheirSize)
{
    Make(0);
    Resize(3000);
    const KRStartScreenSizes& s = page->sizes;
    LView* open = V(1002);
    LView* record = V(118);
    EXPECT_EQ(open->bounds.y1, 0);
    EXPECT_EQ(open->bounds.Height(), s.tileHeight);
    EXPECT_EQ(open->bounds.Width(), s.tileWidth);
    EXPECT_EQ(record->bounds.y1, s.tileHeight);
    // Left of the tiles: the blue column and its gaps.
    EXPECT_EQ(open->bounds.x1, 34 + 402 + 34 + 34);
    // No featured entries are set here, so the tile part of the height is just the two tiles, 1002
    // and 118.
    EXPECT_EQ(page->contentHeight, s.videoStripHeight + 85 + s.pictureHeight + 2 * s.tileHeight + s.topMargin);
}

TEST_F(StartScreenPage, ClicksCountAndSend)
{
    // Tiles 1001, 4001 and 1007 come from the featured list. Of these, 4001 neither counts nor
    // posts when clicked.
    featured = {{1001, "New File", "", 12, 13, 3}, {4001, "Other", "", 12, 13, 2}, {1007, "CD", "", 1, 1, 1}};
    Make(0);
    struct Case
    {
        int32_t id;
        const char* counter; // null: none
        bool posted;
    } cases[] = {
        {1001, "SSBlank", true}, {4001, nullptr, false}, {1007, "SSCDLoad", true}, {1002, "SSOpen2", true},
        {118, "SSRecord", true}, {12220, "SSAss220", true}, {13010, "SSVidFx", true}, {13005, "SSVidMore", true},
        {13022, nullptr, true}, {2019, nullptr, false}, {5000, nullptr, false},
    };
    for (const Case& c : cases) {
        // Commands are cleared for each case, so an id that should post nothing is compared with
        // an empty list. The counters are not reset, but no two cases share one, so "1" means that
        // the single click counted once.
        commands.clear();
        page->OnViewCommand(c.id);
        SCOPED_TRACE(c.id);
        if (c.counter)
            EXPECT_EQ(Setting("UsageStats", c.counter), "1");
        EXPECT_EQ(commands, c.posted ? std::vector<int32_t>{c.id} : std::vector<int32_t>{});
    }
    page->OnViewCommand(2004);
    page->OnViewCommand(2013);
    // The messages were not cleared during the loop, so this also shows that none of the ids in
    // the table sent one. These two links send messages instead of commands of their own.
    EXPECT_EQ(messages, (std::vector<int32_t>{503, 504}));
    EXPECT_EQ(Setting("UsageStats", "SSOpen1"), "1");
    EXPECT_EQ(Setting("UsageStats", "SSHelp"), "1");
}

TEST_F(StartScreenPage, TheCheckBoxWritesTheSettingOnEveryClick)
{
    Make(0);
    // The check box belongs to the left column, which shows only from the second breakpoint on.
    Resize(3000);
    auto* box = dynamic_cast<LViewCheckBox*>(V(2011));
    ASSERT_NE(box, nullptr);
    auto click = [&] {
        LTypedValue down = LTypedValue::Point(viewmsg::kLButtonDown, 2, 2);
        box->OnInput(down);
        LTypedValue up = LTypedValue::Point(viewmsg::kLButtonUp, 2, 2);
        box->OnInput(up);
    };
    click();
    EXPECT_TRUE(box->checked);
    // The setting is the reverse of the box: ticked writes "0", which is the start screen not
    // shown, and unticked writes "1".
    EXPECT_EQ(Setting("Settings", "ShowStartScreen"), "0");
    click();
    EXPECT_FALSE(box->checked);
    EXPECT_EQ(Setting("Settings", "ShowStartScreen"), "1");
    // A double click sends again without toggling.
    LTypedValue dbl = LTypedValue::Point(viewmsg::kLButtonDblClk, 2, 2);
    // The setting already holds "1" from the last click, so a marker is written over it. Reading
    // "1" afterwards proves that the double click wrote it again.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "x");
    box->OnInput(dbl);
    EXPECT_FALSE(box->checked);
    EXPECT_EQ(Setting("Settings", "ShowStartScreen"), "1");
}

TEST_F(StartScreenPage, AScrolledPageRepaintsShowsTipsAndTakesClicksWhereItsContentShows)
{
    // The tip is checked in screen coordinates further down, so the screen's size and scale are
    // fixed before the window opens.
    platform::headless::SetScreens({1920, 1080}, 1.0);
    host = std::make_unique<RecordingWindow>();
    host->Open({100, 100, 600, 300});
    // Narrow (below the first breakpoint) and lower than its content.
    Make(0, {}, true, host.get(), 600, 300);
    page->Resize(page.get(), 0, 0, 600, 300);
    // Asserted, because a page that fits its window would have nothing to scroll and the checks
    // below would mean nothing.
    ASSERT_GT(page->contentHeight, 300);
    ASSERT_TRUE(page->vBarShown) << "a narrow page scrolls";
    EXPECT_EQ(page->GetScrollOffsetY(), 0);

    // The wheel turned towards the user moves the content up.
    page->adapter.OnMouseWheel(100, 100, -120);
    // The offset is zero at the top and negative when scrolled down. It is added to a content
    // position to get the place in the view: content y 100 with offset -40 shows at 60.
    const int32_t offset = page->contentOffsetY;
    ASSERT_LT(offset, 0) << "the wheel did not scroll the page";
    EXPECT_EQ(page->GetScrollOffsetY(), offset);

    // A tile's repaint lands where it shows, and the host hears of it first.
    LView* tile = V(118);
    ASSERT_NE(tile, nullptr);
    // Drops what is still waiting to be painted and the log so far, so that the rectangle and the
    // first log entry below come from this one Invalidate.
    page->adapter.view->SetNeedsDisplay(false);
    host->log.clear();
    tile->Invalidate();
    const platform::Rect dirty = page->adapter.view->DirtyRect();
    const int32_t offsetX = page->contentOffsetX;
    EXPECT_EQ(page->GetScrollOffsetX(), offsetX);
    // The tile's position is cut to whole pixels before the offset is added, and the expected
    // value is formed in the same order.
    EXPECT_EQ(dirty.y, double(int32_t(tile->bounds.y1) + offset));
    EXPECT_EQ(dirty.x, double(int32_t(tile->bounds.x1) + offsetX));
    ASSERT_FALSE(host->log.empty());
    EXPECT_EQ(host->log.front(), "command 2015");

    // A tip for a content point shows at that point's place on the screen.
    int sx = 0, sy = 0;
    host->GetViewScreenPosition(page->adapter.view.get(), &sx, &sy);
    const int32_t tipY = int32_t(tile->bounds.y1);
    page->ShowToolTip("tip", 10, tipY);
    LCocoaTooltipImpl* tip = GetTipWindow(&page->toolTip);
    ASSERT_NE(tip, nullptr);
    // The tip's place is the view's position on the screen, plus the content point, plus the
    // scroll offset. The conversion takes a rectangle, so the point is passed as one pixel.
    const platform::Rect at = ConvertPixelsToScreenRect(
        LRectangle{sx + 10 + offsetX, sy + tipY + offset, sx + 11 + offsetX, sy + tipY + offset + 1});
    EXPECT_EQ(tip->nsPoint.x, at.x);
    EXPECT_EQ(tip->nsPoint.y, at.y);
    page->HideToolTip();

    // A click where the tile shows now is the tile's.
    commands.clear();
    const int32_t cx = int32_t((tile->bounds.x1 + tile->bounds.x2) / 2) + offsetX;
    const int32_t cy = int32_t((tile->bounds.y1 + tile->bounds.y2) / 2) + offset;
    // The middle of the tile must still be below the top edge, or the click would land outside the
    // view.
    ASSERT_GT(cy, 0);
    page->adapter.OnLButtonDown(cx, cy);
    page->adapter.OnLButtonUp(cx, cy);
    // Exactly one entry: the press and the release together send the tile's command once.
    EXPECT_EQ(commands, std::vector<int32_t>{118});

    // Taller than its content: a narrow page keeps its vertical bar, a wide
    // one drops it and returns to the top.
    struct Case
    {
        float width;
        bool bar;
    } cases[] = {{600, true}, {3000, false}};
    // The first case starts from the page as the wheel left it, so the offset of 0 is a real
    // return to the top.
    for (const Case& c : cases) {
        page->bounds = {0, 0, c.width, 3000};
        page->Resize(page.get(), 0, 0, int32_t(c.width), 3000);
        EXPECT_EQ(page->vBarShown, c.bar) << c.width;
        EXPECT_EQ(page->contentOffsetY, 0) << c.width;
    }
}

TEST(StartScreenSizes, FactorsAreClampedAndTheTableFollowsTheUnits)
{
    struct Case
    {
        double in, out;
    } cases[] = {{0.5, 0.75}, {0.75, 0.75}, {0.76, 0.76}, {1.0, 1.0}, {1.25, 1.25}, {2.0, 1.25}, {NAN, 0.75}};
    // Factors stay between 0.75 and 1.25, and values inside, such as 0.76, pass unchanged. NaN
    // compares false with everything, so it needs a defined result, and that is the lower bound.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ClampStartScreenFactor(c.in), c.out) << c.in;

    auto X = [](float u) { return int32_t(std::lround(u * 8)); };
    auto Y = [](float u) { return int32_t(std::lround(u * 16)); };
    // X(230.33) = 1843, Y(44.23) = 708: a 1843 x 708 area is factor 1 both ways.
    KRStartScreenSizes s = ComputeStartScreenSizes(X, Y, 1843, 708);
    EXPECT_EQ(s.tileHeight, 81);      // Y(5.05) = 80.8
    EXPECT_EQ(s.pictureHeight, 96);   // Y(6)
    EXPECT_EQ(s.topMargin, 36);       // Y(2.25)
    EXPECT_EQ(s.tileWidth, 400);      // X(50)
    EXPECT_EQ(s.thumbnailWidth, 260); // X(32.55) = 260.4
    EXPECT_EQ(s.videoStripHeight, 132);
    EXPECT_EQ(s.checkFontSize, 14); // Y(0.9) = 14.4
    // Twice as wide, half as high: sX 1.25, sY 0.75.
    s = ComputeStartScreenSizes(X, Y, 3686, 354);
    EXPECT_EQ(s.tileWidth, 500);
    EXPECT_EQ(s.pictureHeight, 72);
    EXPECT_EQ(s.tileHeight, 81);
}


// A picture named by a path past 259 bytes loads from that path, not from a
// cut one.
TEST_F(StartScreenPage, APictureLoadsFromItsWholePath)
{
    Make(3);
    auto* picture = dynamic_cast<KRStartScreenImage*>(V(2019));
    ASSERT_NE(picture, nullptr);
    // Three nested folders of 100 letters each bring the path past 300 bytes whatever the root is,
    // while each single name stays short enough for common file systems. They are made one by one,
    // as mkdir creates only the last part of a path.
    std::string folder = root_;
    for (char c : {'p', 'q', 'r'}) {
        folder += "/" + std::string(100, c);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    }
    const std::string path = folder + "/red.ppm";
    ASSERT_GT(path.size(), 300u);
    // A binary PPM: the header gives 2 x 2 pixels with a maximum of 255, then come four red pixels
    // of three bytes, 12 bytes in all.
    std::vector<uint8_t> ppm = {'P', '6', '\n', '2', ' ', '2', '\n', '2', '5', '5', '\n'};
    for (int i = 0; i < 4; ++i)
        ppm.insert(ppm.end(), {255, 0, 0});
    WriteBytes(path, ppm);
    // The event carries the bare address of the text, so the path must stay alive and unchanged
    // until HandleEvent returns.
    LTypedValue set(viewmsg::kSetImagePath, uint64_t(reinterpret_cast<uintptr_t>(path.c_str())), 0);
    EXPECT_EQ(picture->HandleEvent(set), viewmsg::kHandled);
    // Asserted before the image is read through its pointer. The width of 2 then matches the file
    // just written.
    ASSERT_TRUE(picture->picture.Usable());
    EXPECT_EQ(picture->picture.image->format.width, 2);
}

} // namespace
