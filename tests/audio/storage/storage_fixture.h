/*
 * Points the storage code and the XDG environment variables at a fresh temporary tree before a
 * test and deletes that tree afterwards, so tests share no files. Tests derive from the fixture,
 * put files in place through WriteBytes, WriteFormat or the storage code itself, and then check
 * them with Exists, SizeOf and ReadBytes. SetUp itself creates just the root; the paths below it
 * are only handed out as names.
 */
#pragma once

// A private cache folder, settings and data folders under a temporary folder
// for each storage test.

#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class StorageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/klangor-storage-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        folder_ = root_ + "/soundcache";
        SetCacheFolder(folder_.c_str());
    }

    void TearDown() override
    {
        SetCacheFolder("");
        std::string command = "rm -rf '" + root_ + "'";
        (void)system(command.c_str());
    }

    std::string PathOf(uint16_t id, const char* ext)
    {
        const std::string path = GetCacheFilePath(id, ext);
        return path;
    }

    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    // A missing file gives -1, which keeps it apart from an empty one at 0.
    static int64_t SizeOf(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }

    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            return bytes;
        // An int, since a char could not tell the byte 0xFF from EOF.
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        fclose(f);
        return bytes;
    }

    // A fresh side file with the format, as the cache writers make it.
    void WriteFormat(uint16_t id, uint32_t rate, uint32_t channels)
    {
        int fd = open(PathOf(id, ".audinfo").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteFreshAudInfo(fd, rate, static_cast<uint8_t>(channels)));
        close(fd);
    }

    // The raw chunk layout of an SDF file of type 43 holding the given
    // top-level u32 chunks.
    static std::vector<uint8_t> MakeAudInfo(const std::vector<std::pair<uint16_t, uint32_t>>& chunks)
    {
        std::vector<uint8_t> b = {'l', 's', 'd', 'f', 1, 0, 43, 0, 0, 0, 1, 0, 0, 0, 0, 0};
        // Appends the low n bytes of v, lowest first: put(0x0102, 2) adds 02 and then 01.
        auto put = [&](uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        // Each chunk below takes 2 + 2 + 8 + 4 = 16 bytes, so two chunks give a length of 32. The
        // header and the closing four letters are not counted.
        put(chunks.size() * 16, 8);
        for (auto& [id, value] : chunks) {
            put(id, 2);
            put(2, 2);
            put(4, 8);
            put(value, 4);
        }
        b.insert(b.end(), {'l', 's', 'd', 'f'});
        return b;
    }

    std::string root_;
    std::string folder_;
};
