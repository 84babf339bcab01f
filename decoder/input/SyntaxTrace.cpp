/*
 * Builds trace display text: indexed names such as "name[3][1]" and space-separated decimal lists
 * of byte values.
 */
#include "input/SyntaxTrace.h"

namespace syntax_trace {

std::string indexed(std::string_view name, int index, int second)
{
    std::string text(name);
    text += '[' + std::to_string(index) + ']';
    // A negative second index adds no second bracket.
    if (second >= 0) text += '[' + std::to_string(second) + ']';
    return text;
}

std::string value_list(const uint8_t* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += std::to_string(values[i]);
    }
    return text;
}

} // namespace syntax_trace
