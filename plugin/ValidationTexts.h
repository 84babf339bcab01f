#pragma once
#include <string>
#include <string_view>

// Texts of the plug-in's report lines.

// Local time "HH:MM:SS", two spaces, date "DD.MM.YYYY".
std::string FormatNowText();

// "HH:MM:SS.hh", preceded by "(days)" when there are whole days; "--:--:--:--" for a negative
// duration or one of 359 days or more.
std::string FormatDurationText(double Seconds);

// Every run of two or more spaces becomes one space.
std::string RemoveMultipleSpaces(std::string_view Text);

// 16 upper-case hexadecimal digits.
std::string FormatOffsetHex(int64_t Offset);
