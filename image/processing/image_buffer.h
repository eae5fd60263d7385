#pragma once

// The one picture type of the program: a layout record (LImageFormat) and
// exactly one store that holds the pixels (heap memory, a set of OpenGL
// textures, or a decoded video frame's pixel buffer borrowed from video
// import), plus row and pixel cursors that walk the pixels.
//
// Images pass by pointer and are never copied as values. Pixels that were
// never written read as opaque magenta, so lost content shows.

#include <cstdint>
#include <memory>

class LTaskContext;
class LImageBuffer;
class LGLContext;
namespace platform::media {
struct PixelBuffer;
}

enum LPixelFormat : int32_t
{
    kPixelFormatNone = -1,
    kPixelFormatBGRA32 = 0, // bytes B, G, R, A (straight alpha)
    kPixelFormatBGR24 = 1,
    kPixelFormatRGB565 = 2,
    kPixelFormatARGB1555 = 3,
    kPixelFormatXRGB1555 = 4,
    kPixelFormatRGBA32 = 5,
    kPixelFormatRGB24 = 6,
    kPixelFormatRGB10A2 = 7,
    kPixelFormatYUY2 = 8,
    kPixelFormatI420 = 9,
    kPixelFormatJ420 = 10,
    kPixelFormatNV12 = 11,
    kPixelFormatIndexed4 = 12,
    kPixelFormatIndexed8 = 13,
};
constexpr int kPixelFormatCount = 14;

struct LImageFormat
{
    int32_t pixelFormat = kPixelFormatNone;
    int32_t width = 0;
    int32_t height = 0;
    int32_t aspectNumerator = 1;
    int32_t aspectDenominator = 1;
    uint32_t resolutionX = 0; // as the source gave them; 0 when unknown
    uint32_t resolutionY = 0;
    uint64_t rowStride = 0;
    uint64_t plane1Stride = 0;
    uint64_t plane2Stride = 0;
    // Chroma plane sizes in samples; 0 stands for (width + 1) / 2 and (height + 1) / 2.
    int32_t plane1Width = 0;
    int32_t plane2Width = 0;
    int32_t plane1Height = 0;
    int32_t plane2Height = 0;
    // 1: the store's pixel address is a table of three plane addresses (video import only).
    int32_t planeTable = 0;

    static LImageFormat Make(int32_t pixelFormat, int32_t width, int32_t height);
    bool IsValid() const { return pixelFormat != kPixelFormatNone && width >= 1 && height >= 1; }

    // Packed: ((bits per pixel x width) / 8 + 3) rounded down to a multiple of 4,
    // chroma fields cleared. Planar: default strides and plane sizes.
    void ComputeStride();
    void SetPlaneStrides(uint64_t row, uint64_t plane1, uint64_t plane2);
    // Bytes of all planes by the format's own strides (saturates instead of wrapping).
    uint64_t GetByteSize() const;
    // Luma rows (NV12 counts its height rounded up to even) and chroma rows.
    uint64_t LumaRows() const;
    uint64_t ChromaRows() const;

    static int BitsPerPixel(int32_t pixelFormat);
    static int CursorBytesPerPixel(int32_t pixelFormat);
    static bool IsPlanar(int32_t pixelFormat);
    static bool HasAlpha(int32_t pixelFormat);
};

class LImageBufferStore
{
public:
    static constexpr uint32_t kMemory = 1;
    static constexpr uint32_t kTexture = 8;
    static constexpr uint32_t kPixelBuffer = 9;

    virtual ~LImageBufferStore() = default;
    // Whether this store can serve a request for that kind and value.
    virtual bool Matches(uint32_t kind, uint64_t value) const = 0;

    uint8_t* pixels = nullptr; // plane 0, or the plane table; null when not addressable
    uint32_t kind = 0;
    bool ownsPixels = true;
};

// Heap block aligned to 64 bytes; capacity 0 or a refused block leaves no pixels.
class LImageBufferMemoryStore : public LImageBufferStore
{
public:
    explicit LImageBufferMemoryStore(uint64_t capacity);
    ~LImageBufferMemoryStore() override;
    bool Matches(uint32_t kind, uint64_t value) const override;

    uint64_t capacity = 0;

private:
    void* allocation_ = nullptr;
};

// A decoded frame's pixels, borrowed from the shared buffer video import made.
// With plane offsets the pixel address is a table of three plane addresses
// (the image's planeTable 1).
class LImagePixelBufferStore : public LImageBufferStore
{
public:
    explicit LImagePixelBufferStore(std::shared_ptr<platform::media::PixelBuffer> buffer,
                                    const uint64_t* planeOffsets = nullptr);
    bool Matches(uint32_t kind, uint64_t value) const override;
    uint8_t* BaseAddress() const;

private:
    std::shared_ptr<platform::media::PixelBuffer> buffer_;
    uint8_t* planes_[3] = {};
};

struct LImageRowCursor
{
    uint8_t* first = nullptr;
    uint8_t* last = nullptr;
    uint8_t* current = nullptr;
    uint64_t stride = 0;

    bool HasRow() const { return current && current >= first && current <= last; }
    void Next() { current += stride; }
};

struct LImagePixelCursor;
using LImagePixelReader = uint32_t (*)(const LImagePixelCursor*);
using LImagePixelWriter = void (*)(LImagePixelCursor*, const uint32_t*);

// A walk over a rectangle of one packed plane in one of eight orientations
// (0 as stored, 1 quarter turn counter-clockwise, 2 half turn, 3 quarter turn
// clockwise, 4 transpose, 5 vertical flip, 6 transverse, 7 horizontal mirror).
struct LImagePixelCursor
{
    uint32_t count = 0; // 0: failed or empty
    uint32_t perLine = 0;
    int32_t lineAdjust = 0;
    int32_t pixelStep = 0;
    int32_t rowStep = 0;
    uint32_t done = 0;
    uint8_t* current = nullptr;
    uint32_t column = 0;
    LImagePixelReader reader = nullptr;
    uint8_t* start = nullptr;
    LImagePixelWriter writer = nullptr;
    uint8_t* writerStart = nullptr;

    void Init(uint8_t* address, int32_t format, uint32_t rowStride, int32_t width, int32_t height,
              uint32_t orientation);
    void InitForRead(LImageBuffer* image, int32_t x, int32_t y, int32_t width, int32_t height);
    void InitForWrite(LImageBuffer* image, int32_t x, int32_t y, int32_t width, int32_t height);

    bool AtEnd() const { return done >= count; }
    uint32_t Read() const { return reader(this); }
    void Write(uint32_t colour) { writer(this, &colour); }
    void Next()
    {
        current += pixelStep;
        ++done;
        if (++column == perLine) {
            column = 0;
            current += lineAdjust;
        }
    }

    static LImagePixelReader ReaderFor(int32_t format);
    static LImagePixelWriter WriterFor(int32_t format);
};

class LImageBuffer
{
public:
    LImageBuffer() = default;
    ~LImageBuffer();
    LImageBuffer(const LImageBuffer&) = delete;
    LImageBuffer& operator=(const LImageBuffer&) = delete;

    // Gives the image the format and storage for it (0 strides: defaults). The
    // current memory store is kept, pixels and all, when it holds between half
    // and all of the new plane-0 bytes and enough chroma bytes. On failure the
    // image is left empty. New stores start zeroed.
    bool Create(const LImageFormat& format, uint64_t rowStride = 0, uint64_t plane1Stride = 0,
                uint64_t plane2Stride = 0);
    bool CanReuseStore(const LImageFormat& format, uint64_t rowStride, uint64_t plane1Stride,
                       uint64_t plane2Stride) const;
    void SetStrides(uint64_t rowStride, uint64_t plane1Stride, uint64_t plane2Stride);
    // Takes another layout, keeping the store when it is large enough; copies no pixels.
    void SetFormat(const LImageFormat& format);
    // Replaces the store (the image owns it from then on), destroying the old one;
    // texture objects are released inside their context under its lock.
    void SetStore(LImageBufferStore* store);
    void InitWithStore(const LImageFormat& source, LImageBufferStore* store, uint64_t rowStride,
                       uint64_t plane1Stride, uint64_t plane2Stride);

    bool IsValid() const;
    bool IsUsable() const { return IsValid(); }
    LImageBufferStore* Store() const { return store_.get(); }
    uint32_t StoreKind() const { return store_ ? store_->kind : 0; }

    // Makes the pixels addressable: reads textures back, gives a store-less
    // layout magenta memory pixels.
    bool PrepareStore();
    uint8_t* GetPixels();
    uint8_t* PrepareAndGetPixels();
    // Plane 0 as it is, without preparing anything; null without addressable pixels.
    const uint8_t* Pixels() const { return PlaneAddress(0); }
    uint8_t* GetPlane1();
    uint8_t* GetPlane2();
    uint8_t* GetLastRow();
    // Bytes of all planes by the strides in use (saturates instead of wrapping).
    uint64_t GetByteSize() const;

    LImageRowCursor GetRowCursor();
    LImageRowCursor GetRowCursorAt(uint64_t byteOffset);
    LImageRowCursor GetPlane1RowCursor();
    LImageRowCursor GetPlane2RowCursor();

    // Makes dst a pixel copy of src in src's pixel format.
    static bool CopyFrom(LImageBuffer* dst, const LImageBuffer* src);
    // Copies src's pixels into dst, which already has src's format and size.
    static bool CopyPixels(LImageBuffer* dst, const LImageBuffer* src);
    // Fills with a colour 0xAARRGGBB; the task context (may be null) can cancel it
    // every max(height / 100, 500) rows.
    void Fill(LTaskContext* task, const uint32_t* colour);
    void Clear();
    // Fills the rectangle (clipped to the picture) with 0xAARRGGBB: the whole
    // picture as Fill does (textures on the GPU), a part of one in memory for
    // packed formats only. False when nothing could be filled.
    bool FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // Plane addresses of a valid image (up to three, the fourth null); all
    // null otherwise.
    void GetPlanes(uint8_t* planes[4]);
    // dst takes src's pixels: nothing to do when they share a store, a
    // conversion into dst's pixel format when dst already has one at src's
    // size, a copy in src's format otherwise.
    static bool ConvertFrom(LImageBuffer* dst, const LImageBuffer* src);

    // Drops the store and resets the pixel format to none.
    void Release();
    // Takes over the other's format, strides and store when the source is
    // usable and its store transferable (ownsPixels: allocated by an image
    // itself); a usable source with borrowed pixels is copied instead. The
    // source always ends empty, its aspect ratio kept.
    void MoveFrom(LImageBuffer& source);
    // a receives b's image and b a's former one; when either store is
    // borrowed the pixels it holds are copied, and when only a's is, b ends
    // with a buffer in a's former format whose pixels are undefined.
    static void Exchange(LImageBuffer* a, LImageBuffer* b);
    // Fills dst, which carries the wanted pixel format at src's size, with
    // src's pixels in that format: the graphics processor where it handles
    // the pair, else the conversion table, never scaling.
    static bool ConvertToFormat(LImageBuffer* dst, const LImageBuffer* src);
    // The graphics-processor conversions: 0 when the pair is not handled there
    // or a draw failed, non-zero when dst holds the result.
    static uint32_t ConvertOnGpu(LImageBuffer* dst, const LImageBuffer* src);
    // Converts between images of equal size through the conversion table, in
    // two steps through BGRA32 where no direct cell exists.
    static bool ConvertPixels(LImageBuffer& destination, const LImageBuffer& source);

    // Texture stores (image/processing/gl_texture_store.cpp).
    bool HasTextureOfSize() const;
    bool MakeTexture(LGLContext** slot);
    bool PrepareTextureTarget(LGLContext** slot, const LImageFormat& format);
    static bool UploadToTexture(LImageBuffer* dst, LGLContext** slot, const LImageBuffer* src);
    bool ReadBackTexture();
    static bool CopyFromTexture(LImageBuffer* dst, const LImageBuffer* src);
    // Colour components are 16 bits wide (8-bit value in the high byte).
    bool FillTexture(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha);

    LImageFormat format;
    uint64_t strides[3] = {}; // in use; 0 for texture images

private:
    uint8_t* PlaneAddress(int plane) const;
    void ClearToEmpty();
    LImageRowCursor PlaneRowCursor(int plane);

    std::unique_ptr<LImageBufferStore> store_;
};
