#include "app/mainwindow/tabbed_file_window.h"

#include "editor/filewindow/file_window.h"

#include <algorithm>
#include <cmath>

KRTabbedFileWindow::KRTabbedFileWindow() = default;

KRTabbedFileWindow::~KRTabbedFileWindow() = default;

void KRTabbedFileWindow::OnSize(int width, int height)
{
    if (current && current->OuterView())
        current->SetRect(0, 0, width, height);
}

void KRTabbedFileWindow::Append(std::unique_ptr<KRFileWindow> window)
{
    if (!window)
        return;
    KRFileWindow* w = window.get();
    TabRecord tab;
    std::string path = w->Document() ? w->Document()->path : std::string();
    const size_t slash = path.rfind('/');
    tab.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    tab.window = w;
    tabs.push_back(std::move(tab));
    windows.push_back(std::move(window));
    SetCurrentFileWindow(w);
}

void KRTabbedFileWindow::SetCurrentFileWindow(KRFileWindow* window)
{
    if (current == window)
        return;
    if (current && current->OuterView())
        current->LWindow::Show(current, false);
    current = window;
    if (current && current->OuterView())
        current->LWindow::Show(current, true);
}

int KRTabbedFileWindow::RemoveClosedWindows()
{
    int removed = 0;
    for (size_t i = 0; i < windows.size();) {
        if (!windows[i]->closing) {
            ++i;
            continue;
        }
        KRFileWindow* w = windows[i].get();
        if (current == w)
            current = nullptr;
        tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [w](const TabRecord& t) { return t.window == w; }),
                   tabs.end());
        safeDelete.push_back(std::move(windows[i]));
        windows.erase(windows.begin() + long(i));
        ++removed;
    }
    return removed;
}

bool KRTabbedFileWindow::Contains(const KRFileWindow* window) const
{
    return std::any_of(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; });
}

void KRTabbedFileWindow::FittedSize(double charWidth, double charHeight, int areaWidth, int areaHeight,
                                    int* width, int* height)
{
    *width = int(std::trunc(128 * charWidth + 0.5));
    *height = int(std::trunc(17.6 * charHeight + 0.5));
    if (areaWidth > 0)
        *width = std::min(*width, areaWidth);
    if (areaHeight > 0)
        *height = std::min(*height, areaHeight);
}
