/*
 * Compresses a run of symbols into variable-width LZW codes. LzwEncoder walks the LzwCodeTable
 * trie for the longest known string, hands its code to LzwBitWriter and adds the string plus one
 * symbol as a new entry. The table's nextFree drives the writer's code width, so a decoder
 * following the same count stays in step. The packed bytes gather in the writer and are copied to
 * the caller's block only at the end.
 */
#include "image/codecs/lzw_coder.h"

#include "core/settings/system_info.h"
#include "core/threads/task_context.h"

#include <cstdlib>
#include <cstring>
#include <vector>

LzwCodeTable::~LzwCodeTable()
{
    std::free(entries);
}

bool LzwCodeTable::Reset(uint32_t first)
{
    // The block is allocated once and reused by later resets, so only the first Reset can fail.
    if (!entries)
        entries = static_cast<Entry*>(AllocateLimited(sizeof(Entry) * kCapacity));
    if (!entries)
        return false;
    std::memset(entries, 0, sizeof(Entry) * kCapacity);
    firstFree = first;
    nextFree = first;
    return true;
}

namespace {

// Codes packed least significant bit first.
class LzwBitWriter
{
public:
    explicit LzwBitWriter(int width) : width_(width) {}

    bool Put(uint32_t code)
    {
        // Room for the bytes this code can complete.
        if (bytes_.size() + 4 >= bytes_.capacity()) {
            // Reserving ahead keeps the push_back calls below from reallocating, so running out of
            // memory can surface only here, as false.
            try {
                bytes_.reserve(bytes_.capacity() + 8192);
            } catch (...) {
                return false;
            }
        }
        // Fewer than 8 bits are pending on entry. At width 9, code 256 emits 0x00 and leaves a 1
        // bit; code 5 then goes in above it, giving 11, and emits 0x0B.
        accumulator_ |= uint64_t(code) << pending_;
        pending_ += width_;
        while (pending_ >= 8) {
            bytes_.push_back(uint8_t(accumulator_ & 0xff));
            accumulator_ >>= 8;
            pending_ -= 8;
        }
        return true;
    }
    void Finish()
    {
        // Pads the last partial byte with zero bits.
        if (pending_ > 0)
            bytes_.push_back(uint8_t(accumulator_ & 0xff));
        pending_ = 0;
        accumulator_ = 0;
    }
    int width_;
    std::vector<uint8_t> bytes_;

private:
    uint64_t accumulator_ = 0;
    int pending_ = 0;
};

} // namespace

int LzwEncoder(const LzwParameters* params, LTaskContext* ctx, LByteBlock* out, const uint8_t* symbols,
               uint64_t count)
{
    if (!params || !out || !symbols || count == 0)
        return 2;
    const uint32_t clear = uint16_t(params->clearCode), end = uint16_t(params->endCode);
    const int64_t offset = params->growthOffset;
    LzwBitWriter writer(params->initialWidth);
    LzwCodeTable table;
    if (!writer.Put(clear) || !table.Reset(end + 1))
        return 2;
    // A symbol is its own code, so single symbols need no entries. With clear code 4 and end code
    // 5, the symbols 1, 1, 1 give 4, 1, 6, 5, where 6 stands for the pair 1, 1.
    uint32_t prefix = symbols[0];
    for (uint64_t i = 1; i < count; ++i) {
        if (ctx && ctx->IsCancelled())
            return 1;
        const uint8_t s = symbols[i];
        // Last keeps the end of the sibling chain, where a new entry is linked if the symbol is
        // not found.
        uint32_t child = table.entries[prefix].firstChild, last = 0;
        while (child && table.entries[child].symbol != s) {
            last = child;
            child = table.entries[child].nextSibling;
        }
        if (child) {
            prefix = child;
            continue;
        }
        const uint32_t code = table.nextFree++;
        if (code < LzwCodeTable::kCapacity) {
            table.entries[code] = {s, 0, 0};
            if (last)
                table.entries[last].nextSibling = uint16_t(code);
            else
                table.entries[prefix].firstChild = uint16_t(code);
        }
        // Goes out at the old width; the width changes only after the code that filled the entry.
        if (!writer.Put(prefix))
            return 2;
        // With growthOffset 0 and width 9, a nextFree of 513 moves the width to 10, as 512 < 513.
        // At 4095 a clear code, still in the current width, restarts the table before 13 bits
        // could be needed.
        const int64_t next = offset + int64_t(table.nextFree);
        if (next == 4095) {
            if (!writer.Put(clear))
                return 2;
            table.Reset(end + 1);
            writer.width_ = params->initialWidth;
        } else if ((int64_t(1) << writer.width_) < next) {
            ++writer.width_;
        }
        if (ctx)
            ctx->SetProgress(double(i) / double(count));
        // The symbol that ended the match begins the next string.
        prefix = s;
    }
    if (!writer.Put(prefix) || !writer.Put(end))
        return 2;
    writer.Finish();
    // The old block is released before the new one is requested, so out is empty if that memory is
    // refused.
    out->Free();
    auto* block = static_cast<uint8_t*>(AllocateLimited(writer.bytes_.size()));
    if (!block)
        return 2;
    std::memcpy(block, writer.bytes_.data(), writer.bytes_.size());
    out->data = block;
    out->count = writer.bytes_.size();
    return 0;
}
