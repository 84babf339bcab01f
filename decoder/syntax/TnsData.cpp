/*
 * Reads tns_data() for one channel into channel.tns and traces each field as it is read. Short
 * windows have 8 windows with narrower fields (1, 4 and 3 bits for n_filt, length and order) and
 * the long one has 2, 6 and 5. For each window, n_filt filters follow, each with length and order
 * and, when the order is non-zero, direction, coef_compress and order coefficients. max_order and
 * max_bands come from the frame's object type and sampling frequency index before any filter is
 * read.
 */
#include <memory>
#include <new>

#include "dsp/CFilterBank.h"
#include "input/CBitstreamReader.h"
#include "input/DecodingState.h"
#include "input/SyntaxTrace.h"
#include "syntax/CChannel.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"
#include "tables/BandTables.h"

namespace element_parsers {

int parse_tns_data(CBitstreamReader& reader, const FrameConfig& frame, CChannel& channel)
{
    TnsData& tns = *channel.tns;
    const bool short_window = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE;
    const int windows = short_window ? 8 : 1;
    const int n_filt_bits = short_window ? 1 : 2;
    const int length_bits = short_window ? 4 : 6;
    const int order_bits = short_window ? 3 : 5;
    // max_order bounds the strict check below; both limits are kept in tns.
    tns.max_order = meliora::tns_max_order(short_window, frame.object_type);
    tns.max_bands = meliora::tns_max_bands(frame.sampling_frequency_index, short_window, frame.object_type);
    syntax_trace::open(reader, "tns_data()");
    for (int w = 0; w < windows; ++w) {
        tns.n_filt[w] = static_cast<uint8_t>(reader.read_bits(n_filt_bits));
        syntax_trace::field_at(reader, "n_filt", w, tns.n_filt[w], n_filt_bits);
        // A window without filters reads no coef_res, and none of its entries are written.
        if (tns.n_filt[w] == 0) continue;
        tns.coef_res[w] = static_cast<uint8_t>(reader.read_bit());
        syntax_trace::field_at(reader, "coef_res", w, tns.coef_res[w], 1);
        for (int f = 0; f < tns.n_filt[w]; ++f) {
            syntax_trace::open_indexed(reader, "filter", w, f);
            tns.length[w][f] = static_cast<uint8_t>(reader.read_bits(length_bits));
            syntax_trace::field(reader, "length", tns.length[w][f], length_bits);
            tns.order[w][f] = static_cast<uint8_t>(reader.read_bits(order_bits));
            syntax_trace::field(reader, "order", tns.order[w][f], order_bits);
            // Without strict, a larger order is kept as read.
            if (frame.strict && tns.order[w][f] > tns.max_order)
                return syntax_fail(kErrSyntax, "TNS filter order exceeds the maximum");
            // An order-zero filter has no direction, compression or coefficients; its trace node
            // is closed here because continue skips the close below.
            if (tns.order[w][f] == 0) {
                syntax_trace::close(reader);
                continue;
            }
            tns.direction[w][f] = static_cast<uint8_t>(reader.read_bit());
            syntax_trace::field(reader, "direction", tns.direction[w][f], 1);
            tns.coef_compress[w][f] = static_cast<uint8_t>(reader.read_bit());
            syntax_trace::field(reader, "coef_compress", tns.coef_compress[w][f], 1);
            // 2 to 4 bits: coef_res 1 with coef_compress 0 gives 4, coef_res 0 with coef_compress
            // 1 gives 2.
            const int bits = tns.coef_res[w] + 3 - tns.coef_compress[w][f];
            for (int i = 0; i < tns.order[w][f]; ++i) tns.coef[w][f][i] = static_cast<uint8_t>(reader.read_bits(bits));
            syntax_trace::values(reader, "coef", tns.coef[w][f], tns.order[w][f], bits);
            syntax_trace::close(reader);
        }
    }
    syntax_trace::close(reader);
    return kParsed;
}

} // namespace element_parsers
