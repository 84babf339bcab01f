// The host's binding of one module file.
#include "LogDebugMessage.h"
#include "PluginTestSupport.h"
#include "TValidationModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace plugin_test;

namespace {

TEST(ValidationModule, BindsTheModuleAndRefusesOtherFiles)
{
    std::mutex lock;
    std::vector<std::string> log;
    // The hook collects every debug line so each refusal can be matched against the one diagnostic
    // it should produce; the mutex guards the vector in case a line comes from another thread.
    SetDebugLogHook([&](std::string_view line) {
        std::lock_guard guard(lock);
        log.emplace_back(line);
    });
    CapturingSink sink;
    const struct {
        std::string file;
        const char* line; // the diagnostic line, or null
    } refusals[] = {
        {BinDir() + "/NoSuchModule.qvl", nullptr},
        {Fixture("junk_between.aac"),
         "Error in TValidationModule.LoadValidationModule - error loading validation module library."},
        {BinDir() + "/libcv_meliora.so",
         "Error in TValidationModule.LoadValidationModule - error retrieving GetQuovaControl function."},
    };
    // Each file gets a fresh binding and a cleared log, so a line that is found belongs to that
    // file alone. A file that does not exist must fail without writing any diagnostic.
    for (const auto& r : refusals) {
        log.clear();
        TValidationModule module(&sink);
        EXPECT_FALSE(module.LoadValidationModule(r.file)) << r.file;
        EXPECT_EQ(module.QuovaControl(), nullptr);
        if (r.line) {
            EXPECT_NE(std::find(log.begin(), log.end(), r.line), log.end()) << r.file;
        } else {
            EXPECT_TRUE(log.empty()) << r.file;
        }
    }
    // Clearing the hook stops later debug lines from landing in log, which is checked only for the
    // refusals.
    SetDebugLogHook({});

    {
        TValidationModule module(&sink);
        ASSERT_TRUE(module.LoadValidationModule(BinDir() + "/Sonaris.qvl"));
        EXPECT_EQ(module.ValidationModuleName(), "Sonaris");
        ASSERT_NE(module.QuovaControl(), nullptr);
        ASSERT_NE(module.QuovaReset(), nullptr);
        EXPECT_EQ(module.QuovaReset()->Reset(), E_NOTIMPL);
        EXPECT_GE(sink.References(), 2u); // the binding's and the module's
        EXPECT_EQ(RunValidation(module.QuovaControl(), Fixture("lc_rate_8000_stereo.aac")).unload, S_OK);
        EXPECT_FALSE(sink.Lines().empty());
        // Unloading must clear the control pointer and drop the sink's references to zero, so the
        // binding and the module have each released what they took.
        EXPECT_TRUE(module.UnloadValidationModule());
        EXPECT_EQ(module.QuovaControl(), nullptr);
        EXPECT_EQ(sink.References(), 0u);
    }
}

} // namespace
