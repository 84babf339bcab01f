#pragma once
#include <string>

// The folder the plug-in loads the engine and the demultiplexer libraries from: that of the
// executable that loaded it, ending in "/". A host that does not live beside those libraries
// (a test program) names their folder in the environment variable FRAMESCOPE_BIN_DIR.
std::string HostProgramFolder();
