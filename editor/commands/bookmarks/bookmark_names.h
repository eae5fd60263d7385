#pragma once

// Default names of new bookmarks: the file name and the cursor time for a
// plain bookmark, the pasted clip's name with ".START" or ".END" for the two
// marks around a pasted or inserted clip. Names are held whole; only a stored
// fixed-size record field cuts them.

#include <cstdint>
#include <string>

class KREditDocument;

// Kinds of default name.
enum : uint32_t
{
    kBookmarkNamePlain = 0,
    kBookmarkNamePasteStart = 1,
    kBookmarkNamePasteEnd = 2,
};

// "PastedClip." and the file name of "Settings"/"PastedClipName" while that
// file exists, otherwise "PastedClip".
std::string GetPastedClipBaseName();

// "<prefix><suffix>@h:mm:ss.hh" at the document's cursor (hundredths rounded,
// 0:00:00.00 for a rate below 1); a name the document already has gets
// " (2)", " (3)" ... after it. Any kind but the two paste marks is plain.
std::string MakeBookmarkName(const KREditDocument& document, uint32_t kind);
