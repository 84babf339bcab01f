#pragma once
#include "meliora.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iotest {

std::vector<uint8_t> read_file(const std::string& path);
std::vector<uint8_t> fixture(const std::string& name);

// Messages the library passed to its callbacks, through a lookup given to the stream.
struct Messages {
    static std::vector<std::string> errors;
    static std::vector<std::string> infos;
    static void clear();
};
lookup_callback capturing_lookup();

} // namespace iotest
