/*
 * Turns a tree of nodes into bytes, depth first. Each chunk is a 12-byte head (id, type and body
 * size, all little-endian) followed by its body, so a parent's head can be written only once its
 * children's bytes are known. The static makers put the tree together, AppendSdfNode serialises
 * one node with its descendants, and BuildSdfFile wraps a root of id 0 in a header and a trailer.
 */
#pragma once

// Builds the bytes of SDF side files chunk by chunk, nested containers
// included, so reader tests can write exactly the layout they need.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct SdfNode
{
    uint16_t id = 0;
    uint16_t type = 0;
    std::vector<uint8_t> data;
    std::vector<SdfNode> children;

    static SdfNode Container(uint16_t id, std::vector<SdfNode> children)
    {
        SdfNode n;
        n.id = id;
        n.children = std::move(children);
        return n;
    }
    static SdfNode Raw(uint16_t id, uint16_t type, std::vector<uint8_t> data)
    {
        SdfNode n;
        n.id = id;
        n.type = type;
        n.data = std::move(data);
        return n;
    }
    template <class T> static SdfNode Value(uint16_t id, uint16_t type, T value)
    {
        std::vector<uint8_t> b(sizeof value);
        // Copies the host's byte order, so it agrees with the heads written below only on a
        // little-endian machine.
        memcpy(b.data(), &value, sizeof value);
        return Raw(id, type, b);
    }
    static SdfNode U64(uint16_t id, uint64_t v) { return Value(id, 3, v); }
    static SdfNode U32(uint16_t id, uint32_t v) { return Value(id, 2, v); }
    static SdfNode F32(uint16_t id, float v) { return Value(id, 4, v); }
    static SdfNode F64(uint16_t id, double v) { return Value(id, 5, v); }
    static SdfNode Text(uint16_t id, const std::string& text)
    {
        std::vector<uint8_t> b(text.begin(), text.end());
        b.push_back(0);
        return Raw(id, 6, b);
    }
    static SdfNode Word(const std::string& text, uint64_t start, uint64_t length)
    {
        return Container(49, {Text(50, text), U64(51, start), U64(52, length)});
    }
};

inline void AppendSdfNode(std::vector<uint8_t>& out, const SdfNode& node)
{
    std::vector<uint8_t> body = node.data;
    for (const SdfNode& child : node.children)
        AppendSdfNode(body, child);
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(node.id, 2);
    // Having children forces type 0; an empty container keeps its own type, which is 0 by default.
    put(node.children.empty() ? node.type : 0, 2);
    put(body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
}

// A whole file: header of the given type, root, trailer.
inline std::vector<uint8_t> BuildSdfFile(const std::vector<SdfNode>& top, uint32_t fileType = 43)
{
    // The header takes 12 bytes and the root's head another 12, so the first top chunk starts at
    // offset 24.
    std::vector<uint8_t> out = {'l', 's', 'd', 'f', 1, 0};
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(fileType >> (8 * i)));
    out.push_back(1);
    out.push_back(0);
    AppendSdfNode(out, SdfNode::Container(0, top));
    out.insert(out.end(), {'l', 's', 'd', 'f'});
    return out;
}
