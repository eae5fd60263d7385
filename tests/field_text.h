#pragma once

// What the program's model of a text field holds: typed keys reach it after
// the GTK entry shows them, so a test waits for this, not for the entry.
// Included before any X header (X.h's macros clash with the view's names).

#include "platform/ui/text_field.h"

#include <string>

namespace xtest {

// The field's text; "" for a view that is no text field.
inline std::string FieldText(platform::View* field)
{
    auto* f = dynamic_cast<platform::TextField*>(field);
    return f ? f->StringValue() : "";
}

} // namespace xtest
