#pragma once

// The export choices of the save commands as one pop-up: the saves, the
// project saves, ringtone, video and image exports, upload, burn and send.
// The "Export" quick-action button's options add its Ignore and Disable rows.

class MainDialogCreationFacet;
struct LMenu;

// Fills menu with the rows for the present state; false (menu untouched)
// when no file is open and the user was told to open one first.
bool FillSaveSuggestionMenu(MainDialogCreationFacet& documents, LMenu* menu, bool withSuggestion);
