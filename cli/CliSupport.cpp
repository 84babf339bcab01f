/*
 * Helpers the subcommands share: errors go to stderr with exit status 1, offsets are parsed from
 * and printed as text, input paths are checked, a one-line progress display redraws in place, and
 * text is escaped for JSON.
 */
#include "CliSupport.h"

#include "FileUtils.h"

#include <charconv>
#include <cstdio>
#include <unistd.h>

namespace cli {

int Fail(std::string_view command, std::string_view message)
{
    // %.*s prints each view with its own length, since a string_view need not end in a null.
    std::fprintf(stderr, "framescope-cli %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
                 static_cast<int>(message.size()), message.data());
    return 1;
}

std::optional<int64_t> ParseOffset(std::string_view text)
{
    int base = 10;
    // "0x" on its own keeps base 10, so from_chars stops after the 0 and the text is rejected.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Trailing characters, overflow and a minus sign are all refused: "12k" and "-5" both give
    // nullopt.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::string FormatOffset(int64_t offset)
{
    char buf[24];
    // 255 prints as 0x00000000000000FF, 18 characters, which fits the buffer.
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(offset));
    return buf;
}

bool CheckInputFile(const std::string& path, std::string& message, bool allowEmpty)
{
    // A directory gets its own message before the existence and read checks run.
    if (DirectoryExists(path)) {
        message = "'" + path + "' is a directory";
        return false;
    }
    if (!FileExists(path)) {
        message = "cannot find '" + path + "'";
        return false;
    }
    if (!IsFileReadable(path)) {
        message = "cannot read '" + path + "'";
        return false;
    }
    if (!allowEmpty && GetFileSize(path) == 0) {
        message = "'" + path + "' is empty";
        return false;
    }
    return true;
}

bool IsHelp(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

Progress::Progress(std::string label) : label_(std::move(label)), tty_(::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress()
{
    Done();
}

void Progress::Update(int percent)
{
    // Redraws only when the percentage changes, over the same line with \r.
    if (!tty_ || percent == last_)
        return;
    last_ = percent;
    std::fprintf(stderr, "\r%s %3d%%", label_.c_str(), percent);
    std::fflush(stderr);
}

void Progress::Done()
{
    if (tty_ && last_ >= 0) {
        // Writes enough spaces to cover the label and the percentage. Resetting last_ to -1 means
        // the destructor's call after an explicit Done draws nothing.
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + 6, "");
        std::fflush(stderr);
    }
    last_ = -1;
}

std::string JsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

} // namespace cli
