#include "platform/ui/gtk/gtk_outline_view.h"

#include "platform/ui/appearance.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_controls.h"
#include "platform/ui/gtk/gtk_keys.h"
#include "platform/ui/outline_view.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace platform::gtk {

namespace {

// Set while the mirror writes into the tree, so its signals stay quiet.
int gWriting = 0;

struct Writing
{
    Writing() { ++gWriting; }
    ~Writing() { --gWriting; }
};

constexpr const char kTreeKey[] = "klangor-tree-view";
constexpr const char kShownKey[] = "klangor-tree-shown";
constexpr const char kDragKey[] = "klangor-tree-drag";
constexpr const char kDropDownStoreKey[] = "klangor-drop-down-store";
constexpr const char kScrollKey[] = "klangor-scroll-serial";
constexpr int kDragThreshold = 4;

// Store layout: one text per model column, then the check state, whether
// the check shows, the image, the row's text and background colours (none:
// the theme's), the model row (-1 for the placeholder child of a collapsed
// row).
struct Layout
{
    int texts = 0;
    int Check() const { return texts; }
    int CheckShown() const { return texts + 1; }
    int Image() const { return texts + 2; }
    int Foreground() const { return texts + 3; }
    int Background() const { return texts + 4; }
    int Row() const { return texts + 5; }
};

GdkRGBA Rgba(const RowColor& c)
{
    return {c.red, c.green, c.blue, 1.0};
}

constexpr int kIconSize = 16;

// The image drawn at a size as a cairo surface (the caller destroys it);
// null when it cannot be drawn.
cairo_surface_t* ImageSurface(const platform::Image& image, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    auto canvas = platform::Canvas::ForPixels(cairo_image_surface_get_data(surface), width, height,
                                              size_t(cairo_image_surface_get_stride(surface)),
                                              platform::PixelLayout::PremultipliedBGRA());
    if (!canvas) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    canvas->Translate(0, height);
    canvas->Scale(1, -1);
    canvas->DrawImage(image, {0, 0, double(width), double(height)}, {}, 1.0,
                      platform::CompositeOp::SourceOver, true);
    canvas->Flush();
    canvas.reset();
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The image at the icon size, as GTK draws it; null when it cannot be drawn.
GdkPixbuf* IconPixbuf(const platform::Image& image)
{
    cairo_surface_t* surface = ImageSurface(image, kIconSize, kIconSize);
    if (!surface)
        return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, kIconSize, kIconSize);
    cairo_surface_destroy(surface);
    return pixbuf;
}

struct Press
{
    bool down = false;
    bool dragging = false;
    double x = 0, y = 0;
};

void ReleaseView(gpointer data, GClosure*)
{
    static_cast<View*>(data)->Release();
}

template <class F> void Connect(gpointer w, const char* signal, F callback, View* view)
{
    view->Retain();
    g_signal_connect_data(w, signal, G_CALLBACK(callback), view, ReleaseView, GConnectFlags(0));
}

OutlineView* Outline(gpointer data)
{
    return static_cast<OutlineView*>(static_cast<View*>(data));
}

GtkTreeView* Tree(GtkWidget* widget)
{
    return GTK_TREE_VIEW(g_object_get_data(G_OBJECT(widget), kTreeKey));
}

// The model row of a tree path; -1 when none.
int RowOfPath(GtkTreeView* tree, GtkTreePath* path)
{
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    GtkTreeIter iter;
    if (!model || !path || !gtk_tree_model_get_iter(model, &iter, path))
        return -1;
    int row = -1;
    int column = gtk_tree_model_get_n_columns(model) - 1;
    gtk_tree_model_get(model, &iter, column, &row, -1);
    return row;
}

// The model row under a point of the tree's bin window; -1 when none.
int RowAt(GtkTreeView* tree, double binX, double binY)
{
    GtkTreePath* path = nullptr;
    if (!gtk_tree_view_get_path_at_pos(tree, int(binX), int(binY), &path, nullptr, nullptr, nullptr))
        return -1;
    int row = RowOfPath(tree, path);
    gtk_tree_path_free(path);
    return row;
}

void OnSelectionChanged(GtkTreeSelection* selection, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    GtkTreeView* tree = gtk_tree_selection_get_tree_view(selection);
    GList* paths = gtk_tree_selection_get_selected_rows(selection, nullptr);
    std::vector<int> rows;
    for (GList* l = paths; l; l = l->next)
        if (int r = RowOfPath(tree, static_cast<GtkTreePath*>(l->data)); r >= 0)
            rows.push_back(r);
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    view->UserSetSelection(rows);
}

void OnHeaderClicked(GtkTreeViewColumn* column, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), "klangor-display-index"));
    view->UserClickHeader(index);
}

void OnColumnWidth(GObject* object, GParamSpec*, gpointer data)
{
    if (gWriting)
        return;
    auto* column = GTK_TREE_VIEW_COLUMN(object);
    OutlineView* view = Outline(data);
    int index = GPOINTER_TO_INT(g_object_get_data(object, "klangor-display-index"));
    int width = gtk_tree_view_column_get_width(column);
    if (index < 0 || index >= view->ColumnCount() || width <= 0 ||
        !gtk_widget_get_mapped(gtk_tree_view_column_get_button(column)))
        return;
    if (std::abs(view->ColumnAt(index).width - width) < 1)
        return;
    Ref<View> keep(view);
    view->UserResizeColumn(index, width);
}

void OnRowExpanded(GtkTreeView* tree, GtkTreeIter*, GtkTreePath* path, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    view->UserSetExpanded(RowOfPath(tree, path), true);
}

void OnRowCollapsed(GtkTreeView* tree, GtkTreeIter*, GtkTreePath* path, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    view->UserSetExpanded(RowOfPath(tree, path), false);
}

Press& PressOf(GtkWidget* tree)
{
    auto* p = static_cast<Press*>(g_object_get_data(G_OBJECT(tree), kDragKey));
    if (!p) {
        p = new Press;
        g_object_set_data_full(G_OBJECT(tree), kDragKey, p,
                               [](gpointer d) { delete static_cast<Press*>(d); });
    }
    return *p;
}

// A press or release of the bin window as the model's event at that place.
void SendBinPointerToModel(OutlineView* view, GtkTreeView* tree, GdkEventButton* event)
{
    int wx = 0, wy = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(tree, int(std::floor(event->x)),
                                                      int(std::floor(event->y)), &wx, &wy);
    GdkEventButton copy = *event;
    copy.x = wx + (event->x - std::floor(event->x));
    copy.y = wy + (event->y - std::floor(event->y));
    Ref<View> keep(view);
    SendPointerToModel(view, GTK_WIDGET(tree), &copy);
}

// The cell under the pointer for a view that tracks hovering.
void ReportHover(OutlineView* view, GtkTreeView* tree, GdkEventMotion* event)
{
    if (!view->tracksHover)
        return;
    int row = -1, column = -1;
    double wx = event->x, wy = event->y;
    if (event->window == gtk_tree_view_get_bin_window(tree)) {
        GtkTreePath* path = nullptr;
        GtkTreeViewColumn* at = nullptr;
        if (gtk_tree_view_get_path_at_pos(tree, int(event->x), int(event->y), &path, &at, nullptr, nullptr)) {
            row = RowOfPath(tree, path);
            column = at ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(at), "klangor-display-index")) : -1;
            gtk_tree_path_free(path);
        }
        int x = 0, y = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, int(event->x), int(event->y), &x, &y);
        wx = x;
        wy = y;
    } else if (event->window != gtk_widget_get_window(GTK_WIDGET(tree)))
        return; // the header's own windows: no cell
    Point inWindow;
    if (!WindowPointOfWidget(view, GTK_WIDGET(tree), wx, wy, &inWindow))
        return;
    Ref<View> keep(view);
    view->UserHover(row, row >= 0 ? column : -1, inWindow);
}

gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer data)
{
    OutlineView* view = Outline(data);
    if (!view->tracksHover || event->detail == GDK_NOTIFY_INFERIOR ||
        event->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(widget)))
        return FALSE;
    Ref<View> keep(view);
    view->UserHoverExit();
    return FALSE;
}

// Rebuilt columns have no width until the next layout, and a press before it
// finds no row (GTK's own selection neither): a click right after a row's
// text changed went nowhere. Lay them out first.
void LayOutRebuiltColumns(GtkTreeView* tree)
{
    GList* columns = gtk_tree_view_get_columns(tree);
    bool unsized = false;
    for (GList* c = columns; c && !unsized; c = c->next) {
        auto* column = GTK_TREE_VIEW_COLUMN(c->data);
        unsized = gtk_tree_view_column_get_visible(column) && gtk_tree_view_column_get_fixed_width(column) > 0 &&
                  gtk_tree_view_column_get_width(column) == 0;
    }
    g_list_free(columns);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(tree));
    if (unsized && GTK_IS_CONTAINER(top))
        gtk_container_check_resize(GTK_CONTAINER(top));
}

gboolean OnPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    GtkTreeView* tree = GTK_TREE_VIEW(widget);
    if (event->window != gtk_tree_view_get_bin_window(tree))
        return FALSE;
    LayOutRebuiltColumns(tree);
    OutlineView* view = Outline(data);
    if (event->button == 3) {
        // The model (and the list's click watcher) hears right presses on the
        // rows as presses in its window.
        SendBinPointerToModel(view, tree, event);
        return FALSE;
    }
    if (event->button != 1)
        return FALSE;
    // The model decides which control has the keyboard.
    if (Window* window = view->GetWindow(); window && window->FirstResponder() != view && view->IsEnabled())
        window->MakeFirstResponder(view);
    int row = RowAt(tree, event->x, event->y);
    int count = event->type == GDK_2BUTTON_PRESS ? 2 : event->type == GDK_3BUTTON_PRESS ? 3 : 1;
    if (count == 1) {
        Press& p = PressOf(widget);
        p = {true, false, event->x_root, event->y_root};
    }
    Ref<View> keep(view);
    if (row < 0) {
        // Below the rows GTK keeps its selection; the click clears it as the
        // model's own does, and no row was clicked to act on.
        uint32_t flags = ModelFlags(event->state);
        platform::RunLoop::Post(
            [keep, count, flags] { static_cast<OutlineView*>(keep.get())->UserClickRow(-1, count, flags); });
        return FALSE;
    }
    // After GTK has updated the selection, as the platform reports clicks.
    platform::RunLoop::Post(
        [keep, row, count] { static_cast<OutlineView*>(keep.get())->UserRowClicked(row, count); });
    return FALSE;
}

// The model's point for a root position: tree coordinates below the header.
Point ViewPoint(GtkTreeView* tree, OutlineView* view, double rootX, double rootY, int* row)
{
    GdkWindow* bin = gtk_tree_view_get_bin_window(tree);
    int ox = 0, oy = 0;
    gdk_window_get_origin(bin, &ox, &oy);
    double bx = rootX - ox, by = rootY - oy;
    int tx = 0, ty = 0;
    gtk_tree_view_convert_bin_window_to_tree_coords(tree, int(std::floor(bx)), int(std::floor(by)), &tx, &ty);
    int width = gdk_window_get_width(bin), height = gdk_window_get_height(bin);
    *row = bx >= 0 && by >= 0 && bx < width && by < height ? RowAt(tree, bx, by) : -1;
    return {double(tx), double(ty) + view->HeaderHeight()};
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data)
{
    Press& p = PressOf(widget);
    if (!(event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)))
        ReportHover(Outline(data), GTK_TREE_VIEW(widget), event);
    if (!p.down || !(event->state & GDK_BUTTON1_MASK))
        return FALSE;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    if (!p.dragging && std::hypot(event->x_root - p.x, event->y_root - p.y) >= kDragThreshold) {
        if (!view->rowsDraggable || view->SelectedRows().empty())
            return FALSE;
        p.dragging = true;
        view->UserBeginRowDrag();
    }
    if (p.dragging) {
        Rect screen = RootRectToScreen({event->x_root, event->y_root, 0, 0});
        view->UserMoveRowDrag({screen.x, screen.y});
        return TRUE;
    }
    return FALSE;
}

gboolean OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    if (event->button == 3 && event->window == gtk_tree_view_get_bin_window(GTK_TREE_VIEW(widget))) {
        SendBinPointerToModel(Outline(data), GTK_TREE_VIEW(widget), event);
        return FALSE;
    }
    Press& p = PressOf(widget);
    bool dragging = p.dragging;
    p = {};
    if (!dragging || event->button != 1)
        return FALSE;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    int row = -1;
    Point inView = ViewPoint(GTK_TREE_VIEW(widget), view, event->x_root, event->y_root, &row);
    Rect screen = RootRectToScreen({event->x_root, event->y_root, 0, 0});
    view->UserEndRowDrag(row, inView, {screen.x, screen.y});
    return TRUE;
}

void OnCheckToggled(GtkCellRendererToggle*, gchar* pathText, gpointer data)
{
    if (gWriting)
        return;
    auto* tree = static_cast<GtkTreeView*>(data);
    auto* view = static_cast<OutlineView*>(g_object_get_data(G_OBJECT(tree), "klangor-outline"));
    if (!view)
        return;
    GtkTreePath* path = gtk_tree_path_new_from_string(pathText);
    int row = RowOfPath(tree, path);
    gtk_tree_path_free(path);
    Ref<View> keep(view);
    view->UserToggleCheck(row);
}

int ColumnOfRenderer(GtkCellRenderer* renderer)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(renderer), "klangor-model-column"));
}

void OnEditingStarted(GtkCellRenderer* renderer, GtkCellEditable*, gchar* pathText, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    auto* tree = static_cast<GtkTreeView*>(g_object_get_data(G_OBJECT(renderer), "klangor-tree"));
    GtkTreePath* path = gtk_tree_path_new_from_string(pathText);
    int row = RowOfPath(tree, path);
    gtk_tree_path_free(path);
    Ref<View> keep(view);
    view->UserBeginEditing(row, ColumnOfRenderer(renderer));
}

void OnEdited(GtkCellRendererText*, gchar*, gchar* text, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    view->UserEndEditing(text ? text : "");
}

// A cancelled edit ends with the text the cell had.
void OnEditingCanceled(GtkCellRenderer*, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    if (!view->IsEditing())
        return;
    Ref<View> keep(view);
    view->UserEndEditing(view->CellText(view->EditedRow(), view->EditedColumn()));
}

// Drop-down cells: the choices come from the model when the menu opens.
void OnDropDownStarted(GtkCellRenderer* renderer, GtkCellEditable* editable, gchar* pathText, gpointer data)
{
    if (gWriting || !GTK_IS_COMBO_BOX(editable))
        return;
    OutlineView* view = Outline(data);
    auto* tree = static_cast<GtkTreeView*>(g_object_get_data(G_OBJECT(renderer), "klangor-tree"));
    GtkTreePath* path = gtk_tree_path_new_from_string(pathText);
    int row = RowOfPath(tree, path);
    gtk_tree_path_free(path);
    Ref<View> keep(view);
    int selected = -1;
    std::vector<std::string> items = view->UserOpenDropDown(row, ColumnOfRenderer(renderer), &selected);
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    for (const std::string& item : items)
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, item.c_str(), -1);
    Writing quiet;
    gtk_combo_box_set_model(GTK_COMBO_BOX(editable), GTK_TREE_MODEL(store));
    g_object_set_data_full(G_OBJECT(renderer), kDropDownStoreKey, store, g_object_unref);
    gtk_combo_box_set_active(GTK_COMBO_BOX(editable), selected);
}

void OnDropDownChanged(GtkCellRendererCombo* renderer, gchar*, GtkTreeIter* iter, gpointer data)
{
    auto* store = static_cast<GtkTreeModel*>(g_object_get_data(G_OBJECT(renderer), kDropDownStoreKey));
    if (gWriting || !iter || !store)
        return;
    GtkTreePath* path = gtk_tree_model_get_path(store, iter);
    int index = path && gtk_tree_path_get_depth(path) > 0 ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path)
        gtk_tree_path_free(path);
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    view->UserChooseDropDownItem(index);
}

void OnDropDownCanceled(GtkCellRenderer*, gpointer data)
{
    if (gWriting)
        return;
    OutlineView* view = Outline(data);
    Ref<View> keep(view);
    view->UserCloseDropDown();
}

GtkCellRenderer* DropDownRenderer(OutlineView* view, GtkTreeView* tree, int modelColumn)
{
    GtkCellRenderer* combo = gtk_cell_renderer_combo_new();
    GtkListStore* none = gtk_list_store_new(1, G_TYPE_STRING);
    g_object_set(combo, "model", none, "text-column", 0, "has-entry", FALSE, "editable", view->IsEnabled(),
                 nullptr);
    g_object_unref(none);
    g_object_set_data(G_OBJECT(combo), "klangor-model-column", GINT_TO_POINTER(modelColumn));
    g_object_set_data(G_OBJECT(combo), "klangor-tree", tree);
    Connect(combo, "editing-started", OnDropDownStarted, view);
    Connect(combo, "changed", OnDropDownChanged, view);
    Connect(combo, "editing-canceled", OnDropDownCanceled, view);
    return combo;
}

// The default text of an empty list, centred from 20 points below the
// rows' top, dark grey, one point above the system size.
void DrawEmptyText(GtkWidget* widget, cairo_t* cr, OutlineView* view)
{
    if (view->NumberOfRows() > 0 || view->emptyText.empty())
        return;
    int x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(widget), 0, 0, &x, &y);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, view->emptyText.c_str());
    PangoFontDescription* font =
        pango_font_description_copy(pango_context_get_font_description(gtk_widget_get_pango_context(widget)));
    pango_font_description_set_size(font, pango_font_description_get_size(font) + PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    int width = gtk_widget_get_allocated_width(widget);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    cairo_set_source_rgb(cr, 0.33, 0.33, 0.33);
    cairo_move_to(cr, 0, y + 20);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// The background image, faint, in the bottom right corner of the visible
// area and above the rows.
void DrawBackgroundImage(GtkWidget* widget, cairo_t* cr, OutlineView* view)
{
    if (!view->backgroundImage)
        return;
    Size size = view->backgroundImage->GetSize();
    int width = int(std::lround(size.width)), height = int(std::lround(size.height));
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_t* surface = ImageSurface(*view->backgroundImage, width, height);
    if (!surface)
        return;
    cairo_save(cr);
    cairo_set_source_surface(cr, surface, gtk_widget_get_allocated_width(widget) - width,
                             gtk_widget_get_allocated_height(widget) - height);
    cairo_paint_with_alpha(cr, OutlineView::kBackgroundImageOpacity);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

gboolean DrawOverlay(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    OutlineView* view = Outline(data);
    DrawEmptyText(widget, cr, view);
    DrawBackgroundImage(widget, cr, view);
    return FALSE;
}

// A text of what the tree shows, to rebuild only on a change.
std::string Signature(OutlineView* view)
{
    std::string s;
    for (int i = 0; i < view->ColumnCount(); ++i) {
        const TableColumn& c = view->ColumnAt(i);
        s += c.identifier + '\x1f' + c.title + '\x1f' + std::to_string(int(c.width)) + (c.hidden ? "h" : "") +
             std::to_string(c.alignment) + (c.dropDown ? "v" : "") + '\x1e';
    }
    s += view->headerVisible ? "H" : "-";
    s += view->IsEnabled() ? "E" : "d";
    s += view->DrawsSortIndicator() ? "S" : "s";
    s += view->emptyText;
    s += std::to_string(reinterpret_cast<uintptr_t>(view->backgroundImage.get()));
    s += '\x1d';
    for (const OutlineRow& r : view->Rows()) {
        s += std::to_string(r.depth) + (r.expandable ? "e" : "") + (r.expanded ? "x" : "") +
             (r.hasCheckBox ? (r.checked ? "C" : "c") : "") + (r.checkBoxShown ? "" : "s") +
             std::to_string(r.imageColumn) + std::to_string(reinterpret_cast<uintptr_t>(r.image.get()));
        for (const auto& c : {r.textColor, r.backgroundColor})
            s += c ? std::to_string(c->red) + ',' + std::to_string(c->green) + ',' + std::to_string(c->blue)
                   : "-";
        for (const std::string& t : r.texts)
            s += t + '\x1f';
        s += '\x1e';
    }
    return s;
}

// The view's own sort indicator over the sorted column's header button.
gboolean DrawSortChevron(GtkWidget* button, cairo_t* cr, gpointer data)
{
    OutlineView* view = Outline(data);
    if (!view->DrawsSortIndicator() || view->SortDescriptors().empty())
        return FALSE;
    int d = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "klangor-display-index"));
    if (d < 0 || d >= view->ColumnCount())
        return FALSE;
    const TableColumn& c = view->ColumnAt(d);
    const SortDescriptor& sort = view->SortDescriptors().front();
    if (!view->sortableHeader || c.sortKey.empty() || sort.key != c.sortKey)
        return FALSE;
    const int scale = std::max(1, gtk_widget_get_scale_factor(button));
    const int w = gtk_widget_get_allocated_width(button), h = gtk_widget_get_allocated_height(button);
    if (w <= 0 || h <= 0)
        return FALSE;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        if (auto canvas = platform::Canvas::ForPixels(cairo_image_surface_get_data(surface), w * scale, h * scale,
                                                      size_t(cairo_image_surface_get_stride(surface)),
                                                      platform::PixelLayout::PremultipliedBGRA())) {
            canvas->Translate(0, h * scale);
            canvas->Scale(1, -1);
            canvas->Scale(scale, scale);
            view->DrawSortIndicator({0, 0, double(w), double(h)}, sort.ascending, *canvas);
            canvas->Flush();
        }
        cairo_surface_mark_dirty(surface);
        cairo_surface_set_device_scale(surface, scale, scale);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
    }
    cairo_surface_destroy(surface);
    return FALSE;
}

void Rebuild(OutlineView* view, GtkTreeView* tree)
{
    // Columns: the shown ones in display order, then a filler that takes the
    // rest of the width, so the last column keeps the model's width.
    GList* old = gtk_tree_view_get_columns(tree);
    for (GList* l = old; l; l = l->next)
        gtk_tree_view_remove_column(tree, GTK_TREE_VIEW_COLUMN(l->data));
    g_list_free(old);
    int n = view->ColumnCount();
    std::vector<GType> types(size_t(n), G_TYPE_STRING);
    types.push_back(G_TYPE_BOOLEAN);
    types.push_back(G_TYPE_BOOLEAN);
    types.push_back(GDK_TYPE_PIXBUF);
    types.push_back(GDK_TYPE_RGBA);
    types.push_back(GDK_TYPE_RGBA);
    types.push_back(G_TYPE_INT);
    Layout layout{n};
    GtkTreeStore* store = gtk_tree_store_newv(gint(types.size()), types.data());
    bool checks = !view->Rows().empty() && view->Rows().front().hasCheckBox;
    bool first = true;
    for (int d = 0; d < n; ++d) {
        const TableColumn& c = view->ColumnAt(d);
        if (c.hidden)
            continue;
        int modelColumn = view->ColumnOfDisplayIndex(d);
        GtkTreeViewColumn* column = gtk_tree_view_column_new();
        gtk_tree_view_column_set_title(column, c.title.c_str());
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(column, std::max(1, int(std::lround(c.width))));
        gtk_tree_view_column_set_resizable(column, c.userResizable);
        gtk_tree_view_column_set_clickable(column, TRUE);
        gtk_tree_view_column_set_alignment(column, c.alignment == 1 ? 1.0f : c.alignment == 2 ? 0.5f : 0.0f);
        g_object_set_data(G_OBJECT(column), "klangor-display-index", GINT_TO_POINTER(d));
        if (first && checks) {
            GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
            gtk_tree_view_column_pack_start(column, toggle, FALSE);
            gtk_tree_view_column_add_attribute(column, toggle, "active", layout.Check());
            gtk_tree_view_column_add_attribute(column, toggle, "visible", layout.CheckShown());
            gtk_tree_view_column_add_attribute(column, toggle, "cell-background-rgba", layout.Background());
            g_signal_connect(toggle, "toggled", G_CALLBACK(OnCheckToggled), tree);
        }
        bool images = std::any_of(view->Rows().begin(), view->Rows().end(), [&](const OutlineRow& r) {
            return r.image && r.imageColumn == modelColumn;
        });
        if (images) {
            GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
            gtk_tree_view_column_pack_start(column, icon, FALSE);
            gtk_tree_view_column_add_attribute(column, icon, "pixbuf", layout.Image());
            gtk_tree_view_column_add_attribute(column, icon, "cell-background-rgba", layout.Background());
        }
        GtkCellRenderer* text =
            c.dropDown ? DropDownRenderer(view, tree, modelColumn) : gtk_cell_renderer_text_new();
        g_object_set(text, "xalign",
                     c.alignment == 1   ? 1.0f
                     : c.alignment == 2 ? 0.5f
                                        : 0.0f,
                     "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
        gtk_tree_view_column_pack_start(column, text, TRUE);
        gtk_tree_view_column_add_attribute(column, text, "text", modelColumn);
        gtk_tree_view_column_add_attribute(column, text, "foreground-rgba", layout.Foreground());
        gtk_tree_view_column_add_attribute(column, text, "cell-background-rgba", layout.Background());
        if (c.editable && !c.dropDown) {
            g_object_set(text, "editable", view->IsEnabled(), nullptr);
            g_object_set_data(G_OBJECT(text), "klangor-model-column", GINT_TO_POINTER(modelColumn));
            g_object_set_data(G_OBJECT(text), "klangor-tree", tree);
            Connect(text, "editing-started", OnEditingStarted, view);
            Connect(text, "edited", OnEdited, view);
            Connect(text, "editing-canceled", OnEditingCanceled, view);
        }
        const std::vector<SortDescriptor>& sort = view->SortDescriptors();
        bool sorted =
            view->sortableHeader && !sort.empty() && sort.front().key == c.sortKey && !c.sortKey.empty();
        gtk_tree_view_column_set_sort_indicator(column, sorted && !view->DrawsSortIndicator());
        if (sorted)
            gtk_tree_view_column_set_sort_order(column, sort.front().ascending ? GTK_SORT_ASCENDING
                                                                               : GTK_SORT_DESCENDING);
        Connect(column, "clicked", OnHeaderClicked, view);
        Connect(column, "notify::width", OnColumnWidth, view);
        gtk_tree_view_append_column(tree, column);
        // The header button exists once the column is in the tree.
        if (GtkWidget* button = gtk_tree_view_column_get_button(column)) {
            g_object_set_data(G_OBJECT(button), "klangor-display-index", GINT_TO_POINTER(d));
            view->Retain();
            g_signal_connect_data(button, "draw", G_CALLBACK(DrawSortChevron), view, ReleaseView, G_CONNECT_AFTER);
        }
        if (c.identifier == view->OutlineColumn())
            gtk_tree_view_set_expander_column(tree, column);
        first = false;
    }
    GtkTreeViewColumn* filler = gtk_tree_view_column_new();
    gtk_tree_view_column_set_expand(filler, TRUE);
    g_object_set_data(G_OBJECT(filler), "klangor-display-index", GINT_TO_POINTER(-1));
    // A row's background runs across the whole row.
    GtkCellRenderer* rest = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(filler, rest, TRUE);
    gtk_tree_view_column_add_attribute(filler, rest, "cell-background-rgba", layout.Background());
    gtk_tree_view_append_column(tree, filler);

    // Rows: a row's parent is the last row shown one level up.
    std::vector<GtkTreeIter> parents;
    const auto& rows = view->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const OutlineRow& r = rows[i];
        GtkTreeIter iter;
        parents.resize(size_t(std::max(0, r.depth)));
        gtk_tree_store_append(store, &iter, r.depth > 0 && !parents.empty() ? &parents.back() : nullptr);
        for (int c = 0; c < n; ++c)
            gtk_tree_store_set(store, &iter, c, c < int(r.texts.size()) ? r.texts[c].c_str() : "", -1);
        gtk_tree_store_set(store, &iter, layout.Check(), r.checked, layout.CheckShown(), r.checkBoxShown,
                           layout.Row(), int(i), -1);
        if (r.textColor) {
            GdkRGBA c = Rgba(*r.textColor);
            gtk_tree_store_set(store, &iter, layout.Foreground(), &c, -1);
        }
        if (r.backgroundColor) {
            GdkRGBA c = Rgba(*r.backgroundColor);
            gtk_tree_store_set(store, &iter, layout.Background(), &c, -1);
        }
        if (r.image)
            if (GdkPixbuf* icon = IconPixbuf(*r.image)) {
                gtk_tree_store_set(store, &iter, layout.Image(), icon, -1);
                g_object_unref(icon);
            }
        // A collapsed row with children gets a placeholder, so it can expand.
        if (r.expandable && !r.expanded) {
            GtkTreeIter child;
            gtk_tree_store_append(store, &child, &iter);
            gtk_tree_store_set(store, &child, layout.CheckShown(), FALSE, layout.Row(), -1, -1);
        }
        parents.push_back(iter);
    }
    gtk_tree_view_set_model(tree, GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_tree_view_set_headers_visible(tree, view->headerVisible);
    // Expansion as the model has it.
    GtkTreeModel* model = GTK_TREE_MODEL(store);
    std::function<void(GtkTreeIter*)> expand = [&](GtkTreeIter* parent) {
        GtkTreeIter it;
        for (gboolean ok = gtk_tree_model_iter_children(model, &it, parent); ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
            int row = -1;
            gtk_tree_model_get(model, &it, layout.Row(), &row, -1);
            if (row >= 0 && rows[size_t(row)].expanded) {
                GtkTreePath* path = gtk_tree_model_get_path(model, &it);
                gtk_tree_view_expand_row(tree, path, FALSE);
                gtk_tree_path_free(path);
                expand(&it);
            }
        }
    };
    expand(nullptr);
}

void ShowSelection(OutlineView* view, GtkTreeView* tree)
{
    GtkTreeSelection* selection = gtk_tree_view_get_selection(tree);
    GtkSelectionMode mode = view->allowsMultipleSelection ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE;
    if (gtk_tree_selection_get_mode(selection) != mode)
        gtk_tree_selection_set_mode(selection, mode);
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    if (!model)
        return;
    std::function<void(GtkTreeIter*)> walk = [&](GtkTreeIter* parent) {
        GtkTreeIter it;
        for (gboolean ok = gtk_tree_model_iter_children(model, &it, parent); ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
            int row = -1;
            gtk_tree_model_get(model, &it, gtk_tree_model_get_n_columns(model) - 1, &row, -1);
            bool want = row >= 0 && view->IsRowSelected(row);
            if (bool(gtk_tree_selection_iter_is_selected(selection, &it)) != want) {
                if (want)
                    gtk_tree_selection_select_iter(selection, &it);
                else
                    gtk_tree_selection_unselect_iter(selection, &it);
            }
            walk(&it);
        }
    };
    walk(nullptr);
}

// Carries out the model's newest scroll request once.
void Scroll(OutlineView* view, GtkTreeView* tree)
{
    const OutlineView::ScrollRequest& request = view->PendingScroll();
    auto done =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(tree), kScrollKey)));
    if (request.serial == 0 || request.serial == done)
        return;
    g_object_set_data(G_OBJECT(tree), kScrollKey, reinterpret_cast<gpointer>(uintptr_t(request.serial)));
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    if (!model)
        return;
    if (request.row >= 0) {
        GtkTreePath* found = nullptr;
        std::function<void(GtkTreeIter*)> walk = [&](GtkTreeIter* parent) {
            GtkTreeIter it;
            for (gboolean ok = gtk_tree_model_iter_children(model, &it, parent); ok && !found;
                 ok = gtk_tree_model_iter_next(model, &it)) {
                int row = -1;
                gtk_tree_model_get(model, &it, gtk_tree_model_get_n_columns(model) - 1, &row, -1);
                if (row == request.row)
                    found = gtk_tree_model_get_path(model, &it);
                else
                    walk(&it);
            }
        };
        walk(nullptr);
        if (found) {
            gtk_tree_view_scroll_to_cell(tree, found, nullptr, TRUE, 0.0f, 0.0f);
            gtk_tree_path_free(found);
        }
        return;
    }
    GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(tree));
    GtkTreePath* first = gtk_tree_path_new_first();
    GdkRectangle area{};
    gtk_tree_view_get_background_area(tree, first, nullptr, &area);
    gtk_tree_path_free(first);
    if (adjustment && area.height > 0)
        gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment) + request.by * area.height);
}

} // namespace

bool IsOutlineView(View* view)
{
    return dynamic_cast<OutlineView*>(view) != nullptr;
}

GtkWidget* TreeViewOf(GtkWidget* widget)
{
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), kTreeKey));
}

namespace {

// A view asking for a dark appearance: white on 48 grey, header cells on 48
// grey framed in 100 grey, and a selection in 100 grey unless the tree has
// the keyboard focus (the theme's selection then).
void StyleDarkOutline(View* view, GtkTreeView* tree)
{
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            p,
            "treeview.view.klangor-dark-outline { background-color: rgb(48,48,48); color: rgb(255,255,255); }"
            " treeview.view.klangor-dark-outline:selected { background-color: rgb(100,100,100);"
            " color: rgb(255,255,255); }"
            " treeview.view.klangor-dark-outline:selected:focus { background-color: @theme_selected_bg_color; }"
            " treeview.view.klangor-dark-outline header button { background-image: none;"
            " background-color: rgb(48,48,48); color: rgb(255,255,255); border-color: rgb(100,100,100); }",
            -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(tree));
    bool dark = IsDarkAppearance(GetAppearance(view));
    if (dark != bool(gtk_style_context_has_class(style, "klangor-dark-outline"))) {
        if (dark)
            gtk_style_context_add_class(style, "klangor-dark-outline");
        else
            gtk_style_context_remove_class(style, "klangor-dark-outline");
    }
}

} // namespace

GtkWidget* MakeOutlineViewWidget(View* v)
{
    auto* view = static_cast<OutlineView*>(v);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    // The tree covers its scroll view's frame, so it draws the border itself.
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    GtkWidget* tree = gtk_tree_view_new();
    gtk_container_add(GTK_CONTAINER(scrolled), tree);
    g_object_set_data(G_OBJECT(scrolled), kTreeKey, tree);
    g_object_set_data(G_OBJECT(tree), "klangor-outline", view);
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree), FALSE);
    gtk_tree_view_set_rubber_banding(GTK_TREE_VIEW(tree), FALSE);
    gtk_widget_add_events(tree, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_LEAVE_NOTIFY_MASK);
    Connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), "changed", OnSelectionChanged, view);
    Connect(tree, "button-press-event", OnPress, view);
    Connect(tree, "motion-notify-event", OnMotion, view);
    Connect(tree, "button-release-event", OnRelease, view);
    Connect(tree, "leave-notify-event", OnLeave, view);
    Connect(tree, "row-expanded", OnRowExpanded, view);
    Connect(tree, "row-collapsed", OnRowCollapsed, view);
    view->Retain();
    g_signal_connect_data(tree, "draw", G_CALLBACK(DrawOverlay), view, ReleaseView, G_CONNECT_AFTER);
    return scrolled;
}

// Whether a cell's editor is open in the tree.
bool TreeHasCellEditor(GtkTreeView* tree)
{
    bool found = false;
    gtk_container_forall(
        GTK_CONTAINER(tree),
        [](GtkWidget* child, gpointer data) {
            if (GTK_IS_CELL_EDITABLE(child))
                *static_cast<bool*>(data) = true;
        },
        &found);
    return found;
}

// An edit the model began on its own (a rename command) opens the cell's
// editor; one GTK began already has it.
void OpenModelEdit(OutlineView* view, GtkTreeView* tree)
{
    if (!view->IsEditing() || TreeHasCellEditor(tree))
        return;
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    if (!model)
        return;
    GtkTreePath* found = nullptr;
    std::function<void(GtkTreeIter*)> walk = [&](GtkTreeIter* parent) {
        GtkTreeIter it;
        for (gboolean ok = gtk_tree_model_iter_children(model, &it, parent); ok && !found;
             ok = gtk_tree_model_iter_next(model, &it)) {
            int row = -1;
            gtk_tree_model_get(model, &it, gtk_tree_model_get_n_columns(model) - 1, &row, -1);
            if (row == view->EditedRow())
                found = gtk_tree_model_get_path(model, &it);
            else
                walk(&it);
        }
    };
    walk(nullptr);
    if (!found)
        return;
    GList* columns = gtk_tree_view_get_columns(tree);
    for (GList* c = columns; c; c = c->next) {
        auto* column = GTK_TREE_VIEW_COLUMN(c->data);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        for (GList* r = cells; r; r = r->next) {
            auto* renderer = GTK_CELL_RENDERER(r->data);
            if (GTK_IS_CELL_RENDERER_TEXT(renderer) && !GTK_IS_CELL_RENDERER_COMBO(renderer) &&
                g_object_get_data(G_OBJECT(renderer), "klangor-tree") &&
                ColumnOfRenderer(renderer) == view->EditedColumn()) {
                gtk_widget_grab_focus(GTK_WIDGET(tree));
                gtk_tree_view_set_cursor_on_cell(tree, found, column, renderer, TRUE);
                c = nullptr;
                break;
            }
        }
        g_list_free(cells);
        if (!c)
            break;
    }
    g_list_free(columns);
    gtk_tree_path_free(found);
}

void UpdateOutlineViewWidget(View* v, GtkWidget* widget)
{
    auto* view = static_cast<OutlineView*>(v);
    GtkTreeView* tree = Tree(widget);
    if (!tree)
        return;
    Writing quiet;
    std::string signature = Signature(view);
    for (const SortDescriptor& d : view->SortDescriptors())
        signature += d.key + (d.ascending ? "+" : "-");
    auto* shown = static_cast<std::string*>(g_object_get_data(G_OBJECT(tree), kShownKey));
    if (!shown || *shown != signature) {
        Rebuild(view, tree);
        g_object_set_data_full(G_OBJECT(tree), kShownKey, new std::string(signature),
                               [](gpointer p) { delete static_cast<std::string*>(p); });
    }
    ShowSelection(view, tree);
    Scroll(view, tree);
    StyleDarkOutline(view, tree);
    if (bool(gtk_widget_get_sensitive(widget)) != view->IsEnabled())
        gtk_widget_set_sensitive(widget, view->IsEnabled());
    OpenModelEdit(view, tree);
}

} // namespace platform::gtk
