// The APEv2 tag written after a Musepack stream takes the place of the one
// the file had, and the stream before it stays byte for byte; mutagen and
// ffmpeg read the result.

#include "audio/meta/tags/container_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"
#include "tests/installed_package.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using carrier::Capture;
using carrier::Mutagen;
using carrier::Shell;
using carrier::Trimmed;

class ContainerTags : public TagTestFolder
{
protected:
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
};

TEST_F(ContainerTags, AMusepackTagIsReplacedNotStacked)
{
    KLANGOR_NEED_PACKAGE(Shell("command -v mpcenc"), "musepack-tools");
    const std::string wav = Path("plain.wav"), mpc = Path("tagged.mpc");
    ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.5 sine 440"));
    ASSERT_TRUE(Shell("mpcenc --silent '" + wav + "' '" + mpc + "'"));
    const std::string stream = ReadFile(mpc);
    const std::string setup = "from mutagen.musepack import Musepack";
    // A tag of the file's own, with an item the new set does not hold.
    ASSERT_EQ(Mutagen(setup + "\nm = Musepack(sys.argv[1])\nm.add_tags()\nm.tags[\"Title\"] = \"Old\"\n"
                              "m.tags[\"Disc\"] = \"9\"\nm.save()",
                      "\"saved\"", mpc),
              "saved");
    TagSet tags;
    tags.Set("TITLE", "New");
    tags.Set("ARTIST", "One");
    tags.Add("ARTIST", "Two");
    ASSERT_TRUE(UpdateApeTags(tags, mpc.c_str()));
    const std::string bytes = ReadFile(mpc);
    EXPECT_EQ(bytes.compare(0, stream.size(), stream), 0) << "the stream before the tag is untouched";
    size_t tags_found = 0;
    for (size_t at = bytes.find("APETAGEX"); at != std::string::npos; at = bytes.find("APETAGEX", at + 1))
        ++tags_found;
    EXPECT_EQ(tags_found, 2u) << "one header and one footer";
    EXPECT_EQ(Mutagen(setup, "sorted((k, list(v)) for k, v in Musepack(f).tags.items())", mpc),
              "[('Artist', ['One', 'Two']), ('Title', ['New'])]");
    EXPECT_EQ(Trimmed(Capture("ffmpeg -v error -i '" + mpc + "' -f null - 2>&1")), "");
}

} // namespace
