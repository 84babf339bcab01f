/*
 * Parses one SBR payload in syntax order. It first checks the CRC-10 for extension type 14, then
 * takes an optional header that may rebuild the frequency tables, then reads sbr_data for one or
 * two channels with the deltas resolved against per-channel state. Frames are read into locals and
 * copied to frames_ only when every step succeeded, so a failed payload leaves the last good
 * frames in place. Each failure maps to its own Result, which reason turns into text.
 */
#include "sbr/CSbrFrameParser.h"

#include "input/SyntaxTracer.h"
#include "sbr/SbrBitstream.h"
#include "sbr/SbrEnvelopeDecoder.h"
#include "sbr/SbrFrequencyTables.h"

namespace {

// CRC-10 (x^10 + x^9 + x^5 + x^4 + x + 1) over bits [from, to) of data.
unsigned Crc10(const uint8_t* data, int from, int to) {
  unsigned crc = 0;
  for (int i = from; i < to; ++i) {
    // Bits are taken most significant first: bit 12 is in byte 1, shifted right by 7 - 4 = 3.
    unsigned bit = (data[i >> 3] >> (7 - (i & 7))) & 1u;
    // The bit leaving the 10-bit register, xored with the input bit, decides whether the
    // polynomial is folded in.
    unsigned top = ((crc >> 9) & 1u) ^ bit;
    crc = (crc << 1) & 0x3FFu;
    if (top) crc ^= 0x233u;
  }
  return crc;
}

}  // namespace

CSbrFrameParser::CSbrFrameParser(int output_rate, int core_channels)
    : output_rate_(output_rate), core_channels_(core_channels) {}

bool CSbrFrameParser::apply_header(const sbr::Header& h, sbr::ChannelState* state) {
  // Tables are rebuilt only for the first header or when the fields they depend on change.
  const bool new_tables = !header_valid_ || !h.same_tables(header_);
  if (new_tables) {
    // A header whose band tables cannot be built is not taken: the frames after it carry on with
    // the last one that worked, so one damaged header does not spoil the frames that follow.
    sbr::FrequencyTables tables;
    if (!sbr::BuildFrequencyTables(h, output_rate_, tables)) return false;
    tables_ = tables;
    // New tables make each channel's stored history unusable.
    for (int ch = 0; ch < core_channels_; ++ch) state[ch].hist_valid = false;
  }
  // Compared before header_ is overwritten; when the tables were not rebuilt, a changed
  // limiter_bands alone rebuilds the limiter table.
  const bool new_limiter = h.limiter_bands != header_.limiter_bands;
  header_ = h;
  header_valid_ = true;
  if (!new_tables && new_limiter) sbr::BuildLimiterTable(header_, tables_);
  return true;
}

CSbrFrameParser::Result CSbrFrameParser::parse(const SbrPayloadView& payload, sbr::ChannelState* state,
                                               SyntaxTracer* tracer, int64_t origin) {
  ps_found_ = false;
  coupling_ = 0;
  if (payload.count <= 0 || payload.bytes == nullptr) return Result::NoData;
  const int total = payload.count * 8;
  // Reading starts at payload bit 4, past the extension type in the high half of bytes[0].
  SbrBitReader r(payload.bytes, total, 4);
  r.attach(tracer, origin);
  if (payload.extension_type == 14) {
    unsigned crc = r.read(10);
    if (tracer) tracer->field("bs_sbr_crc_bits", crc, nullptr, r.frame_bit() - 10, 10);
    // The CRC covers every bit from just after the CRC field to the end of the payload.
    if (r.overrun() || crc != Crc10(payload.bytes, r.position(), total)) return Result::CrcFailed;
  }
  const unsigned header_flag = r.bit();
  if (tracer) tracer->field("bs_header_flag", header_flag, nullptr, r.frame_bit() - 1, 1);
  if (header_flag) {
    sbr::Header h;
    sbr::ReadHeader(r, h);
    // A header that ran past the payload is rejected before it can replace the current one.
    if (r.overrun()) return Result::BadHeader;
    if (!apply_header(h, state)) return Result::BadTables;
  }
  // Data before any header cannot be read without tables, so they are reported as NoData.
  if (!header_valid_) {
    if (tracer) tracer->text("sbr_data()", "not read: no SBR header yet", r.frame_bit(), total - r.position());
    return Result::NoData;
  }

  sbr::ChannelFrame frames[2];
  // Only a single channel element can carry PS data.
  PsBitstream* ps = core_channels_ == 1 ? &ps_bits_ : nullptr;
  if (tracer) tracer->open(core_channels_ == 1 ? "sbr_single_channel_element()" : "sbr_channel_pair_element()", r.frame_bit());
  const bool read = sbr::ReadData(r, core_channels_, header_, tables_, frames, coupling_, ps, ps_found_);
  if (tracer) tracer->close(r.frame_bit());
  // A failed read in which PS data was found is blamed on the PS data.
  if (!read) return ps_found_ ? Result::BadPs : Result::BadData;
  if (coupling_) {
    // The second channel of a coupled pair, read with the balance codebooks, has its deltas
    // decoded with the flag set.
    if (!sbr::DecodeDeltas(frames[0], tables_, state[0], false) || !sbr::DecodeDeltas(frames[1], tables_, state[1], true))
      return Result::BadData;
  } else {
    for (int ch = 0; ch < core_channels_; ++ch)
      if (!sbr::DecodeDeltas(frames[ch], tables_, state[ch], false)) return Result::BadData;
  }
  // Copied only now, so any failure above leaves frames_ from the last Active frame.
  for (int ch = 0; ch < core_channels_; ++ch) frames_[ch] = frames[ch];
  return Result::Active;
}

const char* CSbrFrameParser::reason(Result result) {
  switch (result) {
    case Result::CrcFailed:
      return "SBR error: incorrect CRC.";
    case Result::BadHeader:
      return "SBR error: the SBR header runs past its payload";
    case Result::BadTables:
      return "SBR error: the SBR header gives no valid frequency band tables";
    case Result::BadPs:
      return "PS error: the parametric stereo data do not parse";
    case Result::BadData:
      return "SBR error: the SBR data do not parse";
    default:
      return "";
  }
}
