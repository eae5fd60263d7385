// The file window's region overlays and its copies.

#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"

// Only the update path uses mode and id. A rebuild starts the overlays afresh and takes redraw
// instead.
void KRFileWindow::RefreshRegions(const RegionList& list, bool rebuild, uint32_t mode, bool redraw,
                                  uint32_t id)
{
    const char* name = document ? GetFileNamePart(document->Path()) : "";
    for (KRWaveformView* view : {&mainView, &overviewView}) {
        if (rebuild)
            view->RebuildRegionOverlays(list, name, redraw);
        else
            view->UpdateRegionOverlays(list, name, mode, id);
    }
}

std::unique_ptr<KRFileWindow> KRFileWindow::CloneFrom(const KRFileWindow& source)
{
    const KREditDocument* from = source.Document();
    // A source without a document yields an empty path and no sound. The copy below relies on this
    // constructor having made window->document.
    auto window =
        std::make_unique<KRFileWindow>(source.host, from ? from->Path() : "", from ? &from->sound : nullptr);
    if (from)
        window->document->CopyWholeFrom(*from);
    return window;
}
