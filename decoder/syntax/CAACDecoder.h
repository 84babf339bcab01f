#pragma once
#include <cstdint>
#include <memory>

#include "input/CGenAudioDecoder.h"
#include "sbr/CSbrSyntaxCheck.h"
#include "syntax/CChannel.h"

class CBitstreamReader;
struct DecodingState;

// One channel slot: the parsed quantised data of a channel for the current raw data block,
// and the channel object that keeps the state from block to block.
struct ChannelSlot {
    int32_t coefficients[1024] = {};
    int global_gain = 0;
    bool pulse_data_present = false;
    int number_pulse = 0;
    int pulse_start_sfb = 0;
    int pulse_offset[4] = {};
    int pulse_amp[4] = {};
    bool gain_control_data_present = false;
    std::unique_ptr<CChannel> channel;
    // Made on first need when SBR payloads are checked without being decoded.
    std::unique_ptr<CSbrSyntaxCheck> sbr_check;
};

// A channel element of the current block in decode order.
struct BlockElement {
    int type = 0;        // id_syn_ele: 0 SCE, 1 CPE, 3 LFE
    int first_slot = 0;  // slot of its first channel
    int channels = 0;    // 1 or 2
};

// Parses raw_data_blocks into channel slots bound in order of appearance.
class CAACDecoder : public CGenAudioDecoder {
public:
    static constexpr int kMaxSlots = 64;
    static constexpr int kElementTypes = 7;  // SCE, CPE, CCE, LFE, DSE, PCE, FIL

    explicit CAACDecoder(DecodingState* state);
    ~CAACDecoder() override;

    // 0 decoded, 1 more data needed, or a negative failure code.
    int decode_block(CBitstreamReader& reader) override;
    // Inverse quantisation and scaling of every channel of the block into its spectrum.
    int dequantize() override;
    // The channel of the next slot in decode order, null after the last one.
    CChannel* next_output_channel() override;

    void rewind_output_channels() { iterator_ = 0; }
    int block_channel_count() const { return block_channels_; }
    bool sbr_present() const { return sbr_present_; }
    const int32_t* element_counts() const { return element_counts_; }
    int block_element_count() const { return element_total_; }
    const BlockElement& block_element(int index) const { return elements_[index]; }
    ChannelSlot& slot(int index) { return *slots_[index]; }
    const ChannelSlot& slot(int index) const { return *slots_[index]; }

    // Zeroes the float blocks of the channels of the last block (decoder re-initialisation).
    void zero_channel_buffers();

private:
    // Index of the next slot (made when needed), or -1 when none can be had.
    int take_slot();
    int decode_single(CBitstreamReader& reader, int slot, int role);
    int decode_pair(CBitstreamReader& reader, int slot);
    int check_sbr_payloads();

    DecodingState* state_;
    std::unique_ptr<ChannelSlot> slots_[kMaxSlots];
    int slots_made_ = 0;
    int slots_used_ = 0;
    int iterator_ = 0;
    int block_channels_ = 0;
    bool sbr_present_ = false;
    int32_t element_counts_[kElementTypes] = {};
    BlockElement elements_[kMaxSlots];
    int element_total_ = 0;
    // The code of the last failure to take a channel slot.
    int slot_failure_ = 0;
};
