#pragma once

// Writing the item list, the chapter list and the "Xtra" entries into the
// "udta" atom of an MP4 file's "moov": in place over the old atom and the
// free space after it when it fits, else through a copy of the file that
// replaces it by one rename, with the chunk offsets moved when "moov" lies
// before the media data. Files whose offsets cannot move (a "co64" table,
// an offset that would pass 2^32 - 1) and files with 64-bit atom sizes on
// the way are left as they are.

#include <cstdint>
#include <string>
#include <vector>

class TagSet;
class Mp4XtraAtom;

enum Mp4Kind
{
    kMp4Ftyp,
    kMp4Mdat,
    kMp4Moov,
    kMp4Udta,
    kMp4Meta,
    kMp4Ilst,
    kMp4ChildFree, // right after the scanned child of "udta" or "meta"
    kMp4TopFree,   // right after "moov"
    kMp4Chpl,
    kMp4Xtra,
    kMp4Top,
};

// Which child of "udta" a scan looks for.
enum class Mp4Mode
{
    kItems, // "meta" and its "ilst"
    kChapters,
    kXtra,
};

struct MP4AtomRecord
{
    Mp4Kind kind;
    uint64_t offset;
    uint64_t size;
    uint64_t End() const { return offset + size; }
};

struct MP4Layout
{
    Mp4Mode mode = Mp4Mode::kItems;
    std::vector<MP4AtomRecord> atoms;
    const MP4AtomRecord* Find(Mp4Kind kind) const;
};

// The atom of type inside parent (from its offset + offset; kMp4Top: from
// the absolute offset), recorded as kind.
bool FindAndRecordAtom(MP4Layout* layout, int fd, const char* type, Mp4Kind kind, Mp4Kind parent,
                       uint64_t offset);
// "ftyp", "mdat" and "moov" (false without one of them), "udta", the mode's
// child and the "free" atoms after it and after "moov".
bool ScanMP4Layout(MP4Layout* layout, int fd);

// "RATING" (on the "Xtra" scale), "PRODUCER", "ENCODEDBY" and "WinExp/"
// keys as entries, in key order.
void BuildXtraEntries(Mp4XtraAtom* xtra, const TagSet& tags);

// Under an exclusive lock (1000 ms); false with the file unchanged when the
// first step cannot be done.
bool UpdateMP4Tags(const TagSet& tags, const char* path);
