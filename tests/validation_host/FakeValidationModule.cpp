// A scripted validation module for the validation window's tests. Play starts a worker that
// sends the scripted lines and then holds the scripted progress; UnloadFile sends one more line,
// after the window's last poll. The test drives it through the Fake* exports.
#include "QuovaControlInterface.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// C linkage and default visibility keep these names unmangled and exported, so dlsym can find
// them.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The script state is shared by every FakeModule in this library. ScriptLock guards Name, which
// FakeModuleScript writes and GetModuleName reads. The other values are atomics.
std::mutex ScriptLock;
std::u16string Name = u"Sonaris";
std::atomic<double> FinalProgress{100.0};
std::atomic<int> LinesOnPlay{3};
std::atomic<int> Loads{0};
std::atomic<int> Stops{0};
std::atomic<int> Unloads{0};
std::atomic<int> Configures{0};

// Passed as the first argument of every Report call.
constexpr uint32_t ModuleFlag = 0x80000;

// Line i of a run: Info, Warning, Error in turn; the errors name a frame.
std::u16string LineText(int i)
{
    std::u16string text;
    // Every third line (i % 3 == 2) is an error that names a frame. The offset is
    // "0x0000000000000" followed by 100+i. For example, i=2 gives "Corrupted Frame # 2 at Offset
    // 0x0000000000000102", which the form test reads as frame 2 at 0x102.
    const std::string ascii = i % 3 == 2 ? "Corrupted Frame # " + std::to_string(i) + " at Offset 0x0000000000000" +
                                               std::to_string(100 + i) + " : bad"
                                         : "Line " + std::to_string(i);
    // Widening char by char is correct here because the text is ASCII only.
    for (char c : ascii)
        text.push_back(char16_t(c));
    return text;
}

// One object serves three interfaces. The count starts at 0, and GetQuovaControl's AddRef brings
// it to 1.
class FakeModule final : public IQuovaControl, public IQuovaReportSet, public IQuovaReset {
public:
    // IID_IUnknown maps to the IQuovaControl base, so identity queries return the same pointer.
    // Every successful query adds a reference.
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IQuovaControl)
            *object = static_cast<IQuovaControl*>(this);
        else if (iid == IID_IQuovaReportSet)
            *object = static_cast<IQuovaReportSet*>(this);
        else if (iid == IID_IQuovaReset)
            *object = static_cast<IQuovaReset*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs_; }
    // Deletes at zero. The destructor is private, so Release is the only way to destroy the
    // object.
    uint32_t Release() override
    {
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // Copies Name under the lock into a member. The returned pointer stays valid until the next
    // call or the module's end.
    HRESULT GetModuleName(const char16_t** moduleName) override
    {
        std::lock_guard lock(ScriptLock);
        name_ = Name;
        *moduleName = name_.c_str();
        return S_OK;
    }
    // Resets progress so a new run does not start at the previous run's final value.
    HRESULT LoadFile(const char16_t*) override
    {
        ++Loads;
        progress_ = 0.0;
        return S_OK;
    }
    // Joins the worker first, so "Unloaded" always follows every scripted line. The form test
    // expects it as the last row.
    HRESULT UnloadFile() override
    {
        Join();
        ++Unloads;
        Send(REPORT_TYPE_INFO, u"Unloaded");
        return S_OK;
    }
    HRESULT GetMediaDuration(int64_t*) override { return E_NOTIMPL; }
    HRESULT GetMediaPosition(int64_t*) override { return E_NOTIMPL; }
    // Any earlier worker is joined first, because assigning to a joinable std::thread terminates
    // the program.
    HRESULT Play() override
    {
        Join();
        worker_ = std::thread([this] {
            // Read once per run, so a script change during a run does not alter it.
            const int lines = LinesOnPlay;
            for (int i = 0; i < lines; ++i)
                Send(i % 3 + 1, LineText(i));
            // Set only after every line is sent. A poll that sees the final value therefore comes
            // after all the run's lines.
            progress_ = FinalProgress.load();
        });
        return S_OK;
    }
    HRESULT Stop() override
    {
        ++Stops;
        return S_OK;
    }
    HRESULT GetProgress(double* progress) override
    {
        *progress = progress_;
        return S_OK;
    }
    HRESULT Configure(HWND) override
    {
        ++Configures;
        return S_OK;
    }
    // The new sink gets its reference before the old one is released, so passing the current sink
    // again never drops it to zero.
    HRESULT SetQuovaReport(IQuovaReport* report) override
    {
        if (!report)
            return E_INVALIDARG;
        report->AddRef();
        if (sink_)
            sink_->Release();
        sink_ = report;
        return S_OK;
    }
    HRESULT Reset() override { return E_NOTIMPL; }

private:
    // Joins the worker before releasing the sink, so no Send runs against a released sink.
    ~FakeModule()
    {
        Join();
        if (sink_)
            sink_->Release();
    }
    void Join()
    {
        if (worker_.joinable())
            worker_.join();
    }
    // Lines are dropped while no sink is set.
    void Send(int32_t type, const std::u16string& text)
    {
        if (sink_)
            sink_->Report(ModuleFlag, type, text.c_str(), STREAM_ID_WHOLE_FILE);
    }

    std::atomic<uint32_t> refs_{0};
    std::u16string name_;
    std::atomic<double> progress_{0.0};
    IQuovaReport* sink_ = nullptr;
    std::thread worker_;
};

} // namespace

// Returns -1 on a null out pointer. Otherwise the caller receives a new module holding one
// reference.
FAKE_EXPORT HRESULT GetQuovaControl(IQuovaControl** control)
{
    if (!control)
        return -1;
    *control = new FakeModule;
    (*control)->AddRef();
    return S_OK;
}

// Test control: the next module's name, and what the next runs do.
FAKE_EXPORT void FakeModuleScript(const char* name, double finalProgress, int linesOnPlay)
{
    std::lock_guard lock(ScriptLock);
    // name must be non-null and NUL-terminated. Each byte is widened on its own.
    Name.clear();
    for (const char* c = name; *c; ++c)
        Name.push_back(char16_t(*c));
    FinalProgress = finalProgress;
    LinesOnPlay = linesOnPlay;
    // Resets every counter, so FakeModuleCalls counts from this script on.
    Loads = Stops = Unloads = Configures = 0;
}

// Loads, Stops, Unloads and Configures since the last script, in that order.
FAKE_EXPORT int FakeModuleCalls(int which)
{
    // which is 0 to 3 in the order listed. Any other value gives -1.
    const std::atomic<int>* counters[] = {&Loads, &Stops, &Unloads, &Configures};
    return which >= 0 && which < 4 ? counters[which]->load() : -1;
}
