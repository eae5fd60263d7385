#pragma once

// The private temporary files both directions of the system clipboard use,
// apart from the edits: the copy to other programs needs no more than this.

#include <string>

// A new empty file "0XXXXXX<suffix>" in the program's caches folder, readable
// by this user only (it holds the user's audio); empty when none can be made.
std::string MakeClipboardTempFile(const char* suffix);
