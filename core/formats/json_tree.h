#pragma once

// A small JSON reader that keeps every value as text in a tree made for
// look-ups by path ("data[2]/title"): member names, the object of a member,
// the objects of a member's array by position, and a member's text. It never
// reports an error: what it cannot read is simply not in the tree.

#include "core/text/string_long.h"

#include <cstdint>

struct LJsonTreeArray;
struct LJsonTreeMember;

struct LJsonTreeObject
{
    LJsonTreeObject* next = nullptr;    // the next object of the same array
    LJsonTreeArray* array = nullptr;    // never filled by the reader; freed when present
    LJsonTreeMember* members = nullptr; // owned, in reading order

    // Reads the members of the object at or after the cursor and moves the cursor past them.
    static void Parse(const char** cursor, LJsonTreeObject* object);
    // Frees every object of the list; the head is left null.
    static void FreeList(LJsonTreeObject** head);
    // Frees what a caller-owned root holds (its members and array).
    void FreeContents();

    LJsonTreeMember* FindMember(const char* name) const;
};

struct LJsonTreeMember
{
    LJsonTreeMember* next = nullptr;
    char name[260] = {};
    LStringLongTemplate<char> text;    // the value as written (escapes are not decoded)
    LJsonTreeArray* array = nullptr;   // owned
    LJsonTreeObject* object = nullptr; // owned

    static void Parse(const char** cursor, LJsonTreeMember* member);
    static void FreeList(LJsonTreeMember** head);

    // The index-th object of the member's array, or null.
    LJsonTreeObject* ObjectAt(uint64_t index) const;
};

struct LJsonTreeArray
{
    LJsonTreeObject* objects = nullptr; // objects inside the brackets, in order
    LJsonTreeMember* members = nullptr; // quoted items inside the brackets
};

// Empties out (keeping its buffer) and appends the bytes of text up to the end
// or the first byte found in delimiters; answers the number of bytes taken.
uint64_t CopyTokenUntil(const char* text, const char* delimiters, LStringLongTemplate<char>* out);
