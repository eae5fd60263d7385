#pragma once

// Puts the related-programs launcher window behind the launcher seam: it
// finds programs through their desktop entries, runs them with the usage
// counts, and opens the maker's pages.

class LWindow;

void InstallRelatedProgramsLauncher();
// The launcher over the owner; without one (no main window yet) the
// running program's own tile is listed too.
void ShowRelatedProgramsLauncher(LWindow* owner);
