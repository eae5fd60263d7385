#pragma once

// The modal runs the quick-action and Settings commands hand over to a
// person: the "Klangor Settings" sheet and the Auto Normalize Settings
// dialog. ShownQuickActionDialogs shows them; tests hand the facet a stand-in.

class KRFileWindow;
class KROptionsSheet;

class MainDialogQuickActionDialogs
{
public:
    virtual ~MainDialogQuickActionDialogs() = default;

    // Runs the built sheet over the main window on the start page; true when confirmed.
    virtual bool RunOptionsSheet(KROptionsSheet& sheet, int startPage) = 0;
    // The Auto Normalize Settings dialog over the file window; true on OK.
    virtual bool RunAutoNormalizeSettings(KRFileWindow* window) = 0;
};
