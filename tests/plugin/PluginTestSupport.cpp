/*
 * Shared helpers for the plug-in tests. At static initialization, a process-wide setup points
 * XDG_CONFIG_HOME at a fresh temporary folder and gives FRAMESCOPE_BIN_DIR a default, so the
 * module reads neither before they are set. CapturingSink collects report lines under a mutex.
 * LoadedModule looks up the built module's entry point the way a host would. RunValidation drives
 * one file through LoadFile, Play, a progress wait, Stop and UnloadFile, while FrameSizes walks
 * the ADTS headers on its own to give tests an expected frame list.
 */
#include "PluginTestSupport.h"

#include "RunEnd.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace plugin_test {

namespace {

// Settings of the module under test go to a private folder, and the module finds the engine in
// the build's bin folder, before anything reads either.
struct ProcessSetup {
    std::string temp;
    ProcessSetup()
    {
        char pattern[] = "/tmp/framescope-plugin-XXXXXX";
        // If mkdtemp fails, temp stays empty and the settings root becomes "/config".
        if (const char* dir = mkdtemp(pattern))
            temp = dir;
        setenv("XDG_CONFIG_HOME", (temp + "/config").c_str(), 1);
        // Overwrite flag 0 keeps a FRAMESCOPE_BIN_DIR the environment already sets.
        setenv("FRAMESCOPE_BIN_DIR", FRAMESCOPE_BIN_DIR, 0);
    }
    ~ProcessSetup()
    {
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
    }
};

ProcessSetup& Setup()
{
    // Function-local static: built on the first call, destroyed at process exit, and its
    // destructor removes the folder.
    static ProcessSetup setup;
    return setup;
}

// A namespace-scope initializer that calls Setup() during static initialization, before main and
// any test.
[[maybe_unused]] const bool setupDone = (Setup(), true);

} // namespace

HRESULT CapturingSink::QueryInterface(const GUID& iid, void** object)
{
    // Only IUnknown and the report interface are answered. A successful lookup takes a reference,
    // which References() shows.
    if (iid == IID_IUnknown || iid == IID_IQuovaReport) {
        *object = static_cast<IQuovaReport*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CapturingSink::Report(uint32_t module, int32_t reportType, const char16_t* reportMessage, int32_t streamID)
{
    // Lines are appended and copied under one mutex, so Report and Lines may run on different
    // threads.
    std::lock_guard lock(lock_);
    lines_.push_back({module, reportType, Utf16ToUtf8(reportMessage), streamID});
    return S_OK;
}

std::vector<Line> CapturingSink::Lines()
{
    std::lock_guard lock(lock_);
    return lines_;
}

std::vector<Line> CapturingSink::TimelessLines()
{
    std::vector<Line> out;
    for (const Line& line : Lines())
        if (line.Message.rfind("[101] ", 0) != 0 && line.Message.rfind("[108] ", 0) != 0)
            out.push_back(line);
    return out;
}

LoadedModule::LoadedModule()
{
    // If the library does not load, entry_ stays null and NewControl returns null.
    if (library_.Load(BinDir() + "/Sonaris.qvl"))
        entry_ = library_.Function<GetQuovaControlFunc>(kGetQuovaControlName);
}

IQuovaControl* LoadedModule::NewControl()
{
    IQuovaControl* control = nullptr;
    // A nonzero answer from the entry point counts as failure, whatever it wrote to control.
    if (!entry_ || entry_(&control) != 0)
        return nullptr;
    return control;
}

std::string Fixture(const std::string& name)
{
    return std::string(FRAMESCOPE_FIXTURES) + "/plugin/" + name;
}

std::string BinDir()
{
    return FRAMESCOPE_BIN_DIR;
}

std::string TempDir()
{
    return Setup().temp;
}

RunResult RunValidation(IQuovaControl* control, const std::string& file)
{
    RunResult r;
    const std::u16string name = Utf8ToUtf16(file);
    r.load = control->LoadFile(name.c_str());
    // After a failed LoadFile, play, stop and unload keep their initial 0, the value of S_OK.
    if (r.load != S_OK)
        return r;
    r.play = control->Play();
    // Stop and UnloadFile run even when Play failed. The wait's result is ignored because a
    // timeout already records its own test failure.
    if (r.play == S_OK)
        WaitForRunEnd(control, file, std::chrono::seconds(120));
    r.stop = control->Stop();
    r.unload = control->UnloadFile();
    return r;
}

std::vector<int32_t> FrameSizes(const std::string& file, int32_t& samplingFrequency)
{
    static constexpr int32_t Frequencies[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                              22050, 16000, 12000, 11025, 8000,  7350};
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int32_t> sizes;
    samplingFrequency = 0;
    int32_t index = -1;
    std::size_t p = 0;
    // Seven bytes is the ADTS fixed header, so a candidate needs seven bytes left.
    while (p + 7 <= data.size()) {
        const uint8_t* h = &data[p];
        const int32_t sfi = (h[2] >> 2) & 0xF;
        // frame_length is 13 bits over bytes 3..5: the low 2 bits of byte 3, all of byte 4 and the
        // top 3 of byte 5. Bytes 0x00, 0x2E, 0x20 give 0 | 368 | 1 = 369.
        const int32_t length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        // The mask 0xF6 checks the sync nibble and layer 0 and ignores the version and
        // protection-absent bits. sfi < 13 keeps the table index valid. Once the first frame fixes
        // the index, a candidate with another index is not a header and the scan moves on one
        // byte.
        const bool header = h[0] == 0xFF && (h[1] & 0xF6) == 0xF0 && sfi < 13 && length >= 7 &&
                            (index < 0 || sfi == index);
        if (!header) {
            ++p;
            continue;
        }
        if (index < 0) {
            index = sfi;
            // samplingFrequency comes from the first frame only and stays 0 if no header is found.
            samplingFrequency = Frequencies[sfi];
        }
        sizes.push_back(length);
        // Jumps a whole frame. Since length is at least 7, the scan always advances.
        p += std::size_t(length);
    }
    return sizes;
}

} // namespace plugin_test
