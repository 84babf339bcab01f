/*
 * Decodes ics_info for one channel and, with a common window, copies the shared layout into a
 * second channel. Short windows read a 4-bit max_sfb and seven grouping bits that form window
 * groups. Long windows read a 6-bit max_sfb followed by predictor side info for the Main object
 * type, or LTP side info otherwise, allocating that per-channel storage on first use. Band counts
 * and offsets come from tables indexed by the sampling frequency index, which is checked before
 * use. The common-window copy runs last, after all of the first channel's fields are known.
 */
#include <algorithm>
#include <memory>
#include <new>

#include "input/CBitstreamReader.h"
#include "input/DecodingState.h"
#include "dsp/CFilterBank.h"
#include "syntax/CChannel.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"
#include "syntax/SyntaxNames.h"
#include "syntax/SyntaxSummaries.h"
#include "input/SyntaxTrace.h"
#include "tables/BandTables.h"

namespace element_parsers {
namespace {

constexpr int kAacMain = 1;

// Allocates with nothrow only when no object exists yet, and returns false only if that allocation
// fails. An existing object is reused, so its contents carry over between frames.
template <class T>
bool make_on_first_use(std::unique_ptr<T>& data)
{
    if (!data) data.reset(new (std::nothrow) T());
    return data != nullptr;
}

// The predictor state is reset only when the storage is first created, so later frames keep their
// state.
bool make_prediction(CChannel& channel)
{
    if (channel.prediction) return true;
    if (!make_on_first_use(channel.prediction)) return false;
    meliora::predictor_reset_all(channel.prediction->state);
    return true;
}

// Reads the lag, the coefficient index and one used flag per band, limited to 40 bands; for
// example a max_sfb of 49 reads 40 flags.
void read_ltp_data(CBitstreamReader& reader, LtpData& ltp, int max_sfb)
{
    syntax_trace::open(reader, "ltp_data()");
    ltp.ltp_lag = static_cast<int>(reader.read_bits(11));
    syntax_trace::field(reader, "ltp_lag", ltp.ltp_lag, 11);
    ltp.ltp_coef = static_cast<int>(reader.read_bits(3));
    syntax_trace::field(reader, "ltp_coef", ltp.ltp_coef, 3);
    const int bands = std::min(max_sfb, 40);
    const int64_t at = reader.bit_position();
    for (int sfb = 0; sfb < bands; ++sfb) ltp.ltp_long_used[sfb] = static_cast<uint8_t>(reader.read_bit());
    if (SyntaxTracer* t = reader.tracer()) syntax_summaries::flags(*t, "ltp_long_used", ltp.ltp_long_used, bands, at);
    syntax_trace::close(reader);
}

// Each of the seven grouping bits, most significant first, either adds the next window to the
// current group (1) or starts a new group (0). For example 0b1011000 gives group lengths 2, 3, 1,
// 1, 1, covering all 8 windows.
void build_window_groups(CChannel& channel, uint32_t grouping)
{
    channel.num_window_groups = 1;
    channel.window_group_length[0] = 1;
    for (int bit = 6; bit >= 0; --bit) {
        if (grouping & (1u << bit)) {
            ++channel.window_group_length[channel.num_window_groups - 1];
        } else {
            channel.window_group_length[channel.num_window_groups++] = 1;
        }
    }
}

// For Main, prediction storage is made for both channels and predicted_bands is limited by the
// per-rate table. For other object types, LTP storage is made and its present flags are cleared. A
// single bit then follows whose meaning depends on the object type.
int read_long_window_side_info(CBitstreamReader& reader, const FrameConfig& frame, CChannel& first, CChannel* second)
{
    const int sf = frame.sampling_frequency_index;
    if (frame.object_type == kAacMain) {
        if (!make_prediction(first) || (second && !make_prediction(*second)))
            return syntax_fail(kErrAllocation, "Cannot allocate prediction storage");
        PredictionData& prediction = *first.prediction;
        prediction.predictor_data_present = false;
        prediction.predictor_reset = false;
        prediction.predictor_reset_group_number = 0;
        prediction.predicted_bands = std::min<int>(first.max_sfb, meliora::pred_sfb_max[sf]);
    } else {
        if (!make_on_first_use(first.ltp) || (second && !make_on_first_use(second->ltp)))
            return syntax_fail(kErrAllocation, "Cannot allocate LTP storage");
        first.ltp->ltp_data_present = false;
        if (second) second->ltp->ltp_data_present = false;
    }

    const bool data_present = reader.read_bit() != 0;
    syntax_trace::field(reader, "predictor_data_present", data_present, 1);
    if (frame.object_type == kAacMain) {
        PredictionData& prediction = *first.prediction;
        prediction.predictor_data_present = data_present;
        if (data_present) {
            prediction.predictor_reset = reader.read_bit() != 0;
            syntax_trace::field(reader, "predictor_reset", prediction.predictor_reset, 1);
            if (prediction.predictor_reset) {
                prediction.predictor_reset_group_number = static_cast<int>(reader.read_bits(5));
                syntax_trace::field(reader, "predictor_reset_group_number", prediction.predictor_reset_group_number, 5);
                // Reset group numbers 0 and 31 are rejected as invalid.
                if (prediction.predictor_reset_group_number == 0 || prediction.predictor_reset_group_number == 31)
                    return syntax_fail(kErrSyntax, "Invalid prediction reset group number");
            }
            const int64_t at = reader.bit_position();
            for (int sfb = 0; sfb < prediction.predicted_bands; ++sfb)
                prediction.prediction_used[sfb] = static_cast<uint8_t>(reader.read_bit());
            if (SyntaxTracer* t = reader.tracer())
                syntax_summaries::flags(*t, "prediction_used", prediction.prediction_used, prediction.predicted_bands, at);
        }
        return kParsed;
    }
    // Outside Main the same bit announces LTP data, which strict frames refuse.
    if (!data_present) return kParsed;
    if (frame.strict) return syntax_fail(kErrSyntax, "Prediction is not allowed in this object type");
    first.ltp->ltp_data_present = reader.read_bit() != 0;
    syntax_trace::field(reader, "ltp_data_present", first.ltp->ltp_data_present, 1);
    if (first.ltp->ltp_data_present) read_ltp_data(reader, *first.ltp, first.max_sfb);
    if (second) {
        second->ltp->ltp_data_present = reader.read_bit() != 0;
        syntax_trace::field(reader, "ltp_data_present", second->ltp->ltp_data_present, 1);
        // The second channel uses first.max_sfb because its own max_sfb is set only later by
        // take_over_common_window.
        if (second->ltp->ltp_data_present) read_ltp_data(reader, *second->ltp, first.max_sfb);
    }
    return kParsed;
}

// Copies band layout, grouping and window shape into the second channel. Prediction fields are
// copied only for Main with long windows, the only case in which read_long_window_side_info has
// ensured both prediction objects exist.
void take_over_common_window(const FrameConfig& frame, const CChannel& first, CChannel& second)
{
    second.max_sfb = first.max_sfb;
    second.num_swb = first.num_swb;
    second.swb_offset = first.swb_offset;
    second.num_window_groups = first.num_window_groups;
    std::copy(std::begin(first.window_group_length), std::end(first.window_group_length),
              std::begin(second.window_group_length));
    second.window_shape = first.window_shape;
    if (frame.object_type == kAacMain && first.window_sequence != meliora::EIGHT_SHORT_SEQUENCE) {
        const PredictionData& from = *first.prediction;
        PredictionData& to = *second.prediction;
        to.predictor_data_present = from.predictor_data_present;
        to.predictor_reset = from.predictor_reset;
        to.predictor_reset_group_number = from.predictor_reset_group_number;
        to.predicted_bands = from.predicted_bands;
        std::copy(std::begin(from.prediction_used), std::end(from.prediction_used), std::begin(to.prediction_used));
    }
}

constexpr const char* kMaxSfbText = "max_sfb exceeds the number of scale factor bands";

} // namespace

// The sampling frequency index is checked before it is used to index any band table.
int parse_ics_info(CBitstreamReader& reader, const FrameConfig& frame, CChannel& first, CChannel* second)
{
    const int sf = frame.sampling_frequency_index;
    if (sf < 0 || sf >= meliora::num_sampling_frequency_indexes)
        return syntax_fail(kErrUnsupported, "Sampling frequency index is not supported");

    syntax_trace::open(reader, "ics_info()");
    syntax_trace::field(reader, "ics_reserved_bit", reader.read_bit(), 1);
    first.window_sequence = static_cast<int>(reader.read_bits(2));
    syntax_trace::field(reader, "window_sequence", first.window_sequence, 2, syntax_names::window_sequence);
    first.window_shape = static_cast<int>(reader.read_bit());
    syntax_trace::field(reader, "window_shape", first.window_shape, 1, syntax_names::window_shape);
    // The second channel takes the sequence and shape at once. Its LTP flag is cleared so that
    // short-window frames do not keep a stale flag.
    if (second) {
        second->window_sequence = first.window_sequence;
        second->window_shape = first.window_shape;
        if (second->ltp) second->ltp->ltp_data_present = false;
    }
    first.num_window_groups = 1;
    first.window_group_length[0] = 1;

    if (first.window_sequence == meliora::EIGHT_SHORT_SEQUENCE) {
        first.max_sfb = static_cast<int>(reader.read_bits(4));
        syntax_trace::field(reader, "max_sfb", first.max_sfb, 4);
        const uint32_t grouping = reader.read_bits(7);
        first.num_swb = meliora::num_swb(sf, true);
        first.swb_offset = meliora::swb_offsets(sf, true);
        build_window_groups(first, grouping);
        if (SyntaxTracer* t = reader.tracer()) syntax_summaries::scale_factor_grouping(*t, first, grouping, reader.bit_position() - 7);
        // max_sfb is checked only after the grouping has been read and the groups built.
        if (first.max_sfb > first.num_swb) return syntax_fail(kErrSyntax, kMaxSfbText);
    } else {
        first.max_sfb = static_cast<int>(reader.read_bits(6));
        syntax_trace::field(reader, "max_sfb", first.max_sfb, 6);
        first.num_swb = meliora::num_swb(sf, false);
        first.swb_offset = meliora::swb_offsets(sf, false);
        if (first.max_sfb > first.num_swb) return syntax_fail(kErrSyntax, kMaxSfbText);
        const int rc = read_long_window_side_info(reader, frame, first, second);
        if (rc != kParsed) return rc;
    }
    // The common-window copy is reached only when every earlier step succeeded.
    if (second) take_over_common_window(frame, first, *second);
    syntax_trace::close(reader);
    return kParsed;
}

} // namespace element_parsers
