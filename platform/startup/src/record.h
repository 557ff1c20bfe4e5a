#pragma once
// The recorder: the program runs on the virtual clock, as fast as the machine
// allows, and what its screen shows is written as an animation.

#include <string>

#include "startup/options.h"
#include "startup/program.h"

namespace startup {

// Runs the program (through run, which calls its WinMain) for options.seconds of virtual time and
// writes the recording; the program's status, or 1 (with one line on standard error) when the
// input script or the output cannot be used.
int record(const Options& options, const ProgramInfo& program, int (*run)());

} // namespace startup
