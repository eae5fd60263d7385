#pragma once

// Looking up a member of a JSON object the way server answers are read: a
// missing value or member is no member, never an error.

#include "core/formats/json_document.h"

// The named member's value; null when value is null or has no such member.
const LJsonValue* JsonMember(const LJsonValue* value, const char* name);
// The named member's text when it is a string, else null.
const LStringLongTemplate<char>* JsonStringMember(const LJsonValue* value, const char* name);
// The same as text: "" when it is missing or not a string.
const char* JsonStringText(const LJsonValue* value, const char* name);
