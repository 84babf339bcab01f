#pragma once
#include <cstdint>
#include <string>

bool FileExists(const std::string& path);       // a regular file (not a folder)
bool DirectoryExists(const std::string& path);
int64_t GetFileSize(const std::string& path);   // -1 when missing or not a regular file
bool IsFileReadable(const std::string& path);

// Folder of the running executable, ending in "/". Run-time libraries are looked up there.
std::string ExecutableFolder();
// Folder holding the shared object that contains this code (for plug-ins), ending in "/".
std::string ModuleFolder(const void* addressInModule);
// The temporary folder ($TMPDIR or /tmp), ending in "/".
std::string TempFolder();
// "dir/name.ext" -> "name.ext"; "dir/name.ext" -> "dir/".
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);
