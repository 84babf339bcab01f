/*
 * Prints the field tree of the single ADTS frame at a given byte offset. RunHeader reads up to 9
 * bytes there through SharedReadStream and checks them with parse_adts_frame and the sync word. It
 * then builds either a header-only tree or, with --deep, a tree that also traces raw_data_block()
 * through a TRawDataBlockTracer loaded from the library folder. PrintText and PrintJson walk the
 * same TAdtsFieldNode tree recursively, indenting two spaces per depth level.
 */
#include <cstdio>
#include <string>

#include "AACUtils.h"
#include "AdtsFieldTree.h"
#include "CliCommand.h"
#include "CliSupport.h"
#include "DeepAdtsFieldTree.h"
#include "FileUtils.h"
#include "SharedReadStream.h"

namespace {

constexpr const char* Name = "header";
constexpr int32_t HeaderBytes = 9; // header with CRC

const HelpPage Help{
    .Synopsis = {"FILE OFFSET [--deep] [--json]"},
    .Description =
        "Prints the header fields of the ADTS frame at OFFSET (decimal or 0x-hexadecimal), one tree node per line, "
        "indented by depth.",
    .Options = {
        {"--deep", "",
         "also opens raw_data_block(): its elements and their fields as the decoder reads them, each with its bits "
         "in the frame, and for a frame that does not parse, the reason (read by libcv_meliora.so of the library "
         "folder)"},
        {"--json", "", "the tree as one JSON object: name, value, bit_offset, bit_length, children"},
    },
    .Examples = {
        {"Print the header of the frame at byte 0x1F4:", "framescope-cli header stream.aac 0x1F4"},
        {"Print every field of that frame as JSON:", "framescope-cli header stream.aac 0x1F4 --deep --json"},
    },
};

// Bit positions are shown only when bits is set and the node has an offset, and ranges are
// inclusive: offset 12 with length 4 prints bits 12-15.
void PrintText(const TAdtsFieldNode& node, int depth, bool bits)
{
    // %*s with an empty string pads depth*2 spaces.
    std::printf("%*s%s", depth * 2, "", node.Text.c_str());
    if (bits && node.BitOffset >= 0 && node.BitLength == 1)
        std::printf("  [bit %lld]", static_cast<long long>(node.BitOffset));
    else if (bits && node.BitOffset >= 0 && node.BitLength > 1)
        std::printf("  [bits %lld-%lld]", static_cast<long long>(node.BitOffset),
                    static_cast<long long>(node.BitOffset + node.BitLength - 1));
    std::printf("\n");
    for (const TAdtsFieldNode& child : node.Children)
        PrintText(child, depth + 1, bits);
}

// Writes no newline after the closing brace; the parent writes the separator, and RunHeader writes
// the final newline.
void PrintJson(const TAdtsFieldNode& node, int depth)
{
    const std::string indent(std::size_t(depth) * 2, ' ');
    // A node without a Name is named by its Text, and both strings are JSON-escaped.
    std::printf("%s{\"name\": \"%s\", \"value\": \"%s\", ", indent.c_str(),
                cli::JsonEscape(node.Name.empty() ? node.Text : node.Name).c_str(), cli::JsonEscape(node.Value).c_str());
    // A negative BitOffset marks a node without a bit position, which is written as JSON null.
    if (node.BitOffset >= 0)
        std::printf("\"bit_offset\": %lld, \"bit_length\": %lld, ", static_cast<long long>(node.BitOffset),
                    static_cast<long long>(node.BitLength));
    else
        std::printf("\"bit_offset\": null, \"bit_length\": null, ");
    if (node.Children.empty()) {
        std::printf("\"children\": []}");
        return;
    }
    std::printf("\"children\": [\n");
    for (std::size_t i = 0; i < node.Children.size(); ++i) {
        PrintJson(node.Children[i], depth + 1);
        std::printf(i + 1 < node.Children.size() ? ",\n" : "\n");
    }
    std::printf("%s]}", indent.c_str());
}

int RunHeader(int argc, char** argv)
{
    std::string positional[2];
    int count = 0;
    bool deep = false;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only arguments starting with "--" are options, so an argument starting with a single
        // dash is taken as a positional value.
        if (arg == "--deep")
            deep = true;
        else if (arg == "--json")
            json = true;
        else if (arg.rfind("--", 0) == 0)
            return cli::Fail(Name, "unknown option '" + arg + "' (see --help)");
        else if (count < 2)
            positional[count++] = arg;
        else
            return cli::Fail(Name, "expected FILE and OFFSET (see --help)");
    }
    if (count != 2)
        return cli::Fail(Name, "expected FILE and OFFSET (see --help)");
    const std::string& file = positional[0];
    std::string message;
    if (!cli::CheckInputFile(file, message))
        return cli::Fail(Name, message);
    const auto offset = cli::ParseOffset(positional[1]);
    if (!offset)
        return cli::Fail(Name, "invalid offset '" + positional[1] + "'");

    SharedReadStream stream;
    if (!stream.Open(file))
        return cli::Fail(Name, "cannot open '" + file + "'");
    const int64_t size = stream.Size();
    // An offset inside the file may still be too close to the end for a whole header; the parse
    // below catches the short read.
    if (*offset >= size)
        return cli::Fail(Name, "offset " + cli::FormatOffset(*offset) + " is beyond the end of the file (" +
                                   std::to_string(size) + " bytes)");
    uint8_t bytes[HeaderBytes] = {};
    // Near the end of the file read may be less than 9 bytes; the real count is passed to the
    // parser.
    const int64_t read = stream.ReadAt(*offset, bytes, sizeof(bytes));
    Tadts_frame frame{};
    if (read < 0 || !parse_adts_frame(bytes, int32_t(read), frame))
        return cli::Fail(Name, "no complete ADTS header at " + cli::FormatOffset(*offset));
    // A frame can parse and still lack the 0xFFF sync word, so the sync word is checked
    // separately.
    if (frame.adts_fixed_header.syncword != 0xFFF)
        return cli::Fail(Name, "no ADTS sync word at " + cli::FormatOffset(*offset));

    TAdtsFieldNode root;
    if (deep) {
        TRawDataBlockTracer tracer;
        // --deep needs the tracer library, and failing to load it fails the command with the
        // tracer's own message.
        if (!tracer.Load(LibraryFolder()))
            return cli::Fail(Name, tracer.LastError());
        root = BuildDeepAdtsFieldTree(frame, stream, *offset, tracer);
    } else {
        root = BuildAdtsFieldTree(frame);
    }
    if (json) {
        PrintJson(root, 0);
        std::printf("\n");
    } else {
        // In text, bit positions are printed only for the deep tree.
        PrintText(root, 0, deep);
    }
    return 0;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(header, "header", "print the header field tree of the frame at an offset", RunHeader, Help);
