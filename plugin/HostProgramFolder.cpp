/*
 * Takes the environment folder when it is set, non-empty and exists, else the library folder, then
 * ensures a trailing slash, so an empty result becomes "/".
 */
#include "HostProgramFolder.h"

#include "FileUtils.h"

#include <cstdlib>

std::string HostProgramFolder()
{
    const char* override = std::getenv("FRAMESCOPE_BIN_DIR");
    std::string folder = override && *override && DirectoryExists(override) ? override : LibraryFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}
