#pragma once
#include <cstdint>
#include <string>

// Module identifiers are single bits of a 32-bit flag word; these routines turn them into the
// texts the validation window, the plug-in and the report writers show.

// The flag of this suite's own module, Sonaris (the AAC validation).
inline constexpr uint32_t SonarisModuleFlag = 0x00080000;

// Flag 0 gives "Quova"; any flag without a row gives "Unknown".
std::string GetValidationModuleName(uint32_t Flag);

// Display name back to its flag, ignoring case and leading and trailing blanks; 0 when unknown.
uint32_t GetValidationModuleFlag(const std::string& ModuleName);

// Flag 0 gives the empty text; any flag without a row gives "Unknown".
std::string GetValidationModuleFileName(uint32_t Flag);

// 0 "None", 1 "Info", 2 "Warning", 3 "Error", anything else "Unknown".
std::string GetReportTypeName(int32_t ReportType);

// A negative stream identifier (the file as a whole) gives the empty text.
std::string GetStreamIDText(int32_t StreamID);
