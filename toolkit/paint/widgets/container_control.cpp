/*
 * Adds control behaviour to a container by passing itself to the shared helpers as both the view
 * and the field record.
 */
#include "toolkit/paint/widgets/container_control.h"

using namespace viewmsg;

LViewContainerControl::LViewContainerControl(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewContainer(parent, id)
{
    InitControlFields(*this, *this, rect);
}

void LViewContainerControl::OnCreate()
{
    SetControlFontSize(*this, *this);
}

bool LViewContainerControl::ContainerShowsCues() const
{
    return ParentShowsCues(*this);
}

uint32_t LViewContainerControl::HandleClickMessage(LTypedValue& m)
{
    return HandleControlClick(*this, *this, m);
}

uint32_t LViewContainerControl::OnInput(LTypedValue& m)
{
    // The result is dropped on purpose of order: children still get the message after the click
    // logic has handled it.
    HandleClickMessage(m);
    return LViewContainer::OnInput(m);
}

uint32_t LViewContainerControl::HandleEvent(LTypedValue& m)
{
    uint32_t r = HandleControlMessage(*this, *this, m);
    // A payload error also stops here; only kNotHandled reaches the container.
    return r != kNotHandled ? r : LViewContainer::HandleEvent(m);
}
