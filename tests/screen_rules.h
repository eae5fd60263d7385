// The two looks a screenshot test checks, read from the X server's pixels:
// a picture shows inside its rectangle, and controls lie apart inside their
// window. Rectangles come from mapped GTK widgets' allocations (root
// coordinates) or from a view's own layout.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/view.h"
#include "tests/xtest_input.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace screenrules {

struct Box
{
    int x = 0, y = 0, width = 0, height = 0;
    bool Intersects(const Box& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    bool Inside(const Box& o) const
    {
        return x >= o.x && y >= o.y && x + width <= o.x + o.width && y + height <= o.y + o.height;
    }
};

inline std::string Describe(const Box& b)
{
    return std::to_string(b.width) + "x" + std::to_string(b.height) + "+" + std::to_string(b.x) + "+" +
           std::to_string(b.y);
}

// The widget's allocation on the display; false while it is not mapped.
inline bool WidgetBox(GtkWidget* widget, Box* box)
{
    int x = 0, y = 0;
    if (!widget || !gtk_widget_get_mapped(widget) || !xtest::WidgetOrigin(widget, &x, &y))
        return false;
    *box = {x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
    return box->width > 0 && box->height > 0;
}

// The share of the rectangle's pixels that differ by more than 40 in a
// channel from its face colour, the median of its 1-pixel border; -1 when
// the server gave no pixels.
inline double PictureShare(const Box& b)
{
    if (b.width < 3 || b.height < 3)
        return -1;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), b.x, b.y, b.width, b.height);
    if (!shot)
        return -1;
    const int stride = gdk_pixbuf_get_rowstride(shot), n = gdk_pixbuf_get_n_channels(shot);
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    auto at = [&](int x, int y) { return px + y * stride + x * n; };
    std::array<std::vector<int>, 3> border;
    for (int x = 0; x < b.width; ++x)
        for (int y : {0, b.height - 1})
            for (int c = 0; c < 3; ++c)
                border[c].push_back(at(x, y)[c]);
    for (int y = 1; y < b.height - 1; ++y)
        for (int x : {0, b.width - 1})
            for (int c = 0; c < 3; ++c)
                border[c].push_back(at(x, y)[c]);
    int face[3];
    for (int c = 0; c < 3; ++c) {
        std::nth_element(border[c].begin(), border[c].begin() + border[c].size() / 2, border[c].end());
        face[c] = border[c][border[c].size() / 2];
    }
    int differing = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const guchar* p = at(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - face[c]) > 40) {
                    ++differing;
                    break;
                }
        }
    g_object_unref(shot);
    return double(differing) / (b.width * b.height);
}

// The rectangle's pixels as the X server shows them, row by row (RGB).
inline std::vector<unsigned char> Pixels(const Box& b)
{
    std::vector<unsigned char> out;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), b.x, b.y, b.width, b.height);
    if (!shot)
        return out;
    const int stride = gdk_pixbuf_get_rowstride(shot), n = gdk_pixbuf_get_n_channels(shot);
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            out.insert(out.end(), px + y * stride + x * n, px + y * stride + x * n + 3);
    g_object_unref(shot);
    return out;
}

inline bool ShowsPicture(const Box& b)
{
    return PictureShare(b) >= 0.10;
}

struct Placed
{
    std::string name;
    Box box;
};

// The layout faults of sibling controls in their window: every pair that
// intersects and every control that leaves the window; empty when sound.
inline std::vector<std::string> LayoutFaults(const std::vector<Placed>& controls, const Box& window)
{
    std::vector<std::string> faults;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (!controls[i].box.Inside(window))
            faults.push_back(controls[i].name + " " + Describe(controls[i].box) + " leaves the window " +
                             Describe(window));
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i].box.Intersects(controls[j].box))
                faults.push_back(controls[i].name + " " + Describe(controls[i].box) + " meets " + controls[j].name +
                                 " " + Describe(controls[j].box));
    }
    return faults;
}

// Every native control under a view, as its mapped GTK widget lies, named by
// its tag: the leaves the layout rule compares. Group frames are left out
// (the controls inside them are theirs), as are hidden views and a control's
// own parts (an up-down's field and stepper are one control).
inline std::vector<Placed> NativeControls(platform::View* root)
{
    std::vector<Placed> out;
    std::function<void(platform::View*)> walk = [&](platform::View* v) {
        for (const auto& sub : v->Subviews()) {
            if (sub->IsHidden())
                continue;
            GtkWidget* widget = platform::gtk::ControlWidget(sub.get());
            Box box;
            if (widget && !dynamic_cast<platform::GroupBox*>(sub.get()) && WidgetBox(widget, &box)) {
                out.push_back({std::to_string(sub->Tag()) + ":" + G_OBJECT_TYPE_NAME(widget), box});
                continue;
            }
            walk(sub.get());
        }
    };
    if (root)
        walk(root);
    return out;
}

} // namespace screenrules
