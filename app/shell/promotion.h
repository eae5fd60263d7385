#pragma once

// The main window's pending promotion and the related-programs launcher:
// the promotion layer fills the record and installs the launcher; the
// application commands 810-813 and 98 act on them.

#include <cstdint>
#include <functional>
#include <string>

class LWindow;

struct PendingPromotion
{
    struct Link
    {
        std::string text; // empty: no link
        std::function<void()> action;
    };
    struct Range
    {
        int32_t low = 0, high = 2147483647;
    };

    bool pending = false;
    uint32_t kind = 0;
    Range ranges[4];
    std::string text;
    Link links[2];

    // Kind 0, 1 or 2; no range upside down; a text; a second link only
    // together with a first.
    bool IsValid() const;
    void Clear();
};

// The one pending promotion of the process (main thread).
PendingPromotion& GetPendingPromotion();

// What dismissing a promotion does (the promotion layer's); null: nothing.
void SetPromotionDismissHandler(void (*dismiss)());
void DismissPromotion();

// Runs the related-programs launcher modally over the owner (null: without
// one); until the launcher exists nothing is shown.
void SetRelatedProgramsLauncher(void (*launcher)(LWindow* owner));
void RunRelatedProgramsLauncher(LWindow* owner);
