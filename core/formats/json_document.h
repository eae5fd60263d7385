#pragma once

// The JSON value tree, its lenient parser and the compact writer of request
// bodies. The parser never asks for a comma or a colon, a closing bracket
// closes whatever container is open, and repeated names merge into one
// member. Every value carries both a member list and an element array:
// readers look at members for objects and at elements for arrays.

#include "core/text/string_long.h"

#include <cstdint>
#include <memory>
#include <vector>

class LTaskContext;
struct LJsonMember;

enum : uint32_t
{
    kJsonNull = 1,
    kJsonNumber = 2,
    kJsonString = 3,
    kJsonBoolean = 4,
    kJsonArray = 5,
    kJsonObject = 6,
};

enum : uint32_t
{
    kJsonFloating = 1,
    kJsonInteger = 2,
};

// Containers deeper than this fail the parse instead of exhausting the stack.
constexpr int kJsonMaxDepth = 512;

class LJsonValue
{
public:
    LJsonValue() = default; // an empty object
    LJsonValue(const LJsonValue&) = delete;
    LJsonValue& operator=(const LJsonValue&) = delete;
    LJsonValue(LJsonValue&& other) noexcept;
    LJsonValue& operator=(LJsonValue&& other) noexcept;
    ~LJsonValue() { Destroy(); }

    uint32_t type = kJsonObject;
    uint32_t numberKind = 0;
    union {
        int64_t integer;
        double floating;
        uint8_t boolean;
    } scalar = {0};
    LStringLongTemplate<char> text;
    LJsonMember* members = nullptr; // owned, in order of first appearance

    // Frees elements, members and text and leaves an empty object.
    void Destroy();
    void FreeSiblings();

    uint64_t ElementCount() const { return elements_.size(); }
    LJsonValue& Element(uint64_t index) { return elements_[index]; }
    const LJsonValue& Element(uint64_t index) const { return elements_[index]; }
    // Moves item into a new last element (item is left an empty object).
    LJsonValue* AppendElement(LJsonValue* item);
    LJsonValue* AppendElement();
    // Removes the element at index and hands it over; null when out of range.
    std::unique_ptr<LJsonValue> TakeElement(int64_t index);
    static std::vector<LJsonValue> AllocateElements(uint64_t count);

    // First member with this exact name, or null.
    LJsonMember* FindMember(const char* name) const;
    // The number as a double whatever its kind.
    double NumberAsDouble() const;
    bool IsTrue() const { return type == kJsonBoolean && scalar.boolean; }

private:
    std::vector<LJsonValue> elements_; // grows geometrically: appends stay linear
};

struct LJsonMember
{
    LJsonValue value;
    LJsonMember* next = nullptr;
    char name[260] = {};
};

class LJsonParser
{
public:
    // 0 parsed, 1 stopped through the task context, 2 failed; a failure's
    // positioned message goes to ctx->ShowMessage. The root must be empty; on
    // every result it owns what was read.
    int Parse(LTaskContext* ctx, LJsonMember* root, const char* text);
    // 0 or 2, no task context and no message (the reason stays in error);
    // nameless bare values where object items are read fail.
    int ParseStrict(LJsonMember* root, const char* text);

    const char* cursor = nullptr;
    char error[260] = {};

private:
    int Run(LTaskContext* ctx, bool strict, LJsonMember* root, const char* text);
    int ReadContent(LJsonValue* container, bool arrayMode, bool elementContainer, int depth);
    int ReadStringLiteral(LStringLongTemplate<char>* decoded);
    int SetScalar(LJsonValue* value, const char* token, uint64_t length);
    int Fail(const char* reason);

    LTaskContext* ctx_ = nullptr;
    bool strict_ = false;
};

// Appends compact JSON (no blanks or line breaks) to one growable string.
class LJsonWriter
{
public:
    explicit LJsonWriter(LStringLongTemplate<char>* output);

    void BeginObject(const char* name = nullptr);
    void BeginArray(const char* name = nullptr);
    void EndObject();
    void EndArray();
    void WriteBool(const char* name, bool value);
    void WriteString(const char* name, const char* value);
    void WriteStringElement(const char* value);
    void WriteInteger(const char* name, int32_t value);
    void WriteUnsigned(const char* name, uint32_t value);
    void WriteUnsigned64(const char* name, uint64_t value);

private:
    void Separator();
    void Name(const char* name);

    LStringLongTemplate<char>* target_;
    LStringLongTemplate<char>* output_;
    bool needsSeparator_ = false;
};
