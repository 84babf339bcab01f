/*
 * Renders one channel element per frame. parse reads the SBR payload and dequantises its levels.
 * run_channel then analyses each core channel into QMF slots, regenerates and adjusts the high
 * band when the frame is active, and assembles the output QMF matrix. decode synthesises that
 * matrix to 2048 samples per channel, taking a mono element through parametric stereo once any
 * frame has carried it. The QMF history, the last time border and the band split carry over in
 * state_ on every call, whether active or not.
 */
#include "sbr/CSbrElementDecoder.h"

#include <algorithm>
#include <cstring>

#include "sbr/SbrEnvelopeDecoder.h"
#include "sbr/SbrHfAdjuster.h"
#include "sbr/SbrHfGenerator.h"

CSbrElementDecoder::CSbrElementDecoder(int output_rate, int core_channels)
    : core_channels_(core_channels), parser_(output_rate, core_channels) {}

CSbrFrameParser::Result CSbrElementDecoder::parse(const SbrPayloadView& payload) {
  // Cleared first, so it reports only this frame's PS data, while ps_active_ stays set once any
  // frame has carried PS.
  ps_in_frame_ = false;
  const CSbrFrameParser::Result result = parser_.parse(payload, state_);
  if (result != CSbrFrameParser::Result::Active) return result;
  const sbr::FrequencyTables& tables = parser_.tables();
  if (parser_.coupled()) {
    // A coupled pair is dequantised in one call that derives both channels' levels together.
    sbr::DequantizeCoupled(parser_.frame(0), parser_.frame(1), tables, levels_[0], levels_[1]);
  } else {
    for (int ch = 0; ch < core_channels_; ++ch) sbr::Dequantize(parser_.frame(ch), tables, levels_[ch]);
  }
  if (parser_.ps_found()) {
    ps_active_ = true;
    ps_in_frame_ = true;
  }
  return result;
}

void CSbrElementDecoder::run_channel(int ch, bool active, const float* core) {
  sbr::ChannelState& s = state_[ch];
  // The previous frame's last kHfGen slots move to the front so high-band generation can look back
  // across the frame border; analysis fills the slots after them.
  std::memmove(s.x_low[0], s.x_low[sbr::kQmfSlots], sizeof(s.x_low[0]) * sbr::kHfGen);
  analysis_[ch].process(core, s.x_low + sbr::kHfGen);

  const sbr::FrequencyTables& tables = parser_.tables();
  // Without usable SBR data all 32 low bands pass and no high band is added, which gives the core
  // upsampled.
  const int kx = active ? tables.kx : 32;
  const int m = active ? tables.m : 0;
  if (active) {
    sbr::GenerateHighBand(parser_.frame(ch), tables, s, x_high_);
    sbr::AdjustHighBand(parser_.frame(ch), levels_[ch], parser_.header(), tables, s, x_high_);
  }

  // The slots that the previous frame's time grid reached into keep its band split.
  const int carried = std::max(2 * s.prev_t_env_last - sbr::kQmfSlots, 0);
  auto& x = x_[ch];
  for (int l = 0; l < sbr::kQmfSlots + 6; ++l) {
    const int lkx = l < carried ? s.prev_kx : kx;
    const int lm = l < carried ? s.prev_m : m;
    int k = 0;
    // The low band comes from x_low offset by kHfAdj and the high band from y. Look-ahead slots
    // past kQmfSlots get only the low band, and the remaining bins are zeroed.
    for (; k < lkx && k < 32; ++k) x[l][k] = s.x_low[l + sbr::kHfAdj][k];
    for (; k < lkx + lm && l < sbr::kQmfSlots; ++k) x[l][k] = s.y[l + sbr::kHfAdj][k];
    for (; k < 64; ++k) x[l][k] = 0.0f;
  }
  // Synthesis covers the wider split of this frame and the last, never fewer than 32 bands.
  bands_[ch] = std::max({kx + m, s.prev_kx + s.prev_m, 32});

  // y shifts by one frame, so the part written past this frame starts the next one; the freed
  // slots are cleared.
  std::memmove(s.y[0], s.y[sbr::kQmfSlots], sizeof(s.y[0]) * (sbr::kHighSlots - sbr::kQmfSlots));
  for (int l = sbr::kHighSlots - sbr::kQmfSlots; l < sbr::kHighSlots; ++l)
    for (auto& v : s.y[l]) v = 0.0f;
  // The last envelope's end border is kept for the next frame; a frame without SBR data counts as
  // ending at kTimeSlots.
  s.prev_t_env_last = active ? parser_.frame(ch).t_env[parser_.frame(ch).num_env] : sbr::kTimeSlots;
  s.prev_kx = kx;
  s.prev_m = m;
  if (!active) s.hist_valid = false;
}

HeElementResult CSbrElementDecoder::decode(const SbrPayloadView& payload, const float* const* core, float* const* out,
                                           int& produced) {
  const CSbrFrameParser::Result result = parse(payload);
  const bool active = result == CSbrFrameParser::Result::Active;
  // Every channel runs even on an inactive frame, keeping its filter banks and history in step.
  for (int ch = 0; ch < core_channels_; ++ch) run_channel(ch, active, core[ch]);

  if (core_channels_ == 1 && ps_active_) {
    if (!ps_) ps_ = std::make_unique<ps::PsProcessor>();
    ps::FrameParams params = parser_.ps().params();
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
      synthesis_[c].process(ps_out_[c], 64, out[c]);
    produced = 2;
  } else {
    for (int ch = 0; ch < core_channels_; ++ch)
      synthesis_[ch].process(x_[ch], bands_[ch], out[ch]);
    produced = core_channels_;
  }

  // NoData counts as Decoded because the element was rendered without new SBR data. Every parser
  // failure other than a CRC mismatch becomes LeftOut.
  switch (result) {
    case CSbrFrameParser::Result::CrcFailed:
      return HeElementResult::CrcFailed;
    case CSbrFrameParser::Result::NoData:
    case CSbrFrameParser::Result::Active:
      return HeElementResult::Decoded;
    default:
      return HeElementResult::LeftOut;
  }
}
