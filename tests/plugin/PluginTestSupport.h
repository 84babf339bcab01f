#pragma once
#include "DynamicLibrary.h"
#include "QuovaControlInterface.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plugin_test {

struct Line {
    uint32_t Module;
    int32_t Type;
    std::string Message;
    int32_t Stream;
    bool operator==(const Line&) const = default;
};

// A host's report sink that keeps every line.
class CapturingSink final : public IQuovaReport {
public:
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override { return --refs_; }
    HRESULT Report(uint32_t module, int32_t reportType, const char16_t* reportMessage, int32_t streamID) override;

    std::vector<Line> Lines();
    // The lines without the start and finish lines, whose text holds the time of day.
    std::vector<Line> TimelessLines();
    uint32_t References() const { return refs_; }

private:
    std::mutex lock_;
    std::vector<Line> lines_;
    uint32_t refs_ = 0;
};

// The built module, loaded the way a host loads it.
class LoadedModule {
public:
    LoadedModule();
    IQuovaControl* NewControl(); // a fresh module object, or null
    GetQuovaControlFunc Entry() const { return entry_; }

private:
    DynamicLibrary library_;
    GetQuovaControlFunc entry_ = nullptr;
};

std::string Fixture(const std::string& name);
std::string BinDir();
std::string TempDir(); // one per test process, removed at exit

// Runs a whole validation through the contract: LoadFile, Play, progress poll, Stop, UnloadFile.
struct RunResult {
    HRESULT load = 0, play = 0, stop = 0, unload = 0;
};
RunResult RunValidation(IQuovaControl* control, const std::string& file);

// One ADTS frame size per frame, walking the headers the way the frame mapper does.
std::vector<int32_t> FrameSizes(const std::string& file, int32_t& samplingFrequency);

} // namespace plugin_test
