/*
 * Layout asks two installable measuring functions for a control's least size; a query gives 0
 * while its function is unset or the control is null, so 0 means unknown.
 */
#include "platform/ui/native_height.h"

namespace platform {

namespace {
double (*gNativeHeight)(View*) = nullptr;
double (*gNativeWidth)(View*) = nullptr;
} // namespace

double NativeHeight(View* control)
{
    return gNativeHeight && control ? gNativeHeight(control) : 0;
}

void SetNativeHeightMeasure(double (*measure)(View* control))
{
    gNativeHeight = measure;
}

double NativeWidth(View* control)
{
    return gNativeWidth && control ? gNativeWidth(control) : 0;
}

void SetNativeWidthMeasure(double (*measure)(View* control))
{
    gNativeWidth = measure;
}

} // namespace platform
