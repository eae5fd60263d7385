/*
 * Maps strings to heap-allocated strings it owns, in a red-black tree ordered by key bytes. Set
 * descends to the key's place, inserts there and lets RepairInsert restore the balance with
 * rotations. First and Next walk the nodes in key order through parent links, and Remove, CopyFrom
 * and Count are built on that walk.
 */
#include "core/formats/string_map.h"

#include <cstring>

namespace {

// A null key is the same key as the empty string, here and when Set stores it.
int CompareKey(const char* a, const std::string& b)
{
    return strcmp(a ? a : "", b.c_str());
}

// Missing children count as black, so callers can test an uncle without a null check.
inline bool IsRed(const LStringMapNode* n)
{
    return n && n->colour == 1;
}

} // namespace

LStringMapNode* LStringMap::Find(const char* key) const
{
    LStringMapNode* n = root_;
    while (n) {
        int c = CompareKey(key, n->key);
        if (c == 0)
            return n;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

const char* LStringMap::Get(const char* key) const
{
    // Null comes back both for an absent key and for a key stored with a null value.
    LStringMapNode* n = Find(key);
    return n && n->value ? n->value->c_str() : nullptr;
}

// Takes ownership of value. An existing key has its old string deleted, so value must not be the
// pointer already stored there.
void LStringMap::Set(const char* key, std::string* value)
{
    LStringMapNode* parent = nullptr;
    // Points at the slot to fill, which makes an empty tree and a child position the same case.
    LStringMapNode** link = &root_;
    while (*link) {
        int c = CompareKey(key, (*link)->key);
        if (c == 0) {
            delete (*link)->value;
            (*link)->value = value;
            return;
        }
        parent = *link;
        link = c < 0 ? &parent->left : &parent->right;
    }
    auto* node = new LStringMapNode;
    node->key = key ? key : "";
    node->value = value;
    node->parent = parent;
    *link = node;
    RepairInsert(node);
}

// Lifts x's right child into x's place, keeping key order. That child must exist; RotateRight is
// the mirror image and needs a left one.
void LStringMap::RotateLeft(LStringMapNode* x)
{
    LStringMapNode* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        root_ = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void LStringMap::RotateRight(LStringMapNode* x)
{
    LStringMapNode* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        root_ = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

void LStringMap::RepairInsert(LStringMapNode* z)
{
    while (IsRed(z->parent)) {
        LStringMapNode* p = z->parent;
        // The root is kept black, so a red parent is not the root and g exists.
        LStringMapNode* g = p->parent;
        if (p == g->left) {
            LStringMapNode* uncle = g->right;
            if (IsRed(uncle)) {
                p->colour = uncle->colour = 0;
                g->colour = 1;
                // Recolouring may leave g clashing with its own parent, so the repair resumes two
                // levels up.
                z = g;
            } else {
                // An inner grandchild is first turned into an outer one; a single rotation of g
                // would not fix it.
                if (z == p->right) {
                    z = p;
                    RotateLeft(z);
                    p = z->parent;
                }
                p->colour = 0;
                g->colour = 1;
                RotateRight(g);
            }
        } else {
            LStringMapNode* uncle = g->left;
            if (IsRed(uncle)) {
                p->colour = uncle->colour = 0;
                g->colour = 1;
                z = g;
            } else {
                if (z == p->left) {
                    z = p;
                    RotateRight(z);
                    p = z->parent;
                }
                p->colour = 0;
                g->colour = 1;
                RotateLeft(g);
            }
        }
    }
    // The recolouring above may have reddened the root.
    root_->colour = 0;
}

void LStringMap::FreeTree(LStringMapNode* node)
{
    if (!node)
        return;
    // Children go first, because their links are read from the node.
    FreeTree(node->left);
    FreeTree(node->right);
    delete node->value;
    delete node;
}

void LStringMap::Clear()
{
    FreeTree(root_);
    root_ = nullptr;
}

bool LStringMap::Remove(const char* key)
{
    if (!Find(key))
        return false;
    // Rebuilt from the other nodes: the tree stays balanced without a
    // separate delete fix-up, and removals are rare next to look-ups.
    LStringMapNode* old = root_;
    // Set now builds a new tree while the old nodes stay walkable, as Next uses no root. Node
    // pointers held from before do not survive a successful removal.
    root_ = nullptr;
    const std::string gone = key ? key : "";
    LStringMapNode* first = old;
    while (first && first->left)
        first = first->left;
    for (LStringMapNode* n = first; n; n = Next(n)) {
        if (n->key == gone)
            continue;
        Set(n->key.c_str(), n->value);
        // The new tree owns the string now; otherwise FreeTree would delete it below. The removed
        // node keeps its value and is freed with it.
        n->value = nullptr;
    }
    FreeTree(old);
    return true;
}

void LStringMap::CopyFrom(const LStringMap& source)
{
    // Clearing first would empty the source of a self-copy.
    if (&source == this)
        return;
    Clear();
    for (LStringMapNode* n = source.First(); n; n = Next(n))
        Set(n->key.c_str(), n->value ? new std::string(*n->value) : nullptr);
}

LStringMapNode* LStringMap::First() const
{
    LStringMapNode* n = root_;
    while (n && n->left)
        n = n->left;
    return n;
}

LStringMapNode* LStringMap::Next(LStringMapNode* n)
{
    if (n->right) {
        n = n->right;
        while (n->left)
            n = n->left;
        return n;
    }
    // Without a right subtree, the successor is the first ancestor reached from its left side;
    // past the largest key this ends in null.
    while (n->parent && n == n->parent->right)
        n = n->parent;
    return n->parent;
}

size_t LStringMap::Count() const
{
    size_t n = 0;
    // Walks the whole tree, so the cost grows with its size.
    for (LStringMapNode* node = First(); node; node = Next(node))
        ++n;
    return n;
}
