/*
 * Moves VST 2 programs and banks between big-endian files and host-order images, and applies a
 * bank to a loaded plug-in. Reading converts in place and checks sizes as it goes, since each
 * length must be in host order before it can be compared; a failed read leaves the image empty.
 * Writing works the other way on a copy. Parameter values and header words are swapped, while
 * names and chunk contents stay as stored. ApplyBank expects an image that ReadBankFile has
 * converted.
 */
#include "effects/plugins/host/vst_program_files.h"

#include "core/files/file_handle.h"
#include "core/files/file_io.h"
#include "core/files/replace_file.h"

#include <endian.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// Uses memcpy because an offset inside a bank need not be a multiple of 4. The caller makes sure
// that 4 bytes exist at the offset.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void FromFile(std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    v = be32toh(v);
    std::memcpy(b.data() + at, &v, 4);
}

void ToFile(std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    v = htobe32(v);
    std::memcpy(b.data() + at, &v, 4);
}

// The whole file under a shared lock; false when it cannot be opened or read.
bool ReadAll(const char* path, std::vector<uint8_t>& out)
{
    out.clear();
    LFileHandle file(path && path[0] ? open(path, O_RDONLY | O_CLOEXEC) : -1);
    // The lock does not wait: a file locked exclusively elsewhere fails at once.
    if (!file.IsOpen() || flock(file.Descriptor(), LOCK_SH | LOCK_NB) != 0)
        return false;
    struct stat st;
    if (fstat(file.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.resize(size_t(st.st_size));
    return ReadFully(file.Descriptor(), out.data(), out.size()) == out.size();
}

// Converts the program at b[at, end) to host order; false when it does not
// fit there. Sums are taken in 64 bits so no count wraps round.
bool ProgramFromFile(std::vector<uint8_t>& b, size_t at, uint64_t end)
{
    if (uint64_t(at) + kVSTProgramHeader > end)
        return false;
    // Seven words; the name text after them is not swapped.
    for (size_t f = 0; f < 28; f += 4)
        FromFile(b, at + f);
    // The stored size leaves out the first 8 bytes: a value of 100 means a program of 108 bytes.
    if (uint64_t(Get32(b, at + 4)) + 8 < kVSTProgramHeader || uint64_t(at) + Get32(b, at + 4) + 8 > end)
        return false;
    // The values stay inside the program: in a bank the next one follows.
    end = uint64_t(at) + Get32(b, at + 4) + 8;
    const uint32_t kind = Get32(b, at + 8);
    if (kind == kVSTParamProgram) {
        const uint64_t count = Get32(b, at + 24);
        // The largest count, 4294967295, gives 17179869180 bytes here; in 32 bits the product
        // would wrap.
        if (uint64_t(at) + kVSTProgramHeader + 4 * count > end)
            return false;
        for (uint64_t i = 0; i < count; ++i)
            FromFile(b, at + kVSTProgramHeader + 4 * size_t(i));
        return true;
    }
    if (kind == kVSTChunkProgram) {
        if (uint64_t(at) + kVSTMinProgramFile > end)
            return false;
        FromFile(b, at + kVSTProgramHeader);
        return uint64_t(at) + kVSTMinProgramFile + Get32(b, at + kVSTProgramHeader) <= end;
    }
    return false;
}

} // namespace

bool WriteProgramFile(const VSTProgramImage& image, const char* path)
{
    std::vector<uint8_t> b = image.bytes;
    if (b.size() < kVSTProgramHeader || !path || !path[0])
        return false;
    // Kind, count and values come first: once the header loop below has run, these fields are
    // big-endian and would be misread.
    const uint32_t kind = Get32(b, 8);
    if (kind == kVSTParamProgram) {
        // A count larger than the values present is cut, so the loop stays inside the buffer.
        const size_t count = std::min<uint64_t>(Get32(b, 24), (b.size() - kVSTProgramHeader) / 4);
        for (size_t i = 0; i < count; ++i)
            ToFile(b, kVSTProgramHeader + 4 * i);
    } else if (kind == kVSTChunkProgram && b.size() >= kVSTMinProgramFile) {
        ToFile(b, kVSTProgramHeader);
    }
    for (size_t f = 0; f < 28; f += 4)
        ToFile(b, f);
    return WriteFileReplacing(path, b.data(), b.size());
}

bool ReadProgramFile(VSTProgramImage& image, const char* path)
{
    std::vector<uint8_t>& b = image.bytes;
    if (!ReadAll(path, b) || b.size() < kVSTMinProgramFile || !ProgramFromFile(b, 0, b.size())) {
        b.clear();
        return false;
    }
    return true;
}

bool ReadBankFile(VSTProgramImage& image, const char* path)
{
    std::vector<uint8_t>& b = image.bytes;
    auto reject = [&b] {
        b.clear();
        return false;
    };
    if (!ReadAll(path, b) || b.size() < kVSTMinBankFile)
        return reject();
    for (size_t f = 0; f < 32; f += 4)
        FromFile(b, f);
    if (uint64_t(Get32(b, 4)) + 8 > b.size())
        return reject();
    const uint32_t kind = Get32(b, 8);
    if (kind == kVSTChunkBank) {
        FromFile(b, kVSTBankHeader);
        if (kVSTMinBankFile + uint64_t(Get32(b, kVSTBankHeader)) > b.size())
            return reject();
        return true;
    }
    if (kind != kVSTParamBank)
        return reject();
    // Each program is at least a header long, so the walk ends with the file.
    size_t at = kVSTBankHeader;
    for (uint32_t i = 0; i < Get32(b, 24); ++i) {
        if (!ProgramFromFile(b, at, b.size()))
            return reject();
        // ProgramFromFile has converted this size and checked it against the file, so the step
        // lands on the next program or at the end.
        at += size_t(Get32(b, at + 4)) + 8;
    }
    return true;
}

void ApplyBank(VSTPluginProcess& process, const VSTProgramImage& bank)
{
    VSTPluginInstance* instance = process.Instance();
    const std::vector<uint8_t>& b = bank.bytes;
    if (!instance || !instance->IsLoaded() || b.size() < kVSTMinBankFile)
        return;
    const bool chunks = instance->UsesProgramChunks();
    const uint32_t kind = Get32(b, 8);
    if (kind == kVSTChunkBank) {
        if (!chunks)
            return;
        const uint32_t size = std::min<uint64_t>(Get32(b, kVSTBankHeader), b.size() - kVSTMinBankFile);
        // The bank is const while SetBankChunk gets a writable pointer, so it works on a copy.
        std::vector<uint8_t> copy(b.begin() + kVSTMinBankFile, b.begin() + kVSTMinBankFile + size);
        instance->SetBankChunk(int32_t(size), copy.data());
    } else if (kind == kVSTParamBank) {
        if (chunks)
            return;
        const int64_t stored = Get32(b, 24);
        const int64_t own = instance->GetProgramCount();
        size_t at = kVSTBankHeader;
        // Stops at the shorter side: 128 stored programs for a plug-in with 16 set 16, and 5
        // stored ones leave its others alone.
        for (int64_t i = 0; i < stored && i < own; ++i) {
            if (at + kVSTProgramHeader > b.size())
                break;
            const size_t length = std::min<uint64_t>(uint64_t(Get32(b, at + 4)) + 8, b.size() - at);
            // Selected first, because ApplyProgramData is given no program index and so depends on
            // the current one.
            process.SelectProgram(int32_t(i));
            const bool emptyChunk = Get32(b, at + 8) == kVSTChunkProgram &&
                                    (length < kVSTMinProgramFile || Get32(b, at + kVSTProgramHeader) == 0);
            if (emptyChunk) {
                process.ApplyProgramData(nullptr, 0);
            } else {
                std::vector<uint8_t> program(b.begin() + at, b.begin() + at + length);
                process.ApplyProgramData(program.data(), program.size());
            }
            at += length;
        }
    } else {
        return;
    }
    // Leaves program 0 current after the bank; the early returns above change nothing.
    process.SelectProgram(0);
}
