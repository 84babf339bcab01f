/*
 * Derives the SBR band layout from a header and the output rate. BuildFrequencyTables takes start
 * channel k0 and stop channel k2 from the rate, builds a linear or logarithmic master table
 * between them, and cuts the high table at the crossover. The low table takes every second high
 * border, and the noise table spreads over the low borders. The patches map low bands up to the
 * high band, and the limiter table merges low and patch borders. Each step reads the tables of the
 * steps before it, and any inconsistency returns false.
 */
#include "sbr/SbrFrequencyTables.h"

#include <algorithm>
#include <cmath>

#include "tables/sbr_tables.h"

namespace sbr {
namespace {

// Halves round up: 2.5 gives 3 and -2.5 gives -2.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

int StartChannel(int start_freq, int fs) {
  // e.g. at 44100 Hz, start_min = round(128 * 4000 / 44100 = 11.6) = 12. cls is the last class
  // whose rate is at or below fs.
  int start_min = RoundHalfUp(128.0 * (fs < 32000 ? 3000 : fs < 64000 ? 4000 : 5000) / fs);
  int cls = 0;
  for (int i = 0; i < 6; ++i)
    if (fs >= kSbrStartFreqClassRate[i]) cls = i;
  return start_min + kSbrStartFreqOffset[cls][start_freq];
}

int StopChannel(int stop_freq, int k0, int fs) {
  // stop_freq 14 and 15 mean 2 * k0 and 3 * k0, capped at 64.
  if (stop_freq == 15) return std::min(64, 3 * k0);
  if (stop_freq == 14) return std::min(64, 2 * k0);
  // e.g. at 44100 Hz, stop_min = 23. stop_freq then adds that many of the smallest steps of a 14
  // point log scale from stop_min to 64.
  int stop_min = RoundHalfUp(128.0 * (fs < 32000 ? 6000 : fs < 64000 ? 8000 : 10000) / fs);
  int t[14];
  for (int i = 0; i < 14; ++i) t[i] = RoundHalfUp(stop_min * std::pow(64.0 / stop_min, i / 13.0));
  int dk[13];
  for (int i = 0; i < 13; ++i) dk[i] = t[i + 1] - t[i];
  std::sort(dk, dk + 13);
  int k2 = stop_min;
  for (int i = 0; i < stop_freq; ++i) k2 += dk[i];
  return std::min(64, k2);
}

// Band widths of a logarithmic region from a to b in n bands, sorted ascending.
bool LogWidths(int a, int b, int n, int* widths) {
  if (n <= 0 || n > kMaxBands) return false;
  int prev = a;
  for (int k = 1; k <= n; ++k) {
    // e.g. a 16, b 32, n 2: round(22.6) = 23, then 32, giving widths 7 and 9.
    int cur = RoundHalfUp(a * std::pow(static_cast<double>(b) / a, static_cast<double>(k) / n));
    widths[k - 1] = cur - prev;
    prev = cur;
  }
  std::sort(widths, widths + n);
  return widths[0] > 0;
}

bool BuildMaster(const Header& h, int k0, int k2, FrequencyTables& t) {
  if (h.freq_scale == 0) {
    int dk = h.alter_scale ? 2 : 1;
    // e.g. k0 12, k2 41 with alter_scale: num = 2 * round(7.25) = 14 bands of width 2.
    int num = h.alter_scale ? 2 * RoundHalfUp((k2 - k0) / 4.0) : 2 * ((k2 - k0) / 2);
    if (num <= 0 || num > kMaxBands) return false;
    int widths[kMaxBands];
    for (int k = 0; k < num; ++k) widths[k] = dk;
    // A negative diff narrows bands from the first up, a positive one widens them from the last
    // down. In the example, 41 - 40 = 1 makes the last width 3.
    int diff = k2 - (k0 + num * dk);
    int k = diff < 0 ? 0 : num - 1;
    int incr = diff < 0 ? 1 : -1;
    while (diff != 0) {
      if (k < 0 || k >= num) return false;
      widths[k] -= incr;
      k += incr;
      diff += incr;
    }
    t.master[0] = k0;
    for (int i = 0; i < num; ++i) {
      if (widths[i] <= 0) return false;
      t.master[i + 1] = t.master[i] + widths[i];
    }
    t.n_master = num;
    return true;
  }
  static const int kBandsPerOctave[4] = {0, 12, 10, 8};
  int bands = kBandsPerOctave[h.freq_scale];
  double warp = h.alter_scale ? 1.3 : 1.0;
  // Above this ratio, the table has one octave region k0 to 2*k0 and a warped region up to k2.
  bool two_regions = static_cast<double>(k2) / k0 > 2.2449;
  int k1 = two_regions ? 2 * k0 : k2;
  // An even band count: bands per octave times octaves, e.g. 12 bands over one octave gives 12.
  int num0 = 2 * RoundHalfUp(bands * std::log(static_cast<double>(k1) / k0) / (2.0 * std::log(2.0)));
  int w0[kMaxBands];
  if (!LogWidths(k0, k1, num0, w0)) return false;
  t.master[0] = k0;
  for (int i = 0; i < num0; ++i) t.master[i + 1] = t.master[i] + w0[i];
  t.n_master = num0;
  if (two_regions) {
    int num1 = 2 * RoundHalfUp(bands * std::log(static_cast<double>(k2) / k1) / (2.0 * std::log(2.0) * warp));
    int w1[kMaxBands];
    if (num0 + num1 > kMaxBands || !LogWidths(k1, k2, num1, w1)) return false;
    // The second region's first width is raised to the first region's last width, taken from its
    // own last width, then re-sorted.
    if (w1[0] < w0[num0 - 1]) {
      int change = w0[num0 - 1] - w1[0];
      w1[0] += change;
      w1[num1 - 1] -= change;
      std::sort(w1, w1 + num1);
      if (w1[0] <= 0) return false;
    }
    for (int i = 0; i < num1; ++i) t.master[num0 + i + 1] = t.master[num0 + i] + w1[i];
    t.n_master = num0 + num1;
  }
  return true;
}

bool BuildPatches(int fs, FrequencyTables& t) {
  // e.g. at 44100 Hz the goal is round(46.4) = 46. The search target becomes the first master
  // border at or above it.
  int goal = RoundHalfUp(2048000.0 / fs);
  int k = t.n_master;
  if (goal < t.kx + t.m) {
    k = 0;
    while (k < t.n_master && t.master[k] < goal) ++k;
  }
  int msb = t.k0, usb = t.kx, sb = 0;
  t.num_patches = 0;
  for (int guard = 0; guard < 64; ++guard) {
    int j = k + 1, odd = 0;
    // Searches down for the highest master border the low band can still supply; odd keeps the
    // source start's parity.
    do {
      --j;
      if (j < 0) return false;
      sb = t.master[j];
      odd = (sb - 2 + t.k0) % 2;
    } while (sb > t.k0 - 1 + msb - odd);
    if (t.num_patches > kMaxPatches) return false;
    int count = std::max(sb - usb, 0);
    t.patch_num_subbands[t.num_patches] = count;
    // The source ends at k0 - odd.
    t.patch_start_subband[t.num_patches] = t.k0 - odd - count;
    if (count > 0) {
      usb = msb = sb;
      ++t.num_patches;
    } else {
      // After an empty patch, the next pass allows msb = kx.
      msb = t.kx;
    }
    // When fewer than 3 bands remain below the target, the target moves to the master table's end.
    if (t.master[k] - sb < 3) k = t.n_master;
    if (sb == t.kx + t.m) {
      // A trailing patch of under 3 bands is dropped if others exist.
      if (t.num_patches > 1 && t.patch_num_subbands[t.num_patches - 1] < 3) --t.num_patches;
      if (t.num_patches < 1 || t.num_patches > kMaxPatches) return false;
      for (int p = 0; p < t.num_patches; ++p)
        if (t.patch_start_subband[p] < 0) return false;
      return true;
    }
  }
  return false;
}

}  // namespace

void BuildLimiterTable(const Header& h, FrequencyTables& t) {
  if (h.limiter_bands == 0) {
    t.limiter[0] = t.low[0];
    t.limiter[1] = t.low[t.n_low];
    t.n_limiter = 1;
    return;
  }
  int borders[kMaxPatches + 1];
  borders[0] = t.kx;
  for (int p = 0; p < t.num_patches; ++p) borders[p + 1] = borders[p] + t.patch_num_subbands[p];
  auto is_patch_border = [&](int v) {
    for (int p = 0; p <= t.num_patches; ++p)
      if (borders[p] == v) return true;
    return false;
  };
  int all[kMaxBands + kMaxPatches + 2] = {};
  int n = 0;
  for (int i = 0; i <= t.n_low; ++i) all[n++] = t.low[i];
  for (int p = 1; p < t.num_patches; ++p) all[n++] = borders[p];
  std::sort(all, all + n);
  // Borders closer than 0.49 / bands-per-octave octaves are merged, keeping patch borders.
  double min_ratio = std::pow(2.0, 0.49 / kSbrLimiterBandsPerOctave[h.limiter_bands]);
  int out = 0;
  t.limiter[0] = all[0];
  for (int in = 1; in < n; ++in) {
    int cur = all[in];
    int last = t.limiter[out];
    // e.g. with a ratio of 1.19 after 34, 41 is kept and 38 is too close.
    if (cur >= last * min_ratio) {
      t.limiter[++out] = cur;
    } else if (cur == last || !is_patch_border(cur)) {
      // drop cur
    } else if (!is_patch_border(last)) {
      t.limiter[out] = cur;
    } else {
      t.limiter[++out] = cur;
    }
  }
  // out is the last border's index, so it equals the band count.
  t.n_limiter = out;
}

bool BuildFrequencyTables(const Header& h, int fs, FrequencyTables& t) {
  // Reset first, so a failure leaves no stale bands from an earlier header.
  t = FrequencyTables{};
  if (fs <= 0) return false;
  int k0 = StartChannel(h.start_freq, fs);
  int k2 = StopChannel(h.stop_freq, k0, fs);
  int max_span = fs <= 32000 ? 48 : fs == 44100 ? 35 : 32;
  if (k0 <= 0 || k2 <= k0 || k2 > 64 || k2 - k0 > max_span) return false;
  t.k0 = k0;
  t.k2 = k2;
  if (!BuildMaster(h, k0, k2, t)) return false;
  if (h.xover_band >= t.n_master) return false;
  t.n_high = t.n_master - h.xover_band;
  for (int i = 0; i <= t.n_high; ++i) t.high[i] = t.master[i + h.xover_band];
  t.kx = t.high[0];
  t.m = t.high[t.n_high] - t.kx;
  if (t.kx > 32 || t.m <= 0 || t.kx + t.m > 64) return false;
  // n_high 5 gives n_low 3 with borders high[0], high[1], high[3], high[5]; the first low band
  // spans one high band.
  t.n_low = t.n_high / 2 + (t.n_high & 1);
  t.low[0] = t.high[0];
  for (int k = 1; k <= t.n_low; ++k) t.low[k] = t.high[2 * k - (t.n_high & 1)];
  if (h.noise_bands == 0) {
    t.n_noise = 1;
  } else {
    // e.g. 2 bands per octave over 46 / 23 gives 2.
    t.n_noise = std::max(1, RoundHalfUp(h.noise_bands * std::log2(static_cast<double>(k2) / t.kx)));
  }
  if (t.n_noise > kMaxNoiseBands) return false;
  int i = 0;
  t.noise[0] = t.low[0];
  for (int k = 1; k <= t.n_noise; ++k) {
    // e.g. n_low 7, n_noise 2: i becomes 3, then 7.
    i += (t.n_low - i) / (t.n_noise + 1 - k);
    t.noise[k] = t.low[i];
  }
  // Patches need kx, m and the master table, and the limiter table needs the patches.
  if (!BuildPatches(fs, t)) return false;
  BuildLimiterTable(h, t);
  return true;
}

}  // namespace sbr
