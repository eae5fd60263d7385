#pragma once

#include <cstdint>

// Help: the maker's article page, through the opener the program installs
// (nothing opens before one is).
void SetSaveFormatLinkOpener(bool (*opener)(const char* url));
void OpenSaveFormatHelpArticle(int32_t article);
