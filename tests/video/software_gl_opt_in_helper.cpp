#include "image/processing/software_gl_fixture.h"

namespace {
// The accelerator is looked for once per process, by whichever test asks
// first: the encoding tests' solid-colour frames ask as the pipeline suites
// do. Opting every process of these programs in at start-up gives all of
// them the same road, alone or run whole; the run that refuses the software
// renderer (KLANGOR_GL_ALLOW_SOFTWARE=0) keeps its refusal.
const bool kOptedIn = [] {
    if (!WithoutSoftwareOptIn())
        OptInToSoftwareRenderer();
    return true;
}();
} // namespace
