/*
 * Sets the starting values, which the caller may overwrite before the run.
 */
#include "editor/commands/effects/stream/phaser_operation.h"

PhaserOperation::PhaserOperation()
{
    process.delay_ms = 5;
    process.gain_percent = 100;
    process.frequency = 0.0;
    process.depth_percent = 0;
}
