#pragma once
// Builds SBR payload records bit by bit for the tests.
#include <cstdint>
#include <vector>

#include "sbr/CAACPlusDecoder.h"
#include "sbr/SbrFrequencyTables.h"
#include "tables/sbr_tables.h"

class PayloadWriter {
public:
  // The record's first byte carries four SBR bits in its low half.
  PayloadWriter() { put(13, 4); }
  PayloadWriter& put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
      ++count_;
    }
    return *this;
  }
  template <size_t N>
  PayloadWriter& code(const SbrHuffmanCode (&table)[N], int value) {
    for (const auto& c : table)
      if (c.value == value) return put(c.code, c.len);
    return *this;
  }
  int bits() const { return count_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
  int count_ = 0;
};

// The header of the 48 kHz stereo test stream: start 5, stop 9, 3 dB, default extras... as a
// header struct and its bits.
inline sbr::Header TestHeader() {
  sbr::Header h;
  h.amp_res = 1;
  h.start_freq = 5;
  h.stop_freq = 9;
  h.xover_band = 0;
  return h;
}

inline void PutHeader(PayloadWriter& w, const sbr::Header& h) {
  w.put(h.amp_res, 1).put(h.start_freq, 4).put(h.stop_freq, 4).put(h.xover_band, 3).put(0, 2).put(0, 1).put(0, 1);
}

// One channel's data: FIXFIX with one envelope of level `level` in every band, noise floor
// `noise`, all inverse filtering modes `invf`.
inline void PutChannel(PayloadWriter& w, const sbr::FrequencyTables& t, int level, int noise, int invf) {
  w.put(0, 2).put(0, 2).put(1, 1);  // FIXFIX, one envelope, high resolution
  w.put(0, 1).put(0, 1);            // frequency deltas for envelope and noise
  for (int i = 0; i < t.n_noise; ++i) w.put(invf, 2);
  w.put(level, 7);  // one envelope: 1.5 dB steps
  for (int k = 1; k < t.n_high; ++k) w.code(kSbrHuffEnv15Freq, 0);
  w.put(noise, 5);
  for (int k = 1; k < t.n_noise; ++k) w.code(kSbrHuffEnv30Freq, 0);
}

// A whole single channel element payload with header; extension bits follow when given.
inline std::vector<uint8_t> SingleChannelPayload(int rate, int level, int noise, int invf,
                                                 const std::vector<std::pair<uint32_t, int>>& extension = {}) {
  sbr::FrequencyTables t;
  sbr::BuildFrequencyTables(TestHeader(), rate, t);
  PayloadWriter w;
  w.put(1, 1);
  PutHeader(w, TestHeader());
  w.put(0, 1);  // bs_data_extra
  PutChannel(w, t, level, noise, invf);
  w.put(0, 1);  // no sinusoids
  if (extension.empty()) {
    w.put(0, 1);
  } else {
    int bits = 0;
    for (const auto& e : extension) bits += e.second;
    const int bytes = (bits + 7) / 8;
    w.put(1, 1).put(bytes, 4);
    for (const auto& e : extension) w.put(e.first, e.second);
    w.put(0, bytes * 8 - bits);
  }
  return w.bytes();
}

inline SbrPayloadView View(const std::vector<uint8_t>& bytes, int element_type = 0, int extension_type = 13) {
  SbrPayloadView v;
  v.element_type = element_type;
  v.extension_type = extension_type;
  v.count = static_cast<int>(bytes.size());
  v.bytes = bytes.data();
  return v;
}
