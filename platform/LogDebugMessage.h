#pragma once
#include <functional>
#include <string>
#include <string_view>

// The one diagnostic sink of the suite: the system log at debug priority, or stderr when
// FRAMESCOPE_DEBUG=1. Lines keep their exact text, prefixes and line ends included.
void LogDebugMessage(std::string_view line);

// Tests capture lines here; an empty function restores the normal sink. Returns the previous hook.
using DebugLogHook = std::function<void(std::string_view)>;
DebugLogHook SetDebugLogHook(DebugLogHook hook);

// C entry for the shared libraries that must not share C++ types with their host.
extern "C" void framescope_log_debug(const char* line);
