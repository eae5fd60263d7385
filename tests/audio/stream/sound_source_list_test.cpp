/*
 * Builds linked lists of zero to three stream handles, clears them and checks that the head
 * becomes null and each stream is deleted once, or survives while a handle outside the list holds
 * it.
 */
#include "audio/stream/sound_source_list.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundSourceList, ClearingReleasesEveryStreamOnceAndEmptiesTheList)
{
    struct Case
    {
        int nodes;
        bool kept_elsewhere; // a second handle outside the list
    } cases[] = {{0, false}, {1, false}, {3, false}, {3, true}};
    for (const Case& c : cases) {
        int deleted = 0;
        std::vector<LSoundSource> outside;
        LSoundSourceListNode* head = nullptr;
        std::vector<LSoundSourceBase*> streams;
        for (int i = 0; i < c.nodes; ++i) {
            auto* node = new LSoundSourceListNode;
            // The source gets the address of deleted, which the checks below use to count
            // destroyed streams.
            node->source = LSoundSource(new TestBufferSource(44100, 1, {0.5f}, kPeakBoundUnknown, &deleted));
            streams.push_back(node->source.Get());
            if (c.kept_elsewhere)
                outside.push_back(node->source);
            node->next = head;
            head = node;
        }
        ClearSoundSourceList(head);
        EXPECT_EQ(head, nullptr);
        if (c.kept_elsewhere) {
            EXPECT_EQ(deleted, 0);
            // With the nodes gone, the outside handle must be the one remaining reference.
            for (LSoundSourceBase* s : streams)
                EXPECT_EQ(s->RefCount().Get(), 1);
            outside.clear();
        }
        EXPECT_EQ(deleted, c.nodes) << c.nodes;
        ClearSoundSourceList(head); // an empty list stays empty
        EXPECT_EQ(head, nullptr);
    }
}

} // namespace
