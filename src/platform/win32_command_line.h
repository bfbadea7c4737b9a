// The command tail within a Windows command line.
//
// Kept free of the system's headers, so that the rule is tested on every
// build, not only on Windows.
#pragma once

#include "platform/platform.h"

namespace ruv {

// The text after the program's name in the command line that the system
// hands the process (GetCommandLineA), with no quote processing, cut to 127
// characters. The name ends as the system's own parser ends it: a name that
// opens with a double quote at its closing quote, any other at its first
// blank or TAB. The one blank or TAB that ends the name is not part of the
// tail. The tail points into the command line.
CommandTail CommandTailOf(const char* commandLine);

}  // namespace ruv
