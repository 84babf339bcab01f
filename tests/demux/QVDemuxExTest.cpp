// The threaded demultiplexer with a scripted library: pieces, end of stream, stop, abort and the
// cases that must never hang.
#include "DemuxTestSupport.h"

#include "QVDemuxEx.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>

using namespace demuxtest;

namespace {

constexpr int32_t MiB = 1024 * 1024;

// The scripted library installed as the first container kind, and its control entries.
class ScriptedLibrary {
public:
    explicit ScriptedLibrary(const std::string& folder)
    {
        const std::string path = folder + "libqv_demux_mp4.so";
        std::filesystem::copy_file(FAKE_DEMUX_LIBRARY, path);
        std::filesystem::copy_file(FAKE_DEMUX_LIBRARY, folder + "libcv_demux_mp4.so");
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        Setup = reinterpret_cast<void (*)(int64_t, int32_t, int32_t)>(::dlsym(handle_, "FakeSetup"));
        Delivered = reinterpret_cast<int64_t (*)()>(::dlsym(handle_, "FakeDelivered"));
        Deliveries = reinterpret_cast<int32_t (*)()>(::dlsym(handle_, "FakeDeliveries"));
        Pattern = reinterpret_cast<uint8_t (*)(int64_t)>(::dlsym(handle_, "FakePatternByte"));
        WaitDelivered = reinterpret_cast<int32_t (*)(int64_t, int32_t)>(::dlsym(handle_, "FakeWaitDelivered"));
        WaitOffered = reinterpret_cast<int32_t (*)(int64_t, int32_t)>(::dlsym(handle_, "FakeWaitOffered"));
    }
    ~ScriptedLibrary() { ::dlclose(handle_); }

    void (*Setup)(int64_t, int32_t, int32_t) = nullptr;
    int64_t (*Delivered)() = nullptr;
    int32_t (*Deliveries)() = nullptr;
    uint8_t (*Pattern)(int64_t) = nullptr;
    int32_t (*WaitDelivered)(int64_t bytes, int32_t timeoutMs) = nullptr;
    int32_t (*WaitOffered)(int64_t bytes, int32_t timeoutMs) = nullptr;

private:
    void* handle_ = nullptr;
};

class ThreadedDemux : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(library.Setup, nullptr);
        ASSERT_TRUE(demux->LoadFile("stream.fake"));
    }

    // Reads until the end with a destination of pieceSize bytes; checks every piece's size and bytes.
    int64_t ReadToEnd(int32_t pieceSize)
    {
        std::vector<uint8_t> piece(static_cast<std::size_t>(pieceSize));
        int64_t total = 0;
        for (;;) {
            const int32_t n = demux->ReadData(piece.data(), pieceSize);
            if (n == 0)
                return total;
            EXPECT_LE(n, pieceSize);
            for (int32_t i = 0; i < n; ++i)
                if (piece[static_cast<std::size_t>(i)] != library.Pattern(total + i)) {
                    ADD_FAILURE() << "byte " << total + i << " differs";
                    return total;
                }
            total += n;
        }
    }

    // The library's callback has returned for that many bytes.
    ::testing::AssertionResult HasDelivered(int64_t bytes)
    {
        if (library.WaitDelivered(bytes, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the library did not deliver " << bytes << " bytes within 60 s ("
                                             << library.Delivered() << " delivered)";
    }
    // The library has handed that many bytes to the callback; the last piece may be in it still,
    // waiting for room.
    ::testing::AssertionResult HasOffered(int64_t bytes)
    {
        if (library.WaitOffered(bytes, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the library did not offer " << bytes << " bytes within 60 s ("
                                             << library.Delivered() << " delivered)";
    }

    TempFolder dir;
    std::string folder = dir.Path();
    ScriptedLibrary library {folder};
    std::unique_ptr<TQVDemuxEx> demux = std::make_unique<TQVDemuxEx>(folder);
};

} // namespace

TEST_F(ThreadedDemux, PiecesOfTheReaderSizeThenEnd)
{
    struct Case {
        int64_t total;
        int32_t libraryPiece, readerPiece;
    };
    const Case cases[] = {
        {25 * MiB, 65536, 1 * MiB},          // more than twice the buffer through a small reader
        {25 * MiB + 13, 1000003, 1 * MiB},   // pieces that do not divide the buffer
        {12 * MiB, 12 * MiB, 10 * MiB},      // one delivery larger than the whole buffer
        {0, 65536, 1 * MiB},                 // an empty stream
    };
    for (const auto& c : cases) {
        library.Setup(c.total, c.libraryPiece, 0);
        ASSERT_TRUE(demux->StartDemultiplexingStream(1));
        const int64_t read = WithinSeconds(60, [&] { return ReadToEnd(c.readerPiece); }, "reading");
        EXPECT_EQ(read, c.total) << "library pieces of " << c.libraryPiece;
        uint8_t byte = 0;
        EXPECT_EQ(WithinSeconds(60, [&] { return demux->ReadData(&byte, 1); }, "ReadData after the end"), 0);
        EXPECT_TRUE(demux->StopDemultiplexing());
    }
}

TEST_F(ThreadedDemux, StoredBytesAreDrainedBeforeTheEnd)
{
    library.Setup(3 * MiB, 4096, 0);
    ASSERT_TRUE(demux->StartDemultiplexingStream(0));
    ASSERT_TRUE(HasDelivered(3 * MiB));
    // The whole stream is stored: a stop now drops nothing and returns once the worker has marked
    // the end.
    EXPECT_TRUE(WithinSeconds(60, [&] { return demux->StopDemultiplexing(); }, "StopDemultiplexing after the end"));
    EXPECT_EQ(WithinSeconds(60, [&] { return ReadToEnd(MiB); }, "reading the stored bytes"), 3 * MiB);
}

TEST_F(ThreadedDemux, StopReleasesALibraryWaitingForRoom)
{
    library.Setup(25 * MiB, 65536, 0);
    ASSERT_TRUE(demux->StartDemultiplexingStream(1));
    ASSERT_TRUE(HasOffered(TQVDemuxEx::BufferSize + 65536)); // the first piece that does not fit
    EXPECT_LE(library.Delivered(), TQVDemuxEx::BufferSize) << "a full buffer holds the library back";
    EXPECT_TRUE(WithinSeconds(60, [&] { return demux->StopDemultiplexing(); }, "StopDemultiplexing"));
    EXPECT_LT(library.Delivered(), 25 * MiB);
    EXPECT_EQ(WithinSeconds(60, [&] { return ReadToEnd(MiB); }, "reading after the stop"), TQVDemuxEx::BufferSize)
        << "the full buffer stays readable; the piece waiting for room was dropped";
    // Idle again: a new delivery starts from the beginning.
    library.Setup(MiB, 65536, 0);
    ASSERT_TRUE(demux->StartDemultiplexingStream(0));
    EXPECT_EQ(WithinSeconds(60, [&] { return ReadToEnd(MiB); }, "reading the new delivery"), MiB);
}

TEST_F(ThreadedDemux, StopWithoutDeliveryReturnsAtOnce)
{
    EXPECT_TRUE(demux->StopDemultiplexing());
    uint8_t byte = 0;
    EXPECT_EQ(WithinSeconds(60, [&] { return demux->ReadData(&byte, 1); }, "ReadData before any start"), 0);
}

TEST_F(ThreadedDemux, StopRightAfterStartNeverHangs)
{
    library.Setup(MiB, 65536, 0);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(demux->StartDemultiplexingStream(0));
        WithinSeconds(60, [&] { return demux->StopDemultiplexing(); }, "StopDemultiplexing right after start");
    }
    // What was stored before the stop stays readable; then the end is reported.
    EXPECT_LE(WithinSeconds(60, [&] { return ReadToEnd(MiB); }, "reading after the stop"), MiB);
}

TEST_F(ThreadedDemux, DestroyWhileTheCallbackWaitsForRoomNeverHangs)
{
    // The library ignores the abort request: only releasing the waiting callback ends it.
    library.Setup(40 * MiB, 65536, 1);
    ASSERT_TRUE(demux->StartDemultiplexingStream(1));
    ASSERT_TRUE(HasOffered(TQVDemuxEx::BufferSize + 65536)); // the first piece that does not fit
    WithinSeconds(60, [&] { demux.reset(); return true; }, "destroying the demultiplexer");
}

TEST_F(ThreadedDemux, StopWithALibraryIgnoringAbortWaitsForItsEnd)
{
    library.Setup(30 * MiB, 65536, 1);
    ASSERT_TRUE(demux->StartDemultiplexingStream(1));
    ASSERT_TRUE(HasOffered(TQVDemuxEx::BufferSize + 65536)); // the first piece that does not fit
    EXPECT_FALSE(WithinSeconds(60, [&] { return demux->StopDemultiplexing(); }, "StopDemultiplexing"))
        << "the abort request failed";
    EXPECT_EQ(library.Delivered(), 30 * MiB) << "the library ran to its end";
    EXPECT_LE(WithinSeconds(60, [&] { return ReadToEnd(MiB); }, "reading after the stop"), TQVDemuxEx::BufferSize)
        << "what came after the stop was dropped";
}

TEST(ThreadedDemuxOpening, NoLibraryAcceptsTheFile)
{
    TempFolder dir;
    TQVDemuxEx demux(dir.Path());
    EXPECT_FALSE(demux.LoadFile("stream.fake"));
    int32_t count = 0, program = 0, type = 0, id = 0;
    EXPECT_FALSE(demux.GetStreamsCount(count));
    EXPECT_FALSE(demux.GetStreamMediaType(0, program, type, id));
    EXPECT_FALSE(demux.UnloadFile());
    EXPECT_FALSE(demux.StartDemultiplexingStream(0));
}
