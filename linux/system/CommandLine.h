#pragma once

// The Windows command-line rules moved to the run time, which both platforms' process starts
// share; this path stays for the code that includes it.
#include "runtime/CommandLine.h"
