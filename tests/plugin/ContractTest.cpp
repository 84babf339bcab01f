// The module contract through the built Sonaris.qvl, loaded the way a host loads it.
#include "PluginTestSupport.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace plugin_test;

namespace {

// Each test gets a fresh control object from the loaded module. TearDown releases it unless the
// test released it itself and set the pointer to null.
class ContractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        control_ = module_.NewControl();
        // A failed ASSERT in SetUp keeps the test body from running when the module cannot be
        // loaded.
        ASSERT_NE(control_, nullptr) << "cannot load " << BinDir() << "/Sonaris.qvl";
    }
    void TearDown() override
    {
        if (control_)
            control_->Release();
    }

    LoadedModule module_;
    CapturingSink sink_; // outlives the module object, as a host's sink does
    IQuovaControl* control_ = nullptr;
};

TEST_F(ContractTest, EntryRefusesNullAndMakesIndependentObjects)
{
    // The entry point given a null out-pointer returns -1.
    EXPECT_EQ(module_.Entry()(nullptr), -1);
    IQuovaControl* other = module_.NewControl();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, control_);
    // Release returning 0 shows the second object held a single reference of its own, apart from
    // control_.
    EXPECT_EQ(other->Release(), 0u);
}

TEST_F(ContractTest, FreshObjectAnswersAsAnAudioModuleWithoutFile)
{
    const char16_t* name = nullptr;
    ASSERT_EQ(control_->GetModuleName(&name), S_OK);
    EXPECT_EQ(Utf16ToUtf8(name), "Sonaris");

    struct Query {
        const GUID* iid;
        HRESULT expected;
    };
    const GUID unknownIid = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    for (const Query& q : {Query{&IID_IUnknown, S_OK}, Query{&IID_IQuovaControl, S_OK},
                           Query{&IID_IQuovaVideoControl, S_OK}, Query{&IID_IQuovaReportSet, S_OK},
                           Query{&IID_IQuovaReset, S_OK}, Query{&IID_IQuovaReport, E_NOINTERFACE},
                           Query{&unknownIid, E_NOINTERFACE}}) {
        // A non-null sentinel, so the test can see that a refused query writes null into the
        // out-pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(control_->QueryInterface(*q.iid, &object), q.expected);
        // A successful query adds a reference, which is released here at once.
        if (q.expected == S_OK)
            static_cast<IUnknown*>(object)->Release();
        else
            EXPECT_EQ(object, nullptr);
    }

    IQuovaVideoControl* video = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IQuovaVideoControl, reinterpret_cast<void**>(&video)), S_OK);
    // The sentinel 7 shows the count is set to 0 even though the call returns E_NOTIMPL; the
    // window is likewise set to null.
    uint32_t count = 7;
    EXPECT_EQ(video->GetVideoWindowsCount(&count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);
    IVideoWindow* window = reinterpret_cast<IVideoWindow*>(1);
    EXPECT_EQ(video->GetVideoWindow(0, &window), E_NOTIMPL);
    EXPECT_EQ(window, nullptr);
    IQuovaReset* reset = nullptr;
    ASSERT_EQ(video->QueryInterface(IID_IQuovaReset, reinterpret_cast<void**>(&reset)), S_OK);
    EXPECT_EQ(reset->Reset(), E_NOTIMPL);
    reset->Release();
    video->Release();

    double progress = 42.0;
    // With no file loaded, GetProgress fails but still writes 0. Duration and position fail and
    // leave their out values (77 and 88) untouched.
    EXPECT_EQ(control_->GetProgress(&progress), E_FAIL);
    EXPECT_EQ(progress, 0.0);
    int64_t duration = 77, position = 88;
    EXPECT_EQ(control_->GetMediaDuration(&duration), E_FAIL);
    EXPECT_EQ(control_->GetMediaPosition(&position), E_FAIL);
    EXPECT_EQ(duration, 77);
    EXPECT_EQ(position, 88);
    EXPECT_EQ(control_->Play(), E_FAIL);
    EXPECT_EQ(control_->Stop(), E_FAIL);
    EXPECT_EQ(control_->UnloadFile(), E_FAIL);
}

TEST_F(ContractTest, SinkIsCountedAndANullSinkKeepsThePreviousOne)
{
    CapturingSink sink;
    IQuovaReportSet* reportSet = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IQuovaReportSet, reinterpret_cast<void**>(&reportSet)), S_OK);
    // Setting a sink takes a reference on it. A null sink is refused with E_INVALIDARG, and the
    // run below still writes lines to the earlier sink.
    EXPECT_EQ(reportSet->SetQuovaReport(&sink), S_OK);
    EXPECT_GT(sink.References(), 0u);
    EXPECT_EQ(reportSet->SetQuovaReport(nullptr), E_INVALIDARG);
    reportSet->Release();

    const RunResult r = RunValidation(control_, Fixture("lc_rate_8000_stereo.aac"));
    EXPECT_EQ(r.load, S_OK);
    EXPECT_FALSE(sink.Lines().empty());

    control_->Release();
    control_ = nullptr;
    // Releasing the control gives back every reference it held on the sink. control_ is nulled so
    // TearDown does not release it a second time.
    EXPECT_EQ(sink.References(), 0u);
}

TEST_F(ContractTest, LoadFileRefusals)
{
    // Without a sink the worker cannot report: the load is refused before any line.
    EXPECT_EQ(control_->LoadFile(Utf8ToUtf16(Fixture("lc_rate_8000_stereo.aac")).c_str()), E_FAIL);

    IQuovaReportSet* reportSet = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IQuovaReportSet, reinterpret_cast<void**>(&reportSet)), S_OK);
    ASSERT_EQ(reportSet->SetQuovaReport(&sink_), S_OK);
    reportSet->Release();

    const std::string text = TempDir() + "/not_audio.txt";
    std::ofstream(text) << std::string(100000, 'x');
    const std::string empty = TempDir() + "/empty.aac";
    std::ofstream{empty};
    // A large file of text, an empty file, a missing path and an empty path are each refused, and
    // the sink stays empty, so a refusal writes no line.
    for (const std::string& file : {text, empty, TempDir() + "/missing.aac", std::string()})
        EXPECT_EQ(control_->LoadFile(Utf8ToUtf16(file).c_str()), E_FAIL) << file;
    EXPECT_EQ(control_->LoadFile(nullptr), E_FAIL);
    EXPECT_TRUE(sink_.Lines().empty());
}

TEST_F(ContractTest, StopAfterTheEndAndUnloadTwice)
{
    IQuovaReportSet* reportSet = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IQuovaReportSet, reinterpret_cast<void**>(&reportSet)), S_OK);
    ASSERT_EQ(reportSet->SetQuovaReport(&sink_), S_OK);
    reportSet->Release();

    const RunResult r = RunValidation(control_, Fixture("lc_rate_8000_stereo.aac"));
    EXPECT_EQ(r.load, S_OK);
    EXPECT_EQ(r.play, S_OK);
    EXPECT_EQ(r.stop, S_OK);
    EXPECT_EQ(r.unload, S_OK);
    const std::size_t lines = sink_.Lines().size();
    // RunValidation has already unloaded, so a second unload fails and adds no line; progress
    // afterwards is again 0.
    EXPECT_EQ(control_->UnloadFile(), E_FAIL);
    EXPECT_EQ(sink_.Lines().size(), lines);
    double progress = 1.0;
    EXPECT_EQ(control_->GetProgress(&progress), E_FAIL);
    EXPECT_EQ(progress, 0.0);

    // A second run on the same object.
    EXPECT_EQ(RunValidation(control_, Fixture("lc_rate_8000_stereo.aac")).unload, S_OK);
    // A second run on the same object writes exactly as many lines as the first.
    EXPECT_EQ(sink_.Lines().size(), 2 * lines);
}

} // namespace
