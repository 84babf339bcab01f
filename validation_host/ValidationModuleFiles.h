#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The module files a host loads from Folder (ending in "/"), in load order: the known modules
// whose flag is set in ModulesFlags, in their fixed order, then every other "*.qvl" of the
// folder sorted by name. Files that do not exist are left out.
std::vector<std::string> GetValidationModuleFiles(const std::string& Folder, uint32_t ModulesFlags);
