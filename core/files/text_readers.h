#pragma once

// Small sequential readers: a command-line tokenizer, a reader and a writer of
// comma-separated fields, and a line reader straight on a descriptor. They
// never report errors beyond "nothing more".

#include "core/text/string_long.h"

#include <cstddef>
#include <cstdint>
#include <string>

class LFileHandle;

class LCommandLineTokenizer
{
public:
    explicit LCommandLineTokenizer(const char* commandLine) : cursor_(commandLine) {}
    // The next argument into Token(); false when it is empty. Double quotes
    // group, a backslash before a space gives a space.
    bool Next();
    const char* Token() const { return token_.Text(); }

private:
    const char* cursor_;
    LStringLongTemplate<char> token_;
};

class LCsvParser
{
public:
    // A null line reads as an empty one.
    explicit LCsvParser(const char* line = nullptr) : cursor_(line ? line : "") {}
    // Starts over on the text (null counts as empty): the bytes below 33 at
    // its start are skipped and the first field is read.
    void Begin(const char* text);
    // The next field into Field(); at the end of the line the field is empty and
    // AtEnd() is set.
    void NextField();
    const char* Field() const { return field_.Text(); }
    bool AtEnd() const { return atEnd_; }

private:
    const char* cursor_;
    LStringLongTemplate<char> field_;
    bool atEnd_ = false;
};

// Copies text up to stop (or the end) into out; returns the bytes copied.
uint64_t CopyUntilChar(const char* text, char stop, LStringLongTemplate<char>* out);
// Appends one quoted field (control bytes become spaces, quotes are doubled),
// after a comma unless the line is empty.
void AppendCsvField(LStringLongTemplate<char>* line, const char* text);

// One line read byte by byte into out[260] (259 bytes kept): CR or LF ends it,
// and the other one of a CR LF or LF CR pair is consumed too. True when a line
// end was found or bytes were read.
bool ReadTextLine(LFileHandle& file, char out[260]);
// The same, keeping the whole line, for lines that name files (a cut name
// would name another file), up to maxBytes: a longer line is refused with
// kTooLong, out holding its first maxBytes bytes. The rest of that line is
// not read, since it may never end (a device, a damaged list), so the caller
// stops there.
enum class LTextLineResult
{
    kLine,
    kEnd,
    kTooLong,
};
LTextLineResult ReadTextLine(LFileHandle& file, std::string& out, size_t maxBytes);
