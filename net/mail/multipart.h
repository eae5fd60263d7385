#pragma once

// MIME multipart bodies: the header text of one multipart/form-data part with
// the length the whole part takes on the wire (so a sender knows the
// Content-Length before it streams anything), and boundaries that do not
// occur in the content they separate.

#include "core/text/string_long.h"

#include <cstddef>
#include <cstdint>

// One form field. The strings stay the caller's and must live while the body
// is built and sent.
struct LMultipartField
{
    const char* name = nullptr;
    // Text of a text field; path of a file field; the bytes of a data field.
    const char* value = nullptr;
    // Non-zero: value is an in-memory block of this many bytes, sent as a file
    // part named "dummy.dum".
    uint64_t dataLength = 0;
    const char* contentType = nullptr;
    bool isFile = false;
};

// The longest boundary MakeBoundaryUnique makes.
constexpr size_t kMaxBoundaryLength = 70;

// Replaces out with the part's text (for a text field the whole part, value
// and line break included; for data and file parts the header, which the
// sender follows with the bytes and CR LF) and returns the part's length on
// the wire. 0, out untouched, for a null name or value, and for a name,
// content type or file path holding CR, LF or '"' (they would end or forge a
// header line).
uint64_t FormatMultipartPart(const LMultipartField& field, const char* boundary,
                             LStringLongTemplate<char>* out);

// Lengthens boundary with random letters and digits until it no longer
// occurs in the content (searched whole, zero bytes included), keeping it at
// most 70 characters. A boundary of 70 characters or more stays as it is.
void MakeBoundaryUnique(const char* content, size_t contentLength, LStringLongTemplate<char>* boundary);

// Body layout: each part's text, then for data and file parts their bytes
// and CR LF; at the end "--<boundary>--\r\n". Length: the sum of the parts
// plus the boundary's length plus 6.
uint64_t MultipartBodyLength(uint64_t partsLength, const char* boundary);
