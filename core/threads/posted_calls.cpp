#include "core/threads/posted_calls.h"

#include "core/threads/task_context.h"

#include <cstring>

void ReplayPostedCall(LTaskContext* target, uint32_t code, const void* data, uint64_t lengthOrValue)
{
    if (!target)
        return;
    switch (code) {
    case kPostedShowMessage:
        if (data && lengthOrValue > 0 && static_cast<const char*>(data)[lengthOrValue - 1] == '\0')
            target->ShowMessage(static_cast<const char*>(data));
        break;
    case kPostedStatusText:
        if (data && lengthOrValue == sizeof(LPostedStatusText)) {
            LPostedStatusText record;
            std::memcpy(&record, data, sizeof record);
            record.text[sizeof record.text - 1] = '\0';
            target->SetStatusText(record.text, record.line);
        }
        break;
    case kPostedProgress:
        if (data && lengthOrValue == sizeof(double)) {
            double fraction;
            std::memcpy(&fraction, data, sizeof fraction);
            target->SetProgress(fraction);
        }
        break;
    case kPostedBeginIndeterminate:
        target->BeginIndeterminateProgress();
        break;
    case kPostedEndIndeterminate:
        target->EndIndeterminateProgress();
        break;
    default:
        break;
    }
}
