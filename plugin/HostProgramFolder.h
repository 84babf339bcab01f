#pragma once
#include <string>

// The folder the plug-in loads the engine and the demultiplexer libraries from: the library
// folder of the executable that loaded it (LibraryFolder), ending in "/". A host that does not live beside those libraries
// (a test program) names their folder in the environment variable FRAMESCOPE_BIN_DIR.
std::string HostProgramFolder();
