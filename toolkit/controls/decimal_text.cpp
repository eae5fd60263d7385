#include "toolkit/controls/decimal_text.h"

#include "core/text/number_text.h"

bool ParseDecimalAnyPoint(const char* text, double* out)
{
    // The core fallback already rewrites '.' as the locale's separator.
    return StringToDoubleLocale(text, out);
}
