/*
 * Tests the platform layer: the debug-log hook, the shared read stream, the file and path helpers,
 * and dynamic library loading. Each file test writes its own file under TempFolder() and removes
 * it at the end. The hook test resets the process-wide hook to empty before it asserts, so later
 * code logs as before.
 */
#include "DynamicLibrary.h"
#include "FileUtils.h"
#include "LogDebugMessage.h"
#include "SharedReadStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string WriteTempFile(const std::string& name, const std::string& content)
{
    // The name is appended directly to TempFolder(), so the path is right only when that string
    // ends with a separator.
    std::string path = TempFolder() + name;
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(LogDebugMessage, HookCapturesExactLines)
{
    std::vector<std::string> lines;
    // The lambda holds a reference to the local vector, so the hook is cleared again before the
    // asserts and nothing calls it after the test returns.
    SetDebugLogHook([&](std::string_view l) { lines.emplace_back(l); });
    LogDebugMessage("tsv: line one\r\n");
    framescope_log_debug("vld: two");
    SetDebugLogHook({});
    ASSERT_EQ(lines.size(), 2u);
    // The text reaches the hook exactly as logged, CR LF included.
    EXPECT_EQ(lines[0], "tsv: line one\r\n");
    EXPECT_EQ(lines[1], "vld: two");
}

TEST(SharedReadStream, ReadsSeeksAndSeesGrowth)
{
    std::string path = WriteTempFile("fs_platform_stream.bin", "0123456789");
    SharedReadStream s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(s.Size(), 10);
    char buf[4] = {};
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    s.Seek(8);
    // A 4-byte read from offset 8 of the 10-byte file yields 2, and the next read at end of file
    // yields 0.
    EXPECT_EQ(s.Read(buf, 4), 2);
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_EQ(s.ReadAt(5, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "56");
    // Another writer may append while we hold the stream open.
    std::ofstream(path, std::ios::binary | std::ios::app) << "ab";
    // Size is not fixed at Open: after another writer appends "ab", it reports 12.
    EXPECT_EQ(s.Size(), 12);
    std::remove(path.c_str());
}

TEST(SharedReadStream, RefusesMissingFilesAndFolders)
{
    SharedReadStream s;
    EXPECT_FALSE(s.Open(TempFolder() + "fs_platform_does_not_exist"));
    EXPECT_FALSE(s.Open(TempFolder()));
    // After a failed Open, Read returns -1 even for a zero-length read, unlike end of file, which
    // returns 0.
    EXPECT_EQ(s.Read(nullptr, 0), -1);
}

TEST(FileUtils, PathsAndSizes)
{
    std::string path = WriteTempFile("fs_platform_size.bin", "abc");
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(GetFileSize(path), 3);
    EXPECT_FALSE(FileExists(TempFolder()));
    EXPECT_TRUE(DirectoryExists(TempFolder()));
    // For a folder, FileExists is false and GetFileSize gives -1, while DirectoryExists is true.
    EXPECT_EQ(GetFileSize(TempFolder()), -1);
    EXPECT_EQ(ExtractFileName("/a/b/c.aac"), "c.aac");
    EXPECT_EQ(ExtractFilePath("/a/b/c.aac"), "/a/b/");
    EXPECT_EQ(LibraryFolder().back(), '/');
    std::remove(path.c_str());
}

TEST(DynamicLibrary, LoadsSystemLibraryAndReportsFailure)
{
    DynamicLibrary lib;
    EXPECT_FALSE(lib.Load("libframescope_no_such_library.so"));
    EXPECT_FALSE(lib.LastError().empty());
    ASSERT_TRUE(lib.Load("libm.so.6"));
    EXPECT_NE(lib.Symbol("cos"), nullptr);
    EXPECT_EQ(lib.Symbol("no_such_symbol_here"), nullptr);
}
