/*
 * Builds program and bank files byte by byte, then checks that the readers, the writer and
 * ApplyBank agree with those layouts. The big-endian builders supply both the expected output for
 * the writer and the input for the readers, so the code under test is not measured against itself.
 * A plug-in's state goes into an image, out to disk and back, where it must match byte for byte.
 * Damaged variants must leave the image empty, and banks are applied to live plug-in processes
 * whose program, names and parameters are then inspected.
 */
#include "effects/plugins/host/vst_program_files.h"

#include "tests/effects/plugins/vst/vst_fixture_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Files assembled the way the published layout spells them: big-endian fields.
struct BigEndian
{
    // Holds raw bytes, embedded zeros included, so its size is the file size.
    std::string b;
    // Shifts the value down from its top byte, so the result does not depend on the machine's byte
    // order: 68 becomes 00 00 00 44.
    BigEndian& U32(uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            b += char((v >> s) & 0xFF);
        return *this;
    }
    // Goes through the float's bit pattern, not its numeric value: 0.5f is 0x3F000000 and is
    // stored as 3F 00 00 00.
    BigEndian& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    // Fills the field to exactly width bytes, with zeros after a short text. A longer text is cut,
    // and one that fills the width has no terminator.
    BigEndian& Text(const std::string& t, size_t width)
    {
        std::string field = t;
        field.resize(width, '\0');
        b += field;
        return *this;
    }
    BigEndian& Raw(const std::string& t)
    {
        b += t;
        return *this;
    }
};

constexpr uint32_t kFixtureId = 0x46697847; // "FixG"

// The header takes seven 4-byte fields and a 28-byte name, so values start at offset 56. Three
// values give 56 + 12 = 68 bytes.
std::string ParamProgram(const std::string& name, const std::vector<float>& values, uint32_t id = kFixtureId)
{
    BigEndian p;
    // The stored size leaves out the magic and the size field itself, hence length - 8: a 68-byte
    // program records 60.
    const uint32_t length = uint32_t(std::max<size_t>(64, 56 + 4 * values.size()));
    p.Raw("CcnK").U32(length - 8).Raw("FxCk").U32(1).U32(id).U32(1001).U32(uint32_t(values.size()));
    p.Text(name, 28);
    for (float v : values)
        p.F32(v);
    // Matters only below two values: one value ends at 60 and is padded with zeros to the 64-byte
    // minimum.
    p.b.resize(length, '\0');
    return p.b;
}

// Programs are laid end to end from offset 156, each with its own full header. Two 68-byte
// programs make a 292-byte bank whose size field says 284.
std::string ParamBank(const std::vector<std::string>& programs)
{
    std::string body;
    for (const std::string& p : programs)
        body += p;
    BigEndian bank;
    bank.Raw("CcnK").U32(uint32_t(156 + body.size() - 8)).Raw("FxBk").U32(1).U32(kFixtureId).U32(1001);
    bank.U32(uint32_t(programs.size())).U32(0).Text("", 124).Raw(body);
    return bank.b;
}

// Same 156-byte header as a parameter bank, but a chunk size follows at 156 and the chunk itself
// at 160.
std::string ChunkBank(const std::string& chunk)
{
    BigEndian bank;
    bank.Raw("CcnK").U32(uint32_t(160 + chunk.size() - 8)).Raw("FBCh").U32(1).U32(kFixtureId).U32(1002);
    bank.U32(1).U32(0).Text("", 124).U32(uint32_t(chunk.size())).Raw(chunk);
    return bank.b;
}

// Reads in the machine's own byte order, since an image in memory keeps its fields that way,
// unlike the file. There is no bounds check: at + 4 must not exceed the image's size.
uint32_t HostU32(const VSTProgramImage& image, size_t at)
{
    uint32_t v;
    std::memcpy(&v, image.bytes.data() + at, 4);
    return v;
}

std::string ProgramName(VSTPluginInstance* instance, int32_t index)
{
    // Zeroed first, so the result is an empty string if the call writes nothing.
    char name[VSTPluginInstance::kTextSize] = {};
    instance->GetProgramNameIndexed(index, name);
    return name;
}

using ProgramFiles = vstfix::Fixtures;

TEST_F(ProgramFiles, AnExportedProgramIsBigEndianAndReadsBackToTheSameImage)
{
    const std::string gain = Fresh("gain");
    VSTPluginProcess process(gain);
    ASSERT_TRUE(process.IsUsable());
    VSTPluginInstance* instance = process.Instance();
    const float values[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i)
        instance->SetParameter(i, values[i]);
    instance->SetProgramNameIndexed(instance->GetProgram(), "Warm");
    const VSTProgramImage image = GetProgramImage(instance);
    // Fatal on mismatch; 68 is the 56-byte header plus the fixture's three parameters.
    ASSERT_EQ(image.bytes.size(), 68u);
    ASSERT_TRUE(WriteProgramFile(image, Path("warm.fxp").c_str()));
    EXPECT_EQ(Bytes("warm.fxp"), ParamProgram("Warm", {0.25f, 0.5f, 0.75f}));
    struct stat st;
    ASSERT_EQ(stat(Path("warm.fxp").c_str(), &st), 0);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file must come out as 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    VSTProgramImage back;
    ASSERT_TRUE(ReadProgramFile(back, Path("warm.fxp").c_str()));
    EXPECT_EQ(back.bytes, image.bytes);
    EXPECT_EQ(HostU32(back, 0), kVSTChunkMagic);
    EXPECT_EQ(HostU32(back, 24), 3u);
}

TEST_F(ProgramFiles, AChunkProgramReadsBackToTheSameImage)
{
    VSTPluginProcess process(Fresh("chunks"));
    ASSERT_TRUE(process.IsUsable());
    process.Instance()->SetParameter(0, 0.125f);
    const VSTProgramImage image = GetProgramImage(process.Instance());
    // The size field at 56 and the chunk start at 60 are read below, so a shorter image has to
    // stop the test here.
    ASSERT_GE(image.bytes.size(), 60u);
    ASSERT_EQ(HostU32(image, 8), kVSTChunkProgram);
    ASSERT_TRUE(WriteProgramFile(image, Path("c.fxp").c_str()));
    const std::string file = Bytes("c.fxp");
    EXPECT_EQ(file.substr(0, 4), "CcnK");
    EXPECT_EQ(file.substr(8, 4), "FPCh");
    // The chunk's bytes are carried as they are, after a big-endian size.
    const uint32_t size = HostU32(image, 56);
    EXPECT_EQ(file.substr(56, 4), BigEndian().U32(size).b);
    // The substring runs to the end of the file, so this also fails if extra bytes follow the
    // chunk.
    EXPECT_EQ(file.substr(60), std::string(reinterpret_cast<const char*>(image.bytes.data()) + 60, size));
    VSTProgramImage back;
    ASSERT_TRUE(ReadProgramFile(back, Path("c.fxp").c_str()));
    EXPECT_EQ(back.bytes, image.bytes);
}

TEST_F(ProgramFiles, DamagedOrForeignFilesAreRejected)
{
    // The smallest useful chunk program: a 60-byte header and 4 bytes of chunk, 64 in all.
    std::string chunkProgram = BigEndian()
                                   .Raw("CcnK")
                                   .U32(60 + 4 - 8)
                                   .Raw("FPCh")
                                   .U32(1)
                                   .U32(kFixtureId)
                                   .U32(1)
                                   .U32(0)
                                   .Text("", 28)
                                   .U32(4)
                                   .Raw("abcd")
                                   .b;
    // Works on a copy and swaps four bytes for four, so the length and the other offsets stay put
    // and each case differs from a valid file in one field.
    auto withField = [](std::string b, size_t at, uint32_t v) {
        return b.replace(at, 4, BigEndian().U32(v).b);
    };
    const std::string good = ParamProgram("x", {0.5f, 0.5f, 0.5f});
    struct Case
    {
        const char* name;
        std::string bytes;
        bool bank;
        bool ok;
    };
    // Offsets patched here: 4 is the byte size, 8 the kind, 24 the parameter or program count, 56
    // and 156 the chunk sizes. A count of 0x40000000 times 4 is 0 in 32 bits, and 0xFFFFFFF0 + 60
    // is 44, so both would pass a check done in 32-bit arithmetic. Five values in the first of two
    // programs end 8 bytes inside the second yet well within the file, so each program needs its
    // own bound.
    const Case cases[] = {
        {"a program", good, false, true},
        {"a chunk program", chunkProgram, false, true},
        {"59 bytes", good.substr(0, 59), false, false},
        {"a count past the end", withField(good, 24, 4), false, false},
        {"a count that wraps in 32 bits", withField(good, 24, 0x40000000), false, false},
        {"a chunk size past the end", withField(chunkProgram, 56, 5), false, false},
        {"a chunk size that wraps in 32 bits", withField(chunkProgram, 56, 0xFFFFFFF0), false, false},
        {"a byte size past the end", withField(good, 4, 61), false, false},
        {"another kind", withField(good, 8, 0x41424344), false, false},
        {"a bank", ParamBank({good, good}), true, true},
        {"a chunk bank", ChunkBank("xyz"), true, true},
        {"159 bytes", ChunkBank("xyz").substr(0, 159), true, false},
        {"more programs than it holds", withField(ParamBank({good, good}), 24, 3), true, false},
        {"a program count that wraps", withField(ParamBank({good}), 24, 0xFFFFFFFF), true, false},
        {"a bank chunk past the end", withField(ChunkBank("xyz"), 156, 4), true, false},
        {"a program inside reaching past the end", withField(ParamBank({good}), 156 + 24, 9), true, false},
        {"values reaching into the next program", withField(ParamBank({good, good}), 156 + 24, 5), true,
         false},
        {"a bank of another kind", withField(ParamBank({good}), 8, 0x41424344), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("f", c.bytes);
        VSTProgramImage image;
        image.bytes.assign(7, 1); // what was held before goes
        const bool ok =
            c.bank ? ReadBankFile(image, Path("f").c_str()) : ReadProgramFile(image, Path("f").c_str());
        EXPECT_EQ(ok, c.ok);
        // A rejected file must leave the image empty, not partly filled.
        EXPECT_EQ(image.bytes.size(), c.ok ? c.bytes.size() : 0u);
    }
    VSTProgramImage image;
    EXPECT_FALSE(ReadProgramFile(image, Path("missing.fxp").c_str()));
    EXPECT_FALSE(ReadBankFile(image, Path("missing.fxb").c_str()));
    // An image without bytes is refused before a file is created.
    EXPECT_FALSE(WriteProgramFile(VSTProgramImage{}, Path("empty.fxp").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Path("empty.fxp")));
}

// The gain fixture has four programs and three parameters.
TEST_F(ProgramFiles, ABankFillsOnlyTheProgramsBothHaveAndEndsOnProgramZero)
{
    struct Case
    {
        size_t programs;
        int renamed; // the plug-in's programs the bank fills
    };
    // More programs than the plug-in has, fewer, and exactly as many.
    const Case cases[] = {{6, 4}, {2, 2}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programs);
        // A new process for each case, so names and values from the previous bank cannot make this
        // one pass.
        VSTPluginProcess process(Fresh("gain"));
        VSTPluginInstance* instance = process.Instance();
        ASSERT_TRUE(instance);
        // Starts away from program 0, so that ending there is an effect of ApplyBank.
        instance->SetProgram(2);
        std::vector<std::string> programs;
        for (size_t i = 0; i < c.programs; ++i) {
            // Gives each program its own values: the first gets 0.1, 0.11 and 0.12, the fourth
            // 0.4, 0.41 and 0.42.
            const float f = 0.1f * float(i + 1);
            programs.push_back(ParamProgram("P" + std::to_string(i), {f, f + 0.01f, f + 0.02f}));
        }
        Put("b.fxb", ParamBank(programs));
        VSTProgramImage bank;
        ASSERT_TRUE(ReadBankFile(bank, Path("b.fxb").c_str()));
        // Taken before the bank is applied, because programs beyond the bank's count must keep
        // these names.
        std::vector<std::string> before;
        for (int i = 0; i < 4; ++i)
            before.push_back(ProgramName(instance, i));
        ApplyBank(process, bank);
        EXPECT_EQ(instance->GetProgram(), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ProgramName(instance, i), i < c.renamed ? "P" + std::to_string(i) : before[size_t(i)])
                << i;
        // The fixture's values are shared by its programs: the last program
        // applied set every one of them.
        const size_t last = std::min<size_t>(c.programs, 4) - 1;
        // Six programs give last = 3 and so 0.4; a value of 0.6 would mean the surplus programs
        // had been applied too.
        const float f = 0.1f * float(last + 1);
        EXPECT_FLOAT_EQ(instance->GetParameter(0), f);
        EXPECT_FLOAT_EQ(instance->GetParameter(1), f + 0.01f);
        EXPECT_FLOAT_EQ(instance->GetParameter(2), f + 0.02f);
    }
}

TEST_F(ProgramFiles, ABankOfTheWrongKindChangesNothing)
{
    const std::string good = ParamProgram("P", {0.9f, 0.9f, 0.9f});
    VSTPluginProcess gain(Fresh("gain"));
    VSTPluginProcess chunks(Fresh("chunks"));
    ASSERT_TRUE(gain.IsUsable());
    ASSERT_TRUE(chunks.IsUsable());
    // Program 1 and 0.3 differ from both banks' contents and from the final program 0, so a
    // partial apply would show.
    for (VSTPluginProcess* p : {&gain, &chunks}) {
        p->Instance()->SetProgram(1);
        p->Instance()->SetParameter(0, 0.3f);
    }
    // Nine zero bytes, built by count because a string literal would end at its first zero.
    Put("chunk.fxb", ChunkBank(std::string(1, '\0') + std::string(8, '\0')));
    Put("list.fxb", ParamBank({good}));
    VSTProgramImage chunkBank;
    VSTProgramImage listBank;
    ASSERT_TRUE(ReadBankFile(chunkBank, Path("chunk.fxb").c_str()));
    ASSERT_TRUE(ReadBankFile(listBank, Path("list.fxb").c_str()));
    // Each plug-in gets the other's kind of bank. Both files read as valid, so the refusal has to
    // come from ApplyBank.
    ApplyBank(gain, chunkBank);
    ApplyBank(chunks, listBank);
    for (VSTPluginProcess* p : {&gain, &chunks}) {
        EXPECT_EQ(p->Instance()->GetProgram(), 1);
        EXPECT_FLOAT_EQ(p->Instance()->GetParameter(0), 0.3f);
    }
    // The matching kind goes in: the chunk fixture takes its values from it.
    ApplyBank(chunks, chunkBank);
    // Program and value both move from 1 and 0.3, showing that the same bank was refused above for
    // its kind, not its content.
    EXPECT_EQ(chunks.Instance()->GetProgram(), 0);
    EXPECT_FLOAT_EQ(chunks.Instance()->GetParameter(0), 0.0f);
}

} // namespace
