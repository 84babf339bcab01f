/*
 * Builds the list of module files to load. Named modules are taken in the fixed ModuleLoadOrder
 * when their flag is requested and the file exists. Every other ".qvl" file found in the folder
 * follows, sorted by path.
 */
#include "ValidationModuleFiles.h"

#include "FileUtils.h"
#include "ValidationModuleUtils.h"

#include <algorithm>
#include <filesystem>

namespace {

// The order in which hosts try the known modules.
constexpr uint32_t ModuleLoadOrder[] = {0x1,    0x2,    0x8,    0x10,    0x20,    0x4,     0x100,   0x200,   0x400000,
                                        0x400,  0x800,  0x1000, 0x2000,  0x4000,  0x10000, 0x80000, 0x40000, 0x40000000};

} // namespace

std::vector<std::string> GetValidationModuleFiles(const std::string& Folder, uint32_t ModulesFlags)
{
    std::vector<std::string> known, files;
    for (uint32_t flag : ModuleLoadOrder) {
        const std::string name = GetValidationModuleFileName(flag);
        // Flags without a named module are skipped.
        if (name.empty() || name == "Unknown")
            continue;
        // Every named path is recorded, requested or not, so that an unrequested known module is
        // not picked up again below as an extra file.
        known.push_back(Folder + name);
        if ((ModulesFlags & flag) && FileExists(known.back()))
            files.push_back(known.back());
    }
    std::vector<std::string> others;
    // With the error_code overload a missing or unreadable folder yields an empty listing, leaving
    // only the known files.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.empty() ? "." : Folder, ec)) {
        // Built from Folder and the bare file name so it compares equal to the strings in known;
        // with an empty Folder the listing reads "." and the paths are bare names.
        const std::string path = Folder + entry.path().filename().string();
        if (entry.path().extension() == ".qvl" && entry.is_regular_file(ec)
            && std::find(known.begin(), known.end(), path) == known.end())
            others.push_back(path);
    }
    std::sort(others.begin(), others.end());
    files.insert(files.end(), others.begin(), others.end());
    return files;
}
