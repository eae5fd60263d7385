/*
 * Checks the system facts the program reports, its limits on large allocations, and the opening of
 * documents that were queued for it. The version and memory rules are tested mostly through tables
 * of inputs and wanted results. The document test fills a queue by hand, lets it drain into a
 * recording object, and checks both what was opened and that the queue is empty afterwards.
 */
#include "core/settings/system_info.h"

#include "core/settings/open_documents.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

TEST(SystemVersionRule, BehavesAsFourteen)
{
    // The starting values differ from the wanted 14, 0 and 0, so each output must really be
    // written.
    uint8_t major = 0, minor = 9, patch = 9;
    GetSystemVersion(&major, &minor, &patch);
    EXPECT_EQ(major, 14);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(patch, 0);
    char text[260];
    GetSystemDescription(text);
    EXPECT_NE(std::string(text).find("Linux"), std::string::npos) << text;
}

// Web links describe the real kernel by the numbers its release begins with.
TEST(KernelVersionText, LeadingDottedNumbersOfTheRelease)
{
    const struct
    {
        const char* release;
        const char* numbers;
    } cases[] = {
        {"6.1.0-18-amd64", "6.1.0"}, {"5.15.0", "5.15.0"},      {"4.19.", "4.19"},
        {"6.8.0+rt1", "6.8.0"},      {"", "0"},                 {"custom-kernel", "0"},
        {".5", "0"},                 {"10.2.3.4.5-x", "10.2.3.4.5"},
    };
    for (const auto& c : cases) {
        char out[64];
        KernelVersionNumbers(c.release, out);
        EXPECT_STREQ(out, c.numbers) << c.release;
    }
    char overlong[200];
    memset(overlong, '7', sizeof overlong - 1);
    overlong[sizeof overlong - 1] = 0;
    char out[64];
    // 199 digits without a dot go into a buffer of 64, which leaves room for 63 and the final
    // zero.
    KernelVersionNumbers(overlong, out);
    EXPECT_EQ(strlen(out), 63u);
}

TEST(LimitedAllocation, ThresholdAndHalfOfAvailable)
{
    struct Case
    {
        uint64_t n;
        uint64_t available;
        bool allowed;
    } cases[] = {
        {1000000, 0, true},        // never compared
        {1000001, 2000001, false}, // more than half
        {1000001, 2000002, true},  // exactly half
        {50000000, 100000000, true}, {50000001, 100000000, false},
    };
    // Up to 1000000 bytes the available memory is not looked at. Above that a request may take at
    // most half: 1000001 fits into 2000002 but not into 2000001.
    for (const Case& c : cases)
        EXPECT_EQ(IsAllocationAllowed(c.n, c.available), c.allowed) << c.n << " of " << c.available;

    void* small = AllocateLimited(1000);
    EXPECT_NE(small, nullptr);
    free(small);
    EXPECT_EQ(AllocateLimited(uint64_t(1) << 62), nullptr);
    EXPECT_EQ(AllocateFloatsLimited(UINT64_MAX / 2), nullptr); // byte count overflows
    // This is 2^63 elements of two bytes, or 2^64 bytes, which wraps to 0 in 64 bits and would
    // look like a tiny request if the overflow went unnoticed.
    EXPECT_EQ(AllocateShortsLimited(UINT64_MAX / 2 + 1), nullptr);
    float* f = AllocateFloatsLimited(1024);
    ASSERT_NE(f, nullptr);
    f[1023] = 1.0f;
    free(f);
    EXPECT_GT(GetAvailableMemory(), 0u);
}

class RecordingOpener : public LDocumentOpener
{
public:
    void OpenDocumentPath(const char* path) override { opened.push_back(path); }
    std::vector<std::string> opened;
};

TEST(PendingDocuments, OpensPathsAndFileUrlsThenClears)
{
    LPendingOpenDocuments docs;
    std::string longPath = "/" + std::string(300, 'p');
    docs.items = {"/music/a.wav",
                  "file:///music/My%20Song.krp",
                  "",
                  "https://example.org/x",
                  "file://otherhost/x.wav",
                  "file://localhost/l.wav",
                  "file:///bad%00.wav",
                  longPath};
    docs.pending = true;
    RecordingOpener opener;
    // Plain paths pass unchanged, even long ones. A file URL is opened only if its host is empty
    // or localhost, with "%20" decoded to a space; an encoded zero byte, another host, another
    // scheme and an empty item are skipped without stopping the rest.
    OpenPendingAppleEventFiles(&docs, &opener);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"/music/a.wav", "/music/My Song.krp", "/l.wav",
                                                       longPath}));
    EXPECT_FALSE(docs.pending);
    EXPECT_TRUE(docs.items.empty());
}

} // namespace
