/*
 * Reads the SBR bitstream syntax into Header and ChannelFrame records. ReadHeader takes the header
 * fields, falling back to defaults for the optional groups. ReadData reads the time grid, delta
 * directions, inverse-filtering modes, Huffman-coded envelopes and noise floors, sinusoid flags
 * and extended data for one or two channels. In a coupled pair the second channel reuses the first
 * one's grid and is read with the balance codebooks. Steps that can fail return false, and
 * ReadData finally checks the reader for overrun.
 */
#include "sbr/SbrBitstream.h"

#include <string>

#include "input/SyntaxTracer.h"
#include "ps/PsBitstream.h"
#include "sbrbits/SbrHuffmanDecoder.h"
#include "tables/sbr_tables.h"

namespace sbr {
namespace {

const char* ExtensionIdName(uint32_t id) {
  return id == 2 ? "EXTENSION_ID_PS" : nullptr;
}

// Trace hooks: one pointer test each, once per payload or header, never per band.
void Trace(const SbrBitReader& r, const char* name, unsigned value, int bits, SyntaxMeaning meaning = nullptr) {
  // The field just read ends at the current frame bit, so it started bits earlier.
  if (SyntaxTracer* t = r.tracer()) t->field(name, value, meaning, r.frame_bit() - bits, bits);
}

// A part read from payload bit start up to the reader's position.
void TraceSpan(const SbrBitReader& r, const char* name, const char* value, int start) {
  // Start and length come from how far the reader moved since start.
  if (SyntaxTracer* t = r.tracer())
    t->text(name, value, r.frame_bit() - (r.position() - start), r.position() - start);
}

void TraceEnvelopes(const SbrBitReader& r, const ChannelFrame& c, int start) {
  if (SyntaxTracer* t = r.tracer())
    t->text("sbr_grid() to sbr_sinusoidal_coding()",
            std::to_string(c.num_env) + (c.num_env == 1 ? " envelope, " : " envelopes, ") +
                std::to_string(c.num_noise) + (c.num_noise == 1 ? " noise floor" : " noise floors"),
            r.frame_bit() - (r.position() - start), r.position() - start);
}

struct SbrCodebooks {
  SbrHuffmanDecoder env15_t{kSbrHuffEnv15Time, 121}, env15_f{kSbrHuffEnv15Freq, 121};
  SbrHuffmanDecoder bal15_t{kSbrHuffEnvBal15Time, 49}, bal15_f{kSbrHuffEnvBal15Freq, 49};
  SbrHuffmanDecoder env30_t{kSbrHuffEnv30Time, 63}, env30_f{kSbrHuffEnv30Freq, 63};
  SbrHuffmanDecoder bal30_t{kSbrHuffEnvBal30Time, 25}, bal30_f{kSbrHuffEnvBal30Freq, 25};
  SbrHuffmanDecoder noise_t{kSbrHuffNoise30Time, 63}, noise_bal_t{kSbrHuffNoiseBal30Time, 25};
};

const SbrCodebooks& Codebooks() {
  // A function-local static, built on the first call and shared by every later read.
  static const SbrCodebooks books;
  return books;
}

// Smallest bits with 2^bits >= v: v 1 gives 0, v 3 gives 2, v 4 gives 2.
int CeilLog2(int v) {
  int bits = 0;
  while ((1 << bits) < v) ++bits;
  return bits;
}

// Builds the envelope borders t_env from a leading absolute border plus relative steps forward and
// a trailing absolute border minus steps backward, then derives the noise borders and l_a from
// them.
bool ReadGrid(SbrBitReader& r, const Header& h, ChannelFrame& c) {
  c.frame_class = static_cast<int>(r.read(2));
  int abs_lead = 0, abs_trail = kTimeSlots, n_lead = 0, n_trail = 0;
  int rel_lead[kMaxEnvelopes] = {}, rel_trail[kMaxEnvelopes] = {};
  c.amp_res = h.amp_res;
  switch (c.frame_class) {
    case FIXFIX: {
      // The count is 1, 2, 4 or 8, and counts above kMaxEnvelopes are rejected.
      c.num_env = 1 << r.read(2);
      if (c.num_env > kMaxEnvelopes) return false;
      int res = static_cast<int>(r.bit());
      for (int e = 0; e < c.num_env; ++e) c.freq_res[e] = res;
      // A single FIXFIX envelope always uses amp_res 0, whatever the header says.
      if (c.num_env == 1) c.amp_res = 0;
      n_lead = c.num_env - 1;
      // Equal steps of kTimeSlots / num_env, so four envelopes split the frame into quarters.
      for (int i = 0; i < n_lead; ++i) rel_lead[i] = kTimeSlots / c.num_env;
      c.pointer = 0;
      break;
    }
    case FIXVAR: {
      // The trailing border lies 0 to 3 slots past the frame end.
      abs_trail = static_cast<int>(r.read(2)) + kTimeSlots;
      n_trail = static_cast<int>(r.read(2));
      c.num_env = n_trail + 1;
      // Each relative step is 2, 4, 6 or 8 slots.
      for (int i = 0; i < n_trail; ++i) rel_trail[i] = 2 * static_cast<int>(r.read(2)) + 2;
      // The pointer's width grows with the count; for example 3 envelopes give CeilLog2(4) = 2
      // bits.
      c.pointer = static_cast<int>(r.read(CeilLog2(c.num_env + 1)));
      // In FIXVAR the first bit belongs to the last envelope.
      for (int e = 0; e < c.num_env; ++e) c.freq_res[c.num_env - 1 - e] = static_cast<int>(r.bit());
      break;
    }
    case VARFIX: {
      abs_lead = static_cast<int>(r.read(2));
      n_lead = static_cast<int>(r.read(2));
      c.num_env = n_lead + 1;
      for (int i = 0; i < n_lead; ++i) rel_lead[i] = 2 * static_cast<int>(r.read(2)) + 2;
      c.pointer = static_cast<int>(r.read(CeilLog2(c.num_env + 1)));
      for (int e = 0; e < c.num_env; ++e) c.freq_res[e] = static_cast<int>(r.bit());
      break;
    }
    // Any other class reads both variable borders and both sets of steps.
    default: {
      abs_lead = static_cast<int>(r.read(2));
      abs_trail = static_cast<int>(r.read(2)) + kTimeSlots;
      n_lead = static_cast<int>(r.read(2));
      n_trail = static_cast<int>(r.read(2));
      c.num_env = n_lead + n_trail + 1;
      // Up to 3 + 3 + 1 = 7 envelopes can be coded here, so the limit is checked.
      if (c.num_env > kMaxEnvelopes) return false;
      for (int i = 0; i < n_lead; ++i) rel_lead[i] = 2 * static_cast<int>(r.read(2)) + 2;
      for (int i = 0; i < n_trail; ++i) rel_trail[i] = 2 * static_cast<int>(r.read(2)) + 2;
      c.pointer = static_cast<int>(r.read(CeilLog2(c.num_env + 1)));
      for (int e = 0; e < c.num_env; ++e) c.freq_res[e] = static_cast<int>(r.bit());
      break;
    }
  }
  // The pointer may equal num_env but not exceed it.
  if (c.pointer > c.num_env) return false;
  int L = c.num_env;
  c.t_env[0] = abs_lead;
  c.t_env[L] = abs_trail;
  // For example, VARFIX with abs_lead 1 and steps 4 and 2 gives t_env = 1, 5, 7, then kTimeSlots.
  for (int l = 1; l <= n_lead; ++l) c.t_env[l] = c.t_env[l - 1] + rel_lead[l - 1];
  // Trailing steps fill backwards from the end border; since n_lead + n_trail = L - 1 in every
  // class, each interior border is set exactly once.
  for (int i = 0; i < n_trail; ++i) c.t_env[L - 1 - i] = c.t_env[L - i] - rel_trail[i];
  // Borders must rise strictly, which rejects steps that overlap, such as a leading border past
  // the trailing one.
  for (int l = 0; l < L; ++l)
    if (c.t_env[l] >= c.t_env[l + 1]) return false;

  // One noise floor for one envelope and two otherwise, split at an envelope border chosen by
  // class and pointer.
  c.num_noise = L > 1 ? 2 : 1;
  c.t_noise[0] = c.t_env[0];
  c.t_noise[c.num_noise] = c.t_env[L];
  if (L > 1) {
    int middle;
    if (c.frame_class == FIXFIX)
      middle = L / 2;
    else if (c.frame_class == VARFIX)
      middle = c.pointer == 0 ? 1 : c.pointer == 1 ? L - 1 : c.pointer - 1;
    else
      middle = c.pointer > 1 ? L + 1 - c.pointer : L - 1;
    // The split has to be an interior border.
    if (middle <= 0 || middle >= L) return false;
    c.t_noise[1] = c.t_env[middle];
  }
  // l_a stays -1 when the pointer marks no envelope; for example FIXVAR with L 3 and pointer 1
  // gives 3 + 1 - 1 = 3.
  c.l_a = -1;
  if ((c.frame_class == FIXVAR || c.frame_class == VARVAR) && c.pointer > 0)
    c.l_a = L + 1 - c.pointer;
  else if (c.frame_class == VARFIX && c.pointer > 1)
    c.l_a = c.pointer - 1;
  return true;
}

// One direction bit per envelope, then one per noise floor; a set bit selects the time codebooks
// in ReadEnvelope and ReadNoise.
void ReadDtdf(SbrBitReader& r, ChannelFrame& c) {
  for (int e = 0; e < c.num_env; ++e) c.df_env[e] = static_cast<int>(r.bit());
  for (int n = 0; n < c.num_noise; ++n) c.df_noise[n] = static_cast<int>(r.bit());
}

void ReadInvf(SbrBitReader& r, const FrequencyTables& t, ChannelFrame& c) {
  for (int n = 0; n < t.n_noise; ++n) c.invf_mode[n] = static_cast<int>(r.read(2));
}

// A frequency-coded envelope starts with a plain start_bits value followed by Huffman deltas,
// while a time-coded one is all Huffman. Balance values use narrower start values and their own
// books.
bool ReadEnvelope(SbrBitReader& r, const FrequencyTables& t, ChannelFrame& c, bool balance) {
  const SbrCodebooks& b = Codebooks();
  const SbrHuffmanDecoder *time, *freq;
  int start_bits;
  if (c.amp_res == 0) {
    time = balance ? &b.bal15_t : &b.env15_t;
    freq = balance ? &b.bal15_f : &b.env15_f;
    start_bits = balance ? 6 : 7;
  } else {
    time = balance ? &b.bal30_t : &b.env30_t;
    freq = balance ? &b.bal30_f : &b.env30_f;
    start_bits = balance ? 5 : 6;
  }
  for (int e = 0; e < c.num_env; ++e) {
    // freq_res picks between the high and low resolution band counts.
    int bands = c.freq_res[e] ? t.n_high : t.n_low;
    int first = 0;
    if (c.df_env[e] == 0) {
      c.env[e][0] = static_cast<int>(r.read(start_bits));
      first = 1;
    }
    const SbrHuffmanDecoder* book = c.df_env[e] ? time : freq;
    for (int k = first; k < bands; ++k) {
      int v = book->decode(r);
      // An invalid code stops the read at once.
      if (v == SbrHuffmanDecoder::kInvalid) return false;
      c.env[e][k] = v;
    }
  }
  return true;
}

bool ReadNoise(SbrBitReader& r, const FrequencyTables& t, ChannelFrame& c, bool balance) {
  const SbrCodebooks& b = Codebooks();
  for (int n = 0; n < c.num_noise; ++n) {
    int first = 0;
    if (c.df_noise[n] == 0) {
      // Noise floors start with a 5-bit value and take their frequency deltas from the env30_f or
      // bal30_f books.
      c.noise[n][0] = static_cast<int>(r.read(5));
      first = 1;
    }
    const SbrHuffmanDecoder* book = c.df_noise[n] ? (balance ? &b.noise_bal_t : &b.noise_t)
                                                  : (balance ? &b.bal30_f : &b.env30_f);
    for (int k = first; k < t.n_noise; ++k) {
      int v = book->decode(r);
      if (v == SbrHuffmanDecoder::kInvalid) return false;
      c.noise[n][k] = v;
    }
  }
  return true;
}

void ReadSinusoids(SbrBitReader& r, const FrequencyTables& t, ChannelFrame& c) {
  c.add_harmonic_flag = static_cast<int>(r.bit());
  // Without the flag no per-band bits are read and every band is cleared.
  for (int k = 0; k < t.n_high; ++k) c.add_harmonic[k] = c.add_harmonic_flag ? static_cast<int>(r.bit()) : 0;
}

// Parses PS data at most once per payload, and only for a single channel; every other extension is
// skipped.
bool ReadExtended(SbrBitReader& r, int channels, PsBitstream* ps, bool& ps_found) {
  const unsigned extended = r.bit();
  Trace(r, "bs_extended_data", extended, 1);
  if (!extended) return true;
  int cnt = static_cast<int>(r.read(4));
  Trace(r, "bs_extension_size", cnt, 4);
  // Size 15 escapes to 15 plus an 8-bit count; for example an escape of 10 gives 25 bytes.
  if (cnt == 15) {
    const unsigned esc = r.read(8);
    Trace(r, "bs_esc_count", esc, 8);
    cnt += static_cast<int>(esc);
  }
  int bits_left = 8 * cnt;
  // Each pass needs a 2-bit id and some content; seven or fewer bits left are fill.
  while (bits_left > 7) {
    int id = static_cast<int>(r.read(2));
    Trace(r, "bs_extension_id", id, 2, ExtensionIdName);
    bits_left -= 2;
    int start = r.position();
    if (id == 2 && channels == 1 && ps != nullptr && !ps_found) {
      // ps_found also marks parametric stereo data that failed to read, so the caller can say so.
      ps_found = true;
      const bool read = ps->read(r, bits_left);
      TraceSpan(r, "ps_data()", read ? "" : "does not parse", start);
      if (!read) return false;
    } else {
      // Any other extension takes all remaining bits.
      r.skip(bits_left);
      TraceSpan(r, "bs_extension_data", "", start);
    }
    // The bits actually consumed are charged, so a PS read that ran past its allowance fails the
    // payload.
    bits_left -= r.position() - start;
    if (bits_left < 0) return false;
  }
  // Leftover fill is skipped so the reader ends where the extension does.
  r.skip(bits_left);
  return true;
}

}  // namespace

// Fields arrive in syntax order, and each optional group keeps its defaults when its extra flag is
// 0.
void ReadHeader(SbrBitReader& r, Header& h) {
  if (SyntaxTracer* t = r.tracer()) t->open("sbr_header()", r.frame_bit());
  const auto read = [&r](const char* name, int bits) {
    const int value = static_cast<int>(r.read(bits));
    Trace(r, name, value, bits);
    return value;
  };
  h.amp_res = read("bs_amp_res", 1);
  h.start_freq = read("bs_start_freq", 4);
  h.stop_freq = read("bs_stop_freq", 4);
  h.xover_band = read("bs_xover_band", 3);
  // Reserved bits are read to stay aligned and to appear in the trace.
  read("bs_reserved", 2);
  int extra1 = read("bs_header_extra_1", 1);
  int extra2 = read("bs_header_extra_2", 1);
  h.freq_scale = 2;
  h.alter_scale = 1;
  h.noise_bands = 2;
  if (extra1) {
    h.freq_scale = read("bs_freq_scale", 2);
    h.alter_scale = read("bs_alter_scale", 1);
    h.noise_bands = read("bs_noise_bands", 2);
  }
  h.limiter_bands = 2;
  h.limiter_gains = 2;
  h.interpol_freq = 1;
  h.smoothing_mode = 1;
  if (extra2) {
    h.limiter_bands = read("bs_limiter_bands", 2);
    h.limiter_gains = read("bs_limiter_gains", 2);
    h.interpol_freq = read("bs_interpol_freq", 1);
    h.smoothing_mode = read("bs_smoothing_mode", 1);
  }
  if (SyntaxTracer* t = r.tracer()) t->close(r.frame_bit());
}

bool ReadData(SbrBitReader& r, int channels, const Header& h, const FrequencyTables& t, ChannelFrame ch[2],
              int& coupling, PsBitstream* ps, bool& ps_found) {
  ps_found = false;
  coupling = 0;
  if (channels == 1) {
    const unsigned extra = r.bit();
    Trace(r, "bs_data_extra", extra, 1);
    // A single channel has 4 reserved bits after bs_data_extra, while a pair has 8.
    if (extra) Trace(r, "bs_reserved", r.read(4), 4);
    const int envelopes_at = r.position();
    if (!ReadGrid(r, h, ch[0])) return false;
    ReadDtdf(r, ch[0]);
    ReadInvf(r, t, ch[0]);
    if (!ReadEnvelope(r, t, ch[0], false) || !ReadNoise(r, t, ch[0], false)) return false;
    ReadSinusoids(r, t, ch[0]);
    TraceEnvelopes(r, ch[0], envelopes_at);
  } else {
    const unsigned extra = r.bit();
    Trace(r, "bs_data_extra", extra, 1);
    if (extra) Trace(r, "bs_reserved", r.read(8), 8);
    coupling = static_cast<int>(r.bit());
    Trace(r, "bs_coupling", coupling, 1);
    const int envelopes_at = r.position();
    // The grid is read once and copied before the direction bits, so both channels share borders
    // but read their own directions; the inverse-filtering modes are copied too.
    if (coupling) {
      if (!ReadGrid(r, h, ch[0])) return false;
      ch[1] = ch[0];
      ReadDtdf(r, ch[0]);
      ReadDtdf(r, ch[1]);
      ReadInvf(r, t, ch[0]);
      for (int n = 0; n < kMaxNoiseBands; ++n) ch[1].invf_mode[n] = ch[0].invf_mode[n];
      if (!ReadEnvelope(r, t, ch[0], false) || !ReadNoise(r, t, ch[0], false)) return false;
      if (!ReadEnvelope(r, t, ch[1], true) || !ReadNoise(r, t, ch[1], true)) return false;
    } else {
      // Uncoupled channels interleave: each field is read for both channels before the next field.
      if (!ReadGrid(r, h, ch[0]) || !ReadGrid(r, h, ch[1])) return false;
      ReadDtdf(r, ch[0]);
      ReadDtdf(r, ch[1]);
      ReadInvf(r, t, ch[0]);
      ReadInvf(r, t, ch[1]);
      if (!ReadEnvelope(r, t, ch[0], false) || !ReadEnvelope(r, t, ch[1], false)) return false;
      if (!ReadNoise(r, t, ch[0], false) || !ReadNoise(r, t, ch[1], false)) return false;
    }
    ReadSinusoids(r, t, ch[0]);
    ReadSinusoids(r, t, ch[1]);
    TraceEnvelopes(r, ch[0], envelopes_at);
  }
  // Extended data follow either layout, and a single overrun check at the end covers any read that
  // ran past the payload.
  if (!ReadExtended(r, channels, ps, ps_found)) return false;
  return !r.overrun();
}

}  // namespace sbr
