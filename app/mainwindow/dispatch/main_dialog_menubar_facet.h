// MainDialog: the menu bar.
// Part of the class body: included inside the class by
// app/mainwindow/main_dialog.h, never on its own.

    // Menu bar (main_dialog_menubar.cpp), creation step 6 -----------------
    // Fills the menu description from the feature tests and builds every
    // menu of the bar from it, then Window, Help and the recent files; a
    // second build leaves one copy of each menu.
    void BuildMenuBar();
    // The answers of the feature tests the description depends on.
    static MainMenuFlags AskMainMenuFlags();
    // A fresh Window menu (Maximize, Minimize, Minimize All, then the
    // arrangement items of the one built from the description).
    void BuildWindowMenu() override;
    // What the menu bar was built from; the feature search walks it.
    std::unique_ptr<LMenuDescription> menuDescription;
