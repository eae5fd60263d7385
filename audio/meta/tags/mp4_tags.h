#pragma once

// MP4 tags: the items of "moov"/"udta"/"meta"/"ilst", the "chpl" chapter list
// (as markers) and the "Xtra" entries, and the atom search they share.

#include "audio/meta/tags/marker_tags.h"

#include <cstdint>
#include <string>
#include <vector>

class TagSet;

// From the descriptor's position (offset), the atom of the type among
// consecutive atoms before limit (capped at the file's size); true with
// offset at its start and its size. 64-bit sizes are not followed.
bool FindAtomBefore(const char* type, int fd, uint64_t* offset, uint64_t* size, uint64_t limit);
bool FindAtom(const char* type, int fd, uint64_t* offset, uint64_t* size);

bool ReadMP4Tags(TagSet* tags, const char* path);

// The atoms of a new "udta": each knows its size and writes itself
// (big-endian) into a zero-filled buffer of that size, returning the
// position after it.
class Mp4Atom
{
public:
    virtual ~Mp4Atom() = default;
    virtual uint32_t Size() const = 0;
    virtual uint32_t Type() const = 0;
    virtual uint8_t* Write(uint8_t* out) const = 0;
};

constexpr uint32_t Mp4Type(const char (&type)[5])
{
    return uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 |
           uint32_t(uint8_t(type[2])) << 8 | uint32_t(uint8_t(type[3]));
}

// The whole atom in a buffer of its size.
std::vector<uint8_t> SerializeAtom(const Mp4Atom& atom);

class Mp4PlainAtom : public Mp4Atom
{
public:
    Mp4PlainAtom(uint32_t size, uint32_t type) : size_(size), type_(type) {}
    uint32_t Size() const override { return size_; }
    uint32_t Type() const override { return type_; }
    uint8_t* Write(uint8_t* out) const override;

private:
    uint32_t size_, type_;
};

class Mp4HdlrAtom : public Mp4Atom
{
public:
    uint32_t Size() const override { return 33; }
    uint32_t Type() const override { return Mp4Type("hdlr"); }
    uint8_t* Write(uint8_t* out) const override;

    uint8_t version = 0;
    uint32_t flags = 0; // 24 bits
    uint32_t handlerType = Mp4Type("mdir");
};

class Mp4StcoAtom : public Mp4Atom
{
public:
    uint32_t Size() const override { return uint32_t(16 + 4 * offsets.size()); }
    uint32_t Type() const override { return Mp4Type("stco"); }
    uint8_t* Write(uint8_t* out) const override;

    uint8_t version = 0;
    uint32_t flags = 0;
    std::vector<uint32_t> offsets;
};

// The payload of an item by its type code: 0 ("trkn", "disk" numbers), 1
// text, 13 and 14 a picture file's bytes, 21 a 16-bit number.
class Mp4DataAtom : public Mp4Atom
{
public:
    uint32_t Size() const override { return uint32_t(16 + Payload().size()); }
    uint32_t Type() const override { return Mp4Type("data"); }
    uint8_t* Write(uint8_t* out) const override;
    std::vector<uint8_t> Payload() const;

    uint8_t version = 0;
    uint32_t typeCode = 1;
    std::string text;
    std::string picturePath;
    uint32_t number = 0;
    uint32_t secondNumber = 0;
    uint32_t itemName = 0; // the owning item's type
};

class Mp4ItemAtom : public Mp4Atom
{
public:
    explicit Mp4ItemAtom(uint32_t name = 0, uint32_t typeCode = 1);
    uint32_t Size() const override;
    uint32_t Type() const override { return data.itemName; }
    uint8_t* Write(uint8_t* out) const override;

    Mp4DataAtom data;
    // The further values of a text item, a data atom each after data's.
    std::vector<std::string> moreTexts;
    bool present = false;
};

constexpr int kIlstSlotCount = 31;

class Mp4IlstAtom : public Mp4Atom
{
public:
    Mp4IlstAtom();
    uint32_t Size() const override;
    uint32_t Type() const override { return Mp4Type("ilst"); }
    uint8_t* Write(uint8_t* out) const override;

    Mp4ItemAtom slots[kIlstSlotCount];
    std::vector<Mp4ItemAtom> pictures; // "covr" items
    std::vector<std::string> freeform; // whole "----" items
};

class Mp4MetaAtom : public Mp4Atom
{
public:
    uint32_t Size() const override { return 12 + hdlr.Size() + ilst.Size(); }
    uint32_t Type() const override { return Mp4Type("meta"); }
    uint8_t* Write(uint8_t* out) const override;

    uint8_t version = 0;
    uint32_t flags = 0;
    Mp4HdlrAtom hdlr;
    Mp4IlstAtom ilst;
};

// No bytes at all without chapters.
class Mp4ChplAtom : public Mp4Atom
{
public:
    uint32_t Size() const override;
    uint32_t Type() const override { return Mp4Type("chpl"); }
    uint8_t* Write(uint8_t* out) const override;

    uint8_t version = 1;
    uint32_t flags = 0;
    std::vector<MarkerChapter> chapters;
};

// Name/value entries; no bytes below 9 stored bytes.
class Mp4XtraAtom : public Mp4Atom
{
public:
    uint32_t Size() const override { return size_ >= 9 ? size_ : 0; }
    uint32_t Type() const override { return Mp4Type("Xtra"); }
    uint8_t* Write(uint8_t* out) const override;
    // Type 19 with the rating in the first of eight bytes.
    void AddRating(uint8_t rating);
    // Type 8: the bytes and a 16-bit zero.
    void AddText(const std::string& name, const std::string& value);

private:
    void AddEntry(const std::string& name, uint16_t type, const std::string& value);
    uint32_t size_ = 8;
    std::string entries_;
};

class Mp4UdtaAtom : public Mp4Atom
{
public:
    uint32_t Size() const override { return 8 + meta.Size() + chpl.Size() + xtra.Size(); }
    uint32_t Type() const override { return Mp4Type("udta"); }
    uint8_t* Write(uint8_t* out) const override;

    Mp4MetaAtom meta;
    Mp4ChplAtom chpl;
    Mp4XtraAtom xtra;
};

// The slots with keys and the pictures from the tag set.
void FillIlstFromTags(Mp4IlstAtom* ilst, const TagSet& tags);

// Adds delta to every chunk offset of every "stco" table of the file's
// "moov", under an exclusive lock (waited for at most 1000 ms). A file with a
// "co64" table, a 64-bit atom size on the way or an offset that would pass
// 2^32 - 1 is left unchanged: false, as for a file without "moov".
bool PatchChunkOffsets(const char* path, uint32_t delta);
