#include "platform/ui/gtk/gtk_backend.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_clipboard.h"
#include "platform/ui/gtk/gtk_controls.h"
#include "platform/ui/gtk/gtk_cursor.h"
#include "platform/ui/gtk/gtk_drag_drop.h"
#include "platform/ui/gtk/gtk_file_panel.h"
#include "platform/ui/gtk/gtk_header_bar.h"
#include "platform/ui/gtk/gtk_keys.h"
#include "platform/ui/gtk/gtk_menus.h"
#include "platform/ui/gtk/gtk_native_child.h"
#include "platform/ui/gtk/gtk_screen_capture.h"
#include "platform/ui/gtk/gtk_scroll_view.h"
#include "platform/ui/gtk/gtk_tool_bar.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/native_height.h"
#include "platform/ui/native_child.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::gtk {

namespace {

// What the mirror last gave a control's widget, so unchanged values are
// not set again (GTK relays out and redraws on many setters).
struct Placed
{
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool valid = false;
};

struct Mirror
{
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr; // a GtkLayout: its size does not grow with the controls in it
    GtkWidget* box = nullptr;   // the tool bar above the content
    GtkWidget* toolbar = nullptr;
    GtkWidget* accessory = nullptr; // the title-bar accessory's area in a header bar
    std::unordered_map<View*, GtkWidget*> controls;
    std::unordered_map<View*, Placed> placed;
    // The frame the GTK window has (set by the mirror or reported by X); the
    // mirror moves the window only when the model's frame differs from it.
    Rect applied;
    bool hasApplied = false;
    bool iconified = false;        // as the window manager reports it
    bool iconifyRequested = false; // the mirror asked for it
    Point tipShift;                // a tip's move with its parent's content (TipShift)
    bool keptAbove = false;        // asked to stay above while it runs modally
};

// A style sheet of one widget, replaced only when its text changes.
void ApplyCss(GtkWidget* w, const std::string& text)
{
    auto* old = static_cast<std::string*>(g_object_get_data(G_OBJECT(w), "klangor-css-text"));
    if (old && *old == text)
        return;
    if (!old && text.empty())
        return;
    auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(w), "klangor-css"));
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(w), "klangor-css", provider, g_object_unref);
    }
    gtk_css_provider_load_from_data(provider, text.c_str(), -1, nullptr);
    g_object_set_data_full(G_OBJECT(w), "klangor-css-text", new std::string(text),
                           [](gpointer p) { delete static_cast<std::string*>(p); });
}

std::string Rgb(double r, double g, double b)
{
    auto c = [](double v) { return std::to_string(int(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); };
    return "rgb(" + c(r) + "," + c(g) + "," + c(b) + ")";
}

struct State
{
    bool running = false;
    // A mirror update is due (one timer for any number of model changes).
    std::atomic<bool> queued{false};
    platform::RunLoop::Id syncTimer = 0;
    bool syncing = false;
    std::unordered_map<Window*, Mirror> windows;
    GtkWidget* alertDialog = nullptr;
    bool hasPrimaryRoot = false;
    Rect primaryRoot;
    // Click counting of presses on controls.
    guint lastButton = 0;
    guint32 lastPressTime = 0;
    double lastPressX = 0, lastPressY = 0;
    int clickCount = 0;
    GdkEvent* lastPress = nullptr; // a copy, ours
};

State& S()
{
    static State state;
    return state;
}

// Set on a window when its mirror is made. Mirrors are found by the window's
// address, and a window made right after another went (a box after the
// progress window of the task it reports on) can get the same address: the
// mark tells the window the mirror was made for from the newcomer.
const char kHasMirrorKey = 0;

bool Listed(Window* window)
{
    const auto& all = Application::Shared().Windows();
    return std::find(all.begin(), all.end(), window) != all.end();
}

Mirror* MirrorOf(Window* window)
{
    auto it = S().windows.find(window);
    if (it == S().windows.end())
        return nullptr;
    // A gone window's mirror waits for the next sync: the window it was made
    // for is not looked at (signals still name it), and a newcomer at its
    // address does not take it.
    if (!Listed(window) || !window->AssociatedValue(&kHasMirrorKey))
        return nullptr;
    return &it->second;
}

GtkWidget* MakeWidget(View* view)
{
    GtkWidget* w = MakeControlWidget(view);
    // The model sizes buttons to the dialog's text line; GTK's theme
    // would make them taller than the row they sit in.
    // One the toolkit paints over keeps no theme padding either, so it takes
    // the width it is given.
    // Check boxes and radio buttons keep the theme's look.
    if (w && dynamic_cast<Button*>(view) && !GTK_IS_CHECK_BUTTON(w) &&
        (!GTK_IS_TOGGLE_BUTTON(w) || view->DrawsOverWidget()))
        ApplyCss(w, view->DrawsOverWidget()
                        ? "button { min-height: 0; min-width: 0; padding: 1px 0; }"
                        : "button { min-height: 0; padding-top: 1px; padding-bottom: 1px; }");
    return w;
}

// A control's frame in its content view's (flipped) space.
Rect FrameInContent(View* view, View* content)
{
    Rect f = view->Frame();
    for (View* v = view->Superview(); v && v != content; v = v->Superview()) {
        f.x += v->Frame().x - v->Bounds().x;
        f.y += v->Frame().y - v->Bounds().y;
    }
    return f;
}

void UpdateWidget(View* view, GtkWidget* w, Mirror& m, View* content)
{
    Rect f = FrameInContent(view, content);
    int width = std::max(1, int(f.width + 0.5)), height = std::max(1, int(f.height + 0.5));
    int x = int(std::floor(f.x + 0.5)), y = int(std::floor(f.y + 0.5));
    bool visible = MirrorShowsView(view);
    Placed& p = m.placed[view];
    if (!p.valid || p.width != width || p.height != height)
        gtk_widget_set_size_request(w, width, height);
    if (!p.valid || p.x != x || p.y != y)
        gtk_layout_move(GTK_LAYOUT(m.fixed), w, x, y);
    if (bool(gtk_widget_get_visible(w)) != visible)
        gtk_widget_set_visible(w, visible);
    // GTK keeps the size a widget measured while hidden; one resized then
    // would show at its old size, smaller or larger.
    if ((!p.valid || p.width != width || p.height != height || !p.visible) && visible &&
        gtk_widget_get_realized(w)) {
        GtkAllocation shown;
        gtk_widget_get_allocation(w, &shown);
        if (shown.width != width || shown.height != height)
            gtk_widget_queue_resize(w);
    }
    p = {x, y, width, height, visible, true};
    UpdateControlWidget(view, w);
    if (auto* label = dynamic_cast<TextLabel*>(view); label && !dynamic_cast<HyperLink*>(view)) {
        std::string rules;
        if (label->hasTextColor)
            rules = "color: " + Rgb(label->textRed, label->textGreen, label->textBlue) + "; ";
        else if (label->darkTheme)
            rules = "color: rgb(232,232,232); ";
        if (label->hasBackgroundColor && label->drawsBackground)
            rules += "background-color: " +
                     Rgb(label->backgroundRed, label->backgroundGreen, label->backgroundBlue) + "; ";
        if (label->bold)
            rules += "font-weight: bold; ";
        if (label->pointSize > 0)
            rules += "font-size: " + std::to_string(int(label->pointSize + 0.5)) + "px; ";
        ApplyCss(w, rules.empty() ? "" : "label { " + rules + "}");
    } else if (auto* field = dynamic_cast<TextField*>(view)) {
        // The toolkit's colours for the text, the field and the caret.
        GtkWidget* entry = dynamic_cast<ComboBox*>(view) ? gtk_bin_get_child(GTK_BIN(w)) : w;
        std::string rules;
        if (field->hasColours) {
            std::string text = Rgb(field->textColour[0], field->textColour[1], field->textColour[2]);
            rules = "entry { color: " + text + "; caret-color: " + text +
                    "; background-image: none; background-color: " +
                    Rgb(field->backgroundColour[0], field->backgroundColour[1], field->backgroundColour[2]) +
                    "; }";
            // These colours outrank the theme's, so a disabled field greys
            // its text here: halfway to the background.
            double grey[3];
            for (int i = 0; i < 3; ++i)
                grey[i] = (field->textColour[i] + field->backgroundColour[i]) / 2;
            rules += " entry:disabled { color: " + Rgb(grey[0], grey[1], grey[2]) + "; }";
        }
        if (entry && GTK_IS_ENTRY(entry))
            ApplyCss(entry, rules);
    } else if (auto* button = dynamic_cast<Button*>(view)) {
        // Check box and radio titles in white on a dark window.
        if (GTK_IS_CHECK_BUTTON(w))
            ApplyCss(w, button->darkTheme ? "checkbutton, radiobutton { color: rgb(255,255,255); }" : "");
        if (button->keyEquivalent == "\r") {
            gtk_widget_set_can_default(w, TRUE);
            if (GtkWidget* top = gtk_widget_get_toplevel(w);
                GTK_IS_WINDOW(top) && gtk_window_get_default_widget(GTK_WINDOW(top)) != w)
                gtk_window_set_default(GTK_WINDOW(top), w);
        }
    }
}

void CollectControls(View* view, std::vector<View*>* out)
{
    auto* scroll = dynamic_cast<ScrollView*>(view);
    for (auto& sub : view->Subviews()) {
        // A scroll view's scrollers show as the bars of its own widget.
        if (scroll && scroll->IsOwnScroller(sub.get()))
            continue;
        bool mirrored = IsMirroredControl(sub.get());
        if (mirrored)
            out->push_back(sub.get());
        // A container's widget goes first, so the controls inside draw above it.
        if (!mirrored || IsContainerControl(sub.get()))
            CollectControls(sub.get(), out);
    }
}

// The controls draw in the order the mirror placed them, as the model stacks
// its views: a tab view first, the pages' controls over it. GTK's own pass
// orders children by window depth, and a windowless notebook can then paint
// its page over the self-drawn views (which have windows) sitting on it.
gboolean DrawControlsInOrder(GtkWidget* layout, cairo_t* cr, gpointer)
{
    if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(layout))))
        return TRUE;
    GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
    for (GList* it = children; it; it = it->next)
        gtk_container_propagate_draw(GTK_CONTAINER(layout), GTK_WIDGET(it->data), cr);
    g_list_free(children);
    return TRUE;
}

// The close box asks the model; GTK never destroys a mirror by itself.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    if (Listed(window)) {
        Ref<Window> keep(window);
        window->PerformClose();
    }
    return TRUE;
}

// Keys the model hears before a text entry does: they end or leave the
// edit (Return, Escape, Tab), step values (arrows up and down, pages) or
// are no text at all (function keys).
bool ModelFirst(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_Escape:
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Up:
    case GDK_KEY_KP_Down:
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_KP_Page_Down:
        return true;
    default:
        return keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F35;
    }
}

// Every key pressed in a mirror reaches the model: a text entry with the
// focus first takes what it edits with (its input method included); what
// it leaves goes to the model window, its views' key handlers and the menus.
gboolean OnKey(GtkWidget* gtkWindow, GdkEventKey* event, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    if (!Listed(window)) {
        // The window closed on the press (Return on a dialog): without this the
        // next press of the key would count as a repeat.
        if (event->type == GDK_KEY_RELEASE)
            ForgetKeyDown(event->hardware_keycode);
        return FALSE;
    }
    Ref<Window> keep(window);
    Event e = ModelKeyEvent(window, event);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtkWindow));
    bool entry = focus && GTK_IS_ENTRY(focus) && gtk_widget_is_sensitive(focus);
    if (e.type == EventType::FlagsChanged) {
        Application::Shared().SendEvent(e);
        return FALSE; // an entry's input method follows the modifiers too
    }
    if (event->type == GDK_KEY_RELEASE) {
        Application::Shared().SendEvent(e);
        return entry ? FALSE : TRUE;
    }
    // A list cell's entry ends its own edit with Return and Escape.
    bool cellEntry = entry && gtk_widget_get_ancestor(focus, GTK_TYPE_TREE_VIEW);
    if (entry && (cellEntry || !ModelFirst(event->keyval)) &&
        gtk_window_propagate_key_event(GTK_WINDOW(gtkWindow), event))
        return TRUE;
    Application::Shared().SendEvent(e);
    return TRUE;
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer)
{
    ForgetKeysDown();
    return FALSE;
}

// Tips: the light grey rounded panel with a thin frame, text at the small
// system size the model measured it in.
void StyleTipWindow(GtkWidget* window)
{
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        "window.klangor-tip { background-color: rgb(235,235,235);"
                                        " border: 1px solid rgb(160,160,160); border-radius: 3px; }"
                                        "window.klangor-tip label { font-size: 11px; color: black; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "klangor-tip");
}

// The model frame of the GTK window's geometry: the frame's top-left corner
// in root space, the client area below the menu bar as the content.
Rect FrameFromGtk(Window* window, GtkWidget* gtkWindow, int clientWidth, int clientHeight)
{
    GdkRectangle extents{0, 0, clientWidth, clientHeight};
    if (GdkWindow* gdk = gtk_widget_get_window(gtkWindow))
        gdk_window_get_frame_extents(gdk, &extents);
    if (gtk_window_get_titlebar(GTK_WINDOW(gtkWindow))) {
        // A window drawing its own title bar reports its shadow and header
        // bar in the event; its position and size leave both out, as the
        // model's frame and content (whose title bar counts the header) do.
        gtk_window_get_position(GTK_WINDOW(gtkWindow), &extents.x, &extents.y);
        gtk_window_get_size(GTK_WINDOW(gtkWindow), &clientWidth, &clientHeight);
    }
    Rect size = window->FrameForContentRect(
        {0, 0, double(clientWidth), double(std::max(0, clientHeight - MenuBarHeight(gtkWindow)))});
    return RootRectToScreen({double(extents.x), double(extents.y), size.width, size.height});
}

// A move or resize by the user (or the window manager) reaches the model:
// a resize through the live-resize path, so the delegate, the sizing edges
// and the resize handler see it; a move as a new origin.
gboolean OnConfigure(GtkWidget* gtkWindow, GdkEventConfigure* event, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    Mirror* m = MirrorOf(window);
    if (!m || !Listed(window) || window->Style() == kStyleBorderless || !gtk_widget_get_mapped(gtkWindow))
        return FALSE;
    Rect now = FrameFromGtk(window, gtkWindow, event->width, event->height);
    Rect current = window->Frame();
    // Sizes of fixed-size windows are the mirror's business.
    if (!(window->Style() & kStyleResizable) || window->IsInFullScreenTransition()) {
        Rect top = ScreenRectToRoot(now);
        now = RootRectToScreen({top.x, top.y, current.width, current.height});
    }
    // GTK places windows on whole pixels.
    auto near = [](const Rect& a, const Rect& b) {
        return std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1 && std::abs(a.width - b.width) < 1 &&
               std::abs(a.height - b.height) < 1;
    };
    if (m->hasApplied && near(now, m->applied))
        return FALSE;
    m->applied = now;
    m->hasApplied = true;
    if (near(now, current))
        return FALSE;
    Ref<Window> keep(window);
    if (now.width != current.width || now.height != current.height)
        window->LiveResize(now);
    else
        window->SetFrame(now);
    return FALSE;
}

// Minimising, zooming and full screen by the window manager.
gboolean OnWindowState(GtkWidget* gtkWindow, GdkEventWindowState* event, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    Mirror* m = MirrorOf(window);
    if (!m || !Listed(window))
        return FALSE;
    Ref<Window> keep(window);
    GdkWindowState state = event->new_window_state;
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        m->iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        m->iconifyRequested = false;
        if (m->iconified && !window->IsMiniaturized())
            window->Miniaturize();
        else if (!m->iconified && window->IsMiniaturized())
            window->Deminiaturize();
    }
    if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
        bool maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (maximized != window->IsZoomed()) {
            window->PerformZoom();
            // The delegate may keep the window as it is (a zoom command).
            if (window->IsZoomed() != maximized) {
                if (maximized)
                    gtk_window_unmaximize(GTK_WINDOW(gtkWindow));
                else
                    gtk_window_maximize(GTK_WINDOW(gtkWindow));
            }
        }
    }
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
        bool full = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        if (full != window->IsInFullScreen() && !window->IsInFullScreenTransition())
            window->ToggleFullScreen();
    }
    return FALSE;
}

bool Resizable(Window* window)
{
    return window->Style() != kStyleBorderless && (window->Style() & kStyleResizable);
}

// Pop-up panels lift off what they cover: a dark rim, and a shadow where a
// compositor draws one.
void StylePopupPanel(GtkWidget* window)
{
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        "window.klangor-popup-panel { border: 1px solid rgb(15,15,18);"
                                        " box-shadow: 0 3px 8px rgba(0,0,0,0.6); }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "klangor-popup-panel");
}

// A tip is placed in the model's screen space from its parent's controls.
// The model counts a title bar of its own height above a titled window's
// content; the window manager's differs (none at all without one), so the
// parent's content shows elsewhere than the model has it. The tip moves by
// as much, so it stays where it points.
Point ContentShift(Window* parent)
{
    Mirror* pm = parent ? MirrorOf(parent) : nullptr;
    GtkWidget* fixed = pm ? pm->fixed : nullptr;
    GdkWindow* gdk = fixed && gtk_widget_get_realized(fixed) ? gtk_widget_get_window(fixed) : nullptr;
    View* content = parent ? parent->ContentView() : nullptr;
    if (!gdk || !content || !gtk_widget_get_mapped(fixed))
        return {};
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(fixed, &a);
    if (!gtk_widget_get_has_window(fixed)) {
        x += a.x;
        y += a.y;
    }
    Rect model =
        ScreenRectToRoot(parent->ConvertRectToScreen(content->ConvertRectToWindow(content->Bounds())));
    return {x - model.x, y - model.y};
}

Point TipShift(Window* tip)
{
    return ContentShift(tip->Parent());
}

bool IsModal(Window* window)
{
    const auto& modal = Application::Shared().ModalWindows();
    return std::find(modal.begin(), modal.end(), window) != modal.end();
}

// The window, or a window it belongs to, is the innermost modal one.
bool HeldByInnermostModal(Window* window)
{
    Window* modal = Application::Shared().ModalWindow();
    for (Window* w = window; w; w = w->Parent())
        if (w == modal)
            return true;
    return false;
}

void RaiseWithChildren(Window* window)
{
    Mirror* m = MirrorOf(window);
    GdkWindow* gdk = m && gtk_widget_get_realized(m->window) ? gtk_widget_get_window(m->window) : nullptr;
    if (!m && window->Level() == kLevelModalPanel && window->IsPanel() && S().alertDialog)
        gdk = gtk_widget_get_window(S().alertDialog); // an alert shows through its own dialog
    if (gdk)
        gdk_window_raise(gdk);
    for (Window* child : window->Children())
        if (child->IsVisible())
            RaiseWithChildren(child);
}

// X maps a new window on top, and without a window manager nothing puts a
// modal window back in front of a window that came up while it runs (the
// first-start page, which comes up late): the modal window would be hidden
// and its loop, which lets no click through to the others, out of reach.
// The modal windows go back to the top, outermost first, each with the
// windows it holds.
void KeepModalWindowsInFront()
{
    for (Window* w : std::vector<Window*>(Application::Shared().ModalWindows()))
        RaiseWithChildren(w);
    // A box is the innermost question whatever runs beneath it: nothing the
    // program maps may cover it, or Return answers a box nobody sees.
    if (GtkWidget* alert = S().alertDialog)
        if (GdkWindow* gdk = gtk_widget_get_realized(alert) ? gtk_widget_get_window(alert) : nullptr)
            gdk_window_raise(gdk);
}

// True when the window's mirror was mapped now.
bool SyncWindow(Window* window, Mirror& m)
{
    View* content = window->ContentView();
    const bool popupTip = window->Style() == kStyleBorderless && window->IsPanel() && window->Parent();
    if (!m.window) {
        window->SetAssociatedValue(&kHasMirrorKey, 1);
        // Borderless panels (tips) are pop-up windows the window manager leaves alone.
        bool popup = window->Style() == kStyleBorderless && window->IsPanel();
        m.window = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        if (popup)
            StyleTipWindow(m.window);
        else if ((window->Style() & ~uint32_t(kStyleTextured)) == kStyleBorderless) {
            gtk_window_set_decorated(GTK_WINDOW(m.window), FALSE); // a pop-up panel that takes keys
            StylePopupPanel(m.window);
        }
        m.fixed = gtk_layout_new(nullptr, nullptr);
        g_signal_connect(m.fixed, "draw", G_CALLBACK(DrawControlsInOrder), nullptr);
        m.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        m.toolbar = MakeToolbarWidget(window);
        gtk_box_pack_start(GTK_BOX(m.box), m.toolbar, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m.box), m.fixed, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(m.window), m.box);
        if (!popup)
            m.accessory = InstallHeaderBar(window, m.window);
        gtk_window_set_resizable(GTK_WINDOW(m.window), (window->Style() & kStyleResizable) != 0);
        g_signal_connect(m.window, "delete-event", G_CALLBACK(OnDeleteEvent), window);
        g_signal_connect(m.window, "key-press-event", G_CALLBACK(OnKey), window);
        g_signal_connect(m.window, "key-release-event", G_CALLBACK(OnKey), window);
        g_signal_connect(m.window, "focus-out-event", G_CALLBACK(OnFocusOut), window);
        g_signal_connect(m.window, "configure-event", G_CALLBACK(OnConfigure), window);
        g_signal_connect(m.window, "window-state-event", G_CALLBACK(OnWindowState), window);
        AttachDropSite(m.window, window);
    }
    // Child windows (tool windows, document frames) stay above their parent.
    if (Window* parent = window->Parent()) {
        Mirror* pm = MirrorOf(parent);
        GtkWidget* p = pm ? pm->window : nullptr;
        if (p && gtk_window_get_transient_for(GTK_WINDOW(m.window)) != GTK_WINDOW(p))
            gtk_window_set_transient_for(GTK_WINDOW(m.window), GTK_WINDOW(p));
    } else if (gtk_window_get_transient_for(GTK_WINDOW(m.window))) {
        gtk_window_set_transient_for(GTK_WINDOW(m.window), nullptr);
    }
    // A window manager keeps a modal window above the program's others.
    if (const bool above = IsModal(window); above != m.keptAbove) {
        gtk_window_set_keep_above(GTK_WINDOW(m.window), above);
        m.keptAbove = above;
    }
    const char* title = gtk_window_get_title(GTK_WINDOW(m.window));
    if (!title || window->Title() != title)
        gtk_window_set_title(GTK_WINDOW(m.window), window->Title().c_str());
    bool deletable = (window->Style() & kStyleClosable) != 0;
    if (bool(gtk_window_get_deletable(GTK_WINDOW(m.window))) != deletable)
        gtk_window_set_deletable(GTK_WINDOW(m.window), deletable);
    if (window->HasBackgroundColour()) {
        const double* c = window->BackgroundColour();
        ApplyCss(m.window, "window { background-color: " + Rgb(c[0], c[1], c[2]) + "; }");
    }
    UpdateToolbarWidget(window, m.toolbar);
    UpdateHeaderBar(window, m.accessory);
    SyncMenuBar(window, m.window);
    bool firstShow = !gtk_widget_get_visible(m.window);
    if (content) {
        // A resizable window may shrink to its minimum; the others keep the
        // size of their content.
        Rect f = content->Frame();
        int width = int(f.width + 0.5), height = int(f.height + 0.5);
        if (Resizable(window)) {
            Rect min = window->ContentRectForFrame({0, 0, window->MinSize().width, window->MinSize().height});
            double bar = window->GetToolbar() && window->GetToolbar()->IsVisible()
                             ? window->GetToolbar()->Height()
                             : 0;
            width = int(std::max(1.0, min.width) + 0.5);
            height = int(std::max(1.0, min.height - bar) + 0.5);
        }
        int oldWidth = 0, oldHeight = 0;
        gtk_widget_get_size_request(m.fixed, &oldWidth, &oldHeight);
        if (oldWidth != width || oldHeight != height)
            gtk_widget_set_size_request(m.fixed, width, height);
        std::vector<View*> controls;
        CollectControls(content, &controls);
        for (auto it = m.controls.begin(); it != m.controls.end();) {
            if (std::find(controls.begin(), controls.end(), it->first) == controls.end()) {
                gtk_widget_destroy(it->second);
                m.placed.erase(it->first);
                it = m.controls.erase(it);
            } else
                ++it;
        }
        for (View* v : controls) {
            GtkWidget*& w = m.controls[v];
            if (!w) {
                w = MakeWidget(v);
                gtk_layout_put(GTK_LAYOUT(m.fixed), w, 0, 0);
                gtk_widget_show_all(w);
            }
        }
        // The focus first: a GTK entry that takes it selects its text, and
        // the model's selection is given to it after.
        View* fr = window->FirstResponder();
        auto it = fr ? m.controls.find(fr) : m.controls.end();
        if (it != m.controls.end()) {
            GtkWidget* focus = FocusWidget(fr, it->second);
            // A widget inside the control (a list cell's editor) keeps the focus.
            GtkWidget* current = gtk_window_get_focus(GTK_WINDOW(m.window));
            if (!gtk_widget_has_focus(focus) && !(current && gtk_widget_is_ancestor(current, focus)))
                GrabFocusQuietly(focus);
        } else if (gtk_window_get_focus(GTK_WINDOW(m.window))) {
            // No control edits: a later activation of the window must not hand
            // the focus back to the entry that had it.
            gtk_window_set_focus(GTK_WINDOW(m.window), nullptr);
        }
        for (View* v : controls)
            UpdateWidget(v, m.controls[v], m, content);
    }
    Rect frame = window->Frame();
    Point shift = popupTip ? TipShift(window) : Point{};
    if (!m.hasApplied || frame != m.applied || shift.x != m.tipShift.x || shift.y != m.tipShift.y) {
        Rect root = ScreenRectToRoot(frame);
        root.x += shift.x;
        root.y += shift.y;
        m.tipShift = shift;
        gtk_window_move(GTK_WINDOW(m.window), int(root.x), int(root.y));
        if ((window->Style() & ~uint32_t(kStyleTextured)) == kStyleBorderless)
            gtk_window_resize(GTK_WINDOW(m.window), std::max(1, int(frame.width + 0.5)),
                              std::max(1, int(frame.height + 0.5)));
        else if (Resizable(window)) {
            Rect c = window->ContentRectForFrame(frame);
            gtk_window_resize(GTK_WINDOW(m.window), std::max(1, int(c.width + 0.5)),
                              std::max(1, int(c.height + 0.5) + MenuBarHeight(m.window)));
        }
        m.applied = frame;
        m.hasApplied = true;
    }
    if (firstShow) {
        gtk_widget_show_all(m.window);
        for (auto& [v, w] : m.controls)
            gtk_widget_set_visible(w, MirrorShowsView(v));
    }
    if (window->IsMiniaturized() && !m.iconified && !m.iconifyRequested) {
        m.iconifyRequested = true;
        gtk_window_iconify(GTK_WINDOW(m.window));
    } else if (!window->IsMiniaturized() && m.iconified) {
        gtk_window_deiconify(GTK_WINDOW(m.window));
    }
    return firstShow;
}

void SyncAll()
{
    State& s = S();
    s.syncing = true;
    const auto& all = Application::Shared().Windows();
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        Window* w = it->first;
        bool keep = Listed(w) && (w->IsVisible() || w->IsMiniaturized()) && w->AssociatedValue(&kHasMirrorKey);
        if (!keep) {
            ForgetMenuBar(it->second.window);
            gtk_widget_destroy(it->second.window);
            it = s.windows.erase(it);
        } else
            ++it;
    }
    bool cameUpOverModal = false;
    bool mapped = false;
    for (Window* w : std::vector<Window*>(all)) {
        // Alerts show through their own dialog; a minimised window keeps
        // the mirror it has.
        if (w->Level() == kLevelModalPanel && w->IsPanel())
            continue;
        if (!w->IsVisible() && !(w->IsMiniaturized() && s.windows.count(w)))
            continue;
        if (SyncWindow(w, s.windows[w])) {
            mapped = true;
            if (Application::Shared().ModalWindow() && !HeldByInnermostModal(w))
                cameUpOverModal = true;
        }
    }
    if (cameUpOverModal || (mapped && s.alertDialog))
        KeepModalWindowsInFront();
    s.syncing = false;
}

// A model change asks for one mirror update a moment later, so a burst of
// changes costs one pass.
constexpr unsigned kSyncDelayMs = 10;

void RunQueuedSync()
{
    State& s = S();
    s.syncTimer = 0;
    s.queued = false;
    if (s.running)
        SyncAll();
}

// The queued update at once, when one is waiting.
void FlushQueuedSync()
{
    State& s = S();
    if (!s.running || s.syncing || !s.syncTimer)
        return;
    platform::RunLoop::Cancel(s.syncTimer);
    RunQueuedSync();
}

void QueueSyncOnMain()
{
    State& s = S();
    if (!s.running || s.syncTimer)
        return;
    s.syncTimer = platform::RunLoop::AddTimer(kSyncDelayMs, RunQueuedSync);
}

void OnModelChanged()
{
    State& s = S();
    if (!s.running || s.syncing)
        return;
    if (platform::RunLoop::IsMainThread()) {
        QueueSyncOnMain();
        return;
    }
    if (!s.queued.exchange(true))
        platform::RunLoop::Post(QueueSyncOnMain);
}

struct AlertRun
{
    Ref<Alert> alert;
    GtkWidget* check = nullptr;
};

void OnAlertResponse(GtkDialog* dialog, gint response, gpointer data)
{
    auto* run = static_cast<AlertRun*>(data);
    if (run->check)
        run->alert->suppressionState = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(run->check));
    int result = response >= 0 && response < int(run->alert->buttons.size()) ? kAlertFirstButton + response
                                                                             : kAlertDismissed;
    if (S().alertDialog == GTK_WIDGET(dialog))
        S().alertDialog = nullptr;
    Ref<Alert> alert = run->alert;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    alert->Respond(result);
}

void FreeAlertRun(gpointer data, GClosure*)
{
    delete static_cast<AlertRun*>(data);
}

void PresentAlert(Alert& alert)
{
    // Windows that ended before the box (a finished task's progress window)
    // go now, not a moment after the box is up.
    FlushQueuedSync();
    GtkMessageType type = alert.style == kAlertCritical        ? GTK_MESSAGE_ERROR
                          : alert.style == kAlertInformational ? GTK_MESSAGE_INFO
                                                               : GTK_MESSAGE_WARNING;
    GtkWindow* parent = nullptr;
    if (Window* p = alert.GetWindow()->Parent()) {
        auto it = S().windows.find(p);
        if (it != S().windows.end())
            parent = GTK_WINDOW(it->second.window);
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               alert.messageText.c_str());
    if (!alert.informativeText.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 alert.informativeText.c_str());
    // GTK lays buttons out left to right; the first (default) goes rightmost.
    for (int i = int(alert.buttons.size()) - 1; i >= 0; --i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.buttons[size_t(i)].c_str(), i);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    auto* run = new AlertRun{&alert};
    if (alert.showsSuppressionButton) {
        run->check = gtk_check_button_new_with_label(alert.suppressionTitle.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(run->check), alert.suppressionState);
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
                          run->check);
    }
    g_signal_connect_data(dialog, "response", G_CALLBACK(OnAlertResponse), run, FreeAlertRun,
                          GConnectFlags(0));
    gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    S().alertDialog = dialog;
    gtk_widget_show_all(dialog);
    KeepModalWindowsInFront();
}

} // namespace

void UseDisplayScreens()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary && gdk_display_get_n_monitors(display) > 0)
        primary = gdk_display_get_monitor(display, 0);
    if (!primary)
        return;
    GdkRectangle top;
    gdk_monitor_get_geometry(primary, &top);
    SetPrimaryRootRect({double(top.x), double(top.y), double(top.width), double(top.height)});
    std::vector<Screen> screens;
    auto add = [&](GdkMonitor* monitor) {
        GdkRectangle g, w;
        gdk_monitor_get_geometry(monitor, &g);
        gdk_monitor_get_workarea(monitor, &w);
        double base = top.y + top.height;
        Rect frame{double(g.x - top.x), base - (g.y + g.height), double(g.width), double(g.height)};
        Rect visible{double(w.x - top.x), base - (w.y + w.height), double(w.width), double(w.height)};
        screens.emplace_back(frame, visible, double(gdk_monitor_get_scale_factor(monitor)),
                             int(screens.size()));
    };
    add(primary);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (GdkMonitor* m = gdk_display_get_monitor(display, i); m != primary)
            add(m);
    Screen::SetScreens(std::move(screens));
}

namespace {

void Pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// Every GDK event passes here first. A press that no control hands to the
// model itself (labels, lists, tabs, scroll bars, the menu bar, empty
// places) still reaches the model's monitors, which is where tips hide.
void OnGdkEvent(GdkEvent* event, gpointer)
{
    // A press must meet the controls as the model has them: a change made
    // just before (a row enabled by the previous click) would otherwise
    // reach the widgets only with the delayed sync, after the press had met
    // the old, insensitive widget and been dropped.
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
        FlushQueuedSync();
        break;
    default:
        break;
    }
    if (event->type == GDK_BUTTON_PRESS) {
        if (S().lastPress)
            gdk_event_free(S().lastPress);
        S().lastPress = gdk_event_copy(event);
    }
    if (event->type == GDK_BUTTON_PRESS && S().running) {
        GtkWidget* widget = gtk_get_event_widget(event);
        bool routed = false;
        for (GtkWidget* w = widget; w && !routed; w = gtk_widget_get_parent(w))
            routed = g_object_get_data(G_OBJECT(w), kRoutesPointerKey) != nullptr;
        if (!routed) {
            Event e;
            e.type = event->button.button == 1   ? EventType::LeftMouseDown
                     : event->button.button == 3 ? EventType::RightMouseDown
                                                 : EventType::OtherMouseDown;
            Rect root = RootRectToScreen({event->button.x_root, event->button.y_root, 0, 0});
            e.location = {root.x, root.y}; // no window: screen space, for the monitors only
            e.clickCount = 1;
            e.modifierFlags = ModelFlags(event->button.state);
            e.timestamp = event->button.time / 1000.0;
            Application::Shared().SendEvent(e);
        }
    }
    gtk_main_do_event(event);
}

} // namespace

GdkEvent* LastPointerPress()
{
    return S().lastPress;
}

bool SendPointerToModel(View* view, GtkWidget* widget, GdkEventButton* event)
{
    State& s = S();
    Window* window = view ? view->GetWindow() : nullptr;
    Mirror* m = window ? MirrorOf(window) : nullptr;
    View* content = window ? window->ContentView() : nullptr;
    if (!m || !content || !Listed(window))
        return false;
    bool press = event->type == GDK_BUTTON_PRESS;
    if (!press && event->type != GDK_BUTTON_RELEASE)
        return false;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, m->fixed, int(std::floor(event->x)),
                                          int(std::floor(event->y)), &x, &y))
        return false;
    // GTK may give a widget a little more room than the model's frame: a
    // point on the widget counts as a point on the control.
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    bool onWidget = event->x >= 0 && event->y >= 0 && event->x < a.width && event->y < a.height;
    Point p{double(x), double(y)};
    if (press || onWidget) {
        Rect f = FrameInContent(view, content);
        p.x = std::clamp(p.x, f.x + 0.5, std::max(f.x + 0.5, f.x + f.width - 0.5));
        p.y = std::clamp(p.y, f.y + 0.5, std::max(f.y + 0.5, f.y + f.height - 0.5));
    }
    // A view that draws itself reads pixels: its rows arrive one point down (see ModelPointOf).
    if (view->DrawsItself())
        p.y += 1.0;
    Event e;
    guint b = event->button;
    e.type = b == 1   ? (press ? EventType::LeftMouseDown : EventType::LeftMouseUp)
             : b == 3 ? (press ? EventType::RightMouseDown : EventType::RightMouseUp)
                      : (press ? EventType::OtherMouseDown : EventType::OtherMouseUp);
    e.window = window;
    e.location = content->ConvertPointToWindow(p);
    e.modifierFlags = ModelFlags(event->state);
    e.timestamp = event->time / 1000.0;
    if (press) {
        // Clicks count as the desktop counts them.
        GtkSettings* settings = gtk_settings_get_default();
        int doubleTime = 400, distance = 5;
        g_object_get(settings, "gtk-double-click-time", &doubleTime, "gtk-double-click-distance", &distance,
                     nullptr);
        bool again = s.clickCount > 0 && s.lastButton == b &&
                     event->time - s.lastPressTime <= guint32(doubleTime) &&
                     std::abs(event->x_root - s.lastPressX) <= distance &&
                     std::abs(event->y_root - s.lastPressY) <= distance;
        s.clickCount = again ? s.clickCount + 1 : 1;
        s.lastButton = b;
        s.lastPressTime = event->time;
        s.lastPressX = event->x_root;
        s.lastPressY = event->y_root;
    }
    e.clickCount = std::max(1, s.clickCount);
    Ref<Window> keep(window);
    Ref<View> keepView(view);
    Application::Shared().SendEvent(e);
    return true;
}

namespace {

// The model takes a view's device pixel row r as the flipped point r / s + 1 (the
// window system's pointer sits on a pixel's lower edge); views that draw themselves
// read pixels from it, so their points are shifted to match.
double SelfDrawnRowShift(View* view)
{
    return view && view->DrawsItself() ? 1.0 : 0.0;
}

// The point of the widget in the model window's base space; false when the
// view shows in no mirror.
bool ModelPointOf(View* view, GtkWidget* widget, double wx, double wy, Window** window, Point* where)
{
    *window = view ? view->GetWindow() : nullptr;
    Mirror* m = *window ? MirrorOf(*window) : nullptr;
    View* content = *window ? (*window)->ContentView() : nullptr;
    if (!m || !content || !Listed(*window))
        return false;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, m->fixed, 0, 0, &x, &y))
        return false;
    *where = content->ConvertPointToWindow({x + wx, y + wy + SelfDrawnRowShift(view)});
    return true;
}

} // namespace

bool SendMotionToModel(View* view, GtkWidget* widget, GdkEventMotion* event)
{
    Window* window = nullptr;
    Event e;
    if (!ModelPointOf(view, widget, event->x, event->y, &window, &e.location))
        return false;
    e.type = (event->state & GDK_BUTTON1_MASK)   ? EventType::LeftMouseDragged
             : (event->state & GDK_BUTTON3_MASK) ? EventType::RightMouseDragged
             : (event->state & GDK_BUTTON2_MASK) ? EventType::OtherMouseDragged
                                                 : EventType::MouseMoved;
    e.window = window;
    e.modifierFlags = ModelFlags(event->state);
    e.timestamp = event->time / 1000.0;
    Ref<Window> keep(window);
    Ref<View> keepView(view);
    Application::Shared().SendEvent(e);
    return true;
}

bool SendHoverToModel(View* view, double xRoot, double yRoot, guint32 time, guint state)
{
    Window* window = view ? view->GetWindow() : nullptr;
    Mirror* m = window ? MirrorOf(window) : nullptr;
    View* content = window ? window->ContentView() : nullptr;
    if (!m || !content || !Listed(window) || !gtk_widget_get_realized(m->fixed))
        return false;
    // Root coordinates work for every window inside the widget (a combo
    // box's button, an entry's text area) and for a pointer that has left it.
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_layout_get_bin_window(GTK_LAYOUT(m->fixed)), &ox, &oy);
    Event e;
    e.type = EventType::MouseMoved;
    e.window = window;
    e.location = content->ConvertPointToWindow({xRoot - ox, yRoot - oy});
    e.modifierFlags = ModelFlags(state);
    e.timestamp = time / 1000.0;
    Ref<Window> keep(window);
    Ref<View> keepView(view);
    Application::Shared().SendEvent(e);
    return true;
}

bool WindowPointOfWidget(View* view, GtkWidget* widget, double x, double y, Point* inWindow)
{
    Window* window = nullptr;
    return ModelPointOf(view, widget, x, y, &window, inWindow);
}

bool SendScrollToModel(View* view, GtkWidget* widget, GdkEventScroll* event)
{
    Window* window = nullptr;
    Event e;
    if (!ModelPointOf(view, widget, event->x, event->y, &window, &e.location))
        return false;
    e.type = EventType::ScrollWheel;
    e.window = window;
    e.modifierFlags = ModelFlags(event->state);
    e.timestamp = event->time / 1000.0;
    // The model's deltas grow upwards and leftwards; GTK's smooth ones downwards and rightwards.
    switch (event->direction) {
    case GDK_SCROLL_UP:
        e.scrollingDeltaY = 1;
        break;
    case GDK_SCROLL_DOWN:
        e.scrollingDeltaY = -1;
        break;
    case GDK_SCROLL_LEFT:
        e.scrollingDeltaX = 1;
        break;
    case GDK_SCROLL_RIGHT:
        e.scrollingDeltaX = -1;
        break;
    case GDK_SCROLL_SMOOTH:
        e.scrollingDeltaX = -event->delta_x;
        e.scrollingDeltaY = -event->delta_y;
        e.hasPreciseScrollingDeltas = true;
        break;
    }
    Ref<Window> keep(window);
    Ref<View> keepView(view);
    Application::Shared().SendEvent(e);
    return true;
}

// An X window inside the layout of the view's window, over the view: plug-in
// editors draw into it. The mirror's widgets are GTK's; this one is not
// drawn by GTK, so what its owner draws stays.
static uint64_t CreateNativeChild(View* view)
{
    Window* window = view->GetWindow();
    Mirror* m = window ? MirrorOf(window) : nullptr;
    if (!m || !m->fixed || !window->ContentView())
        return 0;
    gtk_widget_realize(m->fixed);
    GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(m->fixed));
    if (!bin)
        return 0;
    const Rect f = FrameInContent(view, window->ContentView());
    return MakeX11ChildWindow(bin, int(std::floor(f.x + 0.5)), int(std::floor(f.y + 0.5)),
                              std::max(1, int(f.width + 0.5)), std::max(1, int(f.height + 0.5)));
}

static const NativeChildBackend kNativeChildBackend = {&CreateNativeChild, &DestroyX11ChildWindow};

// A widget of the control's kind made for the question and dropped: its
// height follows the theme's font as it is now, before the mirror has one.
static double MeasureNativeHeight(View* view)
{
    const bool measured = dynamic_cast<TextField*>(view) || dynamic_cast<ComboBox*>(view) ||
                          dynamic_cast<PopUpButton*>(view) || dynamic_cast<Stepper*>(view) ||
                          dynamic_cast<Slider*>(view) || dynamic_cast<Button*>(view);
    if (!measured || !S().running)
        return 0;
    GtkWidget* w = MakeWidget(view);
    if (!w)
        return 0;
    g_object_ref_sink(w);
    // Not wired to the control: a list measures with a row of text in it.
    g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, view);
    if (GTK_IS_COMBO_BOX_TEXT(w)) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), "Xg");
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), 0);
    }
    // A hidden widget asks for nothing.
    gtk_widget_show(w);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(w, &minimum, &natural);
    gtk_widget_destroy(w);
    g_object_unref(w);
    return minimum;
}

// The same for the width: a list with its rows, a label on one line.
static double MeasureNativeWidth(View* view)
{
    auto* popup = dynamic_cast<PopUpButton*>(view);
    auto* combo = dynamic_cast<ComboBox*>(view);
    auto* label = dynamic_cast<TextLabel*>(view);
    const bool measured = popup || combo || (label && !dynamic_cast<HyperLink*>(view)) || dynamic_cast<Button*>(view);
    if (!measured || !S().running)
        return 0;
    GtkWidget* w = label ? gtk_label_new(label->text.c_str()) : MakeWidget(view);
    if (!w)
        return 0;
    g_object_ref_sink(w);
    g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, view);
    if (popup)
        for (const PopUpItem& item : popup->items)
            if (!item.separator)
                gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), item.title.c_str());
    if (combo && combo->numberOfItems && combo->itemText)
        for (int i = 0, n = combo->numberOfItems(); i < n; ++i)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), combo->itemText(i).c_str());
    gtk_widget_show(w);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(w, &minimum, &natural);
    gtk_widget_destroy(w);
    g_object_unref(w);
    // A label's minimum is one word when it wraps; it asks for its line.
    return label ? natural : minimum;
}

bool Start()
{
    State& s = S();
    if (s.running)
        return true;
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    s.running = true;
    SetAlertPresenter(PresentAlert);
    StartFilePanels();
    StartMenus();
    StartClipboard();
    StartScreenCapture();
    StartCursors();
    StartKeyboard();
    if (DisplayIsX11())
        SetNativeChildBackend(&kNativeChildBackend);
    SetNativeHeightMeasure(MeasureNativeHeight);
    SetNativeWidthMeasure(MeasureNativeWidth);
    gdk_event_handler_set(OnGdkEvent, nullptr, nullptr);
    SetModelChangeObserver(OnModelChanged);
    // What the model holds already shows on the next turn.
    OnModelChanged();
    return true;
}

// GTK's own event handler, in the shape gdk_event_handler_set takes.
static void ToGtk(GdkEvent* event, gpointer)
{
    gtk_main_do_event(event);
}

void Stop()
{
    State& s = S();
    if (!s.running)
        return;
    SetModelChangeObserver(nullptr);
    if (s.syncTimer)
        platform::RunLoop::Cancel(s.syncTimer);
    s.syncTimer = 0;
    s.queued = false;
    gdk_event_handler_set(ToGtk, nullptr, nullptr);
    SetAlertPresenter(nullptr);
    SetNativeChildBackend(nullptr);
    SetNativeHeightMeasure(nullptr);
    SetNativeWidthMeasure(nullptr);
    StopFilePanels();
    StopMenus();
    StopClipboard();
    StopScreenCapture();
    StopCursors();
    StopKeyboard();
    for (auto& [w, m] : s.windows)
        gtk_widget_destroy(m.window);
    s.windows.clear();
    s.hasPrimaryRoot = false;
    s.running = false;
    Pump();
}

bool IsRunning()
{
    return S().running;
}

void Sync()
{
    State& s = S();
    if (!s.running)
        return;
    if (s.syncTimer)
        platform::RunLoop::Cancel(s.syncTimer);
    s.syncTimer = 0;
    SyncAll();
    // Let the X server map and GTK draw what changed.
    for (int i = 0; i < 5; ++i) {
        Pump();
        gdk_display_sync(gdk_display_get_default());
        g_usleep(20000);
    }
    Pump();
}

bool SyncPending()
{
    return S().syncTimer != 0 || S().queued;
}

void SetPrimaryRootRect(const Rect& root)
{
    S().primaryRoot = root;
    S().hasPrimaryRoot = true;
}

namespace {

Rect PrimaryRoot()
{
    if (S().hasPrimaryRoot && S().primaryRoot.width > 0)
        return S().primaryRoot;
    const auto& screens = Screen::All();
    return screens.empty() ? Rect{} : Rect{0, 0, screens[0].Frame().width, screens[0].Frame().height};
}

} // namespace

Point ContentRootShift(Window* window)
{
    return window ? ContentShift(window) : Point{};
}

Rect ScreenRectToRoot(const Rect& r)
{
    Rect p = PrimaryRoot();
    return {p.x + r.x, p.y + p.height - (r.y + r.height), r.width, r.height};
}

Rect RootRectToScreen(const Rect& r)
{
    Rect p = PrimaryRoot();
    return {r.x - p.x, p.y + p.height - (r.y + r.height), r.width, r.height};
}

bool SaveScreenshot(const char* path)
{
    if (!S().running)
        return false;
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!shot)
        return false;
    gboolean ok = gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
    g_object_unref(shot);
    return ok;
}

bool ClickButton(Button* button)
{
    for (auto& [w, m] : S().windows) {
        auto it = m.controls.find(button);
        if (it != m.controls.end()) {
            gtk_button_clicked(GTK_BUTTON(it->second));
            return true;
        }
    }
    return false;
}

bool CloseWindow(Window* window)
{
    auto it = S().windows.find(window);
    if (it == S().windows.end())
        return false;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(it->second.window)));
    gtk_main_do_event(event);
    gdk_event_free(event);
    return true;
}

GtkWidget* MirrorWidget(Window* window)
{
    auto it = S().windows.find(window);
    return it == S().windows.end() ? nullptr : it->second.window;
}

GtkWidget* WindowWidget(Window* window)
{
    return MirrorWidget(window);
}

bool RespondToAlert(int buttonIndex)
{
    if (!S().alertDialog)
        return false;
    gtk_dialog_response(GTK_DIALOG(S().alertDialog), buttonIndex);
    return true;
}

namespace {

GtkWidget* WidgetOf(View* view)
{
    for (auto& [w, m] : S().windows) {
        auto it = m.controls.find(view);
        if (it != m.controls.end())
            return it->second;
    }
    return nullptr;
}

// A key press and release as the X server would deliver them: to the
// toplevel, which hands them on as it does with real keys.
bool SendKey(GtkWidget* target, guint keyval, guint state)
{
    GtkWidget* top = gtk_widget_get_toplevel(target);
    GdkWindow* gdkWindow = GTK_IS_WINDOW(top) ? gtk_widget_get_window(top) : nullptr;
    if (!gdkWindow)
        return false;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 hardware = 0;
    guint8 group = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                          &keys, &count) &&
        count > 0) {
        hardware = guint16(keys[0].keycode);
        group = guint8(keys[0].group);
        if (keys[0].level == 1)
            state |= GDK_SHIFT_MASK;
    }
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* ev = gdk_event_new(type);
        ev->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
        ev->key.send_event = TRUE;
        ev->key.time = GDK_CURRENT_TIME;
        ev->key.state = state;
        ev->key.keyval = keyval;
        ev->key.hardware_keycode = hardware;
        ev->key.group = group;
        gdk_event_set_device(ev,
                             gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    }
    // What the key changed reaches the model before the next key, as
    // between a person's keystrokes.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    return true;
}

} // namespace

bool TypeText(View* field, const char* utf8)
{
    GtkWidget* w = WidgetOf(field);
    if (!w || !utf8)
        return false;
    GtkWidget* target = FocusWidget(field, w);
    gtk_widget_grab_focus(target);
    for (const char* p = utf8; *p; p = g_utf8_next_char(p))
        if (!SendKey(target, gdk_unicode_to_keyval(g_utf8_get_char(p)), 0))
            return false;
    return true;
}

bool PressKey(View* field, unsigned keysym, bool ctrl, bool shift)
{
    GtkWidget* w = WidgetOf(field);
    if (!w)
        return false;
    GtkWidget* target = FocusWidget(field, w);
    // The key goes to the field: it edits, and has the focus on both sides.
    if (Window* window = field->GetWindow(); window && window->FirstResponder() != field)
        window->MakeFirstResponder(field);
    if (!gtk_widget_has_focus(target))
        gtk_widget_grab_focus(target);
    return SendKey(target, keysym, (ctrl ? GDK_CONTROL_MASK : 0) | (shift ? GDK_SHIFT_MASK : 0));
}

bool PressEscape(Window* window)
{
    GtkWidget* w = MirrorWidget(window);
    return w && SendKey(w, GDK_KEY_Escape, 0);
}

GtkWidget* ControlWidget(View* control)
{
    return WidgetOf(control);
}

bool PressKeyInWindow(Window* window, unsigned keysym, bool ctrl, bool shift)
{
    GtkWidget* w = MirrorWidget(window);
    return w && SendKey(w, keysym, (ctrl ? GDK_CONTROL_MASK : 0) | (shift ? GDK_SHIFT_MASK : 0));
}

bool PickRow(View* list, int row)
{
    GtkWidget* w = WidgetOf(list);
    if (!w || !GTK_IS_COMBO_BOX(w))
        return false;
    gtk_combo_box_set_active(GTK_COMBO_BOX(w), row);
    return true;
}

bool ClickStepper(View* stepper, bool up)
{
    GtkWidget* w = WidgetOf(stepper);
    GdkWindow* gdkWindow = w ? gtk_widget_get_window(w) : nullptr;
    if (!gdkWindow)
        return false;
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* ev = gdk_event_new(type);
        ev->button.window = GDK_WINDOW(g_object_ref(gdkWindow));
        ev->button.send_event = TRUE;
        ev->button.button = 1;
        ev->button.x = gtk_widget_get_allocated_width(w) / 2.0;
        ev->button.y = up ? 1 : gtk_widget_get_allocated_height(w) - 1;
        gdk_event_set_device(ev,
                             gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(w, ev);
        gdk_event_free(ev);
    }
    return true;
}

bool SwitchTab(View* tabView, int index)
{
    GtkWidget* w = WidgetOf(tabView);
    if (!w || !GTK_IS_NOTEBOOK(w))
        return false;
    gtk_notebook_set_current_page(GTK_NOTEBOOK(w), index);
    return true;
}

} // namespace platform::gtk
