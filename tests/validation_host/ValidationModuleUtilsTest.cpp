/*
 * Checks the lookups between module flags, module names and module file names, and the texts shown
 * for report types and stream ids.
 */
#include "ValidationModuleUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidationModuleUtils, FlagsToNamesAndFileNames)
{
    struct Case {
        uint32_t Flag;
        const char* Name;
        const char* FileName;
    };
    // Flag 0 is the host itself, "Quova", with no file name. Only the exact flag 0x80000 is known,
    // so any other value gives "Unknown", including one that merely contains 0x80000.
    const Case cases[] = {
        {0, "Quova", ""},
        {0x80000, "Sonaris", "Sonaris.qvl"},
        {0x40000, "Unknown", "Unknown"},
        {0x80001, "Unknown", "Unknown"},
        {0x80000000, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flag);
        EXPECT_EQ(GetValidationModuleName(c.Flag), c.Name);
        EXPECT_EQ(GetValidationModuleFileName(c.Flag), c.FileName);
    }
}

TEST(ValidationModuleUtils, NamesToFlags)
{
    struct Case {
        const char* Name;
        uint32_t Flag;
    };
    // The lookup ignores letter case and surrounding whitespace, but not inner spaces or extra
    // characters. "Quova" and "Unknown" give 0, the same as a failed lookup.
    const Case cases[] = {
        {"Sonaris", 0x80000}, {"  sOnArIs\t", 0x80000}, {"Quova", 0}, {"Unknown", 0},
        {"", 0},              {"Sonaris2", 0},          {"Son aris", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetValidationModuleFlag(c.Name), c.Flag);
    }
}

TEST(ValidationModuleUtils, ReportTypeAndStreamTexts)
{
    // Only types 0 to 3 have names; every other value is "Unknown".
    const std::pair<int32_t, const char*> types[] = {
        {-1, "Unknown"}, {0, "None"}, {1, "Info"}, {2, "Warning"}, {3, "Error"}, {4, "Unknown"}};
    for (const auto& [type, name] : types)
        EXPECT_EQ(GetReportTypeName(type), name) << type;

    // A negative id gives an empty text; any other id is its decimal value, up to INT32_MAX.
    const std::pair<int32_t, const char*> streams[] = {
        {-1, ""}, {INT32_MIN, ""}, {0, "0"}, {17, "17"}, {INT32_MAX, "2147483647"}};
    for (const auto& [id, text] : streams)
        EXPECT_EQ(GetStreamIDText(id), text) << id;
}

} // namespace
