#pragma once

// A document container: one pane of the main window's document host holding
// file windows, one of them current. The tab strip comes with the furniture.

#include "toolkit/window/frames/mdi_window.h"

#include <memory>
#include <string>
#include <vector>

class KRFileWindow;

class KRTabbedFileWindow : public LMDIWindow
{
public:
    KRTabbedFileWindow();
    ~KRTabbedFileWindow() override;

    void Create() override {}
    void OnSize(int width, int height) override;

    // Appends the window (taking it over) with a tab for the file name and
    // makes it current.
    void Append(std::unique_ptr<KRFileWindow> window);
    // Hides the old current window and shows the new one.
    void SetCurrentFileWindow(KRFileWindow* window);
    // Takes out every window that is being closed (clearing the current one
    // when it is among them); the count taken out.
    int RemoveClosedWindows();
    bool Contains(const KRFileWindow* window) const;
    size_t TabCount() const { return tabs.size(); }

    // The container's size in its character unit: 128 x 17.6 cells, fitted
    // into the document area (a 1024-pixel screen is narrower than 128 cells
    // at 8 pixels and a frame).
    static void FittedSize(double charWidth, double charHeight, int areaWidth, int areaHeight, int* width,
                           int* height);

    struct TabRecord
    {
        std::string fileName;
        KRFileWindow* window = nullptr;
        bool made = true;
    };
    std::vector<std::unique_ptr<KRFileWindow>> windows; // in tab order
    std::vector<TabRecord> tabs;
    KRFileWindow* current = nullptr;
    // Windows already taken out, destroyed on the next pass of the loop.
    std::vector<std::unique_ptr<KRFileWindow>> safeDelete;
};
