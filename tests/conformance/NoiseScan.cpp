/*
 * Walks an ADTS file header by header, decodes each raw block with the in-tree decoder, and marks,
 * per output channel, the frames whose channel uses codebook 13 in any section. For object type 1
 * a channel stays marked in later frames until it reaches window sequence 2, and that state is
 * kept per decoder slot across frames. Each frame adds one row to the frame list even when its
 * block fails to decode, so row k is always the k-th frame found. The rows are then turned around
 * into a per-channel block map in which a marked frame also marks the following block.
 */
#include "NoiseScan.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "input/CBitstreamReader.h"
#include "input/DecodingState.h"
#include "syntax/CAACDecoder.h"
#include "output/ChannelMixer.h"
#include "SamplingFrequency.h"
#include "tables/BandTables.h"

namespace {

// Checks every window group and every band below max_sfb; any section codebook equal to 13 counts
// as a noise band.
bool HasNoiseBand(const CChannel& channel)
{
    for (int g = 0; g < channel.num_window_groups; ++g)
        for (int sfb = 0; sfb < channel.max_sfb; ++sfb)
            if (channel.sect_cb[g][sfb] == 13) return true;
    return false;
}

} // namespace

NoiseMap NoiseBlocksOfAdts(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DecodingState state;
    state.stream_format = STREAM_FORMAT_ADTS;
    CAACDecoder decoder(&state);
    std::vector<std::vector<bool>> frames;  // [frame][output channel]
    // Main prediction carries noise into later frames until a short window resets the predictors.
    std::vector<bool> polluted(CAACDecoder::kMaxSlots, false);
    size_t position = 0;
    // Seven bytes is the shortest header, so a shorter tail cannot hold another frame and ends the
    // walk.
    while (position + 7 <= data.size()) {
        const uint8_t* p = &data[position];
        // Sync needs 0xFF followed by a byte whose top four bits are all set; anything else moves
        // on by one byte.
        if (p[0] != 0xFF || (p[1] & 0xF0) != 0xF0) {
            ++position;
            continue;
        }
        // The 13-bit frame length spans three bytes: for example p[3]&3 = 0, p[4] = 0x25 and p[5]
        // = 0x80 give (0x25 << 3) | 4 = 300.
        const int length = ((p[3] & 3) << 11) | (p[4] << 3) | (p[5] >> 5);
        // With the protection-absent bit clear, two CRC bytes follow the 7-byte header, which
        // makes 9.
        const int header = (p[1] & 1) ? 7 : 9;
        // A length that does not go past the header, or a frame cut off by the end of the file,
        // ends the whole scan, so any later frames are not examined.
        if (length <= header || position + length > data.size()) break;
        state.frame.object_type = (p[2] >> 6) + 1;
        state.frame.sampling_frequency_index = (p[2] >> 2) & 15;
        // An index past the table gives a rate of 0 rather than an out-of-range read.
        state.frame.sampling_rate = state.frame.sampling_frequency_index < meliora::num_sampling_frequency_indexes
                                        ? aac::SamplingFrequencies[state.frame.sampling_frequency_index]
                                        : 0;
        CBitstreamReader reader(p + header, length - header);
        std::vector<bool> noise;
        // A failed decode leaves the row empty, and the row is still pushed so that block numbers
        // stay in line with frames.
        if (decoder.decode_block(reader) == 0) {
            const int channels = decoder.block_channel_count();
            const int outputs = std::min(channels, channel_mixer::kMaxOutputChannels);
            noise.assign(outputs, false);
            for (int i = 0; i < channels; ++i) {
                // This inner position shadows the byte position; a negative value means the
                // channel has no output slot and is never marked.
                const int position = channel_mixer::output_position(outputs, i);
                const CChannel& channel = *decoder.slot(i).channel;
                const bool has_noise = HasNoiseBand(channel);
                if (state.frame.object_type == 1) {
                    // For object type 1, window sequence 2 clears the carried state even when this
                    // frame itself has noise; the current frame is still marked through has_noise.
                    if (channel.window_sequence == 2) polluted[i] = false;
                    else if (has_noise) polluted[i] = true;
                }
                if (position >= 0 && (has_noise || polluted[i])) noise[position] = true;
            }
        }
        frames.push_back(noise);
        position += length;
    }
    // One block more than frames, so the last frame's spill into the next block fits: a marked
    // frame 3 sets blocks 3 and 4.
    NoiseMap blocks(channel_mixer::kMaxOutputChannels, std::vector<bool>(frames.size() + 1, false));
    for (size_t k = 0; k < frames.size(); ++k)
        for (size_t c = 0; c < frames[k].size(); ++c)
            if (frames[k][c]) blocks[c][k] = blocks[c][k + 1] = true;
    return blocks;
}
