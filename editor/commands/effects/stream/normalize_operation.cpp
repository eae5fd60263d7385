/*
 * Measures and scales through a job whose stream starts as the input.
 */
#include "editor/commands/effects/stream/normalize_operation.h"

void NormalizeOperation::WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input)
{
    NormalizeJob job;
    // Assigns just the settings base of the job; its other fields keep their initial values.
    static_cast<NormalizeSettings&>(job) = settings;
    out = input;
    job.stream = &out;
    if (NormalizeStream(task, &job) != 0)
        out.Reset(); // cancelled or not measurable: nothing to render
}
