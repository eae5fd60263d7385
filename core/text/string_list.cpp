/*
 * Keeps copies of strings in separately allocated blocks, with an array of pointers to them. Items
 * enter through AddEmpty, which grows the array and restores the closing null; Add fills what it
 * returns, and copying a list goes through Add. Growth moves just the pointers, so an item's
 * address holds until the item is freed. Running out of memory ends the process.
 */
#include "core/text/string_list.h"

#include <cstdlib>
#include <cstring>

namespace {

void* AllocateOrDie(uint64_t n)
{
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        std::abort();
    return p;
}

} // namespace

LStringListTemplate<char>::LStringListTemplate(const LStringListTemplate& other)
{
    *this = other;
}

LStringListTemplate<char>::LStringListTemplate(LStringListTemplate&& other) noexcept
    : items_(other.items_), count_(other.count_), capacity_(other.capacity_)
{
    // Left empty, so that the other list's destructor frees nothing that now belongs to this one.
    other.items_ = nullptr;
    other.count_ = other.capacity_ = 0;
}

LStringListTemplate<char>& LStringListTemplate<char>::operator=(const LStringListTemplate& other)
{
    // Clear would free the very items about to be copied.
    if (this == &other)
        return *this;
    Clear();
    for (uint64_t i = 0; i < other.count_; ++i)
        Add(other.items_[i]);
    return *this;
}

LStringListTemplate<char>& LStringListTemplate<char>::operator=(LStringListTemplate&& other) noexcept
{
    if (this != &other) {
        Clear();
        std::free(items_);
        items_ = other.items_;
        count_ = other.count_;
        capacity_ = other.capacity_;
        other.items_ = nullptr;
        other.count_ = other.capacity_ = 0;
    }
    return *this;
}

LStringListTemplate<char>::~LStringListTemplate()
{
    Clear();
    std::free(items_);
}

char* LStringListTemplate<char>::AddEmpty(uint64_t size)
{
    if (count_ == capacity_) {
        // One slot is held back for the closing null: an empty list gets 8 slots and capacity 7,
        // and a full one of 7 gets 64 slots and capacity 63.
        uint64_t slots = 8 * count_ + 8;
        char** p = static_cast<char**>(AllocateOrDie(slots * sizeof(char*)));
        if (count_)
            std::memcpy(p, items_, count_ * sizeof(char*));
        std::free(items_);
        items_ = p;
        capacity_ = slots - 1;
    }
    char* item = static_cast<char*>(AllocateOrDie(size));
    item[0] = 0;
    items_[count_++] = item;
    items_[count_] = nullptr;
    return item;
}

char* LStringListTemplate<char>::Add(const char* text)
{
    if (!text)
        text = "";
    uint64_t n = std::strlen(text) + 1;
    char* item = AddEmpty(n);
    std::memcpy(item, text, n);
    return item;
}

uint32_t LStringListTemplate<char>::Find(const char* text) const
{
    if (!text)
        return kStringListNotFound;
    for (uint64_t i = 0; i < count_; ++i) {
        if (std::strcmp(items_[i], text) == 0)
            return uint32_t(i);
    }
    return kStringListNotFound;
}

void LStringListTemplate<char>::RemoveAt(uint64_t index)
{
    if (index >= count_)
        return;
    std::free(items_[index]);
    std::memmove(items_ + index, items_ + index + 1, (count_ - index - 1) * sizeof(char*));
    --count_;
    items_[count_] = nullptr;
}

void LStringListTemplate<char>::Clear()
{
    for (uint64_t i = 0; i < count_; ++i)
        std::free(items_[i]);
    count_ = 0;
    // The array stays for reuse, so it must read as empty to users of Items().
    if (items_)
        items_[0] = nullptr;
}
