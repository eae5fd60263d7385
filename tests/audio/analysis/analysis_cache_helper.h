#pragma once

// Real cache files for analyzer tests: an ".aud" of raw floats and an
// ".audinfo" with the format and a source record naming a real file, all in
// the fixture's temporary cache folder.

#include "audio/analysis/side_file_builder.h"
#include "audio/storage/storage_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

class RawCacheFixture : public StorageFixture
{
protected:
    // extra chunks follow the format and the source record.
    void MakeCache(uint16_t id, uint32_t rate, uint32_t channels, const std::vector<float>& samples,
                   const std::vector<SdfNode>& extra = {})
    {
        const std::string aud = PathOf(id, ".aud");
        FILE* f = fopen(aud.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!samples.empty())
            fwrite(samples.data(), sizeof(float), samples.size(), f);
        fclose(f);

        const std::string source = root_ + "/source" + std::to_string(id) + ".wav";
        WriteBytes(source, std::vector<uint8_t>(100 + id, 7));
        struct stat st;
        ASSERT_EQ(stat(source.c_str(), &st), 0);
        std::vector<SdfNode> top = {
            SdfNode::U32(16, rate), SdfNode::U32(17, channels),
            SdfNode::Container(
                80, {SdfNode::Text(81, source), SdfNode::U64(86, static_cast<uint64_t>(st.st_mtime)),
                     SdfNode::U64(83, static_cast<uint64_t>(st.st_size)), SdfNode::U32(85, 0)})};
        top.insert(top.end(), extra.begin(), extra.end());
        WriteBytes(PathOf(id, ".audinfo"), BuildSdfFile(top));
        WriteBytes(PathOf(id, ".grf"), {});
        sources_[id] = source;
    }

    // Makes the recorded source no longer match.
    void TouchSource(uint16_t id) { WriteBytes(sources_[id], std::vector<uint8_t>(3, 1)); }

    std::string sources_[64];
};
