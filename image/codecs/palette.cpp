/*
 * Reduces a picture to a colour palette and then to 8-bit indices into it. GeneratePalette runs
 * median cut or an octree over all pixels, and both append entries in blue, green, red order.
 * ConvertToIndexed then takes a filled palette and finds the nearest entry for each pixel through
 * NearestColorCache, optionally spreading the error to neighbouring pixels. Pixels travel as
 * 32-bit words with alpha in the top byte, so a value below 0x1000000 has alpha 0. Work that can
 * be cancelled returns 1 for that, 2 for failure and 0 when done.
 */
#include "image/codecs/palette.h"

#include "core/settings/system_info.h"
#include "core/threads/task_context.h"
#include "image/codecs/pixel_accessor.h"
#include "image/codecs/raster_common.h"
#include "image/processing/image_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// 64 x 64 x 64: six bits are kept of each colour channel.
constexpr uint64_t kHistogramBins = 262144;

bool IsUsableSource(const LImageBuffer* image)
{
    return image && image->Store() && image->format.pixelFormat != kPixelFormatNone &&
           image->format.width >= 1 && image->format.height >= 1;
}

using raster::Blue;
using raster::Green;
using raster::Red;

// Blocks from AllocateLimited are released with free, so the default deleter of unique_ptr would
// not match them.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <class T> using FreePtr = std::unique_ptr<T, FreeDeleter>;

// Sums of the transparent pixels' colours.
struct TransparentSum
{
    float red = 0, green = 0, blue = 0;
    uint64_t count = 0;

    void Add(uint32_t c)
    {
        red += float(Red(c));
        green += float(Green(c));
        blue += float(Blue(c));
        ++count;
    }
};

// ---- median cut ----

struct ExactEntry
{
    uint8_t c[3]; // red, green, blue
};

// One occupied histogram bin: the channels run from 0 to 63, and count is the number of pixels in
// the bin.
struct HistogramEntry
{
    uint8_t c[3]; // red / 4, green / 4, blue / 4
    uint64_t count;
};

// A box is the run of entries from first to first + count in one shared array, so splitting a box
// only divides its run and moves no entries. The bounds lo and hi are those of the entries inside,
// not of the space that was cut. Sorted names the channel the run is already ordered by, or -1.
struct ColorBox
{
    ColorBox* next = nullptr;
    uint64_t first = 0;
    uint64_t count = 0;
    uint8_t lo[3] = {};
    uint8_t hi[3] = {};
    int32_t sorted = -1;

    int Range() const
    {
        int r = 0;
        for (int i = 0; i < 3; ++i)
            r = std::max(r, int(hi[i]) - int(lo[i]));
        return r;
    }
    int WidestChannel() const
    {
        // The comparison is strict, so on a tie red wins over green and green over blue.
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (int(hi[i]) - int(lo[i]) > int(hi[best]) - int(lo[best]))
                best = i;
        return best;
    }
};

// Widest range first; a box goes before the first one whose range is not larger.
void InsertBox(ColorBox** list, ColorBox* box)
{
    // The list head is thus the next box to split, and among equal ranges the newest box comes
    // first.
    const int range = box->Range();
    ColorBox** at = list;
    while (*at && (*at)->Range() > range)
        at = &(*at)->next;
    box->next = *at;
    *at = box;
}

template <class Entry> void ComputeBounds(ColorBox* box, const Entry* entries)
{
    // Starts inverted so that the first entry sets both bounds.
    for (int i = 0; i < 3; ++i) {
        box->lo[i] = 255;
        box->hi[i] = 0;
    }
    for (uint64_t e = box->first; e < box->first + box->count; ++e)
        for (int i = 0; i < 3; ++i) {
            box->lo[i] = std::min(box->lo[i], entries[e].c[i]);
            box->hi[i] = std::max(box->hi[i], entries[e].c[i]);
        }
}

template <int Channel, class Entry> int CompareChannel(const void* a, const void* b)
{
    return int(static_cast<const Entry*>(a)->c[Channel]) - int(static_cast<const Entry*>(b)->c[Channel]);
}

template <class Entry> void SortBox(Entry* entries, const ColorBox& box, int channel)
{
    using Compare = int (*)(const void*, const void*);
    // The channel is known only at run time and qsort passes no context, so each channel has its
    // own compiled comparison.
    static const Compare kCompare[3] = {CompareChannel<0, Entry>, CompareChannel<1, Entry>,
                                        CompareChannel<2, Entry>};
    std::qsort(entries + box.first, size_t(box.count), sizeof(Entry), kCompare[channel]);
}

// Splits by number of entries, as each one stands for a single pixel. Five entries give 3 and 2,
// and two give 1 and 1, so neither half is empty.
uint64_t SplitPoint(const ExactEntry*, const ColorBox& box)
{
    return (box.count + 1) / 2;
}

// Splits by pixel weight rather than by number of bins. Counts of 10, 1, 1, 1 total 13, half is 6,
// and the first bin alone reaches it, so k is 1. The loop stops at count - 1, which leaves the
// second half at least one entry.
uint64_t SplitPoint(const HistogramEntry* entries, const ColorBox& box)
{
    uint64_t total = 0;
    for (uint64_t e = box.first; e < box.first + box.count; ++e)
        total += entries[e].count;
    const uint64_t half = total / 2;
    uint64_t sum = 0, k = 0;
    while (k < box.count - 1) {
        sum += entries[box.first + k].count;
        ++k;
        if (sum >= half)
            break;
    }
    return k;
}

// Averages the box, rounding to nearest. Pixels of one colour can fill several boxes, because
// equal entries are split too, so an average already in the palette is dropped and the palette may
// end up smaller than the target.
void EmitBox(const ExactEntry* entries, const ColorBox& box, IndexedPalette* palette)
{
    float sum[3] = {0, 0, 0};
    for (uint64_t e = box.first; e < box.first + box.count; ++e)
        for (int i = 0; i < 3; ++i)
            sum[i] += float(entries[e].c[i]);
    uint8_t avg[3];
    for (int i = 0; i < 3; ++i)
        avg[i] = uint8_t(sum[i] / float(box.count) + 0.5f);
    const uint64_t n = palette->Count();
    for (uint64_t p = 0; p < n; ++p) {
        const uint8_t* q = &palette->entries[p * 3];
        if (q[0] == avg[2] && q[1] == avg[1] && q[2] == avg[0])
            return; // the same colour again
    }
    palette->Append(avg[2], avg[1], avg[0]);
}

// The average is weighted by pixel count, and the factor 4 brings the 6-bit values back to byte
// scale: a box holding only the value 63 gives 252. Every bin has a count of at least 1, so total
// is not zero.
void EmitBox(const HistogramEntry* entries, const ColorBox& box, IndexedPalette* palette)
{
    float sum[3] = {0, 0, 0};
    float total = 0;
    for (uint64_t e = box.first; e < box.first + box.count; ++e) {
        const float count = float(entries[e].count);
        total += count;
        for (int i = 0; i < 3; ++i)
            sum[i] += float(entries[e].c[i]) * 4.0f * count;
    }
    uint8_t avg[3];
    for (int i = 0; i < 3; ++i)
        avg[i] = uint8_t(std::min(255.0f, sum[i] / total));
    palette->Append(avg[2], avg[1], avg[0]);
}

// Splits the boxes up to the target and writes one entry per box.
template <class Entry>
int CutAndEmit(LTaskContext* ctx, Entry* entries, uint64_t count, uint64_t target, IndexedPalette* palette)
{
    LSubTaskContext sub(ctx, 0.4, 0.5);
    // Owns every box made, including those already split. The list only links the live ones
    // through next, and the vector holds pointers, so growing it does not move a box.
    std::vector<std::unique_ptr<ColorBox>> boxes;
    ColorBox* list = nullptr;
    if (target > 0 && count > 0) {
        boxes.push_back(std::make_unique<ColorBox>());
        ColorBox* box = boxes.back().get();
        box->first = 0;
        box->count = count;
        ComputeBounds(box, entries);
        InsertBox(&list, box);
        sub.SetProgress(0.1);
        if (sub.IsCancelled())
            return 1;
        uint64_t made = 1;
        while (target >= 2 && made < target) {
            ColorBox* widest = list;
            // The head has the largest range. If it holds a single entry that range is 0, hence
            // every other box has range 0 as well and no split could separate colours.
            if (widest->count < 2)
                break;
            list = widest->next;
            const int channel = widest->WidestChannel();
            // A half inherits the order of its parent's run, so sorting is needed only when its
            // widest channel is another one.
            if (widest->sorted != channel)
                SortBox(entries, *widest, channel);
            // The entry type selects the overload: middle entry for pixels, middle weight for
            // bins.
            const uint64_t k = SplitPoint(entries, *widest);
            ColorBox* halves[2];
            for (int h = 0; h < 2; ++h) {
                boxes.push_back(std::make_unique<ColorBox>());
                halves[h] = boxes.back().get();
                halves[h]->sorted = channel;
            }
            halves[0]->first = widest->first;
            halves[0]->count = k;
            halves[1]->first = widest->first + k;
            halves[1]->count = widest->count - k;
            for (ColorBox* half : halves) {
                ComputeBounds(half, entries);
                InsertBox(&list, half);
            }
            widest->count = 0; // no longer in the list
            ++made;
            if (made % 10 == 0) {
                sub.SetProgress(double(made) / double(target) * 0.9);
                if (sub.IsCancelled())
                    return 1;
            }
        }
    }
    for (ColorBox* box = list; box; box = box->next)
        EmitBox(entries, *box, palette);
    return 0;
}

// Counts the colours in 6-bit bins first, and the outcome picks the data to cut. If more bins are
// occupied than the target allows, the bins themselves are cut. Otherwise the bins would hide
// differences the palette has room for, so each pixel is taken with its full 8-bit channels. With
// a target of 255, 300 bins take the first way and 40 the second.
int MedianCut(LTaskContext* ctx, LImageBuffer* source, uint64_t target, bool transparency,
              TransparentSum* clear, IndexedPalette* palette)
{
    LSubTaskContext first(ctx, 0.0, 0.4);
    first.SetProgress(0.0);
    FreePtr<uint32_t> histogram(static_cast<uint32_t*>(AllocateLimited(kHistogramBins * sizeof(uint32_t))));
    if (!histogram)
        return 2;
    std::memset(histogram.get(), 0, kHistogramBins * sizeof(uint32_t));
    if (first.IsCancelled())
        return 1;
    LPixelAccessor reader;
    reader.AttachReader(source, 0);
    for (uint32_t i = 0; i < reader.count; ++i) {
        const uint32_t c = reader.Load();
        // A transparent pixel is summed for the extra entry and still counted in the histogram
        // below.
        if (transparency && c < 0x1000000u)
            clear->Add(c);
        // Blue takes bits 12 to 17, green 6 to 11 and red 0 to 5. Red 255, green 128 and blue 0
        // give 32 x 64 + 63 = bin 2111.
        ++histogram.get()[(Blue(c) >> 2) << 12 | (Green(c) >> 2) << 6 | (Red(c) >> 2)];
        reader.Advance();
    }
    if (first.IsCancelled())
        return 1;
    uint64_t distinct = 0;
    for (uint64_t b = 0; b < kHistogramBins; ++b)
        distinct += histogram.get()[b] != 0;
    if (first.IsCancelled())
        return 1;

    if (distinct > target) {
        // 16 is the size of a HistogramEntry with its padding. From 62,501 bins, a little over
        // 1,000,000 bytes, the array may take no more than half of the available memory.
        if (distinct >= 62501 && 16 * distinct > GetAvailableMemory() / 2)
            return 2;
        FreePtr<HistogramEntry> entries(
            static_cast<HistogramEntry*>(AllocateLimited(distinct * sizeof(HistogramEntry))));
        if (!entries)
            return 2;
        if (first.IsCancelled())
            return 1;
        uint64_t n = 0;
        for (uint64_t b = 0; b < kHistogramBins; ++b) {
            if (b % 1000 == 0 && first.IsCancelled())
                return 1;
            const uint32_t count = histogram.get()[b];
            if (!count)
                continue;
            HistogramEntry& e = entries.get()[n++];
            // Undoes the bin formula: 2111 gives red 63, green 32 and blue 0.
            e.c[0] = uint8_t(b & 63);
            e.c[1] = uint8_t((b >> 6) & 63);
            e.c[2] = uint8_t(b >> 12);
            e.count = count;
        }
        // The 1 MiB histogram is no longer needed and is released before the cut.
        histogram.reset();
        first.SetProgress(0.5);
        if (first.IsCancelled())
            return 1;
        first.SetProgress(1.0);
        if (ctx->IsCancelled())
            return 1;
        return CutAndEmit(ctx, entries.get(), n, target, palette);
    }

    histogram.reset();
    first.SetProgress(0.5);
    if (first.IsCancelled())
        return 1;
    // Widened before multiplying, so large dimensions do not overflow 32 bits. At three bytes a
    // pixel, 4000 x 3000 needs 36,000,000 bytes.
    const uint64_t pixels = uint64_t(source->format.width) * uint64_t(source->format.height);
    const uint64_t bytes = pixels * sizeof(ExactEntry);
    if (!IsAllocationAllowed(bytes, GetAvailableMemory()))
        return 2;
    FreePtr<ExactEntry> entries(static_cast<ExactEntry*>(AllocateLimited(bytes)));
    if (!entries)
        return 2;
    // The counting pass left the reader at its end, so it is attached again to start from the
    // first pixel.
    reader.AttachReader(source, 0);
    for (uint32_t i = 0; i < reader.count; ++i) {
        if (i % 1000 == 0 && first.IsCancelled())
            return 1;
        const uint32_t c = reader.Load();
        ExactEntry& e = entries.get()[i];
        e.c[0] = Red(c);
        e.c[1] = Green(c);
        e.c[2] = Blue(c);
        reader.Advance();
    }
    first.SetProgress(1.0);
    if (ctx->IsCancelled())
        return 1;
    return CutAndEmit(ctx, entries.get(), reader.count, target, palette);
}

// ---- octree ----

struct OctreeColorKey
{
    uint8_t blue = 0, green = 0, red = 0;

    bool operator==(const OctreeColorKey& o) const
    {
        return blue == o.blue && green == o.green && red == o.red;
    }
    // Takes one bit of each channel, the highest at level 0. Red 200, green 100 and blue 50 give
    // child 4 at level 0 and child 6 at level 1. The level must stay within 0 to 7, since the
    // shift would be negative at 8.
    int ChildIndex(int level) const
    {
        const int bit = 7 - level;
        return 4 * ((red >> bit) & 1) + 2 * ((green >> bit) & 1) + ((blue >> bit) & 1);
    }
};

struct ColorOctreeNode
{
    OctreeColorKey key;
    uint64_t count = 0; // non-zero exactly for leaves
    std::unique_ptr<std::unique_ptr<ColorOctreeNode>[]> children;

    bool HasChildren() const
    {
        if (!children)
            return false;
        for (int i = 0; i < 8; ++i)
            if (children[i])
                return true;
        return false;
    }
};

// A tree that grows only as deep as it must: a colour rests in the highest free node on its path
// and moves down when a different colour needs the same node. Even the root can be a leaf while
// there is one colour. Leaves_ follows every insertion and collapse, so the size of the palette is
// known without walking the tree.
class ColorOctree
{
public:
    explicit ColorOctree(uint64_t target) : target_(target) {}

    void Insert(OctreeColorKey key)
    {
        if (Insert(&root_, key, 0))
            ++leaves_;
        // The slack of 256 keeps the costly reduction from running for each new colour. With a
        // target of 255 it first runs at 512 leaves.
        if (leaves_ > target_ + 256)
            Reduce();
    }

    void Reduce()
    {
        if (leaves_ <= target_)
            return;
        struct Candidate
        {
            ColorOctreeNode* node;
            int depth;
            uint64_t total;
        };
        std::vector<Candidate> list;
        // Depth-first discovery; each node's total is that of the leaves below it.
        auto collect = [&](auto&& self, ColorOctreeNode* node, int depth) -> uint64_t {
            if (!node->HasChildren())
                return node->count;
            // Kept as an index because the recursion below appends to the list, which can move its
            // elements.
            const size_t at = list.size();
            // The root is not a candidate, so a reduction always keeps the split at the top level.
            if (depth > 0)
                list.push_back({node, depth, 0});
            uint64_t total = 0;
            for (int i = 0; i < 8; ++i)
                if (node->children[i])
                    total += self(self, node->children[i].get(), depth + 1);
            if (depth > 0)
                list[at].total = total;
            return total;
        };
        collect(collect, &root_, 0);
        // Nodes with the fewest pixels go first, which costs the picture least. The order also
        // protects the pointers: a node's total is never below that of a node under it, and on a
        // tie the deeper one leads, so descendants come before their ancestors. Collapsing an
        // ancestor first would free nodes the list still points to.
        std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
            if (a.total != b.total)
                return a.total < b.total;
            return a.depth > b.depth;
        });
        for (const Candidate& c : list) {
            if (leaves_ <= target_)
                break;
            if (!c.node->HasChildren())
                continue; // already folded into a collapsed ancestor's child
            const uint64_t below = CountLeaves(c.node);
            Collapse(c.node);
            // The leaves below become one: a node with 5 of them lowers the count by 4, and a node
            // with a single one leaves it unchanged.
            leaves_ = leaves_ + 1 - below;
        }
    }

    void Emit(IndexedPalette* palette) const
    {
        palette->entries.reserve(palette->entries.size() + leaves_ * 3);
        Emit(&root_, palette);
    }

private:
    // Returns true when the tree has gained a leaf and false when the colour joined an existing
    // one, which is what leaves_ counts.
    static bool Insert(ColorOctreeNode* node, OctreeColorKey key, int level)
    {
        for (;;) {
            // All eight bits of each channel have been used by now, so whatever reaches this node
            // has the same colour.
            if (level == 8) {
                node->key = key;
                ++node->count;
                return false;
            }
            if (node->count != 0) {
                if (node->key == key) {
                    ++node->count;
                    return false;
                }
                // Another colour: the leaf moves one level down.
                if (!node->children)
                    node->children = std::make_unique<std::unique_ptr<ColorOctreeNode>[]>(8);
                // After the move the node is an inner one and the loop goes on. If both colours
                // fall into the same child, the move repeats one level down: red 200 and 201,
                // otherwise equal, part only at the lowest bit. A leaf made by Collapse moves with
                // its averaged key.
                auto child = std::make_unique<ColorOctreeNode>();
                child->key = node->key;
                child->count = node->count;
                node->children[node->key.ChildIndex(level)] = std::move(child);
                node->count = 0;
            }
            if (!node->HasChildren()) {
                node->key = key;
                node->count = 1;
                return true;
            }
            auto& slot = node->children[key.ChildIndex(level)];
            if (!slot) {
                slot = std::make_unique<ColorOctreeNode>();
                // The result is ignored because a new child always adds one leaf, even at level 8
                // where the inner call returns false.
                Insert(slot.get(), key, level + 1);
                return true;
            }
            node = slot.get();
            ++level;
        }
    }

    static uint64_t CountLeaves(const ColorOctreeNode* node)
    {
        if (!node->HasChildren())
            return node->count != 0 ? 1 : 0;
        uint64_t n = 0;
        for (int i = 0; i < 8; ++i)
            if (node->children[i])
                n += CountLeaves(node->children[i].get());
        return n;
    }

    static void Collapse(ColorOctreeNode* node)
    {
        if (!node->HasChildren())
            return;
        // Works from the bottom up. The key becomes the plain mean of the children's keys, each
        // child counting once whatever its pixels, while the counts are added. Children with red
        // 10 (90 pixels) and red 20 (10 pixels) give red 15 and count 100. At least one child
        // exists here, so n is not zero.
        uint64_t count = 0, sum[3] = {0, 0, 0}, n = 0;
        for (int i = 0; i < 8; ++i) {
            ColorOctreeNode* child = node->children[i].get();
            if (!child)
                continue;
            Collapse(child);
            count += child->count;
            sum[0] += child->key.blue;
            sum[1] += child->key.green;
            sum[2] += child->key.red;
            ++n;
        }
        node->key.blue = uint8_t(sum[0] / n);
        node->key.green = uint8_t(sum[1] / n);
        node->key.red = uint8_t(sum[2] / n);
        node->count = count;
        node->children.reset();
    }

    static void Emit(const ColorOctreeNode* node, IndexedPalette* palette)
    {
        // A non-zero count marks a leaf, and the walk does not go below it.
        if (node->count != 0) {
            palette->Append(node->key.blue, node->key.green, node->key.red);
            return;
        }
        if (!node->children)
            return;
        for (int i = 0; i < 8; ++i)
            if (node->children[i])
                Emit(node->children[i].get(), palette);
    }

    ColorOctreeNode root_;
    uint64_t target_;
    uint64_t leaves_ = 0;
};

int Octree(LTaskContext* ctx, LImageBuffer* source, uint64_t target, bool transparency, TransparentSum* clear,
           IndexedPalette* palette)
{
    ColorOctree tree(target);
    LPixelAccessor reader;
    reader.AttachReader(source, 0);
    const uint32_t width = uint32_t(source->format.width);
    const uint32_t height = uint32_t(source->format.height);
    // A reader that could not attach has a count of 0, which skips the loop and leaves the palette
    // without colours.
    for (uint32_t row = 0; row < height && reader.count; ++row) {
        if (ctx->IsCancelled())
            return 1;
        ctx->SetProgress(double(row) / double(height));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = reader.Load();
            if (transparency && c < 0x1000000u)
                clear->Add(c);
            tree.Insert({Blue(c), Green(c), Red(c)});
            reader.Advance();
        }
    }
    // Insert tolerates up to 256 leaves too many, so this last reduction has to come before Emit.
    tree.Reduce();
    tree.Emit(palette);
    return 0;
}

} // namespace

int GeneratePalette(LTaskContext* ctx, PaletteRequest* request)
{
    ctx->SetStatusText("Generating color palette", 0);
    if (!request || !request->palette || !IsUsableSource(request->source)) {
        ctx->ShowMessage("Invalid source image");
        return 2;
    }
    // Only pictures that carry alpha have transparent pixels; an 8-bit
    // picture's bytes would otherwise all read as transparent.
    const bool transparency =
        !request->noTransparency && LImageFormat::HasAlpha(request->source->format.pixelFormat);
    // One place is held back for the transparent entry: a maximum of 256 leaves 255 for colours.
    // It is held back even if no transparent pixel turns up later.
    uint64_t target = request->maximum;
    if (transparency && target > 0)
        --target;
    IndexedPalette* palette = request->palette;
    palette->entries.clear();
    TransparentSum clear;
    const int result = request->method == kPaletteMedianCut
                           ? MedianCut(ctx, request->source, target, transparency, &clear, palette)
                           : Octree(ctx, request->source, target, transparency, &clear, palette);
    if (result != 0) {
        palette->entries.clear();
        return result;
    }
    if (clear.count) {
        const float n = float(clear.count);
        // The index is read before the append, so it is the position the new entry is about to
        // take. The entry's colour is the mean of the transparent pixels.
        palette->transparentIndex = palette->Count();
        palette->Append(uint8_t(clear.blue / n), uint8_t(clear.green / n), uint8_t(clear.red / n));
    }
    ctx->SetProgress(1.0);
    return 0;
}

// Compares squared distances over the whole palette, and on a tie the lower index wins. The
// transparent entry is skipped, so an opaque pixel cannot become transparent by its colour. If no
// other entry exists, kNoTransparentIndex comes back.
uint32_t FindNearestPaletteEntry(const IndexedPalette& palette, uint8_t blue, uint8_t green, uint8_t red)
{
    uint32_t best = uint32_t(kNoTransparentIndex);
    int64_t bestDistance = INT64_MAX;
    const uint64_t n = palette.Count();
    for (uint64_t i = 0; i < n; ++i) {
        if (i == palette.transparentIndex)
            continue;
        const uint8_t* e = &palette.entries[i * 3];
        const int64_t db = int64_t(blue) - e[0], dg = int64_t(green) - e[1], dr = int64_t(red) - e[2];
        const int64_t d = db * db + dg * dg + dr * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = uint32_t(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

// Keeps a reference to the palette, which must outlive the cache and stay unchanged, since
// remembered answers are not checked again. With too little memory the table stays null and each
// lookup searches.
NearestColorCache::NearestColorCache(const IndexedPalette& palette) : palette_(palette)
{
    if (GetAvailableMemory() >= kMinimumMemory)
        table_ = static_cast<Block**>(std::calloc(kTableSize, sizeof(Block*)));
}

NearestColorCache::~NearestColorCache()
{
    if (!table_)
        return;
    for (uint64_t i = 0; i < kTableSize; ++i)
        delete table_[i];
    std::free(table_);
}

uint8_t NearestColorCache::Lookup(uint8_t blue, uint8_t green, uint8_t red)
{
    auto search = [&]() -> uint8_t {
        const uint32_t found = FindNearestPaletteEntry(palette_, blue, green, red);
        return found == uint32_t(kNoTransparentIndex) ? 0 : uint8_t(found);
    };
    if (!table_)
        return search();
    // The upper six bits of each channel choose a block and the lower two a slot in it. Red 201,
    // green 100 and blue 50 give block 50 + 1600 + 49152 = 50802 and slot 1 + 0 + 32 = 33. Blocks
    // are made on first use, so only colour regions that occur take memory.
    const uint32_t block = (red >> 2) | (green >> 2) << 6 | (blue >> 2) << 12;
    const uint32_t slot = (red & 3) | (green & 3) << 2 | (blue & 3) << 4;
    Block*& b = table_[block];
    if (!b) {
        b = new (std::nothrow) Block;
        // A refused block is no error: the answer is searched and not remembered.
        if (!b)
            return search();
    }
    // One bit per slot says whether its index has been filled in, because 0 is a valid index and
    // cannot mean empty.
    if (!(b->valid & (1ull << slot))) {
        b->index[slot] = search();
        b->valid |= 1ull << slot;
    }
    return b->index[slot];
}

namespace {

inline uint8_t ClampByte(int v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Adds e x w >> 4 (arithmetic) to each colour channel, alpha untouched.
inline void Spread(uint32_t* pixel, const int error[3], int weight)
{
    // The shift rounds down, so an error of -5 with weight 7 gives -35 >> 4 = -3. Each sum is
    // clamped before packing, as an overflow would spill into the neighbouring channel. Alpha
    // stays, so the later test for transparency still sees the pixel's own value.
    const uint32_t p = *pixel;
    const int b = int(Blue(p)) + ((error[0] * weight) >> 4);
    const int g = int(Green(p)) + ((error[1] * weight) >> 4);
    const int r = int(Red(p)) + ((error[2] * weight) >> 4);
    *pixel = (p & 0xFF000000u) | uint32_t(ClampByte(r)) << 16 | uint32_t(ClampByte(g)) << 8 | ClampByte(b);
}

} // namespace

int ConvertToIndexed(LTaskContext* ctx, IndexedConversionRequest* request)
{
    ctx->SetStatusText("Converting to indexed color", 0);
    if (!request || !IsUsableSource(request->source)) {
        ctx->ShowMessage("Invalid source image");
        return 2;
    }
    if (!request->palette || request->palette->Count() == 0) {
        ctx->ShowMessage("Invalid color palette");
        return 2;
    }
    LImageBuffer* source = request->source;
    LImageBuffer* destination = request->destination;
    const int32_t width = source->format.width, height = source->format.height;
    LImageFormat format = LImageFormat::Make(kPixelFormatIndexed8, width, height);
    format.ComputeStride();
    if (!destination || !destination->Create(format, format.rowStride) || !destination->Store() ||
        !destination->IsValid()) {
        ctx->ShowMessage("Invalid destination image");
        return 2;
    }
    const IndexedPalette& palette = *request->palette;
    const bool hasClear = palette.HasTransparent();
    // Meaningful only when hasClear is true; both loops below test that first.
    const uint8_t clearIndex = uint8_t(palette.transparentIndex);
    NearestColorCache cache(palette);
    LPixelAccessor reader, writer;
    reader.AttachReader(source, 0);
    writer.Attach(destination, 0);
    if (reader.count == 0 || writer.count == 0) {
        ctx->ShowMessage("Invalid destination image");
        return 2;
    }

    // Without diffusion each pixel stands alone, so reader and writer advance together and no row
    // needs to be held.
    if (request->dither != kDitherDiffusion) {
        for (int32_t row = 0; row < height; ++row) {
            if (ctx->IsCancelled())
                return 1;
            ctx->SetProgress(double(row) / double(height));
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = reader.Load();
                const uint8_t index =
                    hasClear && c < 0x1000000u ? clearIndex : cache.Lookup(Blue(c), Green(c), Red(c));
                writer.Store(index);
                reader.Advance();
                writer.Advance();
            }
        }
        return 0;
    }

    // Two rows of working copies take the spread error, so the source picture is not altered.
    std::vector<uint32_t> current(size_t(width), 0xFF000000u), next(size_t(width), 0xFF000000u);
    auto readRow = [&](std::vector<uint32_t>& row) {
        for (int32_t x = 0; x < width; ++x) {
            row[size_t(x)] = reader.Load();
            reader.Advance();
        }
    };
    readRow(current);
    if (height == 1)
        next = current;
    for (int32_t r = 0; r < height; ++r) {
        if (ctx->IsCancelled())
            return 1;
        ctx->SetProgress(double(r) / double(height));
        // The next row already carries error from the row above, so it is swapped in rather than
        // read again. The swap must come before readRow, which overwrites the finished row.
        if (r > 0)
            current.swap(next);
        const bool below = r + 1 < height;
        if (below)
            readRow(next);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = current[size_t(x)];
            uint8_t index;
            int error[3] = {0, 0, 0};
            // A transparent pixel keeps its error at zero and passes nothing on. Error that
            // neighbours added to its colour ends here.
            if (hasClear && (c >> 24) == 0) {
                index = clearIndex;
            } else {
                index = cache.Lookup(Blue(c), Green(c), Red(c));
                const uint8_t* e = &palette.entries[size_t(index) * 3];
                // Wanted minus chosen, in blue, green, red order: a blue of 100 mapped to 90
                // leaves +10, which makes the neighbours bluer.
                error[0] = int(Blue(c)) - e[0];
                error[1] = int(Green(c)) - e[1];
                error[2] = int(Red(c)) - e[2];
            }
            writer.Store(index);
            writer.Advance();
            if (error[0] == 0 && error[1] == 0 && error[2] == 0)
                continue;
            // Floyd-Steinberg weights in sixteenths: an error of 16 sends 7 to the right, 3 below
            // left, 5 below and 1 below right. Shares that would fall outside the picture are
            // dropped.
            if (x + 1 < width)
                Spread(&current[size_t(x + 1)], error, 7);
            if (below) {
                if (x > 0)
                    Spread(&next[size_t(x - 1)], error, 3);
                Spread(&next[size_t(x)], error, 5);
                if (x + 1 < width)
                    Spread(&next[size_t(x + 1)], error, 1);
            }
        }
    }
    return 0;
}
