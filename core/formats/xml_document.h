#pragma once

// The system's own XML reader and writer. A document is a tree of elements
// under a nameless root; text between tags becomes text nodes. The reader is
// forgiving: it records the first problem as "Ln %d, Col %d: ..." and reads on.

#include "core/formats/string_map.h"

#include <cstdint>
#include <string>

class LTaskContext;

// Deeper nesting is refused so a hostile file cannot exhaust the stack.
constexpr int kMaxXmlNesting = 256;

struct LXmlReader
{
    const char* text = nullptr;
    char* error = nullptr; // caller's 260-byte buffer; the first message wins
    uint64_t position = 0;
    int32_t line = 1;
    int32_t column = 1;
    LTaskContext* taskContext = nullptr;
    int32_t depth = 0;
    bool stopped = false; // nesting limit hit: reads as the end of the text

    LXmlReader(const char* t, char* errorBuffer, LTaskContext* context = nullptr);

    char ReadChar();
    char Peek() const { return stopped ? 0 : text[position]; }
    // Reads a tag or attribute name (at most 259 bytes) into out; returns the
    // byte that ended it.
    char ReadToken(char out[260]);
    // After '&': appends the decoded bytes to out.
    void ReadEntity(std::string* out);
    void Record(const char* message);
};

class LXmlElement
{
public:
    LXmlElement() = default;
    LXmlElement(const LXmlElement&) = delete;
    LXmlElement& operator=(const LXmlElement&) = delete;
    ~LXmlElement();

    static LXmlElement* NewElement(const char* name, uint8_t preserveSpace);
    static LXmlElement* NewText(const char* text);

    // Reads the content of element up to its end tag (the root: to the end).
    static void Parse(LXmlElement* element, LXmlReader* reader);
    // Appends the node as text; indent is the tab count or -1 for no line
    // structure. False only for an empty or blank text node.
    static bool Write(const LXmlElement* node, std::string* out, int indent);
    static void CopyFrom(LXmlElement* destination, const LXmlElement* source);
    static void CopyChildren(LXmlElement* destination, const LXmlElement* source);
    static LXmlElement* FindSibling(LXmlElement* first, const char* name);
    // Frees a sibling list with everything below it.
    static void FreeList(LXmlElement* list);

    void AppendChild(LXmlElement* child);
    void SetName(const char* name);
    void SetText(const char* text);

    LXmlElement* next = nullptr;
    uint8_t preserveSpace = 0;
    LStringMap attributes;
    LXmlElement* children = nullptr;
    char* name = nullptr; // null for a text node
    char* text = nullptr;
};

struct LXmlChildIterator
{
    LXmlElement* current = nullptr;
    const char* name = nullptr;

    static void Begin(LXmlChildIterator* it, LXmlElement* parent, const char* name);
    static void Next(LXmlChildIterator* it);
};

struct LXmlLinkIterator
{
    // The element before the current one, or the parent's list head.
    LXmlElement** link = nullptr;
    const char* name = nullptr;

    LXmlElement* Current() const { return link ? *link : nullptr; }
    static void Begin(LXmlLinkIterator* it, LXmlElement* parent, const char* name);
    static void Next(LXmlLinkIterator* it);
};

void AppendXmlEscaped(std::string* out, const char* text);
