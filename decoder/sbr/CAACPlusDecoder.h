#pragma once
// HE-AAC (SBR and parametric stereo) decoding of one raw data block, element by element.
//
// The output side calls, per rendered frame:
//   begin_frame();
//   for each element in decode order (position 0, 1, 2 ...):
//     decode_element(position, payload, core_channels, core_count);
//   then reads output_channels() channels of output_length() samples.
#include <cstdint>
#include <memory>
#include <vector>

class CSbrElementDecoder;

// The SBR payload record of the element's first channel, as the raw data block parser keeps it:
// the low four bits of bytes[0] are the first four SBR bits (the high four were the
// extension type), followed by count - 1 whole bytes. count 0 means "no SBR data in this frame".
struct SbrPayloadView {
  int element_type = -1;   // element the fill element followed: 0 SCE, 1 CPE, 3 LFE
  int extension_type = -1; // 13 SBR data, 14 SBR data with CRC
  int count = 0;           // bytes in the record (0 to 127)
  const uint8_t* bytes = nullptr;
};

// An element whose SBR data cannot be used still appends its channels, as its core upsampled
// without SBR (a parametric stereo element keeps its last parameters): dropping it would move
// every later channel of the frame to another speaker, or leave a mono stream with no channel.
enum class HeElementResult {
  Decoded,      // the element's channels were appended to the frame
  LeftOut,      // SBR data inconsistent: not used for this frame
  CrcFailed,    // extension type 14 with a wrong CRC: SBR data not used for this frame
  NoMemory      // the element's decoder could not be made: nothing appended
};

class CAACPlusDecoder {
public:
  static constexpr int kMaxElements = 64;
  static constexpr int kCoreSamples = 1024;
  static constexpr int kOutputSamples = 2048;

  // core_sample_rate is the AAC core's rate; the output runs at twice that rate.
  CAACPlusDecoder(int core_sample_rate, int core_channels);
  ~CAACPlusDecoder();
  CAACPlusDecoder(const CAACPlusDecoder&) = delete;
  CAACPlusDecoder& operator=(const CAACPlusDecoder&) = delete;

  int core_sample_rate() const { return core_sample_rate_; }
  int core_channels() const { return core_channels_; }

  // Forgets every element's state (as after a new stream start).
  void reset();

  // Starts a new frame: no output channels yet.
  void begin_frame();

  // Decodes one element at its position within the frame. core holds core_count (1 or 2)
  // pointers to 1024 time samples each. A mono element whose payload carries parametric
  // stereo appends two channels. Out-of-range calls (position, core) append nothing and give
  // LeftOut.
  HeElementResult decode_element(int position, const SbrPayloadView& payload,
                                 const float* const* core, int core_count);

  int output_channels() const { return output_channels_; }
  int output_length() const { return kOutputSamples; }
  const float* output_channel(int index) const;
  // True when any element of the frame produced two channels from one (parametric stereo).
  bool frame_has_ps() const { return frame_has_ps_; }

private:
  float* append_channel();

  int core_sample_rate_;
  int core_channels_;
  std::vector<std::unique_ptr<CSbrElementDecoder>> elements_;
  std::vector<float> output_;       // accumulation buffer: output_channels_ x 2048
  std::vector<float> scratch_;      // two channels
  int output_channels_ = 0;
  bool frame_has_ps_ = false;
};
