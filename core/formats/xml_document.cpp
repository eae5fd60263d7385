#include "core/formats/xml_document.h"

#include "core/text/formatter.h"
#include "core/text/utf_conversion.h"
#include "core/threads/task_context.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kErrorBufferSize = 260;
constexpr size_t kTokenMax = 259;
constexpr int kEntityMaxBytes = 23;
constexpr uint64_t kCancelTestBytes = 512;

const char kAmpersandMessage[] =
    "Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the '&' with "
    "'&amp;' or add a ';' at the end of the control string.";
const char kEofMessage[] =
    "(EOF) Element <%s> should be terminated with </%s>. Check you have terminated your element properly.";

char* DupText(const char* s)
{
    return s ? strdup(s) : nullptr;
}

bool NameEquals(const char* a, const char* b)
{
    return strcmp(a ? a : "", b ? b : "") == 0;
}

bool IsBlankText(const char* s)
{
    for (; *s; ++s)
        if (*s != '\t' && *s != '\r' && *s != '\n' && *s != ' ')
            return false;
    return true;
}

bool IsTokenEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '/' || c == '=' || c == '>';
}

// One UTF-16 unit as UTF-8; surrogates give nothing.
void AppendUtf16Unit(std::string* out, uint16_t u)
{
    if (u >= 0xD800 && u <= 0xDFFF)
        return;
    if (u == 0)
        return; // a NUL would cut the text short
    const uint16_t units[2] = {u, 0};
    char bytes[4];
    UTF16ToUTF8(bytes, units, sizeof bytes);
    out->append(bytes);
}

// Leading bytes 1-31 and trailing bytes below 32 go; blanks stay.
void TrimControlChars(std::string* s)
{
    size_t start = 0;
    while (start < s->size() && (unsigned char)(*s)[start] >= 1 && (unsigned char)(*s)[start] <= 31)
        ++start;
    size_t end = s->size();
    while (end > start && (unsigned char)(*s)[end - 1] < 32)
        --end;
    *s = s->substr(start, end - start);
}

void FlushText(LXmlElement* e, std::string* pending)
{
    if (pending->empty())
        return;
    if (!e->preserveSpace)
        TrimControlChars(pending);
    if (!pending->empty())
        e->AppendChild(LXmlElement::NewText(pending->c_str()));
    pending->clear();
}

// An element or attribute name. The reader decodes references inside names
// and takes quotes as quoting, so bytes that would end or change the name are
// written as character references; names of well-formed files have none.
void AppendXmlName(std::string* out, const char* name)
{
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '/' || c == '=' || c == ' ' ||
            c == '\t' || c == '\n' || c == '\r') {
            char ref[8];
            snprintf(ref, sizeof ref, "&#%u;", c);
            out->append(ref);
        } else {
            out->push_back(*p);
        }
    }
}

void AppendTabs(std::string* out, int indent)
{
    if (indent > 0)
        out->append(size_t(indent), '\t');
}

// Reads the content of a "!" element up to its terminator.
void ReadSpecialContent(LXmlElement* c, LXmlReader* r)
{
    std::string content;
    const char* n = c->name;
    enum
    {
        kCdata,
        kComment,
        kDoctype,
        kNone
    } kind = kNone;
    if (strcmp(n, "![CDATA[") == 0)
        kind = kCdata;
    else if (strcmp(n, "!--") == 0)
        kind = kComment;
    else if (strcmp(n, "!DOCTYPE") == 0)
        kind = kDoctype;
    bool closed = false;
    int bracket = 0;
    for (;;) {
        char ch = r->ReadChar();
        if (ch == 0)
            break;
        if (ch == '>') {
            if (kind == kDoctype && bracket == 0) {
                closed = true;
                break;
            }
            if ((kind == kCdata || kind == kComment) && content.size() >= 2) {
                const char* tail = content.c_str() + content.size() - 2;
                if ((kind == kCdata && tail[0] == ']' && tail[1] == ']') ||
                    (kind == kComment && tail[0] == '-' && tail[1] == '-')) {
                    content.resize(content.size() - 2);
                    closed = true;
                    break;
                }
            }
        }
        if (kind == kDoctype) {
            if (ch == '[')
                ++bracket;
            else if (ch == ']' && bracket > 0)
                --bracket;
        }
        content.push_back(ch);
    }
    c->AppendChild(LXmlElement::NewText(content.c_str()));
    if (!closed) {
        char message[780];
        FormatToBuffer(message, sizeof message, kEofMessage, c->name, c->name);
        r->Record(message);
    }
}

} // namespace

LXmlReader::LXmlReader(const char* t, char* errorBuffer, LTaskContext* context)
    : text(t ? t : ""), error(errorBuffer), taskContext(context)
{
    if (error)
        error[0] = 0;
}

char LXmlReader::ReadChar()
{
    if (stopped)
        return 0;
    char c = text[position];
    if (c == 0)
        return 0;
    ++position;
    if (c == '\r' || c == '\n') {
        char d = text[position];
        if ((d == '\r' || d == '\n') && d != c)
            ++position;
        ++line;
        column = 1;
        return '\n';
    }
    ++column;
    return c;
}

void LXmlReader::Record(const char* message)
{
    if (!error || error[0])
        return;
    char where[40];
    FormatToBuffer(where, sizeof where, "Ln %d, Col %d: ", line, column);
    std::string full = std::string(where) + message;
    size_t n = full.size() < kErrorBufferSize - 1 ? full.size() : kErrorBufferSize - 1;
    memcpy(error, full.data(), n);
    error[n] = 0;
}

void LXmlReader::ReadEntity(std::string* out)
{
    char name[kEntityMaxBytes + 1];
    int n = 0;
    for (;;) {
        char c = ReadChar();
        if (c == ';')
            break;
        if (c == 0 || c == ' ' || c == '\t' || c == '\n' || n == kEntityMaxBytes) {
            Record(kAmpersandMessage);
            return;
        }
        name[n++] = c;
    }
    name[n] = 0;
    if (strcmp(name, "amp") == 0)
        out->push_back('&');
    else if (strcmp(name, "lt") == 0)
        out->push_back('<');
    else if (strcmp(name, "gt") == 0)
        out->push_back('>');
    else if (strcmp(name, "quot") == 0)
        out->push_back('"');
    else if (strcmp(name, "apos") == 0)
        out->push_back('\'');
    else if (name[0] == '#') {
        uint32_t value = 0;
        if (name[1] == 'x') {
            for (const char* p = name + 2; *p; ++p) {
                if (*p >= '0' && *p <= '9')
                    value = value * 16 + uint32_t(*p - '0');
                else if (*p >= 'a' && *p <= 'f')
                    value = value * 16 + uint32_t(*p - 'a' + 10);
                else if (*p >= 'A' && *p <= 'F')
                    value = value * 16 + uint32_t(*p - 'A' + 10);
            }
        } else {
            for (const char* p = name + 1; *p; ++p)
                if (*p >= '0' && *p <= '9')
                    value = value * 10 + uint32_t(*p - '0');
        }
        AppendUtf16Unit(out, uint16_t(value));
    } else {
        out->push_back('&');
    }
}

char LXmlReader::ReadToken(char out[260])
{
    size_t n = 0;
    char quote = 0;
    out[0] = 0;
    for (;;) {
        char c = ReadChar();
        if (c == 0) {
            out[n] = 0;
            return 0;
        }
        if (quote) {
            if (c == quote) {
                quote = 0;
                continue;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        } else if (IsTokenEnd(c)) {
            out[n] = 0;
            return c;
        }
        std::string bytes;
        if (c == '&')
            ReadEntity(&bytes);
        else
            bytes.push_back(c);
        for (char b : bytes) {
            if (n < kTokenMax)
                out[n++] = b;
            out[n] = 0;
            if ((n == 3 && strcmp(out, "!--") == 0) ||
                (n == 8 && (strcmp(out, "!DOCTYPE") == 0 || strcmp(out, "![CDATA[") == 0)))
                return out[n - 1];
        }
    }
}

LXmlElement::~LXmlElement()
{
    FreeList(children);
    free(name);
    free(text);
}

LXmlElement* LXmlElement::NewElement(const char* name, uint8_t preserveSpace)
{
    auto* e = new LXmlElement;
    e->name = DupText(name ? name : "");
    e->preserveSpace = preserveSpace;
    return e;
}

LXmlElement* LXmlElement::NewText(const char* text)
{
    auto* e = new LXmlElement;
    e->text = DupText(text ? text : "");
    return e;
}

void LXmlElement::FreeList(LXmlElement* list)
{
    while (list) {
        LXmlElement* next = list->next;
        delete list;
        list = next;
    }
}

void LXmlElement::AppendChild(LXmlElement* child)
{
    LXmlElement** link = &children;
    while (*link)
        link = &(*link)->next;
    *link = child;
}

void LXmlElement::SetName(const char* n)
{
    free(name);
    name = DupText(n);
}

void LXmlElement::SetText(const char* t)
{
    free(text);
    text = DupText(t);
}

void LXmlElement::Parse(LXmlElement* e, LXmlReader* r)
{
    FreeList(e->children);
    e->children = nullptr;
    std::string pending;
    pending.reserve(32);
    uint64_t sinceTest = 0;
    char message[780];
    for (;;) {
        char c = r->ReadChar();
        if (++sinceTest >= kCancelTestBytes && r->taskContext) {
            sinceTest = 0;
            if (r->taskContext->IsCancelled())
                break;
        }
        if (c == 0) {
            if (e->name) {
                FormatToBuffer(message, sizeof message, kEofMessage, e->name, e->name);
                r->Record(message);
            }
            break;
        }
        if (c == '&') {
            r->ReadEntity(&pending);
            continue;
        }
        if (c != '<') {
            pending.push_back(c);
            continue;
        }
        char token[260];
        char d = r->ReadToken(token);
        if (!token[0]) {
            if (d == '/') {
                char endName[260];
                char end = r->ReadToken(endName);
                if (!e->name) {
                    FormatToBuffer(message, sizeof message, "Misplaced </%s> which does not match a <%s>.",
                                   endName, endName);
                    r->Record(message);
                } else if (strcmp(endName, e->name) != 0) {
                    FormatToBuffer(
                        message, sizeof message,
                        "Element <%s> should be terminated with </%s>, was with %s. Check you have "
                        "terminated your element properly.",
                        e->name, e->name, endName);
                    r->Record(message);
                }
                // The name may already have ended at the '>'.
                while (end != '>' && end != 0)
                    end = r->ReadChar();
            } else {
                r->Record("Misplaced < without name. Use &lt; instead of < if appropriate.");
            }
            break;
        }
        FlushText(e, &pending);
        LXmlElement* child = NewElement(token, e->preserveSpace);
        e->AppendChild(child);
        if (token[0] == '!') {
            ReadSpecialContent(child, r);
            continue;
        }
        bool selfClosed = false;
        for (;;) {
            if (d == '/') {
                selfClosed = true;
            } else if (d == 0) {
                FormatToBuffer(message, sizeof message, "Tag <%s> does not have a closing '>'", child->name);
                r->Record(message);
                break;
            } else if (d == '>') {
                if (!selfClosed && child->name[0] != '?') {
                    if (r->depth >= kMaxXmlNesting) {
                        FormatToBuffer(message, sizeof message, "Element <%s> is nested too deeply.",
                                       child->name);
                        r->Record(message);
                        r->stopped = true;
                        break;
                    }
                    ++r->depth;
                    Parse(child, r);
                    --r->depth;
                }
                break;
            }
            char attrName[260];
            d = r->ReadToken(attrName);
            if (d == ' ' && r->Peek() == '=') {
                r->ReadChar();
                d = '=';
            }
            std::string value;
            if (d == '=') {
                if (r->Peek() == ' ')
                    r->ReadChar();
                char quote = 0;
                for (;;) {
                    char v = r->ReadChar();
                    if (v == 0) {
                        d = 0;
                        break;
                    }
                    if (quote) {
                        if (v == quote) {
                            quote = 0;
                            continue;
                        }
                    } else if (v == '"' || v == '\'') {
                        quote = v;
                        continue;
                    } else if (IsTokenEnd(v)) {
                        d = v;
                        break;
                    }
                    if (v == '&')
                        r->ReadEntity(&value);
                    else
                        value.push_back(v);
                }
            }
            if (!attrName[0])
                continue;
            if (strcasecmp(attrName, "xml:space") == 0) {
                child->preserveSpace = 1;
                continue;
            }
            if (d == '>' && !value.empty() && value.back() == '?')
                value.pop_back();
            child->attributes.Set(attrName, new std::string(value));
        }
    }
    FlushText(e, &pending);
}

bool LXmlElement::Write(const LXmlElement* node, std::string* out, int indent)
{
    if (!node->name) {
        const char* t = node->text;
        if (!t && node->children)
            t = node->children->text;
        if (!t || IsBlankText(t))
            return false;
        std::string piece;
        for (const char* p = t; *p; ++p) {
            if (*p == '\r' || *p == '\n') {
                AppendXmlEscaped(out, piece.c_str());
                piece.clear();
                out->push_back('\n');
                if ((p[1] == '\r' || p[1] == '\n') && p[1] != p[0])
                    ++p;
            } else {
                piece.push_back(*p);
            }
        }
        AppendXmlEscaped(out, piece.c_str());
        return true;
    }
    const char* name = node->name;
    AppendTabs(out, indent);
    out->push_back('<');
    if (name[0] == '!')
        out->append(name); // "!--", "![CDATA[", "!DOCTYPE" or another declaration, written as read
    else
        AppendXmlName(out, name);
    if (name[0] == '!') {
        for (const LXmlElement* c = node->children; c; c = c->next)
            if (c->text)
                out->append(c->text);
        if (strcmp(name, "!--") == 0)
            out->append("-->");
        else if (strcasecmp(name, "![CDATA[") == 0)
            out->append("]]>");
        else
            out->push_back('>');
        if (indent >= 0)
            out->push_back('\n');
        return true;
    }
    const char* version = nullptr;
    if (strcmp(name, "?xml") == 0) {
        version = node->attributes.Get("version");
        if (version && *version) {
            // Escaped like every other value: a raw '&' or '"' would make the
            // saved file unreadable, or take what follows into the value.
            out->append(" version=\"");
            AppendXmlEscaped(out, version);
            out->push_back('"');
        } else {
            version = nullptr;
        }
    }
    for (LStringMapNode* a = node->attributes.First(); a; a = LStringMap::Next(a)) {
        if (version && a->key == "version")
            continue;
        out->push_back(' ');
        AppendXmlName(out, a->key.c_str());
        out->append("=\"");
        AppendXmlEscaped(out, a->value ? a->value->c_str() : "");
        out->push_back('"');
    }
    bool hasElement = false, hasText = false;
    for (const LXmlElement* c = node->children; c; c = c->next) {
        if (c->name)
            hasElement = true;
        else if (c->text && !IsBlankText(c->text))
            hasText = true;
    }
    int childIndent = indent < 0 ? -1 : indent + 1;
    if (!hasElement && !hasText) {
        // A processing instruction read without attributes keeps its closing
        // '?' in the name: it is not written twice.
        if (name[0] == '?')
            out->append(name[1] && name[strlen(name) - 1] == '?' ? ">" : "?>");
        else
            out->append("/>");
        if (indent >= 0)
            out->push_back('\n');
        return true;
    }
    out->push_back('>');
    if (hasElement) {
        if (indent >= 0)
            out->push_back('\n');
        for (const LXmlElement* c = node->children; c; c = c->next)
            Write(c, out, childIndent);
        AppendTabs(out, indent);
    } else {
        for (const LXmlElement* c = node->children; c; c = c->next)
            Write(c, out, childIndent);
    }
    out->append("</");
    AppendXmlName(out, name);
    out->append(">\n");
    return true;
}

void LXmlElement::CopyChildren(LXmlElement* destination, const LXmlElement* source)
{
    FreeList(destination->children);
    destination->children = nullptr;
    LXmlElement** link = &destination->children;
    for (const LXmlElement* c = source->children; c; c = c->next) {
        auto* copy = new LXmlElement;
        CopyFrom(copy, c);
        *link = copy;
        link = &copy->next;
    }
}

void LXmlElement::CopyFrom(LXmlElement* destination, const LXmlElement* source)
{
    if (destination == source)
        return;
    destination->attributes.CopyFrom(source->attributes);
    destination->preserveSpace = source->preserveSpace;
    CopyChildren(destination, source);
    destination->SetName(source->name);
    destination->SetText(source->text);
    destination->next = nullptr;
}

LXmlElement* LXmlElement::FindSibling(LXmlElement* first, const char* name)
{
    for (LXmlElement* e = first; e; e = e->next)
        if (NameEquals(e->name, name))
            return e;
    return nullptr;
}

void LXmlChildIterator::Begin(LXmlChildIterator* it, LXmlElement* parent, const char* name)
{
    it->name = name;
    it->current = LXmlElement::FindSibling(parent->children, name);
}

void LXmlChildIterator::Next(LXmlChildIterator* it)
{
    if (it->current)
        it->current = LXmlElement::FindSibling(it->current->next, it->name);
}

void LXmlLinkIterator::Begin(LXmlLinkIterator* it, LXmlElement* parent, const char* name)
{
    it->name = name;
    it->link = &parent->children;
    while (*it->link && !NameEquals((*it->link)->name, name))
        it->link = &(*it->link)->next;
}

void LXmlLinkIterator::Next(LXmlLinkIterator* it)
{
    if (!it->link || !*it->link)
        return;
    it->link = &(*it->link)->next;
    while (*it->link && !NameEquals((*it->link)->name, it->name))
        it->link = &(*it->link)->next;
}

void AppendXmlEscaped(std::string* out, const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&':
            out->append("&amp;");
            break;
        case '<':
            out->append("&lt;");
            break;
        case '>':
            out->append("&gt;");
            break;
        case '"':
            out->append("&quot;");
            break;
        default:
            out->push_back(*p);
        }
    }
}
