#include "core/formats/json_document.h"

#include "core/text/number_text.h"
#include "core/text/utf_conversion.h"
#include "core/threads/task_context.h"

#include <cstring>
#include <string>

namespace {

bool IsBlank(char c)
{
    return c >= 1 && c <= 32;
}

// The bytes that end a bare token.
bool IsTokenEnd(char c)
{
    return c == 0 || c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One UTF-16 unit or pair as UTF-8, through the system's one conversion.
void AppendUnits(LStringLongTemplate<char>* out, uint32_t first, uint32_t second)
{
    const uint16_t units[3] = {uint16_t(first), uint16_t(second), 0};
    char bytes[8];
    UTF16ToUTF8(bytes, units, sizeof bytes);
    out->AppendBytes(bytes, std::strlen(bytes));
}

bool ReadUnit(const char* p, uint32_t* unit)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int d = HexDigit(p[i]);
        if (d < 0)
            return false;
        value = value * 16 + uint32_t(d);
    }
    *unit = value;
    return true;
}

LJsonValue* FindOrAppendMember(LJsonValue* container, const std::string& name)
{
    LJsonMember** link = &container->members;
    for (; *link; link = &(*link)->next) {
        // Stored names are cut to 259 bytes while the whole pending name is compared.
        if (name.size() < sizeof((*link)->name) && std::strcmp((*link)->name, name.c_str()) == 0)
            return &(*link)->value;
    }
    LJsonMember* member = new LJsonMember;
    size_t n = name.size() < 259 ? name.size() : 259;
    std::memcpy(member->name, name.data(), n);
    member->name[n] = 0;
    *link = member;
    return &member->value;
}

} // namespace

LJsonValue::LJsonValue(LJsonValue&& other) noexcept
    : type(other.type), numberKind(other.numberKind), scalar(other.scalar), text(std::move(other.text)),
      members(other.members), elements_(std::move(other.elements_))
{
    other.members = nullptr;
    other.elements_.clear();
    other.type = kJsonObject;
    other.numberKind = 0;
    other.scalar.integer = 0;
}

LJsonValue& LJsonValue::operator=(LJsonValue&& other) noexcept
{
    if (this != &other) {
        Destroy();
        type = other.type;
        numberKind = other.numberKind;
        scalar = other.scalar;
        text = std::move(other.text);
        members = other.members;
        elements_ = std::move(other.elements_);
        other.members = nullptr;
        other.elements_.clear();
        other.type = kJsonObject;
        other.numberKind = 0;
        other.scalar.integer = 0;
    }
    return *this;
}

void LJsonValue::FreeSiblings()
{
    LJsonMember* member = members;
    members = nullptr;
    while (member) {
        LJsonMember* next = member->next;
        delete member;
        member = next;
    }
}

void LJsonValue::Destroy()
{
    while (!elements_.empty())
        elements_.pop_back();
    std::vector<LJsonValue>().swap(elements_);
    FreeSiblings();
    text.Free();
    type = kJsonObject;
    numberKind = 0;
    scalar.integer = 0;
}

LJsonValue* LJsonValue::AppendElement(LJsonValue* item)
{
    elements_.push_back(std::move(*item));
    return &elements_.back();
}

LJsonValue* LJsonValue::AppendElement()
{
    elements_.emplace_back();
    return &elements_.back();
}

std::unique_ptr<LJsonValue> LJsonValue::TakeElement(int64_t index)
{
    if (index < 0 || uint64_t(index) >= elements_.size())
        return nullptr;
    auto taken = std::make_unique<LJsonValue>(std::move(elements_[size_t(index)]));
    elements_.erase(elements_.begin() + index);
    return taken;
}

std::vector<LJsonValue> LJsonValue::AllocateElements(uint64_t count)
{
    return std::vector<LJsonValue>(size_t(count));
}

LJsonMember* LJsonValue::FindMember(const char* name) const
{
    for (LJsonMember* m = members; m; m = m->next) {
        if (std::strcmp(m->name, name) == 0)
            return m;
    }
    return nullptr;
}

double LJsonValue::NumberAsDouble() const
{
    return numberKind == kJsonFloating ? scalar.floating : double(scalar.integer);
}

int LJsonParser::Fail(const char* reason)
{
    size_t n = std::strlen(reason);
    if (n > sizeof(error) - 1)
        n = sizeof(error) - 1;
    std::memcpy(error, reason, n);
    error[n] = 0;
    return 2;
}

int LJsonParser::ReadStringLiteral(LStringLongTemplate<char>* decoded)
{
    // Find the closing quote first: a backslash passes over the next byte, or
    // over five when that byte is u.
    const char* start = cursor;
    const char* p = start + 1;
    for (;;) {
        if (!*p)
            return Fail("String isn't delimited by double quote.");
        if (*p == '\\') {
            int skip = p[1] == 'u' ? 6 : 2;
            for (int i = 1; i < skip; ++i) {
                if (!p[i])
                    return Fail("String isn't delimited by double quote.");
            }
            p += skip;
            continue;
        }
        if (*p == '"')
            break;
        ++p;
    }
    const char* end = p + 1; // past the closing quote
    cursor = end;

    decoded->Clear();
    for (const char* q = start; q < end;) {
        if (*q != '\\') {
            const char* run = q;
            while (q < end && *q != '\\')
                ++q;
            decoded->AppendBytes(run, uint64_t(q - run));
            continue;
        }
        char e = q[1];
        switch (e) {
        case '"':
        case '/':
        case '\\':
            decoded->AppendChar(e);
            q += 2;
            break;
        case 'b':
            decoded->AppendChar(8);
            q += 2;
            break;
        case 'f':
            decoded->AppendChar(12);
            q += 2;
            break;
        case 'n':
            decoded->AppendChar(10);
            q += 2;
            break;
        case 'r':
            decoded->AppendChar(13);
            q += 2;
            break;
        case 't':
            decoded->AppendChar(9);
            q += 2;
            break;
        case 'u': {
            uint32_t unit;
            if (end - q < 6 || !ReadUnit(q + 2, &unit))
                return Fail("Character isn't in range [0; F]");
            q += 6;
            // A high half pairs only with a low half that follows as the next
            // escape; a half without its partner gives nothing, and whatever
            // follows it is read on its own.
            uint32_t low = 0;
            if (IsHighSurrogate(unit) && end - q >= 6 && q[0] == '\\' && q[1] == 'u' && ReadUnit(q + 2, &low) &&
                IsLowSurrogate(low)) {
                AppendUnits(decoded, unit, low);
                q += 6;
            } else if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
                AppendUnits(decoded, unit, 0);
            }
            break;
        }
        default:
            // Unknown escape: both bytes are dropped.
            q += 2;
            break;
        }
    }
    return 0;
}

int LJsonParser::SetScalar(LJsonValue* value, const char* token, uint64_t length)
{
    if (length && token[0] == '"') {
        if (length >= 2 && token[length - 1] != '"')
            return Fail("Text isn't bound by double quotes.");
        value->type = kJsonString;
        if (length >= 2)
            value->text.SetMid(token, length, 1, length - 2);
        else
            value->text.Free();
        return 0;
    }
    auto startsWith = [&](const char* word) {
        size_t n = std::strlen(word);
        return length >= n && std::memcmp(token, word, n) == 0;
    };
    if (startsWith("true") || startsWith("false")) {
        value->type = kJsonBoolean;
        value->scalar.integer = 0;
        value->scalar.boolean = token[0] == 't' ? 1 : 0;
        return 0;
    }
    if (startsWith("null")) {
        value->type = kJsonNull;
        return 0;
    }
    bool digitsOnly = true;
    for (uint64_t i = token[0] == '-' ? 1 : 0; i < length; ++i)
        digitsOnly = digitsOnly && token[i] >= '0' && token[i] <= '9';
    if (digitsOnly) {
        value->type = kJsonNumber;
        value->numberKind = kJsonInteger;
        // The token is a run of digits, so the reader stops at its end.
        value->scalar.integer = ParseInt64(token);
        return 0;
    }
    // Locale-independent: '.' is always the decimal point.
    char copy[260];
    if (length > 259)
        length = 259;
    std::memcpy(copy, token, length);
    copy[length] = 0;
    double number = 0;
    if (!StringToDouble(copy, &number))
        return Fail("Failed to parse value.");
    value->type = kJsonNumber;
    value->numberKind = kJsonFloating;
    value->scalar.floating = number;
    return 0;
}

int LJsonParser::ReadContent(LJsonValue* container, bool arrayMode, bool elementContainer, int depth)
{
    if (depth > kJsonMaxDepth)
        return Fail("Too deeply nested.");
    bool hasPending = false;
    std::string pending;
    LStringLongTemplate<char> literal;
    auto consumeComma = [&] {
        if (*cursor == ',')
            ++cursor;
    };
    auto readToken = [&](LJsonValue* target) {
        const char* start = cursor;
        while (!IsTokenEnd(*cursor))
            ++cursor;
        uint64_t length = uint64_t(cursor - start);
        if (length == 0)
            return Fail("");
        return SetScalar(target, start, length > 259 ? 259 : length);
    };
    for (;;) {
        if (elementContainer && ctx_ && ctx_->IsCancelled())
            return 1;
        while (IsBlank(*cursor))
            ++cursor;
        if (!*cursor)
            return 0;
        char c = *cursor;
        if (c == '}' || c == ']') {
            ++cursor;
            while (IsBlank(*cursor))
                ++cursor;
            consumeComma();
            return 0;
        }
        if (hasPending && c != '{' && c != '[') {
            LJsonValue* target =
                pending.empty() ? container->AppendElement() : FindOrAppendMember(container, pending);
            hasPending = false;
            pending.clear();
            if (c == '"') {
                if (ReadStringLiteral(&literal) != 0)
                    return 2;
                if (SetScalar(target, literal.Text(), literal.Length()) != 0)
                    return 2;
                // Stray bytes after a string value are passed over.
                while (!IsTokenEnd(*cursor))
                    ++cursor;
            } else if (readToken(target) != 0) {
                return 2;
            }
            consumeComma();
        } else if (!hasPending && c == '"') {
            if (ReadStringLiteral(&literal) != 0)
                return 2;
            while (IsBlank(*cursor))
                ++cursor;
            if (arrayMode && *cursor != ':') {
                if (SetScalar(container->AppendElement(), literal.Text(), literal.Length()) != 0)
                    return 2;
                consumeComma();
            } else {
                pending.assign(literal.Text() + 1, literal.Length() - 2);
                hasPending = true;
                // This byte stands for the colon, whatever it is.
                if (*cursor)
                    ++cursor;
            }
        } else if (c == '[' || c == '{') {
            ++cursor;
            LJsonValue* child;
            bool childIsElement = !hasPending || pending.empty();
            if (childIsElement)
                child = container->AppendElement();
            else
                child = FindOrAppendMember(container, pending);
            hasPending = false;
            pending.clear();
            child->type = c == '[' ? kJsonArray : kJsonObject;
            int result = ReadContent(child, c == '[', childIsElement, depth + 1);
            if (result != 0)
                return result;
        } else {
            if (strict_ && !arrayMode)
                return Fail("Unexpected symbol.");
            if (readToken(container->AppendElement()) != 0)
                return 2;
            consumeComma();
        }
        if (!*cursor)
            return 0;
    }
}

int LJsonParser::Run(LTaskContext* ctx, bool strict, LJsonMember* root, const char* text)
{
    ctx_ = ctx;
    strict_ = strict;
    cursor = text ? text : "";
    const char* start = cursor;
    int result = ReadContent(&root->value, false, false, 0);
    if (result == 1)
        return 1;
    if (result == 0) {
        uint64_t members = 0;
        for (LJsonMember* m = root->value.members; m; m = m->next)
            ++members;
        uint64_t n = members + root->value.ElementCount();
        if (n == 1 && members == 0) {
            std::unique_ptr<LJsonValue> only = root->value.TakeElement(0);
            root->value = std::move(*only);
            root->name[0] = 0;
            return 0;
        }
        if (n == 1)
            return 2;
        Fail("Must be exactly one root value.");
    }
    if (!ctx_)
        return 2;
    int line = 1;
    int column = 0;
    for (const char* p = start; p < cursor && *p; ++p) {
        if (*p == '\r') {
            if (p[1] == '\n' && p + 1 < cursor)
                ++p;
            ++line;
            column = 0;
        } else if (*p == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    char message[520];
    FormatToBuffer(message, sizeof(message), "Error near(%d:%d): %s", line, column, error);
    ctx_->ShowMessage(message);
    return 2;
}

int LJsonParser::Parse(LTaskContext* ctx, LJsonMember* root, const char* text)
{
    return Run(ctx, false, root, text);
}

int LJsonParser::ParseStrict(LJsonMember* root, const char* text)
{
    return Run(nullptr, true, root, text);
}

LJsonWriter::LJsonWriter(LStringLongTemplate<char>* output) : target_(output), output_(output)
{
    output_->Reserve(kStringMinReserve);
}

void LJsonWriter::Separator()
{
    if (needsSeparator_)
        output_->AppendChar(',');
}

void LJsonWriter::Name(const char* name)
{
    if (name)
        target_->AppendFormat("\"%J\":", name);
}

void LJsonWriter::BeginObject(const char* name)
{
    Separator();
    Name(name);
    output_->AppendChar('{');
    needsSeparator_ = false;
}

void LJsonWriter::BeginArray(const char* name)
{
    Separator();
    Name(name);
    output_->AppendChar('[');
    needsSeparator_ = false;
}

void LJsonWriter::EndObject()
{
    output_->AppendChar('}');
    needsSeparator_ = true;
}

void LJsonWriter::EndArray()
{
    output_->AppendChar(']');
    needsSeparator_ = true;
}

void LJsonWriter::WriteBool(const char* name, bool value)
{
    Separator();
    Name(name);
    output_->Append(value ? "true" : "false");
    needsSeparator_ = true;
}

void LJsonWriter::WriteString(const char* name, const char* value)
{
    Separator();
    Name(name);
    target_->AppendFormat("\"%J\"", value ? value : "");
    needsSeparator_ = true;
}

void LJsonWriter::WriteStringElement(const char* value)
{
    Separator();
    target_->AppendFormat("\"%J\"", value ? value : "");
    needsSeparator_ = true;
}

void LJsonWriter::WriteInteger(const char* name, int32_t value)
{
    Separator();
    Name(name);
    target_->AppendFormat("%d", value);
    needsSeparator_ = true;
}

void LJsonWriter::WriteUnsigned(const char* name, uint32_t value)
{
    Separator();
    Name(name);
    target_->AppendFormat("%u", value);
    needsSeparator_ = true;
}

void LJsonWriter::WriteUnsigned64(const char* name, uint64_t value)
{
    Separator();
    Name(name);
    target_->AppendFormat("%llu", static_cast<unsigned long long>(value));
    needsSeparator_ = true;
}
