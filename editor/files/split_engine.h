#pragma once

// Split into files: cuts a document's sound into parts (at silences, at
// bookmarks, into fixed lengths or at automatic split points) and saves each
// part as a file of its own with the source's tags. Parts refer to the
// document's cache files; no audio is copied before the save renders them.

#include "editor/commands/split/split_request.h"

#include <cstdint>
#include <string>

class LTaskContext;

// 0 every part saved (also nothing to save), 1 declined or cancelled, 2 failed,
// else the first non-zero status of the save. Parts saved before a failure stay.
int SplitSoundToFiles(LTaskContext* task, KRSplitRequest* request);

// "<baseName>_<index>", the index zero-padded to the digits of count.
void FormatSplitFileName(char out[260], const char* baseName, int32_t index, uint32_t count);

// The name of the part that starts at a bookmark: the bookmark's name when it
// is the default name of its position, else "<file name>_<bookmark name>".
// Moves the document's cursor (and an empty selection) to the bookmark.
void MakeSplitPartNameAtBookmark(KREditDocument* document, const BookmarkNode* bookmark, char out[260]);

// A part's name as it may be stored, for split files and split windows
// alike: ':' becomes '_', path separators and control characters go, and so
// do dots that would start it.
std::string SplitPartStoredName(const std::string& name);

// The tag source of the parts: the tags read from the document's file.
using LSplitTagReader = void (*)(const KREditDocument& document, TagSet* out);
void SetSplitTagReader(LSplitTagReader reader);
