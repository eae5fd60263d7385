#pragma once

// The base of dialogs made of retained views: a view window that lives in a
// modal host window (RunViewDialogModal), ends on the standard command
// words and lays its child views out with a layout table. Sizes are dialog
// units of the host's font, 0 pixels while there is no host.

#include "toolkit/paint/views/view_window.h"
#include "toolkit/paint/widgets/view_layout.h"

// A dialog's root table: placing it lays the whole table out in the box.
class LControlLayoutRootTable : public LControlLayoutTable
{
public:
    explicit LControlLayoutRootTable(LControlLayoutOwner* owner) : LControlLayoutTable(owner)
    {
        horizontalWeight = verticalWeight = 100;
        horizontalAlignment = verticalAlignment = 1;
    }
    void Place(int32_t x, int32_t y, int32_t width, int32_t height) { Layout(owner, x, y, width, height); }
};

class LViewDialog : public LViewWindow
{
public:
    static constexpr uint32_t kNoEndCode = 0xFFFFFFFFu;

    LViewDialog() : layoutOwner(this), layout(&layoutOwner) {}

    // Builds the layout, focuses the first child that can take the focus,
    // then fits the content.
    void OnCreate() override;
    void OnResized() override;
    // A plain Return that the focused view neither wants nor takes presses
    // the default button (the "ok  " child) while it is shown and enabled.
    uint32_t OnInput(LTypedValue& m) override;
    // Commands of the child views end in the standard-command handler.
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    // "ahlp" shows help; "ok  " and "not!" end the dialog when their check
    // agrees; anything else is ignored here.
    virtual void OnStandardCommand(int32_t command, uint64_t extra);

    bool ValidateOK() override { return true; }
    bool ValidateCancel() override { return true; }
    void ShowHelp() override {}
    // Records the code and ends the host's modal loop with it, when there is a host.
    virtual void EndDialog(uint32_t code);
    virtual void BuildLayout() {}
    virtual void FitToContent() {}
    // The host's native window, or -1 when there is none.
    virtual void OnHostAttached(intptr_t) {}

    // The host's client size in whole pixels; the dialog view follows with
    // its top left unchanged.
    void SetClientSize(float width, float height);

    uint32_t endCode = kNoEndCode;
    LViewLayoutOwner layoutOwner;
    LControlLayoutRootTable layout;
};

// For larger view windows whose other commands belong to the host window.
class LViewCommandDialog : public LViewDialog
{
public:
    // Builds the layout only.
    void OnCreate() override;
    // The standard words as the dialog base; every other command goes to the
    // host window's command handler with the re-entry flag set.
    void OnStandardCommand(int32_t command, uint64_t extra) override;
};
