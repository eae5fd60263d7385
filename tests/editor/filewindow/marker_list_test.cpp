// The split-marker lists of a file window: freeing a list frees each item's
// picture and object.

#include "editor/filewindow/marker_list.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CountedObject : KRMarkerItemObject
{
    explicit CountedObject(int* deleted) : deleted_(deleted) {}
    ~CountedObject() override { ++*deleted_; }
    int* deleted_;
};

} // namespace

TEST(MarkerList, FreeingReleasesPicturesAndObjects)
{
    int deleted = 0;
    KRMarkerList list;
    for (int i = 0; i < 3; ++i) {
        KRMarkerItem& item = list.emplace_back();
        item.position = 1000 * i;
        LImageFormat format;
        format.pixelFormat = kPixelFormatBGRA32;
        format.width = 9;
        format.height = 16;
        ASSERT_TRUE(item.picture.Create(format));
        if (i != 1)
            item.object = std::make_unique<CountedObject>(&deleted);
    }
    FreeMarkerList(&list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(deleted, 2);

    FreeMarkerList(&list); // an empty list
    FreeMarkerList(nullptr);
    EXPECT_EQ(deleted, 2);
}
