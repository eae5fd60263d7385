#pragma once

// Once-per-process variant answers of the status items and the command bar
// ("WOJb"; more than 5 runs since the install; theme 26 with "M14h").
bool IsKeyDetectionVariantOn();
bool IsExperiencedUser();
bool IsSplitHintVariantOn();
// Tests: forgets those answers.
void ResetStatusVariantCaches();
