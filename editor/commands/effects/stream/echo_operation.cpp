/*
 * Sets up an echo process per stream, clamping the time: 0 becomes 1, 9000 becomes 4000.
 */
#include "editor/commands/effects/stream/echo_operation.h"

#include "effects/processors/delay_echo.h"

#include <algorithm>

void EchoOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    EchoProcess echo;
    echo.gain = int32_t(gain);
    echo.time = std::clamp<int64_t>(timeMs, 1, 4000);
    echo.CreateStream(out, input);
}
