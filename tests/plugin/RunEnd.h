#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace plugin_test {

// The contract tells a host of a run's end only through the progress, so it is polled. A run that
// does not reach 100 % within the bound fails the test, naming the file and the progress reached.
template <typename Control>
bool WaitForRunEnd(Control* control, const std::string& file, std::chrono::seconds bound)
{
    const auto limit = std::chrono::steady_clock::now() + bound;
    double progress = 0.0;
    for (;;) {
        control->GetProgress(&progress);
        if (std::fabs(progress - 100.0) < 0.01)
            return true;
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the run over " << file << " did not reach 100 % within " << bound.count() << " s (at "
                          << progress << " %)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace plugin_test
