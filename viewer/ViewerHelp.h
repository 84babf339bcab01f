#pragma once
#include <optional>
#include <string>
#include <string_view>

// What the viewer prints for an option answered without a window: --help (-h), --version, and
// the manual page (--manpage, used by the build). nullopt for anything else.
std::optional<std::string> ViewerOptionText(std::string_view option);
