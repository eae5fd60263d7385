#pragma once

// The maker's suite as the launcher shows it: one row per program and one
// per task a program is used for. Both tables end with an all-null row.

#include <cstdint>

struct RelatedProgramInfo
{
    const char* key;         // also its key in the shell's program-name table
    const char* displayName; // on the tile and in tool tips
    const char* setupId;
    const char* webFolder; // a leading '+': on the second web host, '+' not part of it
    int32_t iconId;
    const char* description;
};

struct RelatedTaskInfo
{
    const char* category;
    const char* programKey;
    const char* text;
    const void* reserved; // always null
};

constexpr int kRelatedProgramCount = 34;
constexpr int kRelatedTaskCount = 69;

extern const RelatedProgramInfo kRelatedPrograms[kRelatedProgramCount + 1];
extern const RelatedTaskInfo kRelatedTasks[kRelatedTaskCount + 1];

// The running program's own key and the dictation program's.
constexpr const char* kOwnProgramKey = "Klangor";
constexpr const char* kDictationProgramKey = "dictation";
