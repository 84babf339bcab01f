// Every frame of the shared stream corpus opens in the deep field tree down to its elements, through
// the decoder library loaded the way the viewer loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "AACMapper.h"
#include "DeepAdtsFieldTree.h"
#include "SharedReadStream.h"

namespace {

// Children inside their parent's bits (summaries and the failure aside), all inside the frame.
void ExpectInside(const TAdtsFieldNode& node, int64_t frameBits, const std::string& where)
{
    if (node.BitOffset >= 0) {
        EXPECT_LE(node.BitOffset + node.BitLength, frameBits) << where << " " << node.Text;
    }
    for (const TAdtsFieldNode& child : node.Children) {
        if (node.BitOffset >= 0 && child.BitOffset >= 0 && child.Name != "error") {
            EXPECT_GE(child.BitOffset, node.BitOffset) << where << " " << child.Text;
            EXPECT_LE(child.BitOffset + child.BitLength, node.BitOffset + node.BitLength) << where << " " << child.Text;
        }
        ExpectInside(child, frameBits, where);
    }
}

} // namespace

TEST(DeepTreeCorpus, EveryFrameOpensDownToItsElements)
{
    const std::filesystem::path corpus = FRAMESCOPE_CORPUS;
    if (!std::filesystem::exists(corpus / "MANIFEST.tsv"))
        GTEST_SKIP() << "no stream corpus beside the source tree";
    TRawDataBlockTracer tracer;
    ASSERT_TRUE(tracer.Load(std::string(FRAMESCOPE_BIN_DIR) + "/")) << tracer.LastError();
    int64_t frames = 0;
    for (const char* folder : {"adts", "damaged", "realworld"}) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
            if (entry.path().extension() != ".aac")
                continue;
            const std::string path = entry.path().string();
            TAACMapperThread mapper;
            ASSERT_TRUE(mapper.SetAACMapperFile(path, 0, 0)) << path;
            mapper.WaitFor();
            SharedReadStream stream(path);
            TAACMap record{};
            for (int64_t i = 0; mapper.GetMapRecord(i, record); ++i, ++frames) {
                uint8_t header[9] = {};
                Tadts_frame frame{};
                stream.ReadAt(record.Offset, header, sizeof header);
                ASSERT_TRUE(parse_adts_frame(header, sizeof header, frame)) << path;
                const TAdtsFieldNode root = BuildDeepAdtsFieldTree(frame, stream, record.Offset, tracer);
                const std::string where = path + " @" + std::to_string(record.Offset);
                ExpectInside(root, 8 * int64_t(frame.adts_variable_header.frame_length), where);
                // The first raw data block holds its elements, or says why it does not parse.
                const auto block = std::find_if(root.Children.begin(), root.Children.end(),
                                                [](const TAdtsFieldNode& n) { return n.Name == "raw_data_block()"; });
                ASSERT_NE(block, root.Children.end()) << where;
                EXPECT_FALSE(block->Children.empty()) << where;
            }
        }
    }
    EXPECT_GT(frames, 10000);
}
