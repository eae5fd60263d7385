#pragma once

// Matching the feature index against typed words, the two traces a search
// leaves ("Search"/"LastSearch" and "Search"/"Logs"), and the help site's
// search page for texts the index does not know.

#include "toolkit/controls/styledtext/app_search_item.h"

#include <string>
#include <vector>

// Trailing bytes 1-32 and leading bytes 1-32 go.
void TrimBlanks(std::string* text);

// The first place of pattern in text, ASCII letters compared without case
// (other bytes exactly); null when there is none or the pattern is longer.
const char* FindNoCase(const char* text, const char* pattern);

// The words a search looks for: the trimmed, ASCII-lower-cased phrase first
// (even when empty), then each run of bytes above 32, cut at 259 bytes.
std::vector<std::string> SearchWords(const char* text);

// Runs one search over the index. Keyword finds (a word inside one of an
// entry's keywords, bytes exact; the empty phrase is in every keyword) come
// before name finds (a word in the name, else in the description, letters
// without case). An entry whose command, name and location were found
// already is not repeated. A limit above 0 stops at that many results.
// Results carry no keywords. A non-empty text stores its trimmed form as
// "Search"/"LastSearch" when something was found, the empty text otherwise;
// an empty text finds nothing and stores nothing.
std::vector<AppSearchItem> SearchFeatures(const std::vector<AppSearchItem>& index, const char* text,
                                          int limit);

// Appends text, as typed, to "Search"/"Logs": " SearchItems:" before the
// first, "_" before each later one. An empty text is not logged.
void LogFeatureSearch(const char* text);

// The help site's search page for the text:
// "https://<help host>/search/index.html?q=Klangor%20help%20<encoded text>#fq=Languages:English".
std::string FeatureSearchOnlineUrl(const char* text);
// Opens that page in the browser.
bool SearchFeaturesOnline(const char* text);
