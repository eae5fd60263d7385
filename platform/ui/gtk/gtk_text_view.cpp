/*
 * Mirrors a model text view in a GtkTextView inside a GtkScrolledWindow, with the model as the one
 * place where text changes. Edits and clipboard commands raised by GTK are stopped in the handlers
 * and passed to the model, with buffer positions turned into UTF-16 units. The way back is
 * UpdateTextViewWidget: it compares a signature of the model with the one last shown, refills the
 * buffer only when they differ, then sets the selection. A shared counter is raised during these
 * writes, so they are not taken for the person's edits. MakeTextViewWidget must come first, as it
 * links the inner text view to the widget it returns.
 */
#include "platform/ui/gtk/gtk_text_view.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace platform::gtk {

namespace {

// Set while the mirror writes into a buffer, so its signals stay quiet.
int gWriting = 0;

// Scope guard for gWriting. It counts instead of setting a flag because guards nest:
// UpdateTextViewWidget holds one while ShowText and GiveSelection open their own, and the signals
// must stay quiet until the outermost ends.
struct Writing
{
    Writing() { ++gWriting; }
    ~Writing() { --gWriting; }
};

// Runs when a handler's closure is destroyed, and gives back the reference that Connect took for
// it.
void ReleaseView(gpointer data, GClosure*)
{
    static_cast<View*>(data)->Release();
}

// Each connection holds its own reference to the view, so the data pointer a callback receives
// stays valid as long as that handler is connected, even if the model has dropped the view
// elsewhere.
template <class F> void Connect(gpointer object, const char* signal, F callback, View* view)
{
    view->Retain();
    g_signal_connect_data(object, signal, G_CALLBACK(callback), view, ReleaseView, GConnectFlags(0));
}

bool IsHighSurrogate(char16_t c)
{
    // The first half of a UTF-16 pair lies in D800 to DBFF; U+1F600, for one, is stored as D83D
    // DE00.
    return c >= 0xD800 && c < 0xDC00;
}

// Buffer offsets count characters; the model counts UTF-16 units.
size_t UnitsForChars(const std::u16string& text, int chars)
{
    // In "a", U+1F600, "b" the units are 0061 D83D DE00 0062, so 2 characters give 3 units. A
    // count past the end stops at the text's size, and a first half that ends the text counts as
    // one unit.
    size_t i = 0;
    for (int c = 0; c < chars && i < text.size(); ++c)
        i += (IsHighSurrogate(text[i]) && i + 1 < text.size()) ? 2 : 1;
    return i;
}

int CharsForUnits(const std::u16string& text, size_t units)
{
    // The reverse walk. In the same four units, 3 units give 2 characters; 2 units, which end
    // inside the pair, also give 2, so the position moves on to just after the pair and never
    // splits it.
    int c = 0;
    for (size_t i = 0; i < units && i < text.size(); ++c)
        i += (IsHighSurrogate(text[i]) && i + 1 < text.size()) ? 2 : 1;
    return c;
}

GtkTextBuffer* BufferOf(GtkWidget* tv)
{
    return gtk_text_view_get_buffer(GTK_TEXT_VIEW(tv));
}

// Gives the selection in model units with start <= end, whichever end the caret is at; a bare
// caret gives two equal values. The text passed in must be the one the buffer shows, or the
// offsets convert against the wrong characters.
void BufferSelection(GtkTextBuffer* buffer, const std::u16string& text, size_t* start, size_t* end)
{
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_mark(buffer, &a, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_get_iter_at_mark(buffer, &b, gtk_text_buffer_get_selection_bound(buffer));
    int x = gtk_text_iter_get_offset(&a), y = gtk_text_iter_get_offset(&b);
    *start = UnitsForChars(text, std::min(x, y));
    *end = UnitsForChars(text, std::max(x, y));
}

void GiveSelection(GtkTextBuffer* buffer, const std::u16string& text, size_t start, size_t end)
{
    // Moving the marks raises "mark-set" at once; without the guard OnMarkSet would report the
    // model's own selection back as the person's.
    Writing quiet;
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, CharsForUnits(text, start));
    gtk_text_buffer_get_iter_at_offset(buffer, &b, CharsForUnits(text, end));
    // The first iterator becomes the insert mark, so the caret sits at the end of the range and
    // the anchor at its start.
    gtk_text_buffer_select_range(buffer, &b, &a);
}

std::string Hex(const TextRgb& c)
{
    // Room for '#', six digits and the closing null. Channels are clamped to 0..1 before scaling,
    // so each takes exactly two digits: 0.5 becomes 127.5, rounds to 128 and prints as 80.
    char s[8];
    auto byte = [](double v) { return int(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255)); };
    snprintf(s, sizeof s, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return s;
}

// A tag for one style, made once per buffer.
GtkTextTag* TagFor(GtkTextBuffer* buffer, const std::string& name, const std::function<void(GtkTextTag*)>& setUp)
{
    // Tags are found by name alone, and setUp runs only when the tag is first made. The name must
    // therefore spell out every value setUp writes; otherwise two different styles would share the
    // first one's look.
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
    if (GtkTextTag* tag = gtk_text_tag_table_lookup(table, name.c_str()))
        return tag;
    GtkTextTag* tag = gtk_text_buffer_create_tag(buffer, name.c_str(), nullptr);
    setUp(tag);
    return tag;
}

// Gives each attribute a tag of its own, so that tags combine: a bold red run carries "b" and
// "fg:#ff0000". A size of zero or less, an empty family or an unset colour adds no tag.
void ApplyCharStyle(GtkTextBuffer* buffer, const CharStyle& s, GtkTextIter* a, GtkTextIter* b)
{
    if (s.bold)
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "b", [](GtkTextTag* t) {
                                      g_object_set(t, "weight", PANGO_WEIGHT_BOLD, nullptr);
                                  }),
                                  a, b);
    if (s.italic)
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "i", [](GtkTextTag* t) {
                                      g_object_set(t, "style", PANGO_STYLE_ITALIC, nullptr);
                                  }),
                                  a, b);
    if (s.underline)
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "u", [](GtkTextTag* t) {
                                      g_object_set(t, "underline", PANGO_UNDERLINE_SINGLE, nullptr);
                                  }),
                                  a, b);
    if (s.strike)
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "s", [](GtkTextTag* t) {
                                      g_object_set(t, "strikethrough", TRUE, nullptr);
                                  }),
                                  a, b);
    if (s.size > 0) {
        double size = s.size;
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "size:" + std::to_string(size), [size](GtkTextTag* t) {
                                      g_object_set(t, "size-points", size, nullptr);
                                  }),
                                  a, b);
    }
    if (!s.family.empty()) {
        std::string family = s.family;
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "family:" + family, [family](GtkTextTag* t) {
                                      g_object_set(t, "family", family.c_str(), nullptr);
                                  }),
                                  a, b);
    }
    if (s.color) {
        std::string hex = Hex(*s.color);
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "fg:" + hex, [hex](GtkTextTag* t) {
                                      g_object_set(t, "foreground", hex.c_str(), nullptr);
                                  }),
                                  a, b);
    }
    if (s.backColor) {
        std::string hex = Hex(*s.backColor);
        gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "bg:" + hex, [hex](GtkTextTag* t) {
                                      g_object_set(t, "background", hex.c_str(), nullptr);
                                  }),
                                  a, b);
    }
}

// Maps alignment 1 to centre, 2 to right and any other value to left. An unset style takes the
// view's alignment, but its indent and spacing are still read from the style itself.
void ApplyParaStyle(GtkTextBuffer* buffer, const ParaStyle& p, int fallbackAlignment, GtkTextIter* a, GtkTextIter* b)
{
    int align = p.set ? p.alignment : fallbackAlignment;
    GtkJustification j = align == 1 ? GTK_JUSTIFY_CENTER : align == 2 ? GTK_JUSTIFY_RIGHT : GTK_JUSTIFY_LEFT;
    int indent = int(std::lround(p.firstLineHeadIndent));
    int above = int(std::lround(p.spaceBefore)), below = int(std::lround(p.spaceAfter));
    // The number in the name is GTK's constant, not the model's: alignment 1 with an indent of
    // 18.4 and 6 below gives "para:2:18:0:6", as GTK_JUSTIFY_CENTER is 2. Rounding comes first, so
    // styles that round alike share a tag.
    std::string name = "para:" + std::to_string(int(j)) + ":" + std::to_string(indent) + ":" +
                       std::to_string(above) + ":" + std::to_string(below);
    gtk_text_buffer_apply_tag(buffer, TagFor(buffer, name, [=](GtkTextTag* t) {
                                  g_object_set(t, "justification", j, "indent", indent, "pixels-above-lines", above,
                                               "pixels-below-lines", below, nullptr);
                              }),
                              a, b);
}

// What the buffer shows, to tell whether the model changed since.
std::string Signature(TextView* view)
{
    // The selection and margins are left out because UpdateTextViewWidget compares those on its
    // own. Any further style that ShowText applies has to be added here too, or a change to it
    // alone would not reach the screen.
    std::string s = view->StringValue();
    s += '\x01' + view->fontFamily + std::to_string(view->fontSize) + std::to_string(view->alignment);
    for (const CharStyle& c : view->CharStyles()) {
        // Packs four flags into one character: bold with underline is 1 + 4, giving '5', and all
        // four give 15, which is '?'.
        s += char('0' + c.bold + 2 * c.italic + 4 * c.underline + 8 * c.strike);
        s += c.family + ':' + std::to_string(c.size) + (c.color ? Hex(*c.color) : "") + '/' +
             (c.backColor ? Hex(*c.backColor) : "");
    }
    for (const ParaStyle& p : view->ParaStyles())
        s += std::to_string(p.set) + std::to_string(p.alignment) + std::to_string(p.firstLineHeadIndent) +
             std::to_string(p.spaceBefore) + std::to_string(p.spaceAfter);
    return s;
}

// Refills the whole buffer: text first, then the base font over everything, then the styles run by
// run. Replacing the text also loses the old selection, so the caller has to set it again
// afterwards.
void ShowText(TextView* view, GtkTextBuffer* buffer)
{
    Writing quiet;
    std::string utf8 = view->StringValue();
    gtk_text_buffer_set_text(buffer, utf8.c_str(), int(utf8.size()));
    GtkTextIter all0, all1;
    gtk_text_buffer_get_bounds(buffer, &all0, &all1);
    std::string family = view->fontFamily;
    double size = view->fontSize;
    // The view's own font covers the whole text, so runs without a size or family of their own
    // still show in it.
    gtk_text_buffer_apply_tag(buffer, TagFor(buffer, "base:" + family + std::to_string(size), [=](GtkTextTag* t) {
                                  g_object_set(t, "family", family.c_str(), "size-points", size, nullptr);
                              }),
                              &all0, &all1);
    const std::u16string& text = view->Text16();
    const auto& chars = view->CharStyles();
    const auto& paras = view->ParaStyles();
    size_t i = 0;
    // Groups neighbouring units whose character and paragraph styles are both equal. With "abcd"
    // and only "ab" bold, the runs are 0 to 2 and 2 to 4. Both style lists are indexed by UTF-16
    // unit and so need an entry for each unit of the text.
    while (i < text.size()) {
        size_t end = i + 1;
        while (end < text.size() && chars[end] == chars[i] && paras[end] == paras[i])
            ++end;
        GtkTextIter a, b;
        // Run bounds are model units, while the buffer wants characters.
        gtk_text_buffer_get_iter_at_offset(buffer, &a, CharsForUnits(text, i));
        gtk_text_buffer_get_iter_at_offset(buffer, &b, CharsForUnits(text, end));
        ApplyCharStyle(buffer, chars[i], &a, &b);
        ApplyParaStyle(buffer, paras[i], view->alignment, &a, &b);
        i = end;
    }
    if (text.empty())
        ApplyParaStyle(buffer, ParaStyle{}, view->alignment, &all0, &all1);
}

TextView* ModelOf(gpointer data)
{
    return static_cast<TextView*>(data);
}

// The person's caret or selection (a click, a drag, the menu's Select All).
void OnMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer data)
{
    if (gWriting)
        return;
    // The signal comes for every mark in the buffer; just the two that make up the selection
    // matter here.
    if (mark != gtk_text_buffer_get_insert(buffer) && mark != gtk_text_buffer_get_selection_bound(buffer))
        return;
    TextView* view = ModelOf(data);
    // The model call below may run code that lets go of the view; this reference keeps it alive to
    // the end of the handler.
    Ref<View> keep(view);
    size_t start = 0, end = 0;
    BufferSelection(buffer, view->Text16(), &start, &end);
    view->SetSelectionFromUser(start, end);
    // The model may keep its own (the selection kept across focus changes):
    // the mirror shows it once GTK is done with the press.
    if (view->SelectionStart() != start || view->SelectionEnd() != end) {
        // The posted task runs after this handler has returned, so it needs its own hold on the
        // buffer, released at its end; the captured Ref does the same for the view.
        g_object_ref(buffer);
        platform::RunLoop::Post([buffer, keep] {
            auto* v = static_cast<TextView*>(keep.get());
            // Reads both selections afresh, because either may have changed between posting and
            // running. If they agree by now, nothing is touched.
            size_t s = 0, e = 0;
            BufferSelection(buffer, v->Text16(), &s, &e);
            if (s != v->SelectionStart() || e != v->SelectionEnd())
                GiveSelection(buffer, v->Text16(), v->SelectionStart(), v->SelectionEnd());
            g_object_unref(buffer);
        });
    }
}

// GTK's own edits (a drop, the context menu) are the person's edits of the
// model; GTK does not change the buffer itself.
void OnInsertText(GtkTextBuffer* buffer, GtkTextIter* at, gchar* text, gint length, gpointer data)
{
    // ShowText's own insertion must get through to GTK, or the buffer would stay empty.
    if (gWriting)
        return;
    // GTK inserts in the signal's default handler, which runs after this one, so stopping the
    // emission keeps the buffer unchanged. The new text appears when UpdateTextViewWidget next
    // finds a different signature.
    g_signal_stop_emission_by_name(buffer, "insert-text");
    TextView* view = ModelOf(data);
    Ref<View> keep(view);
    size_t where = UnitsForChars(view->Text16(), gtk_text_iter_get_offset(at));
    // GTK passes a length in bytes, and the text need not end in a null, so the string is built
    // from both.
    view->ReplaceFromUser(where, 0, ToUtf16(std::string(text, size_t(length))));
}

// Turns GTK's deletion into a replacement with nothing, on the same terms as OnInsertText.
// ShowText's guard lets the removal of the old text through.
void OnDeleteRange(GtkTextBuffer* buffer, GtkTextIter* a, GtkTextIter* b, gpointer data)
{
    if (gWriting)
        return;
    g_signal_stop_emission_by_name(buffer, "delete-range");
    TextView* view = ModelOf(data);
    Ref<View> keep(view);
    const std::u16string& text = view->Text16();
    int x = gtk_text_iter_get_offset(a), y = gtk_text_iter_get_offset(b);
    // Both positions are worked out before the model is changed, since text refers to the model's
    // own string. Characters 1 to 2 of "a", U+1F600, "b" become units 1 to 3, so the whole pair
    // goes.
    size_t s = UnitsForChars(text, std::min(x, y)), e = UnitsForChars(text, std::max(x, y));
    view->ReplaceFromUser(s, e - s, u"");
}

void OnPaste(GtkTextView* tv, gpointer data)
{
    // Stopped on the text view, before GTK reads the clipboard, so the paste is one command of the
    // model and not an insertion made by GTK.
    g_signal_stop_emission_by_name(tv, "paste-clipboard");
    Ref<View> keep(ModelOf(data));
    ModelOf(data)->Paste();
}

void OnCopy(GtkTextView* tv, gpointer data)
{
    // The model does the copying, from its own text and selection instead of the buffer's.
    g_signal_stop_emission_by_name(tv, "copy-clipboard");
    Ref<View> keep(ModelOf(data));
    ModelOf(data)->Copy();
}

void OnCut(GtkTextView* tv, gpointer data)
{
    // Stopping the signal keeps GTK from also deleting the selection after the model has cut it.
    g_signal_stop_emission_by_name(tv, "cut-clipboard");
    Ref<View> keep(ModelOf(data));
    ModelOf(data)->Cut();
}

// Presses are the model's first (focus, click commands, the right click's
// command); GTK then places the caret. Its context menu shows only when the
// model leaves the right click to it.
gboolean OnPress(GtkWidget* tv, GdkEventButton* ev, gpointer data)
{
    if (ev->type != GDK_BUTTON_PRESS)
        return FALSE; // GTK selects words and lines on double and triple clicks
    TextView* view = ModelOf(data);
    Ref<View> keep(view);
    // Cleared before the model sees the press, so a wish left over from an earlier click cannot
    // open the menu; only a value set during this press counts.
    view->wantsContextMenu = false;
    SendPointerToModel(view, tv, ev);
    // TRUE ends GTK's handling: a disabled view still passes the press to its model, but no caret
    // is placed.
    if (!view->IsEnabled())
        return TRUE;
    if (ev->button == 3)
        return view->wantsContextMenu ? FALSE : TRUE;
    return FALSE;
}

gboolean OnRelease(GtkWidget* tv, GdkEventButton* ev, gpointer data)
{
    Ref<View> keep(ModelOf(data));
    SendPointerToModel(ModelOf(data), tv, ev);
    // GTK has to see the release as well, to end the drag selection it began at the press.
    return FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data)
{
    View* view = ModelOf(data);
    // Makes the model's focus follow GTK's. The comparison skips the call when the view is already
    // first responder, as when the focus change began in the model.
    if (Window* w = view->GetWindow(); w && w->FirstResponder() != view) {
        Ref<View> keep(view);
        w->MakeFirstResponder(view);
    }
    return FALSE;
}

} // namespace

// False for null too. MakeTextViewWidget and UpdateTextViewWidget cast without a check, so a view
// must pass this test before it reaches them.
bool IsTextView(View* view)
{
    return dynamic_cast<TextView*>(view) != nullptr;
}

GtkWidget* TextViewOf(GtkWidget* widget)
{
    // The pointer is borrowed, as the scrolled window owns its child. A widget without this entry
    // gives null, which UpdateTextViewWidget takes as nothing to do.
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), "klangor-text-view"));
}

// Builds the widget and connects the handlers, but shows no text, styles or selection yet; the
// first UpdateTextViewWidget finds no stored signature and fills the buffer.
GtkWidget* MakeTextViewWidget(View* v)
{
    auto* view = static_cast<TextView*>(v);
    // The model's clicks wait for the desktop's double-click time.
    int doubleTime = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleTime, nullptr);
    // The lower bound of 1 also keeps a negative setting from turning into a huge unsigned value.
    SetDoubleClickIntervalMs(unsigned(std::max(doubleTime, 1)));

    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_NONE);
    GtkWidget* tv = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(scrolled), tv);
    g_object_set_data(G_OBJECT(scrolled), "klangor-text-view", tv);
    g_object_set_data(G_OBJECT(tv), kRoutesPointerKey, GINT_TO_POINTER(1));
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(tv), view->leftMargin);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(tv), view->rightMargin);
    GtkTextBuffer* buffer = BufferOf(tv);
    Connect(buffer, "mark-set", OnMarkSet, view);
    Connect(buffer, "insert-text", OnInsertText, view);
    Connect(buffer, "delete-range", OnDeleteRange, view);
    Connect(tv, "paste-clipboard", OnPaste, view);
    Connect(tv, "copy-clipboard", OnCopy, view);
    Connect(tv, "cut-clipboard", OnCut, view);
    Connect(tv, "button-press-event", OnPress, view);
    Connect(tv, "button-release-event", OnRelease, view);
    Connect(tv, "focus-in-event", OnFocusIn, view);
    return scrolled;
}

void UpdateTextViewWidget(View* v, GtkWidget* widget)
{
    auto* view = static_cast<TextView*>(v);
    GtkWidget* tv = TextViewOf(widget);
    if (!tv)
        return;
    // Covers the whole update, so that no change made below reaches the model through the
    // handlers.
    Writing quiet;
    // The external policy hides the scrollbar without making the widget grow to the size of its
    // content, which the "never" policy would do.
    GtkPolicyType h = view->horizontallyScrolls ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL;
    GtkPolicyType vert = view->verticallyScrolls ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widget), h, vert);
    GtkShadowType shadow = view->border ? GTK_SHADOW_IN : GTK_SHADOW_NONE;
    if (gtk_scrolled_window_get_shadow_type(GTK_SCROLLED_WINDOW(widget)) != shadow)
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(widget), shadow);
    if (gtk_text_view_get_left_margin(GTK_TEXT_VIEW(tv)) != view->leftMargin)
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(tv), view->leftMargin);
    if (gtk_text_view_get_right_margin(GTK_TEXT_VIEW(tv)) != view->rightMargin)
        gtk_text_view_set_right_margin(GTK_TEXT_VIEW(tv), view->rightMargin);
    // A view that scrolls sideways keeps its long lines whole. Otherwise lines break between
    // words, or inside a word too long for one line.
    GtkWrapMode wrap = view->horizontallyScrolls ? GTK_WRAP_NONE : GTK_WRAP_WORD_CHAR;
    if (gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(tv)) != wrap)
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(tv), wrap);
    bool editable = view->editable && view->IsEnabled();
    if (bool(gtk_text_view_get_editable(GTK_TEXT_VIEW(tv))) != editable)
        gtk_text_view_set_editable(GTK_TEXT_VIEW(tv), editable);
    if (bool(gtk_widget_get_sensitive(widget)) != view->IsEnabled())
        gtk_widget_set_sensitive(widget, view->IsEnabled());
    GtkTextBuffer* buffer = BufferOf(tv);
    std::string signature = Signature(view);
    auto* shown = static_cast<std::string*>(g_object_get_data(G_OBJECT(tv), "klangor-shown"));
    // Refilling only on a difference spares the buffer, and with it the caret and scroll position,
    // when an update concerns something else.
    if (!shown || *shown != signature) {
        ShowText(view, buffer);
        // The text view owns the stored string and frees it when it is replaced or the widget
        // goes, so shown must not be used after this call.
        g_object_set_data_full(G_OBJECT(tv), "klangor-shown", new std::string(signature),
                               [](gpointer p) { delete static_cast<std::string*>(p); });
    }
    // Has to follow ShowText, which moves the marks when it replaces the text.
    size_t start = 0, end = 0;
    BufferSelection(buffer, view->Text16(), &start, &end);
    if (start != view->SelectionStart() || end != view->SelectionEnd()) {
        GiveSelection(buffer, view->Text16(), view->SelectionStart(), view->SelectionEnd());
        GtkTextIter caret;
        gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
        // Scrolls only when the selection had to be changed, so an ordinary update does not undo
        // the person's own scrolling. Without alignment GTK moves just far enough to bring the
        // caret into view.
        gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(tv), gtk_text_buffer_get_insert(buffer), 0, FALSE, 0, 0);
    }
}

} // namespace platform::gtk
