/*
 * Mirrors the model's menus as GTK widgets, for the menu bar of one window and for popups, and
 * carries the user's choice back to the model. SyncMenu does the work for both: it rebuilds the
 * widgets when the list of items differs from the mirror, then brings labels, states and submenus
 * up to date. Submenus sync again each time they show. A choice in the bar is posted to the run
 * loop, while a popup runs a nested loop and returns the chosen item to its caller. gSyncing mutes
 * activations caused by the sync itself, and gPopup tells which of the two paths a choice takes.
 */
#include "platform/ui/gtk/gtk_menus.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::gtk {

namespace {

struct MenuMirror;

// The reference keeps the model item alive as long as its entry. sub sits on the heap so that its
// address survives moves of this struct: the submenu's "show" handler holds that address.
struct ItemMirror
{
    Ref<MenuItem> item;
    GtkWidget* widget = nullptr;
    int kind = 0; // 0 separator, 1 item, 2 submenu holder
    std::unique_ptr<MenuMirror> sub;
};

struct MenuMirror
{
    Ref<Menu> menu;
    GtkWidget* shell = nullptr; // GtkMenuBar or GtkMenu
    std::vector<ItemMirror> items;
};

// box takes the place of the window's single child and stacks the bar above the former content.
// root stays null until the first sync.
struct BarMirror
{
    GtkWidget* box = nullptr;
    GtkWidget* bar = nullptr;
    std::unique_ptr<MenuMirror> root;
};

// Lives on PresentPopup's stack for one popup, with gPopup pointing at it meanwhile. done records
// that the menu has closed, even if that came before the nested loop began. looping is true just
// while that loop is wanted, so a close outside it does not quit an outer loop.
struct PopupRun
{
    MenuMirror mirror;
    Ref<MenuItem> chosen;
    bool done = false;
    bool looping = false;
};

std::unordered_map<GtkWidget*, BarMirror>& Bars()
{
    // Allocated once and not freed, so no destructor touches the mirrors during program exit.
    static auto* bars = new std::unordered_map<GtkWidget*, BarMirror>;
    return *bars;
}

// Model-to-widget updates must not read back as choices.
int gSyncing = 0;
PopupRun* gPopup = nullptr;

int KindOf(const MenuItem* item)
{
    return item->IsSeparator() ? 0 : item->Submenu() ? 2 : 1;
}

// The accelerator a key equivalent shows as: Command is Ctrl, Option Alt
// and Control the Super key on Linux.
bool AccelFor(const MenuItem* item, guint* key, GdkModifierType* mods)
{
    const std::u16string& k = item->KeyEquivalent();
    // An empty equivalent, or one of several UTF-16 units, shows no accelerator.
    if (k.size() != 1)
        return false;
    char16_t c = k[0];
    // Twenty function keys map by offset: kF1FunctionKey + 4 gives GDK_KEY_F1 + 4, which is F5.
    if (c >= kF1FunctionKey && c < kF1FunctionKey + 20)
        *key = GDK_KEY_F1 + (c - kF1FunctionKey);
    else {
        switch (c) {
        case 8:
            *key = GDK_KEY_BackSpace;
            break;
        case 13:
            *key = GDK_KEY_Return;
            break;
        case 27:
            *key = GDK_KEY_Escape;
            break;
        case 127:
            *key = GDK_KEY_Delete;
            break;
        case kUpArrowFunctionKey:
            *key = GDK_KEY_Up;
            break;
        case kDownArrowFunctionKey:
            *key = GDK_KEY_Down;
            break;
        case kLeftArrowFunctionKey:
            *key = GDK_KEY_Left;
            break;
        case kRightArrowFunctionKey:
            *key = GDK_KEY_Right;
            break;
        case kHomeFunctionKey:
            *key = GDK_KEY_Home;
            break;
        case kEndFunctionKey:
            *key = GDK_KEY_End;
            break;
        case kPageUpFunctionKey:
            *key = GDK_KEY_Page_Up;
            break;
        case kPageDownFunctionKey:
            *key = GDK_KEY_Page_Down;
            break;
        case kHelpFunctionKey:
            *key = GDK_KEY_Help;
            break;
        case kMenuFunctionKey:
            *key = GDK_KEY_Menu;
            break;
        default:
            *key = gdk_unicode_to_keyval(c);
        }
    }
    uint32_t m = item->KeyEquivalentModifierMask();
    int g = 0;
    if (m & kFlagCommand)
        g |= GDK_CONTROL_MASK;
    if (m & kFlagShift)
        g |= GDK_SHIFT_MASK;
    if (m & kFlagOption)
        g |= GDK_MOD1_MASK;
    if (m & kFlagControl)
        g |= GDK_SUPER_MASK;
    *mods = GdkModifierType(g);
    return true;
}

void OnItemActivate(GtkMenuItem*, gpointer data)
{
    // Setting a check item's state makes GTK emit "activate" as a click would; during a sync that
    // must not run the command.
    if (gSyncing)
        return;
    Ref<MenuItem> item(static_cast<MenuItem*>(data));
    // The popup's caller gets the item and decides what to do with it, so it is not run here.
    if (gPopup) {
        gPopup->chosen = item;
        return;
    }
    // After GTK has closed the menu: the command may rebuild the menus.
    platform::RunLoop::Post([item] { item->Choose(); });
}

void SyncMenu(MenuMirror& m);

// WillOpen comes before the sync, so changes it makes to the menu are in the widgets that appear.
// The extra reference keeps the menu alive through both steps.
void OnMenuShow(GtkWidget*, gpointer data)
{
    auto* m = static_cast<MenuMirror*>(data);
    Ref<Menu> keep(m->menu);
    m->menu->WillOpen();
    SyncMenu(*m);
}

// Runs when the signal's closure is freed and balances the Retain in NewItemWidget, so the raw
// item pointer is good for as long as the handler can be called.
void ReleaseItem(gpointer data, GClosure*)
{
    static_cast<MenuItem*>(data)->Release();
}

// A GtkMenu of ours. The theme's separator line is too faint to see on
// many themes: ours is drawn in the menu's own text colour, faded, so it
// shows on light and dark menus alike.
GtkWidget* NewMenu()
{
    // The style rule goes to the screen once, on the first call; later menus just take the class
    // that it matches.
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        "menu.klangor-menu > separator { min-height: 1px;"
                                        " margin: 4px 0; background-color: alpha(currentColor, 0.3); }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    GtkWidget* menu = gtk_menu_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(menu), "klangor-menu");
    return menu;
}

// Only a checked item shows a check mark, as in the model: the other items,
// unchecked toggles among them, are plain menu items, which draw no empty
// check box. Menu bar titles never show one.
bool WantsCheckWidget(const MenuItem* item, int kind, GtkWidget* shell)
{
    return kind == 1 && item->IsChecked() && !GTK_IS_MENU_BAR(shell);
}

GtkWidget* NewItemWidget(MenuItem* item, int kind, GtkWidget* shell)
{
    GtkWidget* w = nullptr;
    if (kind == 0)
        w = gtk_separator_menu_item_new();
    else if (WantsCheckWidget(item, kind, shell))
        w = gtk_check_menu_item_new_with_label(item->Title().c_str());
    else
        w = gtk_menu_item_new_with_label(item->Title().c_str());
    // A submenu holder gets no handler, since activating it opens its menu and is not a choice.
    if (kind == 1) {
        item->Retain();
        g_signal_connect_data(w, "activate", G_CALLBACK(OnItemActivate), item, ReleaseItem, GConnectFlags(0));
    }
    // Keeps a gtk_widget_show_all from above from revealing hidden items. A new widget stays
    // invisible until Update shows it.
    gtk_widget_set_no_show_all(w, TRUE);
    return w;
}

// Replaces the whole tree below m. The widgets go before the entries, because the submenus' "show"
// handlers point into the mirrors that clear frees. The new widgets have their labels, but
// visibility, sensitivity and accelerators come from the Update that follows in SyncMenu.
void Build(MenuMirror& m)
{
    for (auto& im : m.items)
        gtk_widget_destroy(im.widget); // a holder takes its submenu along
    m.items.clear();
    for (int i = 0; i < m.menu->ItemCount(); ++i) {
        MenuItem* item = m.menu->ItemAt(i);
        ItemMirror im;
        im.item = item;
        im.kind = KindOf(item);
        im.widget = NewItemWidget(item, im.kind, m.shell);
        if (im.kind == 2) {
            im.sub = std::make_unique<MenuMirror>();
            im.sub->menu = item->Submenu();
            im.sub->shell = NewMenu();
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(im.widget), im.sub->shell);
            g_signal_connect(im.sub->shell, "show", G_CALLBACK(OnMenuShow), im.sub.get());
            Build(*im.sub);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(m.shell), im.widget);
        m.items.push_back(std::move(im));
    }
}

// An item checked or unchecked since its widget was made gets the other
// kind of widget in the same place; the mirror entry stays.
void MatchCheckWidget(MenuMirror& m, size_t index)
{
    ItemMirror& im = m.items[index];
    bool wants = WantsCheckWidget(im.item.get(), im.kind, m.shell);
    if (im.kind != 1 || bool(GTK_IS_CHECK_MENU_ITEM(im.widget)) == wants)
        return;
    GtkWidget* old = im.widget;
    im.widget = NewItemWidget(im.item.get(), im.kind, m.shell);
    // The new widget goes in first, at the old one's index: replacing entry 2 of 5 puts it at 2
    // and pushes the old one to 3, and the destroy closes the gap. This relies on entries and
    // shell children being in the same order.
    gtk_menu_shell_insert(GTK_MENU_SHELL(m.shell), im.widget, int(index));
    gtk_widget_destroy(old);
}

// Compares identity and kind, not content. A changed title or state leaves the shape alone and
// keeps the widgets, while an item that gains a submenu goes from kind 1 to 2 and forces a
// rebuild.
bool SameShape(const MenuMirror& m)
{
    if (int(m.items.size()) != m.menu->ItemCount())
        return false;
    for (size_t i = 0; i < m.items.size(); ++i) {
        MenuItem* item = m.menu->ItemAt(int(i));
        const ItemMirror& im = m.items[i];
        if (im.item.get() != item || im.kind != KindOf(item))
            return false;
        if (im.kind == 2 && im.sub->menu.get() != item->Submenu())
            return false;
    }
    return true;
}

void Update(MenuMirror& m)
{
    for (size_t i = 0; i < m.items.size(); ++i) {
        // Comes before the widget is used below, as it may destroy it and put another in its
        // place.
        MatchCheckWidget(m, i);
        ItemMirror& im = m.items[i];
        MenuItem* item = im.item.get();
        gtk_widget_set_visible(im.widget, !item->IsHidden());
        if (im.kind == 0)
            continue;
        const char* shown = gtk_menu_item_get_label(GTK_MENU_ITEM(im.widget));
        if (!shown || item->Title() != shown)
            gtk_menu_item_set_label(GTK_MENU_ITEM(im.widget), item->Title().c_str());
        gtk_widget_set_sensitive(im.widget, item->IsEnabled());
        gtk_widget_set_tooltip_text(im.widget, item->ToolTip().empty() ? nullptr : item->ToolTip().c_str());
        // A new check widget starts unchecked, and a click makes GTK flip the mark by itself. Both
        // are set back to the model's value here.
        if (GTK_IS_CHECK_MENU_ITEM(im.widget) &&
            bool(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(im.widget))) != item->IsChecked())
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(im.widget), item->IsChecked());
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(im.widget));
        // The label just displays the shortcut; this sets no key binding. Key 0 clears a shortcut
        // that the item no longer has.
        if (label && GTK_IS_ACCEL_LABEL(label)) {
            guint key = 0;
            GdkModifierType mods = GdkModifierType(0);
            if (!AccelFor(item, &key, &mods))
                key = 0, mods = GdkModifierType(0);
            guint oldKey = 0;
            GdkModifierType oldMods;
            gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &oldKey, &oldMods);
            if (oldKey != key || oldMods != mods)
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
        }
        if (im.sub)
            SyncMenu(*im.sub);
    }
}

// Update calls back into this function for each submenu, so gSyncing is a counter: a menu two
// levels below the bar is synced at 3, and choices count again once the outermost call has brought
// it back to 0.
void SyncMenu(MenuMirror& m)
{
    ++gSyncing;
    if (!SameShape(m))
        Build(m);
    Update(m);
    --gSyncing;
}

// Undoes the wrapping done in SyncMenuBar and gives the window its content back as direct child.
// Does nothing for a window without a bar.
void DropBar(GtkWidget* gtkWindow)
{
    auto it = Bars().find(gtkWindow);
    if (it == Bars().end())
        return;
    GtkWidget* box = it->second.box;
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    GtkWidget* content = nullptr;
    for (GList* l = children; l; l = l->next)
        if (l->data != it->second.bar)
            content = GTK_WIDGET(l->data);
    g_list_free(children);
    if (content) {
        // The box may hold the last reference, so without this one the content would be destroyed
        // on removal.
        g_object_ref(content);
        gtk_container_remove(GTK_CONTAINER(box), content);
    }
    gtk_container_remove(GTK_CONTAINER(gtkWindow), box);
    Bars().erase(it);
    // The window takes a single child, so the content can go back only after the box has left.
    if (content) {
        gtk_container_add(GTK_CONTAINER(gtkWindow), content);
        g_object_unref(content);
    }
}

// Also runs when the menu closes without a choice; chosen is then still null.
void OnPopupDeactivate(GtkMenuShell*, gpointer data)
{
    auto* run = static_cast<PopupRun*>(data);
    run->done = true;
    if (run->looping) {
        run->looping = false;
        platform::RunLoop::Quit();
    }
}

// Shows the menu and blocks in a nested run loop until it closes, then returns the chosen item, or
// null if there was none. While one popup is up, a second request returns null at once.
MenuItem* PresentPopup(Menu& menu, Window* window, Point screen)
{
    if (gPopup)
        return nullptr;
    PopupRun run;
    run.mirror.menu = &menu;
    run.mirror.shell = NewMenu();
    // No menu item owns this shell, so the function takes the floating reference itself and drops
    // it at the end.
    g_object_ref_sink(run.mirror.shell);
    SyncMenu(run.mirror);
    g_signal_connect(run.mirror.shell, "deactivate", G_CALLBACK(OnPopupDeactivate), &run);

    // Under a rectangle (a button's): the rectangle itself goes to GTK, which
    // flips the menu above it where it does not fit below. At a point: a
    // rectangle of one pixel.
    const Rect* under = menu.PopupAnchor();
    Rect root = ScreenRectToRoot(under ? *under : Rect{screen.x, screen.y, 0, 0});
    GdkRectangle at{int(std::lround(root.x)), int(std::lround(root.y)), 1, 1};
    if (under) {
        at.width = std::max(1, int(std::lround(root.width)));
        at.height = std::max(1, int(std::lround(root.height)));
        // The rectangle came from the window's views: where they show.
        const Point shift = ContentRootShift(window);
        at.x += int(std::lround(shift.x));
        at.y += int(std::lround(shift.y));
    }
    GdkWindow* anchor = nullptr;
    // GTK wants the rectangle relative to the anchor window: root x 500 with the window's origin
    // at 420 becomes 80. Without a realized window the root window is the anchor and the root
    // coordinates stay as they are.
    if (GtkWidget* w = window ? MirrorWidget(window) : nullptr; w && gtk_widget_get_window(w)) {
        anchor = gtk_widget_get_window(w);
        int ox = 0, oy = 0;
        gdk_window_get_origin(anchor, &ox, &oy);
        at.x -= ox, at.y -= oy;
    } else {
        anchor = gdk_get_default_root_window();
    }
    // Set before the menu appears, so that any choice from it is recorded in run and not posted as
    // a command.
    gPopup = &run;
    // The trigger is the event being handled, or else the press that led to
    // the command (menus of posted commands): without one GTK warns and, when
    // its grab then fails, shows nothing.
    GdkEvent* trigger = gtk_get_current_event();
    if (!trigger && LastPointerPress())
        trigger = gdk_event_copy(LastPointerPress());
    if (under)
        g_object_set(run.mirror.shell, "anchor-hints",
                     GdkAnchorHints(GDK_ANCHOR_FLIP_Y | GDK_ANCHOR_SLIDE_X | GDK_ANCHOR_RESIZE), nullptr);
    // Below a rectangle, the menu's top left corner meets the rectangle's bottom left one; at a
    // point, it meets the point itself.
    gtk_menu_popup_at_rect(GTK_MENU(run.mirror.shell), anchor, &at,
                           under ? GDK_GRAVITY_SOUTH_WEST : GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    // Both sources of the trigger hand over a copy, so it is freed whichever one supplied it.
    if (trigger)
        gdk_event_free(trigger);
    // A menu that did not show, or has already closed, would send no further "deactivate", and the
    // loop would have nothing to end it.
    if (gtk_widget_get_visible(run.mirror.shell) && !run.done) {
        run.looping = true;
        platform::RunLoop::Run();
    }
    gPopup = nullptr;
    // run is about to leave the stack, so its handler goes before the destroy, which might
    // otherwise call it once more.
    g_signal_handlers_disconnect_by_data(run.mirror.shell, &run);
    gtk_widget_destroy(run.mirror.shell);
    g_object_unref(run.mirror.shell);
    // The menu holds the item: the pointer stays good for the caller.
    return run.chosen.get();
}

// Searches depth first and leaves in path the entries from the top level down to the item: for an
// item in File, then Recent, that is File, Recent, item. The return value is the entry at this
// level that leads to the item, not always the item's own. A null result leaves path as it was.
ItemMirror* FindMirror(MenuMirror& m, const MenuItem* item, std::vector<ItemMirror*>* path)
{
    for (auto& im : m.items) {
        if (im.item.get() == item) {
            path->push_back(&im);
            return &im;
        }
        if (im.sub) {
            path->push_back(&im);
            if (FindMirror(*im.sub, item, path))
                return &im;
            path->pop_back();
        }
    }
    return nullptr;
}

void Pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace

// Can be called again at any time: the first call wraps the window's content, later ones reuse the
// bar and sync it. A window that is not the menu bar's, or an application without a main menu,
// loses its bar here.
void SyncMenuBar(Window* window, GtkWidget* gtkWindow)
{
    Application& app = Application::Shared();
    Menu* main = app.MainMenu();
    if (!main || app.MenuBarWindow() != window) {
        DropBar(gtkWindow);
        return;
    }
    auto it = Bars().find(gtkWindow);
    if (it == Bars().end()) {
        GtkWidget* content = gtk_bin_get_child(GTK_BIN(gtkWindow));
        BarMirror b;
        b.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        b.bar = gtk_menu_bar_new();
        if (window->HasBackgroundColour()) {
            // The bar sits on the window's own (dark) colour: the theme's dark
            // menu titles would vanish on it.
            const double* c = window->BackgroundColour();
            // A sum below 1.5 is an average below one half: three components of 0.2 give 0.6 and
            // light titles, three of 0.6 give 1.8 and the theme's own.
            if (c[0] + c[1] + c[2] < 1.5) {
                // The rule is added to the screen once, while the class goes on each bar that
                // needs it.
                static bool styled = false;
                if (!styled) {
                    styled = true;
                    GtkCssProvider* css = gtk_css_provider_new();
                    gtk_css_provider_load_from_data(
                        css, "menubar.klangor-dark > menuitem > label { color: rgb(232,232,232); }", -1,
                        nullptr);
                    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                              GTK_STYLE_PROVIDER(css),
                                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
                    g_object_unref(css);
                }
                gtk_style_context_add_class(gtk_widget_get_style_context(b.bar), "klangor-dark");
            }
        }
        gtk_box_pack_start(GTK_BOX(b.box), b.bar, FALSE, FALSE, 0);
        if (content) {
            // Keeps the content alive between leaving the window and entering the box.
            g_object_ref(content);
            gtk_container_remove(GTK_CONTAINER(gtkWindow), content);
            gtk_box_pack_start(GTK_BOX(b.box), content, TRUE, TRUE, 0);
            g_object_unref(content);
        }
        gtk_container_add(GTK_CONTAINER(gtkWindow), b.box);
        gtk_widget_show(b.box);
        gtk_widget_show(b.bar);
        it = Bars().emplace(gtkWindow, std::move(b)).first;
    }
    BarMirror& b = it->second;
    // Another main menu gets a fresh mirror in the same bar. The old item widgets are destroyed
    // first, since their submenus point into the mirror being replaced.
    if (!b.root || b.root->menu.get() != main) {
        if (b.root)
            for (auto& im : b.root->items)
                gtk_widget_destroy(im.widget);
        b.root = std::make_unique<MenuMirror>();
        b.root->menu = main;
        b.root->shell = b.bar;
    }
    SyncMenu(*b.root);
}

// Unlike DropBar, drops the record and leaves the widgets alone. The submenus' "show" handlers
// point into the mirrors freed here, so the bar's menus must not open afterwards.
void ForgetMenuBar(GtkWidget* gtkWindow)
{
    Bars().erase(gtkWindow);
}

// Asks for the preferred height, not the allocated one, so it has an answer before the first
// layout. A hidden or absent bar counts as 0.
int MenuBarHeight(GtkWidget* gtkWindow)
{
    auto it = Bars().find(gtkWindow);
    if (it == Bars().end() || !gtk_widget_get_visible(it->second.bar))
        return 0;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(it->second.bar, &minimum, &natural);
    return natural;
}

// The menu's natural size as GTK would pop it up now.
Size MeasurePopup(Menu& menu)
{
    // A throwaway mirror, synced like a real popup so that labels, hidden items and accelerators
    // count in the size, and destroyed without being shown.
    MenuMirror mirror;
    mirror.menu = &menu;
    mirror.shell = NewMenu();
    g_object_ref_sink(mirror.shell);
    SyncMenu(mirror);
    GtkRequisition natural{0, 0};
    gtk_widget_get_preferred_size(mirror.shell, nullptr, &natural);
    gtk_widget_destroy(mirror.shell);
    g_object_unref(mirror.shell);
    return {double(natural.width), double(natural.height)};
}

void StartMenus()
{
    SetMenuPopupPresenter(PresentPopup);
    SetMenuSizeMeasurer(MeasurePopup);
}

void StopMenus()
{
    SetMenuPopupPresenter(nullptr);
    SetMenuSizeMeasurer(nullptr);
    // Drops the records alone, as ForgetMenuBar does for one window.
    Bars().clear();
}

// Returns true when some bar holds a mirror of the item, whatever the activation then led to.
bool ChooseMenuItem(MenuItem* item)
{
    for (auto& [w, b] : Bars()) {
        if (!b.root)
            continue;
        std::vector<ItemMirror*> path;
        if (!FindMirror(*b.root, item, &path))
            continue;
        // Open the menus down to the item, as the pointer would, then choose it.
        GtkWidget* shell = b.bar;
        // Stops before the last entry, which is the item itself; those before it are holders and
        // so have a sub. Pump lets GTK open each menu before the next step.
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            gtk_menu_shell_select_item(GTK_MENU_SHELL(shell), path[i]->widget);
            Pump();
            shell = path[i]->sub->shell;
        }
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(shell), path.back()->widget, TRUE);
        Pump();
        return true;
    }
    return false;
}

// The index counts separators and hidden items too, as in the model: in Cut, separator, Paste, the
// last is 2.
bool ChoosePopupItem(int index)
{
    if (!gPopup || index < 0 || index >= int(gPopup->mirror.items.size()))
        return false;
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(gPopup->mirror.shell),
                                 gPopup->mirror.items[size_t(index)].widget, TRUE);
    return true;
}

// gPopup is set shortly before GTK shows the menu, so visibility is tested as well.
bool IsPopupShowing()
{
    return gPopup && gtk_widget_get_visible(gPopup->mirror.shell);
}

// The widget is destroyed when PresentPopup ends, so the pointer must not be kept beyond the
// popup.
GtkWidget* PopupMenuWidget()
{
    return IsPopupShowing() ? gPopup->mirror.shell : nullptr;
}

} // namespace platform::gtk
