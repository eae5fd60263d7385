#pragma once

// The GTK backend's scroll views: a model scroll view shows as a framed area
// with overlay GtkScrollbars that follow its document and clip; moving a
// scrollbar in GTK scrolls the model. Controls inside the document are
// mirrored flat like all others and hidden while the clip hides them.
// No GTK types here: GUI tests use the entries below.

struct _GtkWidget;

namespace platform {
class View;
}

namespace platform::gtk {

bool IsScrollView(View* view);
_GtkWidget* MakeScrollViewWidget(View* view);
// Brings the scrollbars up to date; never calls back into the model.
void UpdateScrollViewWidget(View* view, _GtkWidget* widget);
// Whether a mirrored control shows: not hidden, and not scrolled out of
// every clip view it sits in.
bool MirrorShowsView(View* view);

// GUI tests: whether the scroll view's mirror shows its scroller on that
// axis, and moving that scroller through GTK (points from the document's
// top or left). False when the view has no mirror.
bool MirrorShowsScroller(View* scrollView, bool vertical);
bool ScrollMirrorTo(View* scrollView, bool vertical, double position);

} // namespace platform::gtk
