#pragma once

// What the main window needs to place a feature the search found: the
// location text split into its first word and the rest, the tool-bar tab a
// tab name stands for under the install theme, and whether the screen has
// changed since the search box's snapshot.

#include <string>

class LImageBuffer;

// "Toolbar - Home" gives "Toolbar" and "Home": the first word ends at the
// first blank or control character (259 bytes at most); the blanks after it
// are skipped, and a leading "-" with the character after it. Only the first
// line of the rest counts, cut to 259 bytes.
void SplitSearchLocation(const char* location, std::string* firstWord, std::string* rest);

// The tab number of a tool-bar tab name: its own column with the FFT theme
// variant, another with only the record theme variant, a third with
// neither. "Favorites" counts only with a tool bar; other names give 0.
int SearchResultTab(const char* name, bool fftTheme, bool recordTheme, bool haveToolBar);

// Both four-byte-pixel pictures of the same size, and the sum of the absolute
// differences of each pixel's first three bytes over width x height x 3 is
// above 20. False for pictures of different sizes or without pixels.
bool ScreenChangedSince(const LImageBuffer& snapshot, const LImageBuffer& now);
