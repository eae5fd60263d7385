#pragma once

// The value rows shared by the equaliser shapes' option dialogs and the
// chain panels' filter settings windows: each row is a numeric input with its
// label, settings key, default, range and step. Its stepper has the input's
// id plus one, and setting the input from code reports that id: both count
// as a change of the input.

#include <cstdint>

class LLayoutWindow;
class LWindow;

struct EQOptionRow
{
    int32_t input;
    int32_t label;
    const char* key;
    int32_t def;
    int32_t min, max, step; // a max below min leaves the builder's range
};

struct EQOptionForm
{
    const EQOptionRow* rows = nullptr;
    int count = 0;
    int32_t reset = 0; // the Reset Defaults button
    double labelChars = 23;
    int weight = 60;        // stretch of each row's table, in hundredths
    double resetChars = 19; // 0: as wide as its text
};

// Range and step of every input.
void PrepareOptionInputs(LWindow* window, const EQOptionForm& form);
// The row whose input (or stepper) sent command; -1 for any other.
int FindOptionRow(const EQOptionForm& form, int command);
// Every input's value, clamped to its range.
void ReadOptionInputs(LWindow* window, const EQOptionForm& form, int32_t* values);
void SetOptionInputs(LWindow* window, const EQOptionForm& form, const int32_t* values);
// The rows, the Reset Defaults button between spacers and the standard
// buttons, inset by 2 C and 0.94 L.
void LayOutOptionForm(LLayoutWindow* window, const EQOptionForm& form);
