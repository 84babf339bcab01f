#pragma once
#include <cstdint>
#include <string>

bool FileExists(const std::string& path);       // a regular file (not a folder)
bool DirectoryExists(const std::string& path);
int64_t GetFileSize(const std::string& path);   // -1 when missing or not a regular file
bool IsFileReadable(const std::string& path);

// Folder the run-time libraries (engine, decoder, demultiplexers, validation modules) are loaded
// from, ending in "/": the private library folder of an installed tree when it sits where the
// install puts it relative to the running program, else the program's own folder (the build tree).
std::string LibraryFolder();
// The rule of LibraryFolder for a program in programFolder (ending in "/").
std::string LibraryFolderFor(const std::string& programFolder);
// The temporary folder ($TMPDIR or /tmp), ending in "/".
std::string TempFolder();
// "dir/name.ext" -> "name.ext"; "dir/name.ext" -> "dir/".
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);
