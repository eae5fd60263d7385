/*
 * Puts the item list, chapters and Xtra entries of a tag set into an existing MP4 file. A scan
 * records where the atoms on the way to the wanted one lie, and a writer object then either
 * overwrites the old atom together with adjoining free space or builds a changed copy that
 * replaces the file. Both ways must also correct the sizes of the enclosing atoms, and a copy may
 * need its chunk offsets moved. The recorded layout is out of date after a write, so each further
 * step begins with a new scan in its own mode.
 */
#include "audio/meta/tags/mp4_tag_writer.h"

#include "audio/meta/tags/file_tag_writer.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/mp4_tags.h"
#include "audio/meta/tags/ogg_pages.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::string BeBytes(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// The size must be at least 8, or the resize would cut the header. Callers keep to this: in-place
// writes leave either no gap or one of 8 bytes and more, and the padding of a copy is 2048 or at
// least 9.
std::string FreeAtom(uint64_t size)
{
    std::string out = BeBytes(uint32_t(size)) + "free";
    out.resize(size, '\0');
    return out;
}

// Goes on after a short write. pwrite leaves the file position alone, so sizes can be corrected in
// a copy without disturbing a sequential write.
bool PwriteAll(int fd, uint64_t at, const std::string& bytes)
{
    uint64_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(at + done));
        if (w <= 0)
            return false;
        done += uint64_t(w);
    }
    return true;
}

// The kinds a layout records, with the mode's chain of ancestors.
const std::vector<Mp4Kind>& Chain(Mp4Mode mode)
{
    static const std::vector<Mp4Kind> items{kMp4Ilst, kMp4Meta, kMp4Udta, kMp4Moov};
    static const std::vector<Mp4Kind> chapters{kMp4Chpl, kMp4Udta, kMp4Moov};
    static const std::vector<Mp4Kind> xtra{kMp4Xtra, kMp4Udta, kMp4Moov};
    return mode == Mp4Mode::kItems ? items : mode == Mp4Mode::kChapters ? chapters : xtra;
}

// The atoms that hold a new atom put at the end of parent, innermost first.
std::vector<Mp4Kind> AncestorsFrom(const MP4Layout& layout, Mp4Kind parent)
{
    std::vector<Mp4Kind> out;
    bool on = false;
    for (Mp4Kind k : Chain(layout.mode)) {
        on = on || k == parent;
        if (on && layout.Find(k))
            out.push_back(k);
    }
    return out;
}

Mp4Kind ParentOf(Mp4Kind kind)
{
    switch (kind) {
    case kMp4Ilst:
        return kMp4Meta;
    case kMp4Meta:
    case kMp4Chpl:
    case kMp4Xtra:
        return kMp4Udta;
    default:
        return kMp4Moov;
    }
}

// New sizes for the ancestors; false when one would not fit 32 bits.
bool AdjustAncestorSizes(const MP4Layout& layout, int fd, int64_t delta,
                         const std::vector<Mp4Kind>& ancestors)
{
    for (Mp4Kind k : ancestors) {
        const MP4AtomRecord* r = layout.Find(k);
        const int64_t size = int64_t(r->size) + delta;
        if (size < 8 || size > int64_t(0xFFFFFFFFu) || !PwriteAll(fd, r->offset, BeBytes(uint32_t(size))))
            return false;
    }
    return true;
}

// An empty range succeeds without copying, as when the replaced atom was the last thing in the
// file.
bool CopyRange(int in, int out, uint64_t from, uint64_t to)
{
    return lseek(in, off_t(from), SEEK_SET) >= 0 && (to <= from || CopyFileBytes(out, in, to - from));
}

} // namespace

const MP4AtomRecord* MP4Layout::Find(Mp4Kind kind) const
{
    for (const MP4AtomRecord& r : atoms)
        if (r.kind == kind)
            return &r;
    return nullptr;
}

bool FindAndRecordAtom(MP4Layout* layout, int fd, const char* type, Mp4Kind kind, Mp4Kind parent,
                       uint64_t offset)
{
    // For a top-level atom the limit is left open here, and FindAtomBefore lowers it to the file's
    // size.
    uint64_t at = offset, limit = UINT64_MAX, size = 0;
    if (parent != kMp4Top) {
        const MP4AtomRecord* p = layout->Find(parent);
        if (!p)
            return false;
        at = p->offset + offset;
        limit = p->End();
    }
    if (lseek(fd, off_t(at), SEEK_SET) < 0 || !FindAtomBefore(type, fd, &at, &size, limit))
        return false;
    layout->atoms.push_back({kind, at, size});
    return true;
}

// layout->mode must be set beforehand, as it picks the child to look for. Without "udta", or
// without the child, the result is still true, and callers ask Find what is there.
bool ScanMP4Layout(MP4Layout* layout, int fd)
{
    layout->atoms.clear();
    if (!FindAndRecordAtom(layout, fd, "ftyp", kMp4Ftyp, kMp4Top, 0) ||
        !FindAndRecordAtom(layout, fd, "mdat", kMp4Mdat, kMp4Top, 0) ||
        !FindAndRecordAtom(layout, fd, "moov", kMp4Moov, kMp4Top, 0))
        return false;
    const MP4AtomRecord* child = nullptr;
    Mp4Kind childParent = kMp4Moov;
    // Children start 8 bytes into their parent, behind size and type. "ilst" is searched from 12,
    // since "meta" has 4 more bytes of version and flags.
    if (FindAndRecordAtom(layout, fd, "udta", kMp4Udta, kMp4Moov, 8)) {
        switch (layout->mode) {
        case Mp4Mode::kChapters:
            if (FindAndRecordAtom(layout, fd, "chpl", kMp4Chpl, kMp4Udta, 8))
                child = &layout->atoms.back();
            childParent = kMp4Udta;
            break;
        case Mp4Mode::kXtra:
            if (FindAndRecordAtom(layout, fd, "Xtra", kMp4Xtra, kMp4Udta, 8))
                child = &layout->atoms.back();
            childParent = kMp4Udta;
            break;
        case Mp4Mode::kItems:
            if (FindAndRecordAtom(layout, fd, "meta", kMp4Meta, kMp4Udta, 8) &&
                FindAndRecordAtom(layout, fd, "ilst", kMp4Ilst, kMp4Meta, 12))
                child = &layout->atoms.back();
            childParent = kMp4Meta;
            break;
        }
    }
    // A "free" atom right after the child, inside the same parent.
    if (child) {
        // child and parent point into the atoms vector, and push_back may move its storage. Both
        // are therefore last used in the condition and before the new record is added.
        const uint64_t end = child->End();
        const MP4AtomRecord* parent = layout->Find(childParent);
        uint8_t h[8];
        if (parent && end + 8 <= parent->End() && pread(fd, h, 8, off_t(end)) == 8 &&
            memcmp(h + 4, "free", 4) == 0 && Be32(h) >= 8 && end + Be32(h) <= parent->End())
            layout->atoms.push_back({kMp4ChildFree, end, Be32(h)});
    }
    // Looked up afresh, because the record added above may have moved the earlier ones.
    const MP4AtomRecord* moov = layout->Find(kMp4Moov);
    uint8_t h[8];
    if (pread(fd, h, 8, off_t(moov->End())) == 8 && memcmp(h + 4, "free", 4) == 0 && Be32(h) >= 8)
        layout->atoms.push_back({kMp4TopFree, moov->End(), Be32(h)});
    return true;
}

namespace {

// Holds one open, locked file and the layout of its last scan. Open must succeed before Scan, and
// Scan before any write; the destructor closes the file and so gives up the lock.
class Mp4Writer
{
public:
    Mp4Writer(const char* path) : target_(ResolveWriteTarget(path)) {}
    ~Mp4Writer()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Open()
    {
        fd_ = open(target_.c_str(), O_RDWR | O_CLOEXEC);
        struct stat st;
        return fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
               LockFileWithRetry(fd_, LOCK_EX, kLockTimeoutSmallFile) == 0;
    }
    bool Scan(Mp4Mode mode)
    {
        layout_.mode = mode;
        return ScanMP4Layout(&layout_, fd_);
    }
    const MP4Layout& Layout() const { return layout_; }

    // The atom of kind over the old one and the free space after it.
    bool UpdateInPlace(const std::string& atom, Mp4Kind kind);
    // The old atom of kind (or, missing, the end of its parent) replaced by
    // atom through a copy of the file.
    bool Rewrite(const std::string& atom, Mp4Kind kind);
    // Puts a new atom at the end of parent.
    bool Insert(const std::string& atom, Mp4Kind parent) { return Replace(atom, parent, true); }

private:
    bool Replace(const std::string& atom, Mp4Kind kindOrParent, bool insert);
    // Relies on a successful scan, which guarantees both records.
    bool MoovFirst() const { return layout_.Find(kMp4Moov)->offset < layout_.Find(kMp4Mdat)->offset; }

    std::string target_;
    int fd_ = -1;
    // Describes the file as of the last Scan; neither way of writing updates it.
    MP4Layout layout_;
};

bool Mp4Writer::UpdateInPlace(const std::string& atom, Mp4Kind kind)
{
    const MP4AtomRecord* old = layout_.Find(kind);
    if (!old)
        return false;
    const uint64_t n = atom.size();
    uint64_t available = old->size;
    const MP4AtomRecord* free = layout_.Find(kMp4ChildFree);
    if (free && free->offset == old->End())
        available += free->size;
    // The atom must fill the space exactly or leave 8 bytes for the header of a "free" atom. In
    // 100 bytes an atom of 100 or 92 fits, one of 97 does not.
    auto fits = [n](uint64_t a) { return n == a || n + 8 <= a; };
    auto write = [&](uint64_t a) {
        return PwriteAll(fd_, old->offset, atom) &&
               (n == a || PwriteAll(fd_, old->offset + n, FreeAtom(a - n)));
    };
    // Sizes outside the atom and its free space do not change here, so the ancestors need no
    // correction.
    if (fits(available))
        return write(available) && fsync(fd_) == 0;
    // The top-level "free" atom after "moov" can give room when the atom ends "moov".
    const MP4AtomRecord* moov = layout_.Find(kMp4Moov);
    const MP4AtomRecord* top = layout_.Find(kMp4TopFree);
    if (!top || old->offset + available != moov->End() || !fits(available + top->size))
        return false;
    // With 100 bytes available and a "free" atom of 50 behind "moov", an atom of 120 makes the
    // ancestors grow by 20 and leaves 30 bytes free after "moov". An atom of 97 leaves a gap of 3,
    // too small for a header, so all 50 bytes move into the ancestors and a "free" atom of 53
    // follows it there. The media data stays where it is in both cases.
    const int64_t growth = n > available ? int64_t(n - available) : int64_t(top->size);
    return AdjustAncestorSizes(layout_, fd_, growth, AncestorsFrom(layout_, ParentOf(kind))) &&
           write(available + top->size) && fsync(fd_) == 0;
}

bool Mp4Writer::Rewrite(const std::string& atom, Mp4Kind kind)
{
    if (!layout_.Find(kind)) // a missing atom goes at the end of its parent
        return Replace(atom, ParentOf(kind), true);
    return Replace(atom, kind, false);
}

// For an insert, start and end are both the parent's end, so nothing is dropped and the old size
// is 0.
bool Mp4Writer::Replace(const std::string& atom, Mp4Kind kindOrParent, bool insert)
{
    const MP4AtomRecord* rec = layout_.Find(kindOrParent);
    if (!rec)
        return false;
    const uint64_t start = insert ? rec->End() : rec->offset;
    const uint64_t end = rec->End();
    const Mp4Kind parent = insert ? kindOrParent : ParentOf(kindOrParent);
    const std::vector<Mp4Kind> ancestors = AncestorsFrom(layout_, parent);
    // Padding lets a later, slightly larger atom fit in place: only where
    // "moov" follows the media data, so no chunk offset moves.
    const uint64_t oldSize = end - start;
    uint64_t pad = 0;
    if (!insert && !MoovFirst() && !layout_.Find(kMp4ChildFree))
        pad = 2048;
    // PatchChunkOffsets takes an unsigned distance, so a smaller atom must not pull the media data
    // back. An old atom of 500 and a new one of 400 give a pad of 108 and a delta of 8.
    if (MoovFirst() && atom.size() < oldSize)
        pad = oldSize - atom.size() + 8; // offsets only move forwards
    const int64_t delta = int64_t(atom.size() + pad) - int64_t(oldSize);

    struct stat st;
    if (fstat(fd_, &st) != 0)
        return false;
    const std::string temp = MakeSiblingTempFile(target_.c_str());
    if (temp.empty())
        return false;
    const int out = open(temp.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    // The parts are written in file order, each behind the last; the ancestor sizes are corrected
    // once the copy has all its bytes.
    bool ok = out >= 0 && CopyRange(fd_, out, 0, start) && WriteFully(out, atom.data(), atom.size()) &&
              (pad == 0 || WriteFully(out, FreeAtom(pad).data(), pad)) &&
              CopyRange(fd_, out, end, uint64_t(st.st_size)) &&
              AdjustAncestorSizes(layout_, out, delta, ancestors);
    // The copy is closed before its offsets are patched, because PatchChunkOffsets opens and locks
    // it by its path.
    if (out >= 0)
        ok = close(out) == 0 && ok;
    // The media data moved with "moov" grown in front of it: the chunk
    // offsets follow, in the copy, before it replaces the file.
    if (ok && MoovFirst() && delta != 0)
        ok = delta > 0 && PatchChunkOffsets(temp.c_str(), uint32_t(delta));
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    if (!CommitSiblingFile(temp.c_str(), target_.c_str()))
        return false;
    // The file is a new one now: go on with it, under its lock.
    close(fd_);
    return Open();
}

// Update in place, else through a copy; a missing atom is added.
bool PutAtom(Mp4Writer& w, const Mp4Atom& atom, Mp4Kind kind)
{
    std::vector<uint8_t> bytes = SerializeAtom(atom);
    // Fewer than 8 bytes is no atom: a chapter atom without chapters, for one, serializes to
    // nothing.
    if (bytes.size() < 8)
        return false;
    const std::string s(bytes.begin(), bytes.end());
    if (!w.Layout().Find(kind))
        return w.Insert(s, ParentOf(kind));
    return w.UpdateInPlace(s, kind) || w.Rewrite(s, kind);
}

} // namespace

// The counterpart of ReadXtra: names under "WinExp/" go back without that prefix, and a key that
// consists of the prefix alone has no name and is passed over.
void BuildXtraEntries(Mp4XtraAtom* xtra, const TagSet& tags)
{
    const LStringMap& map = tags.Map();
    for (LStringMapNode* node = map.First(); node; node = LStringMap::Next(node)) {
        if (!node->value)
            continue;
        const std::string& key = node->key;
        const std::string& value = *node->value;
        if (key == "RATING")
            xtra->AddRating(uint8_t(RatingToXtraRating(strtoll(value.c_str(), nullptr, 10))));
        else if (key == "PRODUCER")
            xtra->AddText("WM/Producer", value);
        else if (key == "ENCODEDBY")
            xtra->AddText("WM/Publisher", value);
        else if (key.compare(0, 7, "WinExp/") == 0 && key.size() > 7)
            xtra->AddText(key.substr(7), value);
    }
}

bool UpdateMP4Tags(const TagSet& tags, const char* path)
{
    Mp4Writer w(path);
    if (!w.Open() || !w.Scan(Mp4Mode::kItems))
        return false;
    const bool hasMarkers = MarkerTagCount(tags) > 0;
    Mp4XtraAtom xtra;
    BuildXtraEntries(&xtra, tags);
    // Without "udta" its children are missing too, so the whole atom goes in at once and no
    // further scan is needed.
    if (!w.Layout().Find(kMp4Udta)) {
        Mp4UdtaAtom udta;
        FillIlstFromTags(&udta.meta.ilst, tags);
        if (hasMarkers)
            udta.chpl.chapters = MarkerChapterList(tags);
        udta.xtra = xtra;
        const std::vector<uint8_t> bytes = SerializeAtom(udta);
        return w.Insert(std::string(bytes.begin(), bytes.end()), kMp4Moov);
    }
    // A missing "meta" is added whole, with its handler atom; in an existing one just the "ilst"
    // is exchanged, and its other children stay.
    if (!w.Layout().Find(kMp4Meta)) {
        Mp4MetaAtom meta;
        FillIlstFromTags(&meta.ilst, tags);
        if (!PutAtom(w, meta, kMp4Meta))
            return false;
    } else {
        Mp4IlstAtom ilst;
        FillIlstFromTags(&ilst, tags);
        if (!PutAtom(w, ilst, kMp4Ilst))
            return false;
    }
    if (hasMarkers) {
        Mp4ChplAtom chpl;
        chpl.chapters = MarkerChapterList(tags);
        // The item step may have moved atoms or exchanged the file, so offsets are scanned anew
        // before this atom is placed; the Xtra step does the same.
        if (!w.Scan(Mp4Mode::kChapters) || !PutAtom(w, chpl, kMp4Chpl))
            return false;
    }
    // A size of 8 would be a bare header, so from 9 on there is an entry to write.
    if (xtra.Size() >= 9 && (!w.Scan(Mp4Mode::kXtra) || !PutAtom(w, xtra, kMp4Xtra)))
        return false;
    return true;
}
