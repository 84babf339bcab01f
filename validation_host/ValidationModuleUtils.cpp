/*
 * Maps module flag bits to display names and file names through the ModuleRows table, and maps
 * report types and stream identifiers to display text. Flag 0 stands for the host itself. A flag
 * matches a row only when it equals that row's single bit exactly, so combined flags give
 * "Unknown".
 */
#include "ValidationModuleUtils.h"

#include <array>
#include <cctype>
#include <string_view>

namespace {

struct ModuleRow {
    uint32_t Flag;
    const char* Name;
    const char* FileName;
};

// Only modules this suite ships have rows; other bits of the flag word stay unnamed.
constexpr std::array<ModuleRow, 1> ModuleRows = {{
    {SonarisModuleFlag, "Sonaris", "Sonaris.qvl"},
}};

constexpr const char* HostName = "Quova";
constexpr const char* UnknownText = "Unknown";

// Linear search with exact comparison; returns null when no row has this flag.
const ModuleRow* FindModuleRow(uint32_t Flag)
{
    for (const ModuleRow& row : ModuleRows)
        if (row.Flag == Flag)
            return &row;
    return nullptr;
}

std::string_view TrimBlanks(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string GetValidationModuleName(uint32_t Flag)
{
    if (Flag == 0)
        return HostName;
    const ModuleRow* row = FindModuleRow(Flag);
    return row ? row->Name : UnknownText;
}

uint32_t GetValidationModuleFlag(const std::string& ModuleName)
{
    const std::string_view name = TrimBlanks(ModuleName);
    // The host's own name is looked at first so that it can never be mistaken for a module.
    if (SameTextIgnoringCase(name, HostName))
        return 0;
    // Tries bits 0 to 30 in turn: the shift stops once flag passes 0x40000000, so bit 31 is never
    // tried.
    for (uint32_t flag = 1; flag <= 0x40000000; flag <<= 1) {
        const ModuleRow* row = FindModuleRow(flag);
        if (row && SameTextIgnoringCase(name, row->Name))
            return flag;
    }
    // An unknown name and the host's name both give 0.
    return 0;
}

std::string GetValidationModuleFileName(uint32_t Flag)
{
    // The host has no module file.
    if (Flag == 0)
        return {};
    const ModuleRow* row = FindModuleRow(Flag);
    return row ? row->FileName : UnknownText;
}

std::string GetReportTypeName(int32_t ReportType)
{
    static constexpr std::array<const char*, 4> Names = {"None", "Info", "Warning", "Error"};
    // Rejects negative values and values past the table, e.g. 4 gives "Unknown".
    if (ReportType < 0 || ReportType >= static_cast<int32_t>(Names.size()))
        return UnknownText;
    return Names[static_cast<size_t>(ReportType)];
}

std::string GetStreamIDText(int32_t StreamID)
{
    // -1 gives "", 7 gives "7".
    return StreamID < 0 ? std::string() : std::to_string(StreamID);
}
