/*
 * Helpers for the decoder I/O tests. They read fixture files into byte vectors, and provide a
 * lookup callback that hands the library err_printf and inf_printf replacements, which store each
 * formatted text in Messages.
 */
#include "IoTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace iotest {

// Shared by every stream opened with capturing_lookup, so tests call Messages::clear before each
// run.
std::vector<std::string> Messages::errors;
std::vector<std::string> Messages::infos;

void Messages::clear()
{
    errors.clear();
    infos.clear();
}

std::vector<uint8_t> read_file(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, which the tests catch with
    // ASSERT_FALSE(empty()).
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> fixture(const std::string& name)
{
    return read_file(std::string(FRAMESCOPE_FIXTURES) + "/decoder/" + name);
}

namespace {

std::string format_message(const char* format, va_list args)
{
    // Texts longer than 511 characters are cut by vsnprintf.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

int capture_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Messages::errors.push_back(format_message(format, args));
    va_end(args);
    return 0;
}

int capture_info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Messages::infos.push_back(format_message(format, args));
    va_end(args);
    return 0;
}

// Any name other than these two returns nullptr.
void* lookup(const char* name)
{
    if (std::strcmp(name, "err_printf") == 0) {
        return reinterpret_cast<void*>(&capture_error);
    }
    if (std::strcmp(name, "inf_printf") == 0) {
        return reinterpret_cast<void*>(&capture_info);
    }
    return nullptr;
}

} // namespace

lookup_callback capturing_lookup()
{
    return &lookup;
}

} // namespace iotest
