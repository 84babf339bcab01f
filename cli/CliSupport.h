#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Helpers every subcommand shares: errors, number parsing, offsets, input checks, progress.
namespace cli {

// Prints "framescope-cli <command>: <message>" on stderr and returns exit status 1.
int Fail(std::string_view command, std::string_view message);

// Decimal or 0x-hexadecimal, non-negative; nullopt when malformed.
std::optional<int64_t> ParseOffset(std::string_view text);

// "0x" followed by 16 upper-case hexadecimal digits.
std::string FormatOffset(int64_t offset);

// Checks that path names a readable, non-empty regular file; on failure fills message.
bool CheckInputFile(const std::string& path, std::string& message, bool allowEmpty = false);

// True when the argument is "--help" or "-h".
bool IsHelp(std::string_view arg);

// Progress on stderr, drawn only when stderr is a terminal.
class Progress {
public:
    explicit Progress(std::string label);
    ~Progress();
    void Update(int percent);
    void Done();

private:
    std::string label_;
    int last_ = -1;
    bool tty_;
};

// Escapes a string for a JSON string literal (without the quotes).
std::string JsonEscape(std::string_view text);

} // namespace cli
