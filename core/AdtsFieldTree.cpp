/*
 * Builds the display tree of one ADTS header. The root adts_frame() spans frame_length bytes and
 * holds the fixed and variable header groups with one line per field, followed by the error-check
 * and raw-data-block groups. Every node is tagged with its bit offset and length inside the frame.
 * Field lines pad the name to a fixed column and end with the bit count, while group lines show
 * only the name. FlattenAdtsFieldTree turns the tree into depth-tagged lines in pre-order.
 */
#include "AdtsFieldTree.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t FieldNameWidth = 35;
// The fixed header (28 bits) and the variable header (28 bits) together; a CRC, when present,
// follows at bit 56.
constexpr int64_t HeaderBits = 56;
constexpr int64_t CrcBits = 16;

std::string Hex4(uint32_t value)
{
    char text[16];
    // At least four hex digits, so a value of 0xFFF shows as 0x0FFF.
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

// A field of Bits bits at bit Offset of the frame; its meaning, when it has one, in brackets.
TAdtsFieldNode Field(std::string_view name, std::string value, int64_t offset, int bits)
{
    TAdtsFieldNode node;
    // Text joins name, value and bit count for display, while Name and Value keep the parts apart
    // for callers that need them unformatted.
    node.Text = FormatAdtsFieldLine(name, value, FormatBitCount(bits));
    node.Name = std::string(name);
    node.Value = std::move(value);
    node.BitOffset = offset;
    node.BitLength = bits;
    return node;
}

TAdtsFieldNode Number(std::string_view name, uint32_t value, int64_t offset, int bits)
{
    return Field(name, std::to_string(value), offset, bits);
}

TAdtsFieldNode Named(std::string_view name, uint32_t value, const std::string& meaning, int64_t offset, int bits)
{
    return Field(name, std::to_string(value) + " [" + meaning + "]", offset, bits);
}

// A group's offset and length span its children, or are unknown when the offset is -1.
TAdtsFieldNode Group(std::string name, int64_t offset, int64_t bits, bool expanded = false)
{
    TAdtsFieldNode node;
    node.Text = name;
    node.Name = std::move(name);
    node.Expanded = expanded;
    node.BitOffset = offset;
    node.BitLength = bits;
    return node;
}

void Flatten(const TAdtsFieldNode& node, int depth, std::vector<TAdtsFieldLine>& lines)
{
    // Pre-order: a node's line comes before its children's, each of them one level deeper.
    lines.push_back({depth, node.Text});
    for (const TAdtsFieldNode& child : node.Children)
        Flatten(child, depth + 1, lines);
}

} // namespace

std::string FormatAdtsFieldLine(std::string_view Name, std::string_view Value, std::string_view Suffix)
{
    std::string line(Name);
    // Longer names are not cut, so their " : " lands past the column.
    if (line.size() < FieldNameWidth)
        line.append(FieldNameWidth - line.size(), ' ');
    line += " : ";
    line += Value;
    line += Suffix;
    return line;
}

std::string FormatBitCount(int64_t Count)
{
    return Count == 1 ? " (1 bit)" : " (" + std::to_string(Count) + " bits)";
}

TAdtsFieldNode BuildAdtsFieldTree(const Tadts_frame& Frame, bool ExpandVariableHeader)
{
    const Tadts_fixed_header& f = Frame.adts_fixed_header;
    const Tadts_variable_header& v = Frame.adts_variable_header;

    // Offsets follow the field widths: syncword at bits 0–11, ID at 12, layer at 13–14, and so on
    // up to home at 27.
    TAdtsFieldNode fixed = Group("adts_fixed_header()", 0, 28, true);
    fixed.Children = {
        Field("syncword", Hex4(f.syncword), 0, 12),
        Number("ID", f.ID, 12, 1),
        Number("layer", f.layer, 13, 2),
        Number("protection_absent", f.protection_absent, 15, 1),
        Named("profile", f.profile, GetAACProfileName(int32_t(f.profile)), 16, 2),
        Named("sampling_frequency_index", f.sampling_frequency_index,
              GetAACSamplingFrequencyName(int32_t(f.sampling_frequency_index)), 18, 4),
        Number("private_bit", f.private_bit, 22, 1),
        Named("channel_configuration", f.channel_configuration,
              GetAACChannelConfigurationName(int32_t(f.channel_configuration)), 23, 3),
        Number("original/copy", f.original_copy, 26, 1),
        Number("home", f.home, 27, 1),
    };

    TAdtsFieldNode variable = Group("adts_variable_header()", 28, 28, ExpandVariableHeader);
    variable.Children = {
        Number("copyright_identification_bit", v.copyright_identification_bit, 28, 1),
        Number("copyright_identification_start", v.copyright_identification_start, 29, 1),
        Number("frame_length", v.frame_length, 30, 13),
        Number("adts_buffer_fullness", v.adts_buffer_fullness, 43, 11),
        Number("number_of_raw_data_blocks_in_frame", v.number_of_raw_data_blocks_in_frame, 54, 2),
    };

    const bool crc = f.protection_absent == 0;
    // frame_length is in bytes, so 200 gives a root of 1600 bits.
    const int64_t frameBits = 8 * int64_t(v.frame_length);
    TAdtsFieldNode root = Group("adts_frame()", 0, frameBits, true);
    root.Children.push_back(std::move(fixed));
    root.Children.push_back(std::move(variable));
    const uint32_t extraBlocks = v.number_of_raw_data_blocks_in_frame;
    // The loop below makes extraBlocks + 1 block/check pairs, so a nonzero value means a frame
    // with several blocks.
    if (extraBlocks != 0) {
        // raw_data_block_position of every block but the first, then crc_check; where the blocks
        // themselves lie only their parse can tell.
        root.Children.push_back(Group("adts_header_error_check()", HeaderBits, crc ? CrcBits * (extraBlocks + 1) : 0));
        // With a CRC the check group spans 16 bits per block, so 3 extra blocks give 64 bits from
        // bit 56. Each placeholder gets offset -1 and length 0.
        for (uint32_t i = 0; i <= extraBlocks; ++i) {
            root.Children.push_back(Group("raw_data_block()", -1, 0));
            root.Children.push_back(Group("adts_raw_data_block_error_check()", -1, 0));
        }
    } else {
        TAdtsFieldNode errorCheck = Group("adts_error_check()", HeaderBits, crc ? CrcBits : 0);
        if (crc)
            errorCheck.Children.push_back(Field("crc_check", Hex4(Frame.adts_error_check.crc_check), HeaderBits, CrcBits));
        root.Children.push_back(std::move(errorCheck));
        // Example: frame_length 200 with a CRC puts the block at bits 72 to 1600, which is 1528
        // bits. The max holds the length at 0 when frame_length is shorter than the header.
        const int64_t blockStart = HeaderBits + (crc ? CrcBits : 0);
        root.Children.push_back(Group("raw_data_block()", blockStart, std::max<int64_t>(0, frameBits - blockStart)));
    }
    return root;
}

std::vector<TAdtsFieldLine> FlattenAdtsFieldTree(const TAdtsFieldNode& Root)
{
    std::vector<TAdtsFieldLine> lines;
    Flatten(Root, 0, lines);
    return lines;
}
