#include "sbr/CSbrElementDecoder.h"

#include <algorithm>
#include <cstring>

#include "sbr/SbrBitstream.h"
#include "sbr/SbrFrequencyTables.h"
#include "sbr/SbrHfAdjuster.h"
#include "sbr/SbrHfGenerator.h"

namespace {

// CRC-10 (x^10 + x^9 + x^5 + x^4 + x + 1) over bits [from, to) of data.
unsigned Crc10(const uint8_t* data, int from, int to) {
  unsigned crc = 0;
  for (int i = from; i < to; ++i) {
    unsigned bit = (data[i >> 3] >> (7 - (i & 7))) & 1u;
    unsigned top = ((crc >> 9) & 1u) ^ bit;
    crc = (crc << 1) & 0x3FFu;
    if (top) crc ^= 0x233u;
  }
  return crc;
}

}  // namespace

CSbrElementDecoder::CSbrElementDecoder(int output_rate, int core_channels)
    : output_rate_(output_rate), core_channels_(core_channels) {}

void CSbrElementDecoder::apply_header(const sbr::Header& h) {
  const bool new_tables = !header_valid_ || !h.same_tables(header_);
  const bool new_limiter = h.limiter_bands != header_.limiter_bands;
  header_ = h;
  header_valid_ = true;
  if (new_tables) {
    tables_ok_ = sbr::BuildFrequencyTables(header_, output_rate_, tables_);
    for (auto& s : state_) s.hist_valid = false;
  } else if (new_limiter && tables_ok_) {
    sbr::BuildLimiterTable(header_, tables_);
  }
}

CSbrElementDecoder::Parse CSbrElementDecoder::parse(const SbrPayloadView& payload) {
  ps_in_frame_ = false;
  if (payload.count <= 0 || payload.bytes == nullptr) return Parse::NoData;
  const int total = payload.count * 8;
  SbrBitReader r(payload.bytes, total, 4);
  if (payload.extension_type == 14) {
    unsigned crc = r.read(10);
    if (r.overrun() || crc != Crc10(payload.bytes, r.position(), total)) return Parse::CrcFailed;
  }
  if (r.bit()) {
    sbr::Header h;
    sbr::ReadHeader(r, h);
    if (r.overrun()) return Parse::Inconsistent;
    apply_header(h);
  }
  if (!header_valid_) return Parse::NoData;
  if (!tables_ok_) return Parse::Inconsistent;

  sbr::ChannelFrame frames[2];
  int coupling = 0;
  bool ps_found = false;
  PsBitstream* ps = core_channels_ == 1 ? &ps_bits_ : nullptr;
  if (!sbr::ReadData(r, core_channels_, header_, tables_, frames, coupling, ps, ps_found)) return Parse::Inconsistent;
  if (coupling) {
    if (!sbr::DecodeDeltas(frames[0], tables_, state_[0], false) || !sbr::DecodeDeltas(frames[1], tables_, state_[1], true))
      return Parse::Inconsistent;
    sbr::DequantizeCoupled(frames[0], frames[1], tables_, levels_[0], levels_[1]);
  } else {
    for (int ch = 0; ch < core_channels_; ++ch) {
      if (!sbr::DecodeDeltas(frames[ch], tables_, state_[ch], false)) return Parse::Inconsistent;
      sbr::Dequantize(frames[ch], tables_, levels_[ch]);
    }
  }
  for (int ch = 0; ch < core_channels_; ++ch) frames_[ch] = frames[ch];
  if (ps_found) {
    ps_active_ = true;
    ps_in_frame_ = true;
  }
  return Parse::Active;
}

void CSbrElementDecoder::run_channel(int ch, bool active, const float* core) {
  sbr::ChannelState& s = state_[ch];
  std::memmove(s.x_low[0], s.x_low[sbr::kQmfSlots], sizeof(s.x_low[0]) * sbr::kHfGen);
  for (int l = 0; l < sbr::kQmfSlots; ++l) analysis_[ch].process(core + 32 * l, s.x_low[sbr::kHfGen + l]);

  const int kx = active ? tables_.kx : 32;
  const int m = active ? tables_.m : 0;
  if (active) {
    sbr::GenerateHighBand(frames_[ch], tables_, s, x_high_);
    sbr::AdjustHighBand(frames_[ch], levels_[ch], header_, tables_, s, x_high_);
  }

  // The slots that the previous frame's time grid reached into keep its band split.
  const int carried = std::max(2 * s.prev_t_env_last - sbr::kQmfSlots, 0);
  auto& x = x_[ch];
  for (int l = 0; l < sbr::kQmfSlots + 6; ++l) {
    const int lkx = l < carried ? s.prev_kx : kx;
    const int lm = l < carried ? s.prev_m : m;
    int k = 0;
    for (; k < lkx && k < 32; ++k) x[l][k] = s.x_low[l + sbr::kHfAdj][k];
    for (; k < lkx + lm && l < sbr::kQmfSlots; ++k) x[l][k] = s.y[l + sbr::kHfAdj][k];
    for (; k < 64; ++k) x[l][k] = 0.0f;
  }
  bands_[ch] = std::max({kx + m, s.prev_kx + s.prev_m, 32});

  std::memmove(s.y[0], s.y[sbr::kQmfSlots], sizeof(s.y[0]) * (sbr::kHighSlots - sbr::kQmfSlots));
  for (int l = sbr::kHighSlots - sbr::kQmfSlots; l < sbr::kHighSlots; ++l)
    for (auto& v : s.y[l]) v = 0.0f;
  s.prev_t_env_last = active ? frames_[ch].t_env[frames_[ch].num_env] : sbr::kTimeSlots;
  s.prev_kx = kx;
  s.prev_m = m;
  if (!active) s.hist_valid = false;
}

HeElementResult CSbrElementDecoder::decode(const SbrPayloadView& payload, const float* const* core, float* const* out,
                                           int& produced) {
  const Parse result = parse(payload);
  const bool active = result == Parse::Active;
  for (int ch = 0; ch < core_channels_; ++ch) run_channel(ch, active, core[ch]);

  if (core_channels_ == 1 && ps_active_) {
    if (!ps_) ps_ = std::make_unique<ps::PsProcessor>();
    ps::FrameParams params = ps_bits_.params();
    if (!ps_in_frame_ || !active) {
      // no new parameters: hold the last envelope's over the whole frame
      const int last = params.num_env - 1;
      if (last > 0) {
        std::memcpy(params.iid[0], params.iid[last], sizeof params.iid[0]);
        std::memcpy(params.icc[0], params.icc[last], sizeof params.icc[0]);
        std::memcpy(params.ipd[0], params.ipd[last], sizeof params.ipd[0]);
        std::memcpy(params.opd[0], params.opd[last], sizeof params.opd[0]);
      }
      params.num_env = 1;
      params.border[0] = -1;
      params.border[1] = ps::kQmfSlots - 1;
    }
    ps_->process(params, x_[0], ps_out_[0], ps_out_[1]);
    for (int c = 0; c < 2; ++c)
      for (int l = 0; l < sbr::kQmfSlots; ++l) synthesis_[c].process(ps_out_[c][l], 64, out[c] + 64 * l);
    produced = 2;
  } else {
    for (int ch = 0; ch < core_channels_; ++ch)
      for (int l = 0; l < sbr::kQmfSlots; ++l) synthesis_[ch].process(x_[ch][l], bands_[ch], out[ch] + 64 * l);
    produced = core_channels_;
  }

  switch (result) {
    case Parse::CrcFailed:
      return HeElementResult::CrcFailed;
    case Parse::Inconsistent:
      return HeElementResult::LeftOut;
    default:
      return HeElementResult::Decoded;
  }
}
