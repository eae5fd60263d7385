#pragma once

// The main window's promotion tests. Each is a predicate: the programs and
// pages they would recommend have no Linux form, so nothing is shown from
// them (see related_programs.h); what callers decide from them stays.

#include <cstdint>

// "Settings"/"Runs" at which the multitrack program is suggested after a mix
// or a save: 0, 7, 14, ..., 70.
bool IsSiblingSuggestionRun(int32_t runs);

// The batch converter is due to be recommended: the variant pair
// "KLANGORPrombtchv2on"/"KLANGORPrombtchv2off" (drawn once a process) is on
// and "Settings"/"BatchPromotion" is empty or "0".
bool IsBatchPromotionDue();
// Tests: forget the drawn variant.
void ResetBatchPromotionVariantForTesting();
