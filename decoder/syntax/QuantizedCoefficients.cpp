/*
 * Decodes Huffman-coded spectral values into 1024 coefficients. For each window group, band and
 * window it decodes runs of tuples straight from the buffer while tracking its own bit position.
 * When a run stops, it falls back to a reader-based decode for one tuple. Bands whose codebook is
 * outside 1 to 11 stay zero. mark_overrun forces the reader past its data.
 */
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
    // Clearing all 1024 values first leaves every band that is not sent at zero.
    std::memset(coefficients, 0, 1024 * sizeof(int32_t));
    const bool short_window = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE;
    // In short windows window w starts at w * 128; for example window 3 starts at 384.
    const int window_length = short_window ? 128 : 1024;
    // Most tuples are decoded straight from the buffer; the reader catches up (feeding an active
    // CRC) before any tuple it decodes itself and at the end.
    const uint8_t* data = reader.buffer();
    const int64_t bytes = reader.buffer_length();
    int64_t position = reader.bit_position();
    int window = 0;
    for (int g = 0; g < channel.num_window_groups; ++g) {
        const int group_length = channel.window_group_length[g];
        for (int sfb = 0; sfb < channel.max_sfb; ++sfb) {
            const int codebook = channel.sect_cb[g][sfb];
            if (codebook < 1 || codebook > 11) continue;
            // Codebooks 1-4 yield four values per code word and codebooks 5-11 yield two.
            const int step = codebook < 5 ? 4 : 2;
            const int start = channel.swb_offset[sfb];
            const int end = channel.swb_offset[sfb + 1];
            for (int w = 0; w < group_length; ++w) {
                int32_t* out = coefficients + (window + w) * window_length;
                int k = start;
                while (k < end) {
                    k += huffman.decode_spectrum_run(data, bytes, position, codebook, out + k, end - k);
                    if (k >= end) break;
                    // The reader is first moved to the tracked position so that the fallback
                    // decode starts at the right bit.
                    reader.skip_bits(static_cast<int>(position - reader.bit_position()));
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
                    // The tracked position picks up where the reader-based decode ended.
                    position = reader.bit_position();
                    k += step;
                }
            }
        }
        window += group_length;
    }
    // The reader catches up to the last tracked position so that the next syntax element starts
    // after the spectral data.
    reader.skip_bits(static_cast<int>(position - reader.bit_position()));
    return kParsed;
}

void mark_overrun(CBitstreamReader& reader)
{
    // Skipping one bit more than remains leaves the reader past its data.
    reader.skip_bits_no_crc(reader.bits_left() + 1);
}

} // namespace element_parsers
