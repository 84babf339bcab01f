/*
 * Decodes one frame of parametric stereo side information into params_. read takes an optional
 * header that sets band counts, fine quantisation and the extension flag, then envelope borders,
 * then delta-coded IID and ICC indexes, with IPD/OPD phases coming from extension id 0. The
 * helpers decode against the previous envelope or against prev_* arrays, which hold the last
 * envelope of the previous frame. A shared set of Huffman codebooks is built once.
 */
#include "ps/PsBitstream.h"

#include <cstring>

#include "sbrbits/SbrHuffmanDecoder.h"
#include "tables/ps_tables.h"

namespace {

struct PsCodebooks {
  SbrHuffmanDecoder iid_df{kPsHuffIidDefaultFreq, 29}, iid_dt{kPsHuffIidDefaultTime, 29};
  SbrHuffmanDecoder iid_ff{kPsHuffIidFineFreq, 61}, iid_ft{kPsHuffIidFineTime, 61};
  SbrHuffmanDecoder icc_f{kPsHuffIccFreq, 15}, icc_t{kPsHuffIccTime, 15};
  SbrHuffmanDecoder ipd_f{kPsHuffIpdFreq, 8}, ipd_t{kPsHuffIpdTime, 8};
  SbrHuffmanDecoder opd_f{kPsHuffOpdFreq, 8}, opd_t{kPsHuffOpdTime, 8};
};

const PsCodebooks& Codebooks() {
  // Built on first use and shared by every PsBitstream.
  static const PsCodebooks books;
  return books;
}

enum { kIid = 0, kIcc = 1 };

}  // namespace

PsBitstream::PsBitstream() { reset(); }

void PsBitstream::reset() {
  params_ = ps::FrameParams{};
  header_seen_ = false;
  std::memset(prev_iid_, 0, sizeof prev_iid_);
  std::memset(prev_icc_, 0, sizeof prev_icc_);
  std::memset(prev_ipd_, 0, sizeof prev_ipd_);
  std::memset(prev_opd_, 0, sizeof prev_opd_);
}

bool PsBitstream::read_par(SbrBitReader& r, int kind, int e, bool dt, int count, int (*cur)[ps::kMaxParBands]) {
  const PsCodebooks& b = Codebooks();
  const SbrHuffmanDecoder& book = kind == kIid ? (params_.iid_fine ? (dt ? b.iid_ft : b.iid_ff) : (dt ? b.iid_dt : b.iid_df))
                                               : (dt ? b.icc_t : b.icc_f);
  // Time deltas start from the previous envelope, or for envelope 0 from the previous frame's last
  // envelope; frequency deltas start from the band below, and band 0 starts from 0.
  const int* prev = e > 0 ? cur[e - 1] : (kind == kIid ? prev_iid_ : prev_icc_);
  int limit = kind == kIid ? (params_.iid_fine ? 15 : 7) : 7;
  int low = kind == kIid ? -limit : 0;
  for (int band = 0; band < count; ++band) {
    int delta = book.decode(r);
    if (delta == SbrHuffmanDecoder::kInvalid) return false;
    int base = dt ? prev[band] : (band > 0 ? cur[e][band - 1] : 0);
    int v = base + delta;
    // IID ranges over -7..7, or -15..15 when fine, and ICC over 0..7. Coarse IID deltas of 5 and 5
    // give 5 and then 10, which fails and leaves cur partly written.
    if (v < low || v > limit) return false;
    cur[e][band] = v;
  }
  return true;
}

bool PsBitstream::read_phase(SbrBitReader& r, bool ipd, int e, bool dt, int count) {
  const PsCodebooks& b = Codebooks();
  const SbrHuffmanDecoder& book = ipd ? (dt ? b.ipd_t : b.ipd_f) : (dt ? b.opd_t : b.opd_f);
  int (*cur)[ps::kMaxIpdBands] = ipd ? params_.ipd : params_.opd;
  const int* prev = e > 0 ? cur[e - 1] : (ipd ? prev_ipd_ : prev_opd_);
  for (int band = 0; band < count; ++band) {
    int delta = book.decode(r);
    if (delta == SbrHuffmanDecoder::kInvalid) return false;
    int base = dt ? prev[band] : (band > 0 ? cur[e][band - 1] : 0);
    // Phases wrap modulo 8: a base of 6 plus a delta of 3 stores 1.
    cur[e][band] = (base + delta) & 7;
  }
  return true;
}

bool PsBitstream::read_extension(SbrBitReader& r, int bits) {
  int end = r.position() + bits;
  // A reader past its data stops moving, so an extension longer than the payload ends here.
  while (end - r.position() > 7 && !r.overrun()) {
    int id = static_cast<int>(r.read(2));
    if (id == 0) {
      params_.enable_ipdopd = static_cast<int>(r.bit());
      if (params_.enable_ipdopd) {
        for (int e = 0; e < params_.num_env; ++e) {
          bool ipd_dt = r.bit();
          if (!read_phase(r, true, e, ipd_dt, params_.nr_ipdopd)) return false;
          bool opd_dt = r.bit();
          if (!read_phase(r, false, e, opd_dt, params_.nr_ipdopd)) return false;
        }
      }
      r.bit();  // reserved_ps
    } else {
      break;
    }
  }
  // Reading past the announced length is an error; otherwise the unread bits are skipped so that
  // the reader lands on end.
  if (r.position() > end) return false;
  r.skip(end - r.position());
  return true;
}

bool PsBitstream::read(SbrBitReader& r, int bits_available) {
  static const int kParBands[3] = {10, 20, 34};
  static const int kIpdBands[3] = {5, 11, 17};
  int start = r.position();
  ps::FrameParams& p = params_;
  if (r.bit()) {
    header_seen_ = true;
    p.enable_iid = static_cast<int>(r.bit());
    if (p.enable_iid) {
      p.iid_mode = static_cast<int>(r.read(3));
      if (p.iid_mode > 5) return false;
      // mode % 3 picks 10, 20 or 34 bands, and modes 3-5 are fine; mode 4 gives 20 IID bands, 11
      // phase bands, fine. Without a header, the last header's settings carry over.
      p.nr_iid = kParBands[p.iid_mode % 3];
      p.nr_ipdopd = kIpdBands[p.iid_mode % 3];
      p.iid_fine = p.iid_mode > 2;
    }
    p.enable_icc = static_cast<int>(r.bit());
    if (p.enable_icc) {
      p.icc_mode = static_cast<int>(r.read(3));
      if (p.icc_mode > 5) return false;
      p.nr_icc = kParBands[p.icc_mode % 3];
    }
    p.enable_ext = static_cast<int>(r.bit());
  }
  int frame_class = static_cast<int>(r.bit());
  int num_env = kPsNumEnv[frame_class][r.read(2)];
  p.border[0] = -1;
  // Fixed frames space the borders evenly, so num_env 2 gives kQmfSlots / 2 - 1 and kQmfSlots - 1.
  // Read borders must rise strictly from border[0] = -1.
  for (int e = 1; e <= num_env; ++e) {
    if (frame_class) {
      p.border[e] = static_cast<int>(r.read(5));
      if (p.border[e] <= p.border[e - 1]) return false;
    } else {
      p.border[e] = e * ps::kQmfSlots / num_env - 1;
    }
  }
  p.num_env = num_env;
  // Cleared every frame, so phases are used only when this frame's extension sets the flag again.
  p.enable_ipdopd = 0;
  if (p.enable_iid)
    for (int e = 0; e < num_env; ++e) {
      bool dt = r.bit();
      if (!read_par(r, kIid, e, dt, p.nr_iid, p.iid)) return false;
    }
  if (p.enable_icc)
    for (int e = 0; e < num_env; ++e) {
      bool dt = r.bit();
      if (!read_par(r, kIcc, e, dt, p.nr_icc, p.icc)) return false;
    }
  if (p.enable_ext) {
    int cnt = static_cast<int>(r.read(4));
    if (cnt == 15) cnt += static_cast<int>(r.read(8));
    if (!read_extension(r, cnt * 8)) return false;
  }
  // Failures return before the history below is updated, so the history stays at the last good
  // frame, though params_ may be partly overwritten.
  if (r.overrun() || r.position() - start > bits_available) return false;

  // Without data for the whole frame the last envelope is repeated up to its end.
  if (num_env == 0 || p.border[num_env] < ps::kQmfSlots - 1) {
    if (num_env > 0) {
      std::memcpy(p.iid[num_env], p.iid[num_env - 1], sizeof p.iid[0]);
      std::memcpy(p.icc[num_env], p.icc[num_env - 1], sizeof p.icc[0]);
      std::memcpy(p.ipd[num_env], p.ipd[num_env - 1], sizeof p.ipd[0]);
      std::memcpy(p.opd[num_env], p.opd[num_env - 1], sizeof p.opd[0]);
    } else {
      std::memcpy(p.iid[0], prev_iid_, sizeof prev_iid_);
      std::memcpy(p.icc[0], prev_icc_, sizeof prev_icc_);
      std::memcpy(p.ipd[0], prev_ipd_, sizeof prev_ipd_);
      std::memcpy(p.opd[0], prev_opd_, sizeof prev_opd_);
    }
    ++p.num_env;
    p.border[p.num_env] = ps::kQmfSlots - 1;
  }
  // Zeroed after the padding envelope is added, so the stored history of a disabled parameter is
  // zero too.
  if (!p.enable_iid) std::memset(p.iid, 0, sizeof p.iid);
  if (!p.enable_icc) std::memset(p.icc, 0, sizeof p.icc);
  if (!p.enable_ipdopd) {
    std::memset(p.ipd, 0, sizeof p.ipd);
    std::memset(p.opd, 0, sizeof p.opd);
  }
  if (p.enable_iid || p.enable_icc)
    p.use34 = (p.enable_iid && p.nr_iid == 34) || (p.enable_icc && p.nr_icc == 34);
  int last = p.num_env - 1;
  std::memcpy(prev_iid_, p.iid[last], sizeof prev_iid_);
  std::memcpy(prev_icc_, p.icc[last], sizeof prev_icc_);
  std::memcpy(prev_ipd_, p.ipd[last], sizeof prev_ipd_);
  std::memcpy(prev_opd_, p.opd[last], sizeof prev_opd_);
  return true;
}
