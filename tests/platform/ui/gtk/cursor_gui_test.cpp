// Under X (xvfb-run): the pointer shape the model sets is the one X shows.
// The pointer is moved over the windows with the X test extension and the
// shown cursor is read back with XFixes: size, hot spot and pixels.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/cursor.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace {

// X libraries opened at run time (the build links none of them).
struct XPointer
{
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using GetImage = XFixesCursorImage* (*)(Display*);
    using Free = int (*)(void*);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    void* xfixes = dlopen("libXfixes.so.3", RTLD_NOW);
    Motion motion = xtst ? reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
    GetImage getImage = xfixes ? reinterpret_cast<GetImage>(dlsym(xfixes, "XFixesGetCursorImage")) : nullptr;
    Free xfree = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "XFree"));
    using SyncFn = int (*)(Display*, int);
    SyncFn xsync = reinterpret_cast<SyncFn>(dlsym(RTLD_DEFAULT, "XSync"));
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());

    bool Usable() const { return motion && getImage && xfree && xsync; }
    void MoveTo(int x, int y)
    {
        motion(display, -1, x, y, 0);
        xsync(display, 0);
        platform::gtk::Sync();
    }
    struct Shown
    {
        int width = 0, height = 0, xhot = -1, yhot = -1;
        std::vector<uint32_t> argb;
        uint32_t At(int x, int y) const { return argb[size_t(y) * width + x]; }
    };
    Shown Current()
    {
        Shown s;
        XFixesCursorImage* image = getImage(display);
        if (!image)
            return s;
        s.width = image->width;
        s.height = image->height;
        s.xhot = image->xhot;
        s.yhot = image->yhot;
        for (int i = 0; i < s.width * s.height; ++i)
            s.argb.push_back(uint32_t(image->pixels[i]));
        xfree(image);
        return s;
    }
    ~XPointer()
    {
        if (xtst)
            dlclose(xtst);
        if (xfixes)
            dlclose(xfixes);
    }
};

// A picture of w x h pixels shown as 16 x 16 points: red left half, blue right half.
platform::Ref<platform::CustomCursor> TwoColourCursor(int w, int h, platform::Point hotSpot)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            bool left = x < w / 2;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = 255;
        }
    auto raster =
        platform::Raster::Copy(w, h, platform::PixelLayout::StraightRGBA(), size_t(w) * 4, rgba.data());
    auto image = platform::Image::FromRasters({{raster, {16, 16}}});
    return platform::MakeRef<platform::CustomCursor>(image, hotSpot);
}

platform::Ref<platform::Window> OpenWindow(platform::Rect frame)
{
    auto window = platform::MakeRef<platform::Window>(frame, platform::kStyleBorderless);
    window->SetBackgroundColour(0.2, 0.6, 0.2);
    window->OrderFront();
    platform::gtk::Sync();
    return window;
}

TEST(CursorX11, TheCustomPictureAndHotSpotAreWhatXShows)
{
    platform::headless::SetScreens({1024, 768}, 1.0);
    if (!platform::gtk::Start())
        GTEST_SKIP() << "no X display";
    XPointer pointer;
    ASSERT_TRUE(pointer.Usable());
    // X's top-left is (100, 768 - 100 - 200) for this frame (screen y up).
    auto first = OpenWindow({100, 100, 300, 200});
    pointer.MoveTo(250, 568);
    XPointer::Shown before = pointer.Current();

    struct Case
    {
        int pixels;          // picture size for 16 x 16 points
        platform::Point hotSpot; // points
        int xhot, yhot;      // pixels X reports
    } cases[] = {{16, {3, 5}, 3, 5}, {32, {3, 5}, 6, 10}, {16, {15, 0}, 15, 0}};
    for (const Case& c : cases) {
        auto cursor = TwoColourCursor(c.pixels, c.pixels, c.hotSpot);
        platform::Cursor::SetCustom(cursor.get());
        pointer.MoveTo(251, 569);
        XPointer::Shown shown = pointer.Current();
        ASSERT_EQ(shown.width, c.pixels) << c.pixels;
        ASSERT_EQ(shown.height, c.pixels);
        EXPECT_EQ(shown.xhot, c.xhot) << c.pixels;
        EXPECT_EQ(shown.yhot, c.yhot) << c.pixels;
        EXPECT_EQ(shown.At(1, c.pixels / 2), 0xFFFF0000u) << "red on the left";
        EXPECT_EQ(shown.At(c.pixels - 2, c.pixels / 2), 0xFF0000FFu) << "blue on the right";
    }

    // A window shown later takes the pointer too.
    auto second = OpenWindow({500, 100, 200, 200});
    pointer.MoveTo(600, 568);
    XPointer::Shown later = pointer.Current();
    EXPECT_EQ(later.width, 16);
    EXPECT_EQ(later.At(1, 8), 0xFFFF0000u);

    // Back to the arrow: X shows what it showed before the custom one.
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    pointer.MoveTo(250, 568);
    XPointer::Shown after = pointer.Current();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.argb, before.argb);

    // A named shape differs from the arrow.
    platform::Cursor::Set(platform::Cursor::Kind::IBeam);
    pointer.MoveTo(251, 568);
    EXPECT_NE(pointer.Current().argb, before.argb);
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);

    second->Close();
    first->Close();
    platform::gtk::Stop();
}

} // namespace
