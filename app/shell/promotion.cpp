#include "app/shell/promotion.h"

namespace {

void (*gDismiss)() = nullptr;
void (*gLauncher)(LWindow*) = nullptr;

} // namespace

bool PendingPromotion::IsValid() const
{
    if (kind > 2 || text.empty())
        return false;
    for (const Range& r : ranges)
        if (r.low > r.high)
            return false;
    return links[1].text.empty() || !links[0].text.empty();
}

void PendingPromotion::Clear()
{
    *this = PendingPromotion();
}

PendingPromotion& GetPendingPromotion()
{
    static PendingPromotion promotion;
    return promotion;
}

void SetPromotionDismissHandler(void (*dismiss)())
{
    gDismiss = dismiss;
}

void DismissPromotion()
{
    if (gDismiss)
        gDismiss();
}

void SetRelatedProgramsLauncher(void (*launcher)(LWindow* owner))
{
    gLauncher = launcher;
}

void RunRelatedProgramsLauncher(LWindow* owner)
{
    if (gLauncher)
        gLauncher(owner);
}
