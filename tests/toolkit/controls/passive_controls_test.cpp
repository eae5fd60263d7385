// Links and image controls on the headless backend: addresses, colours, what
// a press does, and the size an image control takes.

#include "platform/graphics/colour.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursor.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/paint/gui_image.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(LinkAddress, EscapesWhatMayNotStandInAnAddressAndKeepsTheReserved)
{
    struct Case
    {
        const char* text;
        const char* address;
    } cases[] = {
        {"http://example.org/a b", "http://example.org/a%20b"},
        {"http://example.org/!*'\"();:@&=+$,/?%#[]", "http://example.org/!*'\"();:@&=+$,/?%#[]"},
        {"http://example.org/-._~AZaz09", "http://example.org/-._~AZaz09"},
        {"http://example.org/<x>{y}|\\^`", "http://example.org/%3Cx%3E%7By%7D%7C%5C%5E%60"},
        {"http://example.org/gr\xC3\xBC\xC3\x9F", "http://example.org/gr%C3%BC%C3%9F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeLinkAddress(c.text), c.address) << c.text;
}

TEST(LinkColours, ByAppearanceAndState)
{
    platform::Colour grey = platform::GetSystemColour(platform::SystemColour::DisabledText);
    struct Case
    {
        bool dark, enabled;
        int r, g, b;
    } cases[] = {
        {false, true, 0, 0, 238},
        {true, true, 141, 178, 229},
        {true, false, 160, 160, 160},
        {false, false, int(grey.r * 255 + 0.5), int(grey.g * 255 + 0.5), int(grey.b * 255 + 0.5)},
    };
    for (const Case& c : cases) {
        LLinkColour got = LinkColour(c.dark, c.enabled);
        EXPECT_EQ(got.red, c.r);
        EXPECT_EQ(got.green, c.g);
        EXPECT_EQ(got.blue, c.b);
    }
}

class PassiveControls : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        dir = fs::temp_directory_path() / ("klangor_passive_" + std::to_string(getpid()));
        fs::create_directories(dir);
        win.darkTheme = false;
        win.Open({100, 100, 500, 400});
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        Settle();
        LGuiImage::SetResourceFolder("");
        if (!oldPath.empty())
            setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
        ToolkitUi::TearDown();
    }
    void Settle()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    void Click(platform::View* v)
    {
        platform::Point p = platform::headless::ViewPoint(v, {2, 2});
        platform::headless::Press(win.view->GetWindow(), p, platform::headless::Button::Left, 0, clock += 1);
        platform::headless::Release(win.view->GetWindow(), p, platform::headless::Button::Left);
        Settle();
    }
    // A stand-in opener on PATH that writes its arguments, one a line.
    fs::path FakeOpener()
    {
        fs::path bin = dir / "bin";
        fs::create_directories(bin);
        fs::path out = dir / "opened.txt";
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out.string() << ".part'\nmv '"
                                        << out.string() << ".part' '" << out.string() << "'\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        oldPath = std::getenv("PATH");
        setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
        return out;
    }
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (auto& l : win.log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        win.log.clear();
        return out;
    }

    RecordingWindow win;
    fs::path dir;
    std::string oldPath;
    double clock = 100;
};

TEST_F(PassiveControls, LinkWithoutAddressSendsItsIdAndWithOneOpensIt)
{
    LHyperLink::CreateAt(&win, 77, "Help online", "", 0, 10, 10, 120, 20);
    auto* link = dynamic_cast<platform::HyperLink*>(LControl::Find(win.view.get(), 77));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->underline);
    win.log.clear();
    Click(link);
    EXPECT_EQ(Commands(), std::vector<std::string>{"command 77"});

    fs::path opened = FakeOpener();
    LHyperLink::SetURL(win.view.get(), 77, "https://example.org/a b;c");
    Click(link);
    EXPECT_TRUE(Commands().empty());
    for (int i = 0; i < 500 && !fs::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(opened);
    std::string line, extra;
    std::getline(in, line);
    EXPECT_EQ(line, "https://example.org/a%20b;c");
    EXPECT_FALSE(std::getline(in, extra)) << "one argument, no shell splitting";
}

TEST_F(PassiveControls, DisabledLinkTurnsGreyAndIgnoresPressesUntilEnabled)
{
    LHyperLink::CreateAt(&win, 78, "Details", nullptr, 0, 10, 40, 120, 20);
    auto* link = dynamic_cast<platform::HyperLink*>(LControl::Find(win.view.get(), 78));
    ASSERT_TRUE(link);
    LHyperLink::SetEnabled(win.view.get(), 78, false);
    LLinkColour grey = LinkColour(false, false);
    EXPECT_EQ(int(link->linkBlue * 255 + 0.5), grey.blue);
    win.log.clear();
    Click(link);
    EXPECT_TRUE(Commands().empty());
    LHyperLink::SetEnabled(win.view.get(), 78, true);
    EXPECT_EQ(int(link->linkRed * 255 + 0.5), 0);
    EXPECT_EQ(int(link->linkGreen * 255 + 0.5), 0);
    EXPECT_EQ(int(link->linkBlue * 255 + 0.5), 238);
    Click(link);
    EXPECT_EQ(Commands(), std::vector<std::string>{"command 78"});
}

TEST_F(PassiveControls, PressOnALinkEndsTextEditingFirst)
{
    LTextInput::CreateAt(&win, 20, 0, 10, 80, 200, 24);
    LHyperLink::CreateAt(&win, 79, "More", nullptr, 0, 10, 120, 120, 20);
    platform::View* field = LControl::Find(win.view.get(), 20);
    win.view->GetWindow()->MakeFirstResponder(field);
    Click(LControl::Find(win.view.get(), 79));
    EXPECT_NE(win.view->GetWindow()->FirstResponder(), field);
}

TEST_F(PassiveControls, ImageControlOfZeroSizeTakesTheImageSize)
{
    // A 24 x 16 picture among the resources as <folder>/png/4711.png.
    fs::create_directories(dir / "png");
    std::vector<uint8_t> px(24 * 16 * 4, 200);
    auto raster = platform::Raster::Copy(24, 16, platform::PixelLayout::PremultipliedBGRA(), 24 * 4, px.data());
    ASSERT_TRUE(platform::SaveRaster(*raster, (dir / "png" / "4711.png").string(), "png"));
    LGuiImage::SetResourceFolder(dir.string());

    struct Case
    {
        int id, imageId, w, h;
        double expectW, expectH;
        bool hasImage;
    } cases[] = {
        {501, 4711, 0, 0, 24, 16, true},   // takes the picture's size
        {502, 4711, 64, 64, 64, 64, true}, // keeps its own and scales the picture
        {503, 4712, 0, 0, 0, 0, false},    // no such picture: empty, no message
        {504, 0, 32, 32, 32, 32, false},   // id 0: an empty image view
    };
    for (const Case& c : cases) {
        AddImageControl(&win, c.id, c.imageId, 10, 10, c.w, c.h);
        auto* image = dynamic_cast<platform::ImageView*>(LControl::Find(win.view.get(), c.id));
        ASSERT_TRUE(image) << c.id;
        EXPECT_EQ(bool(image->image), c.hasImage) << c.id;
        EXPECT_EQ(image->Frame().width, c.expectW) << c.id;
        EXPECT_EQ(image->Frame().height, c.expectH) << c.id;
    }
}

} // namespace

namespace {

class LinkCursor : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 400, 300});
    }
    void TearDown() override
    {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
};

TEST_F(LinkCursor, AnEnabledLinkShowsThePointingHandWhileThePointerIsOverIt)
{
    LHyperLink::CreateAt(&win, 70, "Help", "", 0, 20, 20, 100, 20);
    platform::View* link = LControl::Find(win.view.get(), 70);
    ASSERT_TRUE(link);
    platform::Window* native = win.view->GetWindow();
    struct Case
    {
        bool enabled;
        platform::Cursor::Kind over;
    } cases[] = {
        {true, platform::Cursor::Kind::PointingHand},
        {false, platform::Cursor::Kind::Arrow},
    };
    for (const Case& c : cases) {
        LHyperLink::SetEnabled(win.view.get(), 70, c.enabled);
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        platform::headless::Move(native, platform::headless::ViewPoint(link, {10, 10}));
        EXPECT_EQ(platform::Cursor::Current(), c.over) << c.enabled;
        platform::headless::Move(native, platform::headless::ViewPoint(link, {250, 200}));
        EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow) << c.enabled;
    }
}

} // namespace
