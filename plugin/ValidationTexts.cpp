/*
 * Formats parts of report-line text: the current local time, durations, collapsed spaces and
 * fixed-width hexadecimal offsets.
 */
#include "ValidationTexts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

std::string FormatNowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d  %.2d.%.2d.%.4d", local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

std::string FormatDurationText(double Seconds)
{
    constexpr double Limit = 359.0 * 86400.0;
    // The negated test is also true for NaN, which therefore gets the placeholder.
    if (!(Seconds >= 0.0) || Seconds >= Limit)
        return "--:--:--:--";
    int64_t whole = int64_t(Seconds);
    // E.g. 59.996 s rounds to 100 hundredths, which the carry below turns into 60 whole seconds,
    // shown as "00:01:00.00".
    int64_t hundredths = int64_t(std::nearbyint((Seconds - double(whole)) * 100.0));
    // A fraction that rounds up to a whole second carries through minutes, hours and days.
    if (hundredths >= 100) {
        hundredths = 0;
        ++whole;
    }
    const int64_t days = whole / 86400;
    const int64_t hours = whole % 86400 / 3600;
    const int64_t minutes = whole % 3600 / 60;
    const int64_t seconds = whole % 60;
    char text[64];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld.%.2lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds),
                  static_cast<long long>(hundredths));
    // E.g. 90000 s gives "(1)01:00:00.00".
    if (days > 0)
        return "(" + std::to_string(days) + ")" + text;
    return text;
}

std::string RemoveMultipleSpaces(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (char c : Text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out.push_back(c);
    return out;
}

std::string FormatOffsetHex(int64_t Offset)
{
    char text[24];
    // A negative offset prints in two's complement, e.g. -1 gives sixteen F digits.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(Offset));
    return text;
}
