/*
 * Adds seven entries one by one to a linked menu list and checks that it stays sorted by text
 * without regard to case, with equal texts in the order they were added. A null list or a null
 * entry must leave the list as it was.
 */
#include "editor/furniture/menus/sorted_menu_entries.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

TEST(SortedMenuEntries, AlphabeticalWithoutCaseAndTiesInTheOrderAdded)
{
    struct Added
    {
        int32_t command;
        const char* sortText;
    } added[] = {
        {1, "Reverb"}, {2, "amplify"}, {3, "Echo"}, {4, "AMPLIFY"}, {5, "Zoom"}, {6, "echo"}, {7, ""},
    };
    // A deque keeps its elements where they are when it grows at the end, so the next pointers
    // between entries stay valid.
    std::deque<LDynamicMenuEntry> entries;
    LDynamicMenuEntry* head = nullptr;
    for (const Added& a : added) {
        entries.emplace_back();
        entries.back().command = a.command;
        entries.back().sortText = a.sortText;
        InsertMenuEntrySorted(&head, &entries.back());
    }
    std::vector<int32_t> order;
    for (LDynamicMenuEntry* e = head; e; e = e->next)
        order.push_back(e->command);
    // The empty text sorts first; 2 and 4 differ only in case, as do 3 and 6, so each pair keeps
    // its order of adding.
    EXPECT_EQ(order, (std::vector<int32_t>{7, 2, 4, 3, 6, 1, 5}));

    InsertMenuEntrySorted(nullptr, &entries.front()); // nothing to insert into
    InsertMenuEntrySorted(&head, nullptr);
    int count = 0;
    for (LDynamicMenuEntry* e = head; e; e = e->next)
        ++count;
    EXPECT_EQ(count, 7);
}

} // namespace
