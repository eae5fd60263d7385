// The beat marks of a file window: the main view draws them when shown.

#include "editor/filewindow/file_window.h"

namespace {

void RedrawIfShown(KRWaveformView& view)
{
    // A hidden view keeps the new state and is not asked to draw.
    if (view.view && !view.view->IsHiddenOrHasHiddenAncestor())
        view.Redraw();
}

} // namespace

void KRFileWindow::SetBeatMarks(const std::vector<LSoundTime>& beats, LSoundTime from, LSoundTime to,
                                LSoundTime offset)
{
    std::vector<LSoundTime>& marks = mainView.beatMarks;
    marks.clear();
    // Both ends count. Beat 1500 with from 1000 and offset 200 is marked at 700.
    for (LSoundTime p : beats)
        if (p >= from && p <= to)
            marks.push_back(p + (offset - from));
    RedrawIfShown(mainView);
}

void KRFileWindow::ShowBeatMarks(bool on)
{
    // Both views take the switch, though SetBeatMarks fills only the main view's list.
    for (KRWaveformView* v : {&mainView, &overviewView}) {
        v->showBeatMarks = on;
        RedrawIfShown(*v);
    }
    ruler.UpdateViewButtons();
}
