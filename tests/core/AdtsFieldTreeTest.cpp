/*
 * Checks how BuildAdtsFieldTree turns a decoded ADTS frame into a tree of display lines, and how
 * FormatAdtsFieldLine and FlattenAdtsFieldTree lay those lines out. Frames are built with
 * MakeFrame from a FrameLayout and parsed back with parse_adts_frame. The resulting tree is
 * compared by text, depth, expansion state and child order.
 */
#include <gtest/gtest.h>

#include "AdtsFieldTree.h"
#include "AdtsTestStreams.h"

using namespace adts_test;

namespace {

// Builds the layout's bytes and parses them at full size. A parse failure is recorded as a test
// failure but still returns the zero-initialised frame.
Tadts_frame Decode(const FrameLayout& layout)
{
    const Bytes bytes = MakeFrame(layout);
    Tadts_frame f{};
    EXPECT_TRUE(parse_adts_frame(bytes.data(), int32_t(bytes.size()), f));
    return f;
}

std::vector<std::string> ChildTexts(const TAdtsFieldNode& node)
{
    std::vector<std::string> texts;
    for (const TAdtsFieldNode& c : node.Children)
        texts.push_back(c.Text);
    return texts;
}

} // namespace

TEST(AdtsFieldTree, FieldLinesArePaddedToTheColumn)
{
    // Names are padded to 35 columns before " : ": the 8-character syncword gets 27 spaces and the
    // 20-character adts_buffer_fullness gets 15. The suffix follows the value directly.
    EXPECT_EQ(FormatAdtsFieldLine("syncword", "0x0FFF", " (12 bits)"),
              "syncword" + std::string(27, ' ') + " : 0x0FFF (12 bits)");
    EXPECT_EQ(FormatAdtsFieldLine("adts_buffer_fullness", "2047", " (11 bits)"),
              "adts_buffer_fullness" + std::string(15, ' ') + " : 2047 (11 bits)");
    // A name longer than the column is not cut.
    const std::string longName(40, 'n');
    EXPECT_EQ(FormatAdtsFieldLine(longName, "1", ""), longName + " : 1");
}

TEST(AdtsFieldTree, FullTreeOfAnLcStereoHeader)
{
    // The default layout gives profile 1, index 4, two channels, length 368 and no CRC, so the
    // bracketed names come from the AACUtils tables.
    const TAdtsFieldNode root = BuildAdtsFieldTree(Decode({}));
    const std::vector<std::string> expected = {
        "adts_frame()",
        "adts_fixed_header()",
        "syncword                            : 0x0FFF (12 bits)",
        "ID                                  : 0 (1 bit)",
        "layer                               : 0 (2 bits)",
        "protection_absent                   : 1 (1 bit)",
        "profile                             : 1 [Low Complexity profile (LC)] (2 bits)",
        "sampling_frequency_index            : 4 [44100 Hz] (4 bits)",
        "private_bit                         : 0 (1 bit)",
        "channel_configuration               : 2 [2 - LF RF] (3 bits)",
        "original/copy                       : 0 (1 bit)",
        "home                                : 0 (1 bit)",
        "adts_variable_header()",
        "copyright_identification_bit        : 0 (1 bit)",
        "copyright_identification_start      : 0 (1 bit)",
        "frame_length                        : 368 (13 bits)",
        "adts_buffer_fullness                : 2047 (11 bits)",
        "number_of_raw_data_blocks_in_frame  : 0 (2 bits)",
        "adts_error_check()",
        "raw_data_block()",
    };
    std::vector<std::string> texts;
    std::vector<int> depths;
    for (const TAdtsFieldLine& line : FlattenAdtsFieldTree(root)) {
        texts.push_back(line.Text);
        depths.push_back(line.Depth);
    }
    EXPECT_EQ(texts, expected);
    // Flattening goes depth first: the root is depth 0, sections 1 and fields 2. The two childless
    // sections still appear as depth-1 lines.
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 1, 1}));
    EXPECT_TRUE(root.Expanded);
    EXPECT_TRUE(root.Children[0].Expanded);
    // By default only the root and fixed header start expanded; passing true as the second
    // argument also expands the variable header.
    EXPECT_FALSE(root.Children[1].Expanded);
    EXPECT_TRUE(BuildAdtsFieldTree(Decode({}), true).Children[1].Expanded);
}

TEST(AdtsFieldTree, ShapeFollowsProtectionAndBlockCount)
{
    // The first layout only turns protection on; the second also sets three extra raw data blocks,
    // which changes the section list.
    FrameLayout crc;
    crc.ProtectionAbsent = false;
    FrameLayout blocks;
    blocks.ProtectionAbsent = false;
    blocks.RawDataBlocks = 3;

    const TAdtsFieldNode plain = BuildAdtsFieldTree(Decode({}));
    EXPECT_EQ(ChildTexts(plain), (std::vector<std::string>{"adts_fixed_header()", "adts_variable_header()",
                                                           "adts_error_check()", "raw_data_block()"}));
    EXPECT_TRUE(plain.Children[2].Children.empty());

    const TAdtsFieldNode withCrc = BuildAdtsFieldTree(Decode(crc));
    EXPECT_EQ(ChildTexts(withCrc.Children[2]),
              (std::vector<std::string>{"crc_check                           : 0xABCD (16 bits)"}));

    std::vector<std::string> expected = {"adts_fixed_header()", "adts_variable_header()", "adts_header_error_check()"};
    for (int i = 0; i < 4; ++i) {
        expected.push_back("raw_data_block()");
        expected.push_back("adts_raw_data_block_error_check()");
    }
    // With three extra blocks and protection on, the list holds one header check followed by four
    // raw_data_block and block-check pairs, one more pair than the field value.
    EXPECT_EQ(ChildTexts(BuildAdtsFieldTree(Decode(blocks))), expected);
}

TEST(AdtsFieldTree, ChannelConfigurationZeroShowsEmptyBrackets)
{
    FrameLayout layout;
    layout.ChannelConfiguration = 0;
    const TAdtsFieldNode root = BuildAdtsFieldTree(Decode(layout));
    // Child 7 of the fixed header is channel_configuration; its empty table name still yields
    // brackets rather than dropping them.
    EXPECT_EQ(root.Children[0].Children[7].Text, "channel_configuration               : 0 [] (3 bits)");
}
