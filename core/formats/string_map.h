#pragma once

// Ordered map from text keys to owned texts (byte order of the keys), kept as
// a red-black tree. XML elements hold their attributes in one.

#include <cstddef>
#include <cstdint>
#include <string>

struct LStringMapNode
{
    std::string key;
    std::string* value = nullptr; // owned, may be null
    uint8_t colour = 1;           // 1 red, 0 black
    LStringMapNode* left = nullptr;
    LStringMapNode* right = nullptr;
    LStringMapNode* parent = nullptr;
};

class LStringMap
{
public:
    LStringMap() = default;
    LStringMap(const LStringMap&) = delete;
    LStringMap& operator=(const LStringMap&) = delete;
    ~LStringMap() { Clear(); }

    // Takes over value (may be null). An existing key keeps its node and gets
    // the new value; the old one is freed. A null key counts as empty.
    void Set(const char* key, std::string* value);
    void Set(const char* key, const char* value) { Set(key, new std::string(value ? value : "")); }
    LStringMapNode* Find(const char* key) const;
    // The value's text, or null when the key is absent or has no value.
    const char* Get(const char* key) const;
    void CopyFrom(const LStringMap& source);
    // Removes the key and frees its value; false when it was absent. Other
    // nodes may move (node pointers taken before do not survive a removal).
    bool Remove(const char* key);
    void Clear();
    bool Empty() const { return root_ == nullptr; }
    // The number of keys, with or without a value.
    size_t Count() const;

    // In-order walk.
    LStringMapNode* First() const;
    static LStringMapNode* Next(LStringMapNode* node);

    static void FreeTree(LStringMapNode* node);
    LStringMapNode* Root() const { return root_; }

private:
    void RotateLeft(LStringMapNode* x);
    void RotateRight(LStringMapNode* x);
    void RepairInsert(LStringMapNode* z);

    LStringMapNode* root_ = nullptr;
};
