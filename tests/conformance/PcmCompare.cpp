/*
 * Reads reference decodes through shell pipes (gzip or cat for float files, ffmpeg for the rest)
 * into float samples on the 16-bit scale, and compares our decode with them. The comparison runs
 * in a fixed order, each step using the last one's result: a greedy channel permutation, then a
 * lag chosen among five whole-frame shifts on channel 0 only, then sample-by-sample statistics
 * outside the noise blocks, then per-block energy differences inside them. The lag and permutation
 * are stored in the result and reused by the later steps through the ref lambda.
 */
#include "PcmCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Appends to bytes, and counts as success only if the command exits with status 0; a failing
// command may still leave partial output behind.
bool ReadPipe(const std::string& command, std::vector<uint8_t>& bytes)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    return pclose(pipe) == 0;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// nearbyint follows the current rounding mode, to nearest by default; the clamp keeps, for
// example, 32767.6 (rounded to 32768) at 32767.
int16_t Round16(float x)
{
    const float r = std::nearbyint(x);
    return static_cast<int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

} // namespace

bool ReadReference(const std::string& path, int channels, Pcm& out)
{
    std::vector<uint8_t> bytes;
    out.channels = channels;
    out.samples.clear();
    // Float files are piped through gzip -dc when they end in .gz and through cat otherwise;
    // either way the bytes arrive as raw little-endian floats.
    if (EndsWith(path, ".f32le.gz") || EndsWith(path, ".f32le")) {
        const std::string command = (EndsWith(path, ".gz") ? "gzip -dc '" : "cat '") + path + "'";
        if (!ReadPipe(command, bytes)) return false;
        // A trailing group of fewer than four bytes is dropped; the factor 32768 puts the float
        // files on the same scale as the 16-bit ones.
        out.samples.resize(bytes.size() / 4);
        for (size_t i = 0; i < out.samples.size(); ++i) {
            float v;
            std::memcpy(&v, &bytes[4 * i], 4);
            out.samples[i] = v * 32768.0f;
        }
        return true;
    }
    // Everything else goes through ffmpeg as 16-bit little-endian; the channels argument is only
    // recorded and is not checked against the data.
    if (!ReadPipe("ffmpeg -v error -i '" + path + "' -f s16le -c:a pcm_s16le - 2>/dev/null", bytes)) return false;
    out.samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return true;
}

Comparison ComparePcm(const Pcm& ours, const Pcm& reference, const NoiseMap& noise)
{
    Comparison result;
    const int channels = std::min(ours.channels, reference.channels);
    // Both the permutation and the lag look only at the first 48000 sample frames at most.
    const int64_t probe = std::min<int64_t>({ours.length(), reference.length(), 48000});

    // Channel permutation: each of ours to the unused reference channel it is closest to.
    std::vector<bool> used(reference.channels, false);
    // Greedy in channel order: our channel 0 picks first and takes its closest reference channel.
    // Because channels never exceeds reference.channels, an unused reference channel is always
    // left to pick.
    for (int c = 0; c < channels; ++c) {
        int best = -1;
        double best_error = std::numeric_limits<double>::max();
        for (int r = 0; r < reference.channels; ++r) {
            if (used[r]) continue;
            double error = 0;
            for (int64_t n = 0; n < probe; ++n) {
                const double d = ours.samples[n * ours.channels + c] - reference.samples[n * reference.channels + r];
                error += d * d;
            }
            if (error < best_error) {
                best_error = error;
                best = r;
            }
        }
        used[best] = true;
        result.permutation.push_back(best);
    }

    // Lag among whole frames; on a tie the smaller shift wins.
    double best_error = std::numeric_limits<double>::max();
    // A candidate must beat the best mean strictly, so on a tie the earlier entry wins; the list
    // runs outward from 0, which makes the smaller shift win.
    for (int64_t lag : {0, -1024, 1024, -2048, 2048}) {
        double error = 0;
        int64_t count = 0;
        // For a negative lag, n starts at -lag so that n + lag never goes below 0.
        for (int64_t n = std::max<int64_t>(0, -lag); n < probe && n + lag < reference.length(); ++n, ++count) {
            const double d = ours.samples[n * ours.channels] -
                             reference.samples[(n + lag) * reference.channels + result.permutation[0]];
            error += d * d;
        }
        if (count > 0 && error / count < best_error) {
            best_error = error / count;
            result.lag = lag;
        }
    }

    const int64_t start = std::max<int64_t>(0, -result.lag);
    // The overlap of both signals under the chosen lag: with lag 1024 and 10000 frames on each
    // side, n runs from 0 to 8976.
    const int64_t end = std::min(ours.length(), reference.length() - result.lag);
    // The block index comes from our sample position, not the reference's; a channel past the map
    // or a block past its end counts as not noise.
    const auto is_noise = [&](int channel, int64_t n) {
        const size_t block = static_cast<size_t>(n / 1024);
        return channel < static_cast<int>(noise.size()) && block < noise[channel].size() && noise[channel][block];
    };
    const auto ref = [&](int channel, int64_t n) {
        return reference.samples[(n + result.lag) * reference.channels + result.permutation[channel]];
    };
    double sum = 0;
    for (int64_t n = start; n < end; ++n) {
        for (int c = 0; c < channels; ++c) {
            if (is_noise(c, n)) continue;
            ++result.compared;
            const float a = ours.samples[n * ours.channels + c];
            const float b = ref(c, n);
            sum += static_cast<double>(a - b) * (a - b);
            // The peak is taken after both sides are rounded and clamped to 16 bits, while the RMS
            // sum above uses the unrounded floats.
            result.max_lsb = std::max(result.max_lsb, std::abs(Round16(a) - Round16(b)));
        }
    }
    result.rms_lsb = result.compared > 0 ? std::sqrt(sum / static_cast<double>(result.compared)) : 0;

    // Energy per block where noise was substituted; near-silent blocks carry no meaning.
    for (int c = 0; c < channels; ++c) {
        // Starts at the first multiple of 1024 at or after start and takes only whole blocks that
        // end within end.
        for (int64_t first = (start + 1023) / 1024 * 1024; first + 1024 <= end; first += 1024) {
            if (!is_noise(c, first)) continue;
            double a = 0;
            double b = 0;
            for (int64_t n = first; n < first + 1024; ++n) {
                const double x = ours.samples[n * ours.channels + c];
                const double y = ref(c, n);
                a += x * x;
                b += y * y;
            }
            // 4096 over 1024 samples is a mean square of 4, that is an RMS of 2 LSB; a block is
            // skipped only when both sides fall below it.
            if (a < 1024.0 * 4 && b < 1024.0 * 4) continue;
            // The 1e-9 terms keep a silent side from reaching log10(0); one side with twice the
            // energy of the other gives about 3.01 dB.
            const double db = std::abs(10.0 * std::log10((a + 1e-9) / (b + 1e-9)));
            result.worst_block_db = std::max(result.worst_block_db, db);
            result.mean_block_db += db;
            ++result.noise_blocks;
        }
    }
    if (result.noise_blocks > 0) result.mean_block_db /= static_cast<double>(result.noise_blocks);
    return result;
}
