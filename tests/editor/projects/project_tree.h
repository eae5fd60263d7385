/*
 * Parses an SDF file into a tree of plain structs that outlives the reader and the file handle.
 * ReadProjectTree opens the file and passes the root container to ReadProjectChildren, which
 * recurses into containers and copies the data of other chunks, keeping file order. Problems are
 * reported through gtest inside the helpers, so a caller may receive a partial tree in a test that
 * has already failed.
 */
#pragma once

// A project file read back whole with the SDF reader: every chunk with its
// id, type, data and children, for tests to compare with what was saved.

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ProjectChunk
{
    uint16_t id = 0;
    uint16_t type = 0;
    std::vector<uint8_t> data;
    std::vector<ProjectChunk> children;

    // Counts nth from zero among children with the same id, so Child(2000, 1) is the second 2000;
    // null when there are fewer.
    const ProjectChunk* Child(uint16_t want, int nth = 0) const
    {
        for (const ProjectChunk& c : children)
            if (c.id == want && nth-- == 0)
                return &c;
        return nullptr;
    }
    std::vector<uint16_t> Ids() const
    {
        std::vector<uint16_t> ids;
        for (const ProjectChunk& c : children)
            ids.push_back(c.id);
        return ids;
    }
    uint64_t U64() const
    {
        // Little-endian: bytes 3A 11 give 0x113A, or 4410. Shorter data is zero-extended, and
        // bytes past the eighth are ignored.
        uint64_t v = 0;
        for (size_t i = 0; i < data.size() && i < 8; ++i)
            v |= uint64_t(data[i]) << (8 * i);
        return v;
    }
    std::string Text() const
    {
        // Leaves off the last byte, the terminator stored with the text.
        return data.empty() ? std::string() : std::string(data.begin(), data.end() - 1);
    }
};

inline void ReadProjectChildren(LSDFReader& reader, const LSDFChunk& parent, ProjectChunk* out)
{
    LSDFChunkIterator it;
    // An empty container has no first child.
    if (!reader.BeginChildren(&it, parent))
        return;
    do {
        ProjectChunk n;
        n.id = it.Current().id;
        n.type = it.Current().type;
        if (n.type == kSDFContainer)
            ReadProjectChildren(reader, it.Current(), &n);
        else
            ASSERT_TRUE(reader.ReadData(it.Current(), &n.data));
        out->children.push_back(std::move(n));
    } while (it.Next());
}

inline ProjectChunk ReadProjectTree(const std::string& path, uint32_t type = kSDFTypeProject)
{
    ProjectChunk root;
    LFileHandle file(open(path.c_str(), O_RDONLY));
    EXPECT_TRUE(file.IsOpen()) << path;
    LBufferedFile buffered(file.Descriptor());
    LSDFReader reader;
    EXPECT_TRUE(reader.Open(&buffered, type));
    ReadProjectChildren(reader, reader.Root(), &root);
    EXPECT_TRUE(reader.Usable());
    return root;
}

inline std::string ReadProjectBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

