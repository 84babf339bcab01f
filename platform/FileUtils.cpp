/*
 * Path and file queries over stat, access, readlink and realpath, plus the rule that finds the
 * run-time library folder from where the running program lives. Folder results end in '/', so a
 * file name can be appended directly.
 */
#include "FileUtils.h"

#include <cstdlib>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string ExecutableFolder()
{
    char buf[PATH_MAX];
    // One byte is held back and exactly n bytes are copied, because readlink writes no terminating
    // NUL; if the link cannot be read, "./" is used.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    return ExtractFilePath(std::string(buf, static_cast<std::size_t>(n)));
}

} // namespace

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t GetFileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

bool IsFileReadable(const std::string& path)
{
    return FileExists(path) && ::access(path.c_str(), R_OK) == 0;
}

std::string LibraryFolder()
{
    return LibraryFolderFor(ExecutableFolder());
}

std::string LibraryFolderFor(const std::string& programFolder)
{
    char resolved[PATH_MAX];
    const std::string installed = programFolder + FRAMESCOPE_LIBRARY_FOLDER_FROM_PROGRAM;
    // realpath turns the relative FRAMESCOPE_LIBRARY_FOLDER_FROM_PROGRAM step into an absolute
    // folder; when that folder is missing or cannot be resolved, the program folder is returned as
    // given.
    if (DirectoryExists(installed) && ::realpath(installed.c_str(), resolved))
        return WithSlash(resolved);
    return programFolder;
}

std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return WithSlash(tmp && *tmp ? tmp : "/tmp");
}

std::string ExtractFileName(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
