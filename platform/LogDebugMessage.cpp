/*
 * Sends every diagnostic line to one sink: an installed hook first, else stderr when
 * FRAMESCOPE_DEBUG is exactly "1", else syslog. The hook is replaced and called under the same
 * mutex, so a line never reaches a hook while it is being swapped.
 */
#include "LogDebugMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <syslog.h>

namespace {

std::mutex& HookMutex()
{
    static std::mutex m;
    return m;
}

DebugLogHook& Hook()
{
    static DebugLogHook hook;
    return hook;
}

bool DebugToStderr()
{
    // Read once on first use, so later changes to FRAMESCOPE_DEBUG have no effect.
    static const bool on = [] {
        const char* v = std::getenv("FRAMESCOPE_DEBUG");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

} // namespace

void LogDebugMessage(std::string_view line)
{
    {
        std::lock_guard lock(HookMutex());
        if (Hook()) {
            Hook()(line);
            return;
        }
    }
    if (DebugToStderr()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (line.empty() || line.back() != '\n')
            std::fputc('\n', stderr);
        return;
    }
    // The %.*s format limits the text to size bytes, because a string_view need not end in NUL.
    syslog(LOG_USER | LOG_DEBUG, "%.*s", static_cast<int>(line.size()), line.data());
}

DebugLogHook SetDebugLogHook(DebugLogHook hook)
{
    std::lock_guard lock(HookMutex());
    DebugLogHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

extern "C" void framescope_log_debug(const char* line)
{
    LogDebugMessage(line ? std::string_view(line) : std::string_view());
}
