#include "platform/ui/native_height.h"

namespace plat {

namespace {
double (*gNativeHeight)(View*) = nullptr;
}

double NativeHeight(View* control)
{
    return gNativeHeight && control ? gNativeHeight(control) : 0;
}

void SetNativeHeightMeasure(double (*measure)(View* control))
{
    gNativeHeight = measure;
}

} // namespace plat
