/*
 * Checks how pictures and comments are kept as plain keys in a TagSet. A picture spans
 * image_dataN, image_descN and image_typeN counted from 0, with image_count as the total and IMAGE
 * naming one stored copy; comments sit in the ID3 group and count from 1. The picture tests write
 * small source files into the fixture's private folder, add or replace through the helpers, then
 * read back both the keys and the copied bytes. The comment test needs no files, so it runs
 * without the fixture.
 */
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/tag_test_folder.h"

#include <cctype>

namespace {

using PictureTags = TagTestFolder;

TEST_F(PictureTags, AddingCopiesAndCountsPictures)
{
    const std::string png = WriteFile("cover.png", "png bytes");
    const std::string jpg = WriteFile("back.jpg", "jpeg bytes");
    TagSet tags;
    ASSERT_TRUE(AddPicture(&tags, png.c_str(), "front", 3));
    EXPECT_STREQ(tags.Get("image_count"), "1");
    const std::string first = tags.Get("image_data0");
    EXPECT_EQ(first.substr(first.size() - 4), ".png");
    EXPECT_EQ(first.rfind(std::string(tags.PictureFolder()) + "/", 0), 0u);
    EXPECT_STREQ(tags.Get("IMAGE"), first.c_str());
    EXPECT_STREQ(tags.Get("image_desc0"), "front");
    EXPECT_STREQ(tags.Get("image_type0"), "3");
    EXPECT_EQ(ReadFile(first), "png bytes");

    ASSERT_TRUE(AddPicture(&tags, jpg.c_str(), "", 25));
    EXPECT_STREQ(tags.Get("image_count"), "2");
    EXPECT_STREQ(tags.Get("image_type1"), "0") << "types from 21 are stored as 0";
    EXPECT_STREQ(tags.Get("IMAGE"), tags.Get("image_data1")) << "the newest picture";
    // A source that cannot be copied must leave the count alone, or index 2 would name a picture
    // without data.
    EXPECT_FALSE(AddPicture(&tags, (root_ + "/none.png").c_str(), "x", 3));
    EXPECT_STREQ(tags.Get("image_count"), "2");
}

TEST_F(PictureTags, GettingPictures)
{
    const std::string png = WriteFile("cover.png", "png bytes");
    TagSet tags;
    const std::string longDescription(100, 'd');
    ASSERT_TRUE(AddPicture(&tags, png.c_str(), longDescription.c_str(), 4));
    ASSERT_TRUE(AddPicture(&tags, png.c_str(), "second", 20));
    std::string path, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(tags, 0, &path, &description, &type));
    EXPECT_STREQ(path.c_str(), tags.Get("image_data0"));
    EXPECT_EQ(description, std::string(64, 'd'));
    EXPECT_EQ(type, 4);
    ASSERT_TRUE(GetPicture(tags, 1, &path, &description, &type));
    EXPECT_EQ(type, 20);

    // Out of range, a hand-set type past the list and a vanished copy.
    EXPECT_FALSE(GetPicture(tags, 2, &path, &description, &type));
    // A failed call still resets its outputs: the path is emptied and the type becomes 3,
    // replacing the 20 left by the call before.
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(type, 3);
    // The stored number is reduced to 8 bits before the range check. Checked the other way round,
    // the 258 below would be refused and give 0 instead of 2.
    tags.Set("image_type1", "277"); // low 8 bits 21: not a type
    ASSERT_TRUE(GetPicture(tags, 1, &path, &description, &type));
    EXPECT_EQ(type, 0);
    tags.Set("image_type1", "258"); // low 8 bits 2
    ASSERT_TRUE(GetPicture(tags, 1, &path, &description, &type));
    EXPECT_EQ(type, 2);
    // The keys of picture 0 remain, yet GetPicture fails: it looks at the disk and not just at the
    // tags.
    ASSERT_EQ(unlink(tags.Get("image_data0")), 0);
    EXPECT_FALSE(GetPicture(tags, 0, &path, &description, &type));
    EXPECT_TRUE(path.empty());
}

TEST_F(PictureTags, ReplacingMovesImageOnlyFromTheReplacedCopy)
{
    const std::string a = WriteFile("a.png", "a");
    const std::string b = WriteFile("b.jpg", "b");
    const std::string c = WriteFile("c.bmp", "c");
    TagSet tags;
    ASSERT_TRUE(AddPicture(&tags, a.c_str(), "a", 3));
    ASSERT_TRUE(AddPicture(&tags, b.c_str(), "b", 4));
    const std::string image = tags.Get("IMAGE"); // picture 1

    ReplacePicture(&tags, 0, c.c_str(), "c", 5);
    EXPECT_STREQ(tags.Get("IMAGE"), image.c_str()) << "another picture was replaced";
    const std::string replaced = tags.Get("image_data0");
    EXPECT_EQ(replaced.substr(replaced.size() - 4), ".bmp");
    EXPECT_EQ(ReadFile(replaced), "c");
    EXPECT_STREQ(tags.Get("image_desc0"), "c");
    EXPECT_STREQ(tags.Get("image_type0"), "5");

    // "IMAGE" written in other case still names picture 1.
    std::string upper = image;
    for (char& ch : upper)
        ch = char(toupper(ch));
    tags.Set("IMAGE", upper.c_str());
    // Replacing picture 1 has to recognise IMAGE without regard to letter case; an exact
    // comparison would leave it on the old copy.
    ReplacePicture(&tags, 1, a.c_str(), "again", 30);
    EXPECT_STREQ(tags.Get("IMAGE"), tags.Get("image_data1"));
    EXPECT_EQ(ReadFile(tags.Get("IMAGE")), "a");
    EXPECT_STREQ(tags.Get("image_type1"), "0");
    EXPECT_TRUE(Exists(image)) << "the old copy stays until the set goes";

    // Index 2 equals the count, so nothing is replaced and nothing is appended either.
    ReplacePicture(&tags, 2, a.c_str(), "past the end", 3);
    EXPECT_STREQ(tags.Get("image_count"), "2");
    EXPECT_EQ(tags.Get("image_data2"), nullptr);
}

TEST(CommentTags, CountAndKeysInTheId3Group)
{
    TagSet tags;
    EXPECT_EQ(GetCommentCount(tags), 0);
    AddComment(&tags, "first", "text one");
    // An empty text adds no comment, while an empty description is accepted. So three calls give a
    // count of 2, and "text two" takes number 2.
    AddComment(&tags, "empty", "");
    AddComment(&tags, "", "text two");
    EXPECT_EQ(GetCommentCount(tags), 2);
    EXPECT_STREQ(tags.Get("ID3/comment_count"), "2");
    EXPECT_EQ(FormatCommentDescKey(1), "ID3/comment_1_desc");
    EXPECT_EQ(FormatCommentTextKey(12), "ID3/comment_12_text");
    EXPECT_STREQ(tags.Get("ID3/comment_1_desc"), "first");
    EXPECT_STREQ(tags.Get("ID3/comment_1_text"), "text one");
    EXPECT_STREQ(tags.Get("ID3/comment_2_desc"), "");
    EXPECT_STREQ(tags.Get("ID3/comment_2_text"), "text two");
    // The count is a stored value of its own: it becomes 7 although two comments have keys, so a
    // caller has to keep the two in step.
    SetCommentCount(&tags, 7);
    EXPECT_EQ(GetCommentCount(tags), 7);
    EXPECT_EQ(tags.Get("COMMENT"), nullptr);
}

} // namespace
