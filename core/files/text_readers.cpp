/*
 * Splits text into arguments or comma-separated fields, writes such fields, and reads lines from a
 * descriptor. The two parsers walk a cursor through text they do not own, so that text must
 * outlive them, and each step replaces the previous token or field. The line readers keep no state
 * of their own: the descriptor's file position is what carries over from one call to the next.
 */
#include "core/files/text_readers.h"

#include "core/files/file_handle.h"

#include <errno.h>
#include <unistd.h>

bool LCommandLineTokenizer::Next()
{
    token_.Clear();
    while (*cursor_ >= 1 && *cursor_ <= 32)
        ++cursor_;
    bool quoted = false;
    while (*cursor_) {
        char c = *cursor_++;
        if (c == ' ' && !quoted)
            break;
        // A closing quote ends the argument even without a space after it: "a b"c gives "a b",
        // then "c" on the next call.
        if (c == '"') {
            if (quoted)
                break;
            quoted = true;
            continue;
        }
        // Tested inside quotes too. A backslash before anything but a space is kept as an ordinary
        // character.
        if (c == '\\' && *cursor_ == ' ') {
            token_.AppendChar(' ');
            ++cursor_;
            continue;
        }
        token_.AppendChar(c);
    }
    return !token_.IsEmpty();
}

void LCsvParser::Begin(const char* text)
{
    cursor_ = text ? text : "";
    while (*cursor_ && static_cast<unsigned char>(*cursor_) < 33)
        ++cursor_;
    atEnd_ = false;
    NextField();
}

void LCsvParser::NextField()
{
    field_.Clear();
    // Set only by a call that starts at the terminator, so the last field is still delivered with
    // AtEnd() false. Loops must test AtEnd() before using Field().
    if (!*cursor_) {
        atEnd_ = true;
        return;
    }
    if (*cursor_ == '"') {
        ++cursor_;
        while (*cursor_) {
            if (*cursor_ == '"') {
                // A doubled quote stands for one quote and does not close the field: "a ""b"""
                // reads as a "b".
                if (cursor_[1] == '"') {
                    field_.AppendChar('"');
                    cursor_ += 2;
                    continue;
                }
                ++cursor_;
                break;
            }
            field_.AppendChar(*cursor_++);
        }
        // Whatever follows the closing quote up to the comma is dropped.
        while (*cursor_ && *cursor_ != ',')
            ++cursor_;
        if (*cursor_ == ',')
            ++cursor_;
    } else {
        const char* start = cursor_;
        while (*cursor_ && *cursor_ != ',')
            ++cursor_;
        const char* end = cursor_;
        while (end > start && static_cast<unsigned char>(end[-1]) <= 32)
            --end;
        field_.AppendBytes(start, static_cast<uint64_t>(end - start));
        if (*cursor_ == ',')
            ++cursor_;
    }
    // Skipping blanks after the comma lets the next call see an opening quote as the field's first
    // character, as in a, "b".
    while (*cursor_ >= 1 && *cursor_ <= 32)
        ++cursor_;
}

uint64_t CopyUntilChar(const char* text, char stop, LStringLongTemplate<char>* out)
{
    out->Clear();
    out->Reserve(260);
    uint64_t n = 0;
    while (text[n] && text[n] != stop)
        ++n;
    out->AppendBytes(text, n);
    return n;
}

void AppendCsvField(LStringLongTemplate<char>* line, const char* text)
{
    if (!line->IsEmpty())
        line->AppendChar(',');
    line->AppendChar('"');
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 1 && c <= 31)
            line->AppendChar(' ');
        else if (c == '"')
            line->Append("\"\"");
        else
            line->AppendChar(static_cast<char>(c));
    }
    line->AppendChar('"');
}

namespace {

// One byte; 0 at the end of the file or on an error.
int ReadOne(int fd, char* c)
{
    ssize_t n;
    do {
        n = read(fd, c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? 1 : 0;
}

} // namespace

LTextLineResult ReadTextLine(LFileHandle& file, std::string& out, size_t maxBytes)
{
    out.clear();
    int fd = file.Descriptor();
    if (fd < 0)
        return LTextLineResult::kEnd;
    bool any = false;
    char c;
    while (ReadOne(fd, &c)) {
        any = true;
        if (c == '\r' || c == '\n') {
            char next;
            // Only the opposite character completes a pair; any other byte is put back for the
            // next call. Two LFs in a row are therefore two lines, the second one empty.
            if (ReadOne(fd, &next) && next != (c == '\r' ? '\n' : '\r'))
                lseek(fd, -1, SEEK_CUR);
            return LTextLineResult::kLine;
        }
        // Tested after the line-end check, so a line of exactly maxBytes still fits: with a limit
        // of 3, "abc" and its LF give kLine, while "abcd" gives kTooLong.
        if (out.size() == maxBytes)
            return LTextLineResult::kTooLong;
        out += c;
    }
    return any ? LTextLineResult::kLine : LTextLineResult::kEnd;
}

bool ReadTextLine(LFileHandle& file, char out[260])
{
    out[0] = '\0';
    int fd = file.Descriptor();
    if (fd < 0)
        return false;
    int kept = 0;
    bool any = false;
    char c;
    while (ReadOne(fd, &c)) {
        any = true;
        if (c == '\r' || c == '\n') {
            char next;
            if (ReadOne(fd, &next) && next != (c == '\r' ? '\n' : '\r'))
                lseek(fd, -1, SEEK_CUR);
            out[kept] = '\0';
            return true;
        }
        // Bytes past the 259th are read and dropped, so the next call starts at the next line and
        // not in the middle of this one.
        if (kept < 259)
            out[kept++] = c;
    }
    out[kept] = '\0';
    return any;
}
