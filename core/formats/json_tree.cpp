#include "core/formats/json_tree.h"

#include <cstring>

namespace {

// Deeper input is left out of the tree rather than exhausting the stack.
constexpr int kMaxDepth = 512;

void SkipBlanks(const char** cursor)
{
    while (**cursor >= 1 && **cursor <= 32)
        ++*cursor;
}

void ParseObject(const char** cursor, LJsonTreeObject* object, int depth);
void ParseMember(const char** cursor, LJsonTreeMember* member, int depth);

void FreeArray(LJsonTreeArray* array)
{
    if (!array)
        return;
    LJsonTreeMember::FreeList(&array->members);
    LJsonTreeObject::FreeList(&array->objects);
    delete array;
}

void ParseObject(const char** cursor, LJsonTreeObject* object, int depth)
{
    const char* brace = std::strchr(*cursor, '{');
    if (!brace)
        return;
    *cursor = brace + 1;
    if (depth > kMaxDepth)
        *cursor += std::strlen(*cursor);
    if (!**cursor)
        return;
    LJsonTreeMember** tail = &object->members;
    while (*tail)
        tail = &(*tail)->next;
    for (;;) {
        SkipBlanks(cursor);
        if (**cursor == '"') {
            LJsonTreeMember* member = new LJsonTreeMember;
            ParseMember(cursor, member, depth);
            *tail = member;
            tail = &member->next;
        } else if (**cursor == ',') {
            ++*cursor;
        } else {
            break;
        }
    }
    if (**cursor == '}')
        ++*cursor;
}

void StoreName(LJsonTreeMember* member, const char* name, size_t length)
{
    if (length > 259)
        length = 259;
    std::memcpy(member->name, name, length);
    member->name[length] = 0;
}

void ParseMember(const char** cursor, LJsonTreeMember* member, int depth)
{
    if (depth > kMaxDepth) {
        *cursor += std::strlen(*cursor);
        return;
    }
    const char* quote = std::strchr(*cursor, '"');
    if (!quote) {
        *cursor += std::strlen(*cursor);
        return;
    }
    *cursor = quote + 1;
    if (!**cursor)
        return;
    const char* name = *cursor;
    const char* nameEnd = std::strchr(name, '"');
    if (!nameEnd)
        nameEnd = name + std::strlen(name);
    size_t nameLength = size_t(nameEnd - name);
    *cursor = *nameEnd ? nameEnd + 1 : nameEnd;
    if (nameLength == 0 || !**cursor)
        return;

    SkipBlanks(cursor);
    if (**cursor == ':')
        ++*cursor;
    SkipBlanks(cursor);
    const char c = **cursor;
    if (c == '{') {
        LJsonTreeObject* object = new LJsonTreeObject;
        ParseObject(cursor, object, depth + 1);
        StoreName(member, name, nameLength);
        member->object = object;
    } else if (c == '"') {
        ++*cursor;
        if (!**cursor)
            return;
        const char* start = *cursor;
        const char* p = start;
        while (*p && !(*p == '"' && (p == start || p[-1] != '\\')))
            ++p;
        member->text.Clear();
        member->text.AppendBytes(start, uint64_t(p - start));
        *cursor = *p ? p + 1 : p;
        StoreName(member, name, nameLength);
    } else if (c == '[') {
        const char* after = *cursor + 1;
        SkipBlanks(&after);
        if (*after == '[') {
            // An array of arrays stays raw text.
            const char* start = after;
            int level = 1;
            const char* p = start;
            for (; *p; ++p) {
                if (*p == '[') {
                    ++level;
                } else if (*p == ']' && --level == 0) {
                    break;
                }
            }
            member->text.Clear();
            member->text.AppendBytes(start, uint64_t(p - start));
            *cursor = *p ? p + 1 : p;
            StoreName(member, name, nameLength);
        } else {
            LJsonTreeArray* array = new LJsonTreeArray;
            ++*cursor;
            LJsonTreeObject** objectTail = &array->objects;
            LJsonTreeMember** memberTail = &array->members;
            for (;;) {
                SkipBlanks(cursor);
                char b = **cursor;
                if (b == '{') {
                    LJsonTreeObject* object = new LJsonTreeObject;
                    ParseObject(cursor, object, depth + 1);
                    *objectTail = object;
                    objectTail = &object->next;
                } else if (b == '"') {
                    LJsonTreeMember* item = new LJsonTreeMember;
                    ParseMember(cursor, item, depth + 1);
                    *memberTail = item;
                    memberTail = &item->next;
                } else if (b == ',') {
                    ++*cursor;
                } else {
                    if (b == ']')
                        ++*cursor;
                    break;
                }
            }
            StoreName(member, name, nameLength);
            member->array = array;
        }
    } else {
        uint64_t taken = CopyTokenUntil(*cursor, " \t,}", &member->text);
        *cursor += taken;
        if (taken)
            StoreName(member, name, nameLength);
    }
}

} // namespace

uint64_t CopyTokenUntil(const char* text, const char* delimiters, LStringLongTemplate<char>* out)
{
    if (out->Data())
        out->Clear();
    size_t n = std::strcspn(text, delimiters);
    out->AppendBytes(text, n);
    return n;
}

void LJsonTreeObject::Parse(const char** cursor, LJsonTreeObject* object)
{
    ParseObject(cursor, object, 0);
}

void LJsonTreeMember::Parse(const char** cursor, LJsonTreeMember* member)
{
    ParseMember(cursor, member, 0);
}

void LJsonTreeMember::FreeList(LJsonTreeMember** head)
{
    LJsonTreeMember* member = *head;
    *head = nullptr;
    while (member) {
        LJsonTreeMember* next = member->next;
        FreeArray(member->array);
        if (member->object) {
            member->object->FreeContents();
            delete member->object;
        }
        delete member;
        member = next;
    }
}

void LJsonTreeObject::FreeList(LJsonTreeObject** head)
{
    LJsonTreeObject* object = *head;
    *head = nullptr;
    while (object) {
        LJsonTreeObject* next = object->next;
        object->FreeContents();
        delete object;
        object = next;
    }
}

void LJsonTreeObject::FreeContents()
{
    FreeArray(array);
    array = nullptr;
    LJsonTreeMember::FreeList(&members);
}

LJsonTreeMember* LJsonTreeObject::FindMember(const char* name) const
{
    for (LJsonTreeMember* m = members; m; m = m->next) {
        if (std::strcmp(m->name, name) == 0)
            return m;
    }
    return nullptr;
}

LJsonTreeObject* LJsonTreeMember::ObjectAt(uint64_t index) const
{
    LJsonTreeObject* object = array ? array->objects : nullptr;
    for (; object && index; --index)
        object = object->next;
    return object;
}
