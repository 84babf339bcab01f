#include <cstring>

#include "dsp/CFilterBank.h"
#include "input/CBitstreamReader.h"
#include "syntax/CChannel.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"
#include "tables/CAACHuffman.h"

namespace element_parsers {

int parse_spectral_data(CBitstreamReader& reader, const CChannel& channel, int32_t* coefficients)
{
    const meliora::CAACHuffman& huffman = meliora::CAACHuffman::instance();
    std::memset(coefficients, 0, 1024 * sizeof(int32_t));
    const bool short_window = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE;
    const int window_length = short_window ? 128 : 1024;
    int window = 0;
    for (int g = 0; g < channel.num_window_groups; ++g) {
        const int group_length = channel.window_group_length[g];
        for (int sfb = 0; sfb < channel.max_sfb; ++sfb) {
            const int codebook = channel.sect_cb[g][sfb];
            if (codebook < 1 || codebook > 11) continue;
            const int step = codebook < 5 ? 4 : 2;
            const int start = channel.swb_offset[sfb];
            const int end = channel.swb_offset[sfb + 1];
            for (int w = 0; w < group_length; ++w) {
                int32_t* out = coefficients + (window + w) * window_length;
                // Tuples are decoded straight into place: a copy through a small stack buffer
                // stalled on store forwarding.
                for (int k = start; k < end; k += step) {
                    const int status = huffman.decode_spectrum(reader, codebook, out + k);
                    if (status != meliora::huffman_ok) {
                        if (status == meliora::huffman_past_end) {
                            mark_overrun(reader);
                            return kErrSyntax;
                        }
                        if (status == meliora::huffman_invalid_escape)
                            return syntax_fail(kErrSyntax, "Invalid escape sequence");
                        CAACBaseReporter::set_last_error(MSG_SPECTRUM, w, sfb);
                        return kErrSyntax;
                    }
                }
            }
        }
        window += group_length;
    }
    return kParsed;
}

void mark_overrun(CBitstreamReader& reader)
{
    reader.skip_bits_no_crc(reader.bits_left() + 1);
}

} // namespace element_parsers
