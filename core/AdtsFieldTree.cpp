#include "AdtsFieldTree.h"

#include <cstdio>

namespace {

constexpr std::size_t FieldNameWidth = 35;

std::string Hex4(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

std::string Bits(int count)
{
    return count == 1 ? " (1 bit)" : " (" + std::to_string(count) + " bits)";
}

TAdtsFieldNode Leaf(std::string text)
{
    return TAdtsFieldNode{std::move(text), {}, false};
}

TAdtsFieldNode Field(std::string_view name, uint32_t value, int bits)
{
    return Leaf(FormatAdtsFieldLine(name, std::to_string(value), Bits(bits)));
}

// A value followed by its meaning in brackets, e.g. "1 [Low Complexity profile (LC)] (2 bits)".
TAdtsFieldNode NamedField(std::string_view name, uint32_t value, const std::string& meaning, int bits)
{
    return Leaf(FormatAdtsFieldLine(name, std::to_string(value) + " [" + meaning, "]" + Bits(bits)));
}

void Flatten(const TAdtsFieldNode& node, int depth, std::vector<TAdtsFieldLine>& lines)
{
    lines.push_back({depth, node.Text});
    for (const TAdtsFieldNode& child : node.Children)
        Flatten(child, depth + 1, lines);
}

} // namespace

std::string FormatAdtsFieldLine(std::string_view Name, std::string_view Value, std::string_view Suffix)
{
    std::string line(Name);
    if (line.size() < FieldNameWidth)
        line.append(FieldNameWidth - line.size(), ' ');
    line += " : ";
    line += Value;
    line += Suffix;
    return line;
}

TAdtsFieldNode BuildAdtsFieldTree(const Tadts_frame& Frame, bool ExpandVariableHeader)
{
    const Tadts_fixed_header& f = Frame.adts_fixed_header;
    const Tadts_variable_header& v = Frame.adts_variable_header;

    TAdtsFieldNode fixed{"adts_fixed_header()", {}, true};
    fixed.Children = {
        Leaf(FormatAdtsFieldLine("syncword", Hex4(f.syncword), Bits(12))),
        Field("ID", f.ID, 1),
        Field("layer", f.layer, 2),
        Field("protection_absent", f.protection_absent, 1),
        NamedField("profile", f.profile, GetAACProfileName(int32_t(f.profile)), 2),
        NamedField("sampling_frequency_index", f.sampling_frequency_index,
                   GetAACSamplingFrequencyName(int32_t(f.sampling_frequency_index)), 4),
        Field("private_bit", f.private_bit, 1),
        NamedField("channel_configuration", f.channel_configuration,
                   GetAACChannelConfigurationName(int32_t(f.channel_configuration)), 3),
        Field("original/copy", f.original_copy, 1),
        Field("home", f.home, 1),
    };

    TAdtsFieldNode variable{"adts_variable_header()", {}, ExpandVariableHeader};
    variable.Children = {
        Field("copyright_identification_bit", v.copyright_identification_bit, 1),
        Field("copyright_identification_start", v.copyright_identification_start, 1),
        Field("frame_length", v.frame_length, 13),
        Field("adts_buffer_fullness", v.adts_buffer_fullness, 11),
        Field("number_of_raw_data_blocks_in_frame", v.number_of_raw_data_blocks_in_frame, 2),
    };

    TAdtsFieldNode root{"adts_frame()", {}, true};
    root.Children.push_back(std::move(fixed));
    root.Children.push_back(std::move(variable));
    if (v.number_of_raw_data_blocks_in_frame != 0) {
        root.Children.push_back(Leaf("adts_header_error_check()"));
        for (uint32_t i = 0; i <= v.number_of_raw_data_blocks_in_frame; ++i) {
            root.Children.push_back(Leaf("raw_data_block()"));
            root.Children.push_back(Leaf("adts_raw_data_block_error_check()"));
        }
    } else {
        TAdtsFieldNode errorCheck = Leaf("adts_error_check()");
        if (f.protection_absent == 0)
            errorCheck.Children.push_back(
                Leaf(FormatAdtsFieldLine("crc_check", Hex4(Frame.adts_error_check.crc_check), Bits(16))));
        root.Children.push_back(std::move(errorCheck));
        root.Children.push_back(Leaf("raw_data_block()"));
    }
    return root;
}

std::vector<TAdtsFieldLine> FlattenAdtsFieldTree(const TAdtsFieldNode& Root)
{
    std::vector<TAdtsFieldLine> lines;
    Flatten(Root, 0, lines);
    return lines;
}
