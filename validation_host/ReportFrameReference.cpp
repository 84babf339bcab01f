#include "ReportFrameReference.h"

#include <cctype>

namespace {

// Digits right after Key (in the given base); false when Key is absent or no digit follows.
bool NumberAfter(const std::string& Text, const std::string& Key, int Base, int64_t& Value)
{
    const std::size_t at = Text.find(Key);
    if (at == std::string::npos)
        return false;
    std::size_t p = at + Key.size();
    const std::size_t first = p;
    uint64_t value = 0;
    for (; p < Text.size(); ++p) {
        const unsigned char c = static_cast<unsigned char>(Text[p]);
        int digit;
        if (std::isdigit(c))
            digit = c - '0';
        else if (Base == 16 && std::isxdigit(c))
            digit = std::toupper(c) - 'A' + 10;
        else
            break;
        if (value > (uint64_t(INT64_MAX) - uint64_t(digit)) / uint64_t(Base))
            return false; // no file offset or frame index is that large
        value = value * uint64_t(Base) + uint64_t(digit);
    }
    if (p == first)
        return false;
    Value = int64_t(value);
    return true;
}

} // namespace

bool ParseReportFrameReference(const std::string& ReportMessage, TReportFrameReference& Reference)
{
    TReportFrameReference found;
    if (!NumberAfter(ReportMessage, "Frame # ", 10, found.Index))
        return false;
    if (!NumberAfter(ReportMessage, "Offset 0x", 16, found.Offset))
        found.Offset = -1;
    Reference = found;
    return true;
}
