/*
 * Lays out an image's planes, attaches a store that holds the pixels, and reads, writes, copies
 * and fills them. A format alone is only a layout: PrepareStore turns it into memory painted
 * magenta, or reads a texture back, the first time pixels are needed. Row and plane addresses are
 * computed from the image's strides array, while the format keeps its own copy, so both are set
 * together. Sizes are 64-bit and saturating, and are checked against one limit before memory is
 * allocated. Fill, Clear and memory-to-texture copies try the texture route first and go on in
 * memory when it fails.
 */
#include "image/processing/image_buffer.h"

#include "core/threads/task_context.h"
#include "image/processing/gl_texture_store.h"
#include "image/processing/pixel_conversion.h"
#include "platform/media/video_frame.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The limit is exclusive: callers test with >=, so exactly 4 GiB is already refused.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 32;
// Colours are 32-bit words with alpha in the top byte, then red, green and blue; this one is
// opaque magenta.
constexpr uint32_t kMagenta = 0xFFFF00FF;

// Sizes are computed in 64 bits and saturate, so a huge stride times a row
// count cannot wrap into a small, accepted size.
uint64_t MulSat(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}
// A saturated operand stays saturated, because adding to UINT64_MAX either leaves it or overflows
// back to it. One overflowing plane is therefore enough to push ByteSize over the limit.
uint64_t AddSat(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

// An explicit plane1Height wins; otherwise half the height, rounded up, so 5 rows have 3 chroma
// rows. Packed formats get a count too, which adds nothing to their size because their plane
// strides are 0.
uint64_t ChromaRowsOf(const LImageFormat& f)
{
    if (f.height <= 0)
        return 0;
    return f.plane1Height > 0 ? uint64_t(f.plane1Height) : uint64_t(f.height + 1) / 2;
}

uint64_t LumaRowsOf(const LImageFormat& f)
{
    if (f.height <= 0)
        return 0;
    uint64_t h = uint64_t(f.height);
    // NV12 luma is padded to an even row count: with height 5 the chroma starts after 6 rows.
    // PlaneAddress uses the same count, so size and address agree.
    return f.pixelFormat == kPixelFormatNV12 ? (h + 1) & ~uint64_t(1) : h;
}

// Strides are parameters because an image's own strides can differ from those stored in its
// format.
uint64_t ByteSize(const LImageFormat& f, uint64_t s0, uint64_t s1, uint64_t s2)
{
    uint64_t h1 = ChromaRowsOf(f);
    return AddSat(MulSat(s0, LumaRowsOf(f)), AddSat(MulSat(h1, s1), MulSat(h1, s2)));
}

// Create's default strides.
void DefaultStrides(const LImageFormat& f, uint64_t& row, uint64_t& p1, uint64_t& p2)
{
    // Only strides passed as 0 are filled in. For width 5, I420 gets 5, 3 and 3, and NV12 gets 5,
    // 6 and 0.
    const uint64_t w = f.width > 0 ? uint64_t(f.width) : 0;
    if (!LImageFormat::IsPlanar(f.pixelFormat)) {
        if (row == 0) {
            // ComputeStride also resets the plane fields, so it runs on a copy.
            LImageFormat g = f;
            g.ComputeStride();
            row = g.rowStride;
        }
        p1 = p2 = 0;
        return;
    }
    const bool nv12 = f.pixelFormat == kPixelFormatNV12;
    if (row == 0)
        row = w;
    if (p1 == 0)
        p1 = nv12 ? 2 * ((w + 1) / 2) : (w + 1) / 2;
    if (p2 == 0)
        p2 = nv12 ? 0 : (w + 1) / 2;
}

// Handed to Fill by PrepareStore and Clear, which have no task of their own to pass on.
class NeverCancelled : public LNullTaskContext
{
};

} // namespace

// ---------------------------------------------------------------- format

LImageFormat LImageFormat::Make(int32_t pixelFormat, int32_t width, int32_t height)
{
    LImageFormat f;
    f.pixelFormat = pixelFormat;
    f.width = width;
    f.height = height;
    // Must come after the assignments above, since it reads the pixel format and the dimensions.
    f.ComputeStride();
    return f;
}

int LImageFormat::BitsPerPixel(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case kPixelFormatBGRA32:
    case kPixelFormatRGBA32:
    case kPixelFormatRGB10A2:
        return 32;
    case kPixelFormatBGR24:
    case kPixelFormatRGB24:
        return 24;
    case kPixelFormatRGB565:
    case kPixelFormatARGB1555:
    case kPixelFormatXRGB1555:
    case kPixelFormatYUY2:
        return 16;
    case kPixelFormatIndexed4:
        return 4;
    case kPixelFormatIndexed8:
        return 8;
    default:
        // Planar formats end up here too; ComputeStride takes them out before it asks for a bit
        // count.
        return 0;
    }
}

int LImageFormat::CursorBytesPerPixel(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case kPixelFormatBGRA32:
    case kPixelFormatRGBA32:
        return 4;
    case kPixelFormatBGR24:
    case kPixelFormatRGB24:
        return 3;
    case kPixelFormatRGB565:
    case kPixelFormatARGB1555:
    case kPixelFormatXRGB1555:
        return 2;
    default:
        return 1;
    }
}

bool LImageFormat::IsPlanar(int32_t f)
{
    return f == kPixelFormatI420 || f == kPixelFormatJ420 || f == kPixelFormatNV12;
}

bool LImageFormat::HasAlpha(int32_t f)
{
    return f == kPixelFormatBGRA32 || f == kPixelFormatARGB1555 || f == kPixelFormatRGBA32 ||
           f == kPixelFormatRGB10A2;
}

void LImageFormat::ComputeStride()
{
    if (IsPlanar(pixelFormat)) {
        // Zeros ask SetPlaneStrides for its tight defaults, which are not padded to 4 bytes as
        // packed rows are.
        SetPlaneStrides(0, 0, 0);
        return;
    }
    // 64-bit product: a width near INT_MAX times 32 bits must not wrap.
    uint64_t bits = uint64_t(BitsPerPixel(pixelFormat)) * uint64_t(width > 0 ? width : 0);
    // Packed rows are rounded up to a multiple of 4 bytes: 5 BGR24 pixels are 120 bits, or 15
    // bytes, giving a stride of 16.
    rowStride = (bits / 8 + 3) & ~uint64_t(3);
    plane1Stride = plane2Stride = 0;
    plane1Width = plane2Width = plane1Height = plane2Height = 0;
}

// For a packed format this clears the plane fields and leaves rowStride alone, so the caller has
// to set that itself. For a planar format a zero stride means the tight default.
void LImageFormat::SetPlaneStrides(uint64_t row, uint64_t p1, uint64_t p2)
{
    const bool planar = IsPlanar(pixelFormat);
    if (width == 0 || height == 0 || !planar) {
        plane1Stride = plane2Stride = 0;
        plane1Width = plane2Width = plane1Height = plane2Height = 0;
        if (planar)
            rowStride = 0;
        return;
    }
    // The sum is made in 64 bits because INT_MAX + 1 would overflow. Odd sizes round up, so 5x5
    // luma has 3x3 chroma.
    const int32_t cw = int32_t((int64_t(width) + 1) / 2), ch = int32_t((int64_t(height) + 1) / 2);
    const uint64_t w = width > 0 ? uint64_t(width) : 0, ucw = cw > 0 ? uint64_t(cw) : 0;
    rowStride = row ? row : w;
    plane1Width = cw;
    plane1Height = ch;
    if (pixelFormat == kPixelFormatNV12) {
        plane2Width = plane2Height = 0;
        // NV12 interleaves Cb and Cr in one plane. plane1Width counts pairs, hence two bytes for
        // each: width 5 gives 3 pairs and a stride of 6.
        plane1Stride = p1 ? p1 : 2 * ucw;
        plane2Stride = 0;
    } else {
        plane2Width = cw;
        plane2Height = ch;
        plane1Stride = p1 ? p1 : ucw;
        plane2Stride = p2 ? p2 : ucw;
    }
}

uint64_t LImageFormat::GetByteSize() const
{
    return ByteSize(*this, rowStride, plane1Stride, plane2Stride);
}

uint64_t LImageFormat::LumaRows() const
{
    return LumaRowsOf(*this);
}

uint64_t LImageFormat::ChromaRows() const
{
    return ChromaRowsOf(*this);
}

// ---------------------------------------------------------------- stores

LImageBufferMemoryStore::LImageBufferMemoryStore(uint64_t cap) : capacity(cap)
{
    kind = kMemory;
    ownsPixels = true;
    // A refused size or a failed allocation does not throw; the store exists without pixels, and
    // callers must test for that.
    if (cap == 0 || cap >= kMaxImageBytes)
        return;
    allocation_ = ::operator new(size_t(cap), std::align_val_t(64), std::nothrow);
    if (allocation_) {
        // New memory starts zeroed, so an image from Create that did not reuse a store reads as
        // zero bytes until written.
        std::memset(allocation_, 0, size_t(cap));
        pixels = static_cast<uint8_t*>(allocation_);
    }
}

LImageBufferMemoryStore::~LImageBufferMemoryStore()
{
    // Memory from the aligned operator new must be freed with the same alignment argument.
    if (allocation_)
        ::operator delete(allocation_, std::align_val_t(64));
}

bool LImageBufferMemoryStore::Matches(uint32_t k, uint64_t value) const
{
    // Accepts a request between half the capacity and all of it: a 1000-byte store matches 500 to
    // 1000, but not 499, so small requests do not tie up large blocks.
    return k == kMemory && capacity >= value && capacity / 2 <= value;
}

LImagePixelBufferStore::LImagePixelBufferStore(std::shared_ptr<platform::media::PixelBuffer> buffer,
                                               const uint64_t* planeOffsets)
    : buffer_(std::move(buffer))
{
    kind = kPixelBuffer;
    // Marks the pixels as borrowed, which makes MoveFrom copy them instead of handing the store
    // over.
    ownsPixels = false;
    uint8_t* base = BaseAddress();
    if (!base)
        return;
    // Without offsets, pixels points at the image bytes. With offsets it points at the table of
    // three plane addresses, and the image's format must have planeTable set to 1 for PlaneAddress
    // to read it that way.
    if (!planeOffsets) {
        pixels = base;
        return;
    }
    // An offset at or past the end of the data yields a null plane, which PlaneAddress passes on
    // to its caller.
    for (int k = 0; k < 3; ++k)
        planes_[k] = planeOffsets[k] < buffer_->data.size() ? base + planeOffsets[k] : nullptr;
    pixels = reinterpret_cast<uint8_t*>(planes_);
}

uint8_t* LImagePixelBufferStore::BaseAddress() const
{
    return buffer_ && !buffer_->data.empty() ? buffer_->data.data() : nullptr;
}

bool LImagePixelBufferStore::Matches(uint32_t k, uint64_t value) const
{
    // Here the value is an address, not a size as it is for memory stores: the match is on the
    // identity of the buffer.
    return k == kPixelBuffer && value == uint64_t(reinterpret_cast<uintptr_t>(BaseAddress()));
}

// ---------------------------------------------------------------- image

LImageBuffer::~LImageBuffer()
{
    SetStore(nullptr);
}

bool LImageBuffer::IsValid() const
{
    // False for a layout that has no store yet; the pixel getters can still give such an image its
    // memory.
    return store_ && format.IsValid();
}

void LImageBuffer::ClearToEmpty()
{
    SetStore(nullptr);
    format = LImageFormat{};
    format.aspectNumerator = format.aspectDenominator = 1;
    strides[0] = strides[1] = strides[2] = 0;
}

uint64_t LImageBuffer::GetByteSize() const
{
    return ByteSize(format, strides[0], strides[1], strides[2]);
}

// Decides whether the held pixels can serve a new layout. It compares with the current format and
// strides, so it must run before either is overwritten.
bool LImageBuffer::CanReuseStore(const LImageFormat& f, uint64_t row, uint64_t p1, uint64_t p2) const
{
    if (!IsValid() || store_->kind == LImageBufferStore::kTexture)
        return false;
    // The way pixels is interpreted must not change, and a plane table cannot serve a packed
    // format.
    if (format.planeTable != f.planeTable || (f.planeTable == 1 && !LImageFormat::IsPlanar(f.pixelFormat)))
        return false;
    const uint64_t old0 = MulSat(strides[0], uint64_t(format.height));
    const uint64_t new0 = MulSat(row, uint64_t(f.height > 0 ? f.height : 0));
    // The first plane may shrink to half but not grow: 1,000,000 bytes accept a new plane of
    // 500,000 to 1,000,000. The old size comes from the current layout, not the store's capacity,
    // so an image that has shrunk in place does not grow back in place.
    if (new0 > old0 || new0 < old0 / 2)
        return false;
    const uint64_t h1old = ChromaRowsOf(format), h1new = ChromaRowsOf(f);
    // In one block the two chroma planes may share their space differently, so only the sum
    // counts. Planes in a table are separate, and each has to fit its own.
    if (format.planeTable == 0)
        return MulSat(h1old, AddSat(strides[1], strides[2])) >= MulSat(h1new, AddSat(p1, p2));
    return MulSat(h1old, strides[1]) >= MulSat(h1new, p1) && MulSat(h1old, strides[2]) >= MulSat(h1new, p2);
}

void LImageBuffer::SetStrides(uint64_t row, uint64_t p1, uint64_t p2)
{
    strides[0] = row;
    strides[1] = p1;
    strides[2] = p2;
    if (!LImageFormat::IsPlanar(format.pixelFormat)) {
        format.rowStride = row;
        // rowStride is set by hand just before because SetPlaneStrides does not touch it for
        // packed formats.
        format.SetPlaneStrides(row, 0, 0);
        strides[1] = strides[2] = 0;
    } else {
        // The format replaces zero strides with defaults, but the strides array keeps the zeros,
        // so planar callers should pass complete strides, as Create and PrepareStore do through
        // DefaultStrides.
        format.SetPlaneStrides(row, p1, p2);
    }
}

// Gives the image memory for the format, in place when the held store fits. Reused pixels are not
// cleared and keep their old bytes; any failure leaves the image empty.
bool LImageBuffer::Create(const LImageFormat& f, uint64_t row, uint64_t p1, uint64_t p2)
{
    if (!f.IsValid()) {
        ClearToEmpty();
        return false;
    }
    DefaultStrides(f, row, p1, p2);
    // Has to be decided here, while format and strides still describe the old pixels.
    const bool reuse = CanReuseStore(f, row, p1, p2);
    const int32_t oldTable = format.planeTable;
    format = f;
    SetStrides(row, p1, p2);
    if (reuse) {
        // The store was kept, so its pixels are still a table or a plain block as before.
        format.planeTable = oldTable;
        return true;
    }
    // The old store goes before the new one is allocated, so the two are not held at once.
    SetStore(nullptr);
    const uint64_t size = GetByteSize();
    if (size >= kMaxImageBytes) {
        ClearToEmpty();
        return false;
    }
    auto* store = new (std::nothrow) LImageBufferMemoryStore(size);
    if (!store || !store->pixels) {
        delete store;
        ClearToEmpty();
        return false;
    }
    store_.reset(store);
    // A new memory store is one contiguous block, whatever the requested format said.
    format.planeTable = 0;
    return true;
}

// Changes the description and keeps the store only when it can serve the new layout. Pixels are
// neither converted nor moved.
void LImageBuffer::SetFormat(const LImageFormat& f)
{
    bool keep = false;
    if (store_ && f.IsValid() && format.planeTable == f.planeTable) {
        const bool same =
            format.pixelFormat == f.pixelFormat && format.width == f.width && format.height == f.height;
        if (same) {
            auto size = [](const LImageFormat& g) {
                uint64_t s = g.GetByteSize();
                return s >= kMaxImageBytes ? 0 : s;
            };
            keep = store_->kind == LImageBufferStore::kTexture || size(format) >= size(f);
        }
        if (!keep)
            keep = CanReuseStore(f, f.rowStride, f.plane1Stride, f.plane2Stride);
    }
    // Without a store only the layout remains, and the next pixel access allocates it through
    // PrepareStore.
    if (!keep)
        SetStore(nullptr);
    format = f;
    // Texture pixels have no rows in memory, so the strides are zero until there is a memory
    // image.
    if (store_ && store_->kind == LImageBufferStore::kTexture)
        strides[0] = strides[1] = strides[2] = 0;
    else {
        strides[0] = f.rowStride;
        strides[1] = f.plane1Stride;
        strides[2] = f.plane2Stride;
    }
}

void LImageBuffer::InitWithStore(const LImageFormat& source, LImageBufferStore* s, uint64_t row, uint64_t p1,
                                 uint64_t p2)
{
    // The image takes ownership of the store passed in.
    format = source;
    if (!LImageFormat::IsPlanar(format.pixelFormat))
        p1 = p2 = 0;
    SetStrides(row, p1, p2);
    SetStore(s);
    // A memory store without pixels is a failed allocation, so the image becomes empty rather than
    // half set up.
    if (s && s->kind == LImageBufferStore::kMemory && !s->pixels)
        ClearToEmpty();
}

void LImageBuffer::SetStore(LImageBufferStore* s)
{
    // Needed for correctness: setting the held store again would otherwise delete it through the
    // old pointer while store_ still refers to it.
    if (store_.get() == s)
        return;
    std::unique_ptr<LImageBufferStore> old = std::move(store_);
    store_.reset(s);
    if (old && old->kind == LImageBufferStore::kTexture)
        ReleaseTextureStore(old.get()); // GL objects go inside their context, under its lock
}

void LImageBuffer::Release()
{
    SetStore(nullptr);
    // Only the pixel format is reset; width, height and strides keep their values.
    format.pixelFormat = kPixelFormatNone;
}

// Takes over an owned store without copying and copies borrowed pixels. The source ends up empty
// except for its aspect ratio; if it was not valid, the destination is left as it was.
void LImageBuffer::MoveFrom(LImageBuffer& source)
{
    // A self-move would otherwise drop the image's own pixels.
    if (&source == this)
        return;
    if (source.IsValid() && source.store_->ownsPixels) {
        SetStore(nullptr);
        format = source.format;
        std::memcpy(strides, source.strides, sizeof strides);
        store_ = std::move(source.store_);
    } else if (source.IsValid()) {
        // Never write into pixels someone else owns.
        if (store_ && !store_->ownsPixels)
            ClearToEmpty();
        CopyFrom(this, &source);
    }
    // Read before ClearToEmpty, which resets the ratio to 1:1.
    const int32_t n = source.format.aspectNumerator, d = source.format.aspectDenominator;
    source.ClearToEmpty();
    source.format.aspectNumerator = n;
    source.format.aspectDenominator = d;
}

// Makes sure there are pixels in memory: a texture is read back, an existing store is used as it
// is, and a bare layout gets new memory filled with magenta.
bool LImageBuffer::PrepareStore()
{
    if (store_ && store_->kind == LImageBufferStore::kTexture) {
        if (ReadBackTexture())
            return true;
        SetStore(nullptr); // a failed read-back drops the texture: magenta below
    }
    // An invalid layout cannot be allocated, so this only reports whether pixels are already
    // there.
    if (!format.IsValid())
        return store_ && store_->pixels;
    if (store_)
        return store_->pixels != nullptr;
    uint64_t row = 0, p1 = 0, p2 = 0;
    // Starting from zeros gives default strides, so any custom strides in the layout are replaced.
    DefaultStrides(format, row, p1, p2);
    LImageFormat laid = format;
    laid.planeTable = 0;
    const int32_t savedTable = format.planeTable;
    format.planeTable = 0;
    const uint64_t size = ByteSize(laid, row, p1, p2);
    // Capacity 0 makes the store refuse, which sends oversized layouts and failed allocations down
    // the same path.
    auto* store = new (std::nothrow) LImageBufferMemoryStore(size >= kMaxImageBytes ? 0 : size);
    if (!store || !store->pixels) {
        delete store;
        format.planeTable = savedTable;
        return false;
    }
    // The store must be in place before Fill, because Fill calls back into this method and returns
    // early only once a store with pixels is found.
    InitWithStore(laid, store, row, p1, p2);
    NeverCancelled never;
    Fill(&never, &kMagenta);
    return true;
}

// Computes an address without allocating or reading back; the getters call PrepareStore for that.
uint8_t* LImageBuffer::PlaneAddress(int plane) const
{
    if (!store_ || !store_->pixels)
        return nullptr;
    if (format.planeTable == 1)
        return reinterpret_cast<uint8_t* const*>(store_->pixels)[plane];
    uint8_t* p0 = store_->pixels;
    if (plane == 0)
        return p0;
    const uint64_t h = format.height > 0 ? uint64_t(format.height) : 0;
    if (plane == 1)
        return p0 + strides[0] * LumaRowsOf(format);
    // The planes follow each other without gaps. For 5x5 I420 with strides 5, 3 and 3, plane 1
    // starts at 25, plane 2 at 25 + 9 = 34, and the image ends at 43.
    return p0 + strides[0] * h + ChromaRowsOf(format) * strides[1];
}

uint8_t* LImageBuffer::GetPixels()
{
    // Existing pixels are returned directly; PrepareAndGetPixels goes through PrepareStore each
    // time.
    if (store_ && store_->pixels)
        return PlaneAddress(0);
    return PrepareStore() ? PlaneAddress(0) : nullptr;
}

uint8_t* LImageBuffer::PrepareAndGetPixels()
{
    return PrepareStore() ? PlaneAddress(0) : nullptr;
}

uint8_t* LImageBuffer::GetPlane1()
{
    // A layout without a store gets its (magenta) store here.
    return format.IsValid() && PrepareStore() ? PlaneAddress(1) : nullptr;
}

uint8_t* LImageBuffer::GetPlane2()
{
    return format.IsValid() && PrepareStore() ? PlaneAddress(2) : nullptr;
}

uint8_t* LImageBuffer::GetLastRow()
{
    // Unlike GetPixels, this does not create a store for a bare layout.
    if (!store_ || format.height < 1)
        return nullptr;
    uint8_t* p0 = GetPixels();
    return p0 ? p0 + uint64_t(format.height - 1) * strides[0] : nullptr;
}

LImageRowCursor LImageBuffer::GetRowCursor()
{
    return GetRowCursorAt(0);
}

// Walks rows from a byte offset into each row. Failure returns an untouched default cursor, and a
// zero stride is refused because such a cursor could not advance.
LImageRowCursor LImageBuffer::GetRowCursorAt(uint64_t offset)
{
    LImageRowCursor c;
    if (!format.IsValid() || !PrepareStore() || strides[0] == 0)
        return c;
    uint8_t* first = GetPixels();
    uint8_t* last = GetLastRow();
    if (!first || !last)
        return c;
    c.first = c.current = first + offset;
    // last is the start of the final row, not an address past the end.
    c.last = last + offset;
    c.stride = strides[0];
    return c;
}

LImageRowCursor LImageBuffer::PlaneRowCursor(int plane)
{
    LImageRowCursor c;
    if (!format.IsValid())
        return c;
    uint8_t* first = plane == 1 ? GetPlane1() : GetPlane2();
    const uint64_t h1 = ChromaRowsOf(format);
    if (!first || h1 == 0)
        return c;
    c.first = c.current = first;
    c.stride = strides[plane];
    // h1 is unsigned, so the zero test above is what keeps h1 - 1 from wrapping.
    c.last = first + (h1 - 1) * c.stride;
    return c;
}

LImageRowCursor LImageBuffer::GetPlane1RowCursor()
{
    return PlaneRowCursor(1);
}

LImageRowCursor LImageBuffer::GetPlane2RowCursor()
{
    return PlaneRowCursor(2);
}

// ---------------------------------------------------------------- pixel cursor

namespace {

// The readers round the narrow fields to the nearest of the 256 levels; the
// conversion cells replicate bits instead, so the two must not share a helper.
inline uint32_t Round5(uint32_t n)
{
    // Adding 15, half of 31 rounded down, rounds to nearest: 3 becomes 780 / 31 = 25, where
    // replicating bits would give 24.
    return (n * 255 + 15) / 31;
}
inline uint32_t Round6(uint32_t n)
{
    return (n * 255 + 31) / 63;
}
inline uint16_t Word(const uint8_t* p)
{
    // Assembled byte by byte, so the result is little-endian on any host and the address need not
    // be aligned.
    return uint16_t(p[0] | p[1] << 8);
}
inline void PutWord(uint8_t* p, uint16_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t ReadNone(const LImagePixelCursor*)
{
    return kMagenta;
}
uint32_t ReadBGRA32(const LImagePixelCursor* c)
{
    const uint8_t* p = c->current;
    return Argb(p[3], p[2], p[1], p[0]);
}
uint32_t ReadBGR24(const LImagePixelCursor* c)
{
    const uint8_t* p = c->current;
    return Argb(255, p[2], p[1], p[0]);
}
uint32_t ReadRGB565(const LImagePixelCursor* c)
{
    uint16_t w = Word(c->current);
    return Argb(255, Round5(w >> 11), Round6((w >> 5) & 63), Round5(w & 31));
}
uint32_t Read1555(uint16_t w, uint32_t alpha)
{
    return Argb(alpha, Round5((w >> 10) & 31), Round5((w >> 5) & 31), Round5(w & 31));
}
uint32_t ReadARGB1555(const LImagePixelCursor* c)
{
    uint16_t w = Word(c->current);
    return Read1555(w, (w & 0x8000) ? 255 : 0);
}
uint32_t ReadXRGB1555(const LImagePixelCursor* c)
{
    return Read1555(Word(c->current), 255);
}
uint32_t ReadRGBA32(const LImagePixelCursor* c)
{
    const uint8_t* p = c->current;
    return Argb(p[3], p[0], p[1], p[2]);
}
uint32_t ReadRGB24(const LImagePixelCursor* c)
{
    const uint8_t* p = c->current;
    return Argb(255, p[0], p[1], p[2]);
}
uint32_t ReadIndexed8(const LImagePixelCursor* c)
{
    // Returns the raw palette index, not a colour.
    return c->current[0];
}

void WriteNone(LImagePixelCursor*, const uint32_t*) {}
void WriteBGRA32(LImagePixelCursor* c, const uint32_t* v)
{
    uint8_t* p = c->current;
    p[0] = uint8_t(*v), p[1] = uint8_t(*v >> 8), p[2] = uint8_t(*v >> 16), p[3] = uint8_t(*v >> 24);
}
void WriteBGR24(LImagePixelCursor* c, const uint32_t* v)
{
    uint8_t* p = c->current;
    p[0] = uint8_t(*v), p[1] = uint8_t(*v >> 8), p[2] = uint8_t(*v >> 16);
}
void WriteRGB565(LImagePixelCursor* c, const uint32_t* v)
{
    uint32_t r = (*v >> 16) & 255, g = (*v >> 8) & 255, b = *v & 255;
    // Low bits are cut off rather than rounded. Values produced by the 565 reader still write back
    // unchanged: field 3 reads as 25, and 25 >> 3 is 3 again.
    PutWord(c->current, uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
}
void Write1555(LImagePixelCursor* c, const uint32_t* v)
{
    uint32_t a = *v >> 24, r = (*v >> 16) & 255, g = (*v >> 8) & 255, b = *v & 255;
    // Alpha becomes one bit that is set from 128 up. XRGB1555 shares this writer, and its reader
    // ignores the bit.
    PutWord(c->current, uint16_t((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
}
void WriteRGBA32(LImagePixelCursor* c, const uint32_t* v)
{
    uint8_t* p = c->current;
    p[0] = uint8_t(*v >> 16), p[1] = uint8_t(*v >> 8), p[2] = uint8_t(*v), p[3] = uint8_t(*v >> 24);
}
void WriteRGB24(LImagePixelCursor* c, const uint32_t* v)
{
    uint8_t* p = c->current;
    p[0] = uint8_t(*v >> 16), p[1] = uint8_t(*v >> 8), p[2] = uint8_t(*v);
}
void WriteIndexed8(LImagePixelCursor* c, const uint32_t* v)
{
    c->current[0] = uint8_t(*v);
}

} // namespace

LImagePixelReader LImagePixelCursor::ReaderFor(int32_t f)
{
    switch (f) {
    case kPixelFormatBGRA32:
        return ReadBGRA32;
    case kPixelFormatBGR24:
        return ReadBGR24;
    case kPixelFormatRGB565:
        return ReadRGB565;
    case kPixelFormatARGB1555:
        return ReadARGB1555;
    case kPixelFormatXRGB1555:
        return ReadXRGB1555;
    case kPixelFormatRGBA32:
        return ReadRGBA32;
    case kPixelFormatRGB24:
        return ReadRGB24;
    case kPixelFormatIndexed8:
        return ReadIndexed8;
    default:
        // Formats without a reader, such as the planar ones and YUY2, read as magenta; WriterFor
        // likewise discards writes to them.
        return ReadNone;
    }
}

LImagePixelWriter LImagePixelCursor::WriterFor(int32_t f)
{
    switch (f) {
    case kPixelFormatBGRA32:
        return WriteBGRA32;
    case kPixelFormatBGR24:
        return WriteBGR24;
    case kPixelFormatRGB565:
        return WriteRGB565;
    case kPixelFormatARGB1555:
    case kPixelFormatXRGB1555:
        return Write1555;
    case kPixelFormatRGBA32:
        return WriteRGBA32;
    case kPixelFormatRGB24:
        return WriteRGB24;
    case kPixelFormatIndexed8:
        return WriteIndexed8;
    default:
        return WriteNone;
    }
}

void LImagePixelCursor::Init(uint8_t* address, int32_t f, uint32_t rowStride, int32_t width, int32_t height,
                             uint32_t orientation)
{
    // Cleared first, so each early return below leaves a cursor with no pixels.
    count = 0;
    done = 0;
    column = 0;
    reader = ReaderFor(f);
    // INT_MIN has no absolute value in 32 bits: refused rather than wrapped.
    if (rowStride == 0 || width == 0 || height == 0 || width == INT_MIN || height == INT_MIN ||
        int32_t(rowStride) == INT_MIN)
        return;
    const int64_t w = width < 0 ? -int64_t(width) : width, h = height < 0 ? -int64_t(height) : height;
    // The stride is taken as a signed value and its sign dropped; direction comes only from the
    // orientation.
    const int64_t S = int32_t(rowStride) < 0 ? -int64_t(int32_t(rowStride)) : int64_t(rowStride);
    const int64_t b = LImageFormat::CursorBytesPerPixel(f);
    // The pixel count is kept in 32 bits.
    if (w * h > int64_t(UINT32_MAX))
        return;
    int64_t offset = 0;
    // Each case picks a start corner, the step between pixels and the step between lines. For 4x3
    // pixels of 4 bytes with stride 16, orientation 1 starts at offset 12 (top right), moves down
    // by 16 for 3 pixels, and each next line lies 4 bytes to the left. Orientations 1, 3, 4 and 6
    // run along columns, so perLine is the height.
    switch (orientation) {
    case 0:
        offset = 0, pixelStep = int32_t(b), rowStep = int32_t(S), perLine = uint32_t(w);
        break;
    case 1:
        offset = (w - 1) * b, pixelStep = int32_t(S), rowStep = int32_t(-b), perLine = uint32_t(h);
        break;
    case 2:
        offset = (w - 1) * b + (h - 1) * S, pixelStep = int32_t(-b), rowStep = int32_t(-S),
        perLine = uint32_t(w);
        break;
    case 3:
        offset = (h - 1) * S, pixelStep = int32_t(-S), rowStep = int32_t(b), perLine = uint32_t(h);
        break;
    case 4:
        offset = 0, pixelStep = int32_t(S), rowStep = int32_t(b), perLine = uint32_t(h);
        break;
    case 5:
        offset = (h - 1) * S, pixelStep = int32_t(b), rowStep = int32_t(-S), perLine = uint32_t(w);
        break;
    case 6:
        offset = (w - 1) * b + (h - 1) * S, pixelStep = int32_t(-S), rowStep = int32_t(-b),
        perLine = uint32_t(h);
        break;
    case 7:
        offset = (w - 1) * b, pixelStep = int32_t(-b), rowStep = int32_t(S), perLine = uint32_t(w);
        break;
    default:
        break; // keeps the steps already held, starts at the address
    }
    if (!address || perLine == 0)
        return;
    count = uint32_t(w * h);
    start = current = address + offset;
    // What is left to add after perLine pixel steps to reach the next line. In the 4x3 example
    // that is -4 - 3 * 16 = -52: from 12 the steps lead to 60, and 60 - 52 = 8 starts the second
    // column.
    lineAdjust = int32_t(int64_t(rowStep) - int64_t(pixelStep) * perLine);
}

void LImagePixelCursor::InitForRead(LImageBuffer* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    *this = LImagePixelCursor{};
    // Set before any check, so a refused cursor still has functions that can be called.
    reader = ReadNone;
    writer = WriteNone;
    if (!image || !image->IsValid())
        return;
    uint8_t* pixels = image->GetPixels();
    if (!pixels || image->GetByteSize() > 0x7FFFFFFE)
        return;
    // The rectangle must lie wholly inside the image; it is refused, not clipped. The sums are
    // 64-bit so that x + width cannot overflow.
    if (x < 0 || y < 0 || width < 1 || height < 1 || int64_t(x) + width > image->format.width ||
        int64_t(y) + height > image->format.height)
        return;
    const int32_t f = image->format.pixelFormat;
    const uint64_t b = LImageFormat::CursorBytesPerPixel(f);
    Init(pixels + uint64_t(y) * image->strides[0] + uint64_t(x) * b, f, uint32_t(image->strides[0]), width,
         height, 0);
}

void LImagePixelCursor::InitForWrite(LImageBuffer* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    InitForRead(image, x, y, width, height);
    // A refused cursor keeps WriteNone from InitForRead.
    if (count == 0)
        return;
    writer = WriterFor(image->format.pixelFormat);
    uint8_t* before = image->GetPixels();
    uint8_t* pixels = image->PrepareAndGetPixels();
    // PrepareStore may replace the pixels, so the start is carried over as an offset from the old
    // base to the new one.
    writerStart = pixels ? pixels + (start - before) : nullptr;
    if (writerStart != start) {
        start = current = writerStart;
        if (!writerStart)
            count = 0;
    }
}

// ---------------------------------------------------------------- copy and fill

bool LImageBuffer::CopyPixels(LImageBuffer* dst, const LImageBuffer* src)
{
    // Also true when neither image has a store: there is nothing to copy.
    if (dst->store_.get() == src->store_.get())
        return true;
    if (!dst->store_ || !src->store_)
        return false;
    if (dst->format.pixelFormat != src->format.pixelFormat || dst->format.width != src->format.width ||
        dst->format.height != src->format.height)
        return false;
    const bool srcTex = src->store_->kind == LImageBufferStore::kTexture;
    const bool dstTex = dst->store_->kind == LImageBufferStore::kTexture;
    if (!srcTex && dstTex) {
        if (UploadToTexture(dst, nullptr, src) && dst->IsValid())
            return true;
        // The upload failed, so the destination becomes a memory image with fresh strides and the
        // copy goes on below.
        LImageFormat f = dst->format;
        f.ComputeStride();
        f.planeTable = 0;
        if (!dst->Create(f))
            return false;
    } else if (srcTex && !dstTex) {
        return CopyFromTexture(dst, src);
    } else if (srcTex && dstTex) {
        return UploadToTexture(dst, nullptr, src);
    }
    const uint8_t* s0 = src->PlaneAddress(0);
    uint8_t* d0 = dst->PlaneAddress(0);
    if (!s0 || !d0)
        return false;
    // With equal strides and no plane table on either side, the planes lie at the same offsets and
    // one copy moves everything, padding included.
    if (!dst->format.planeTable && !src->format.planeTable && dst->strides[0] == src->strides[0] &&
        dst->strides[1] == src->strides[1] && dst->strides[2] == src->strides[2]) {
        uint64_t size = src->GetByteSize();
        if (size >= kMaxImageBytes)
            return false;
        std::memcpy(d0, s0, size_t(size));
        return true;
    }
    const int32_t f = src->format.pixelFormat;
    const uint64_t h = uint64_t(src->format.height);
    auto copyRows = [](uint8_t* d, uint64_t ds, const uint8_t* s, uint64_t ss, uint64_t rows,
                       uint64_t bytes) {
        for (uint64_t y = 0; y < rows; ++y)
            std::memcpy(d + y * ds, s + y * ss, size_t(bytes));
    };
    if (!LImageFormat::IsPlanar(f)) {
        // The smaller stride bounds each row, so strides of 16 and 20 copy 16 bytes.
        copyRows(d0, dst->strides[0], s0, src->strides[0], h, std::min(dst->strides[0], src->strides[0]));
        return true;
    }
    // NV12 is copied only by the single block copy above; differing strides or a plane table are
    // refused.
    if (f == kPixelFormatNV12)
        return false;
    const uint64_t w = uint64_t(src->format.width), cw = (w + 1) / 2;
    // Both sides must have room for the visible samples, since the loops below copy w and cw bytes
    // per row whatever the strides.
    for (const LImageBuffer* im : {static_cast<const LImageBuffer*>(dst), src})
        if (im->strides[0] < w || im->strides[1] < cw || im->strides[2] < cw)
            return false;
    const uint64_t h1 = std::min(ChromaRowsOf(src->format), ChromaRowsOf(dst->format));
    copyRows(d0, dst->strides[0], s0, src->strides[0], h, w);
    for (int k = 1; k <= 2; ++k) {
        const uint8_t* s = src->PlaneAddress(k);
        uint8_t* d = dst->PlaneAddress(k);
        if (!s || !d)
            return false;
        copyRows(d, dst->strides[k], s, src->strides[k], h1, cw);
    }
    return true;
}

bool LImageBuffer::CopyFrom(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!src->store_)
        return false;
    if (dst->store_.get() == src->store_.get())
        return true;
    // Same size and format: the destination keeps its store and strides and is overwritten in
    // place. A plane-table destination is excluded and gets a store of its own from Create.
    if (dst->IsValid() && dst->format.pixelFormat == src->format.pixelFormat &&
        dst->format.width == src->format.width && dst->format.height == src->format.height &&
        dst->format.planeTable != 1)
        return CopyPixels(dst, src);
    if (src->store_->kind == LImageBufferStore::kTexture)
        return UploadToTexture(dst, nullptr, src);
    LImageFormat f = src->format;
    f.planeTable = 0;
    // The copy gets default strides and does not inherit the source's padding.
    f.ComputeStride();
    if (!dst->Create(f) || !dst->IsValid())
        return false;
    CopyPixels(dst, src);
    return true;
}

namespace {

struct Yuv
{
    uint8_t y, cb, cr;
};

// Fixed point with 10 fraction bits. 16896 is 16 * 1024 plus 512 for rounding, so black gives luma
// 16 and white 241041 >> 10 = 235. Each set of chroma factors sums to 0, so greys give 0, which
// the XOR turns into 128.
Yuv LimitedFromColour(uint32_t c)
{
    const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    return {uint8_t((263 * r + 516 * g + 100 * b + 16896) >> 10),
            uint8_t(((-152 * r - 298 * g + 450 * b + 511) >> 10) ^ 128),
            uint8_t(((450 * r - 377 * g - 73 * b + 511) >> 10) ^ 128)};
}

// Full range: the luma factors sum to 1024, so white stays 255. Rounding chroma with 511 matters:
// pure blue gives 131071 >> 10 = 127 and so 255, while 512 would reach 128 and wrap to 0.
Yuv FullFromColour(uint32_t c)
{
    const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    return {uint8_t((306 * r + 601 * g + 117 * b + 512) >> 10),
            uint8_t(((-173 * r - 339 * g + 512 * b + 511) >> 10) ^ 128),
            uint8_t(((512 * r - 429 * g - 83 * b + 511) >> 10) ^ 128)};
}

bool Cancelled(LTaskContext* task)
{
    // A null task means the work cannot be cancelled.
    return task && task->IsCancelled();
}

} // namespace

void LImageBuffer::Fill(LTaskContext* task, const uint32_t* colourPtr)
{
    if (!IsValid() || !colourPtr)
        return;
    const uint32_t colour = *colourPtr;
    // When the texture cannot be filled directly, the memory path below runs.
    if (store_->kind == LImageBufferStore::kTexture &&
        FillTexture(uint16_t(((colour >> 16) & 255) << 8), uint16_t(((colour >> 8) & 255) << 8),
                    uint16_t((colour & 255) << 8), uint16_t(colour >> 24)))
        return;
    const int32_t f = format.pixelFormat;
    const uint64_t height = uint64_t(format.height);
    // Rows between cancellation checks: 500, or one hundredth of the height when that is more, so
    // 100,000 rows are checked every 1000.
    const uint64_t interval = std::max<uint64_t>(height / 100, 500);
    // Relies on the numbering of the formats: the ones needing a YUV colour lie between these two
    // values.
    if (f < kPixelFormatYUY2 || f > kPixelFormatNV12) {
        // The pixels would be all zero bytes, so the rows need not be painted. Alpha counts only
        // where the format stores it: opaque black on BGR24 takes this path, on BGRA32 it does
        // not.
        if (colour == 0 || (!LImageFormat::HasAlpha(f) && (colour & 0xFFFFFF) == 0)) {
            uint8_t* p = PrepareAndGetPixels();
            uint64_t size = GetByteSize();
            if (p && size < 0xFFFFFFFF)
                std::memset(p, 0, size_t(size));
            return;
        }
        LImagePixelCursor w;
        // Only the first row is painted pixel by pixel; the loop below copies it down the image,
        // padding included.
        w.InitForWrite(this, 0, 0, format.width, 1);
        for (; !w.AtEnd(); w.Next())
            w.Write(colour);
        LImageRowCursor rows = GetRowCursor();
        if (!rows.HasRow())
            return;
        const uint8_t* row0 = rows.current;
        rows.Next();
        for (uint64_t i = 1; rows.HasRow(); ++i, rows.Next()) {
            // i starts at 1 because row 0 is already done. A cancelled fill leaves the remaining
            // rows as they were.
            if ((i + 1) % interval == 0 && Cancelled(task))
                return;
            std::memcpy(rows.current, row0, size_t(rows.stride));
        }
        return;
    }
    const Yuv v = f == kPixelFormatJ420 ? FullFromColour(colour) : LimitedFromColour(colour);
    const uint64_t h1 = ChromaRowsOf(format);
    if (f == kPixelFormatYUY2) {
        // One word covers two pixels, stored as Y, Cb, Y, Cr on a little-endian machine.
        const uint32_t word =
            uint32_t(v.y) | uint32_t(v.cb) << 8 | uint32_t(v.y) << 16 | uint32_t(v.cr) << 24;
        const uint64_t pairs = uint64_t(format.width) / 2;
        LImageRowCursor rows = GetRowCursor();
        for (uint64_t r = 0; rows.HasRow(); ++r, rows.Next()) {
            for (uint64_t k = 0; k < pairs; ++k)
                std::memcpy(rows.current + 4 * k, &word, 4);
            if ((r + 1) % interval == 0 && Cancelled(task))
                return;
        }
        return;
    }
    uint8_t* p0 = PrepareAndGetPixels();
    if (!p0)
        return;
    std::memset(p0, v.y, size_t(strides[0] * height));
    if (f == kPixelFormatNV12) {
        LImageRowCursor rows = GetPlane1RowCursor();
        const uint64_t pairs = uint64_t(format.plane1Width > 0 ? format.plane1Width : (format.width + 1) / 2);
        for (; rows.HasRow(); rows.Next())
            for (uint64_t k = 0; k < pairs; ++k)
                rows.current[2 * k] = v.cb, rows.current[2 * k + 1] = v.cr;
        return;
    }
    // Planes are filled one after another, so cancelling here leaves new luma with old chroma.
    if (Cancelled(task))
        return;
    uint8_t* p1 = GetPlane1();
    if (!p1)
        return;
    std::memset(p1, v.cb, size_t(strides[1] * h1));
    if (Cancelled(task))
        return;
    uint8_t* p2 = GetPlane2();
    if (!p2)
        return;
    std::memset(p2, v.cr, size_t(strides[2] * h1));
}

void LImageBuffer::Clear()
{
    if (!IsValid())
        return;
    if (store_->kind == LImageBufferStore::kTexture && FillTexture(0, 0, 0, 0))
        return;
    // Zero bytes are not black in YUV: limited-range black is luma 16 with both chroma values at
    // 128, so Fill has to convert the colour.
    if (format.pixelFormat > kPixelFormatRGB10A2) {
        NeverCancelled never;
        const uint32_t black = 0;
        Fill(&never, &black);
        return;
    }
    uint8_t* p = PrepareAndGetPixels();
    uint64_t size = GetByteSize();
    if (p && size < 0xFFFFFFFF)
        std::memset(p, 0, size_t(size));
}

bool LImageBuffer::ConvertPixels(LImageBuffer& dst, const LImageBuffer& src)
{
    return ConvertImage(&dst, &src);
}
