// libFuzzer target for the lookup service's answers: the input is applied as
// a disc-id answer and as a table-of-contents answer to a three-track disc;
// the track table keeps its size and numbers and every text stays within its
// 260-byte field. Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "fuzz/fuzz_support.h"
#include "tools/cd/cd_disc.h"

#include <cstring>

namespace {

void Check(const CDDiscInfo& info)
{
    FUZZ_CHECK(info.tracks.size() == 3 && info.trackCount == 3);
    for (size_t i = 0; i < info.tracks.size(); ++i) {
        FUZZ_CHECK(strnlen(info.tracks[i].title, 260) < 260);
        FUZZ_CHECK(info.tracks[i].number == i + 1);
    }
    for (const char* text : {info.album, info.artist, info.artistCredit, info.releaseDate})
        FUZZ_CHECK(strnlen(text, 260) < 260);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body = fuzz::Text(data, size);
    platform::DiscToc toc;
    toc.tracks = {{0, 1000, 1}, {1000, 1000, 1}, {2000, 500, 0}};
    toc.leadOut = 2500;
    for (int pass = 0; pass < 2; ++pass) {
        CDDiscInfo info;
        BuildTrackTable(toc, &info);
        if (pass == 0)
            ApplyDiscIdAnswer(body.c_str(), "49HHV7Eb8UKF3aQiNmu1GR8vKTY-", 2, &info);
        else
            ApplyTocAnswer(body.c_str(), 2, &info);
        Check(info);
    }
    return 0;
}
