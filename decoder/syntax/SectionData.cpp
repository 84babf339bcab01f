/*
 * Reads the section data of one channel stream: for each window group, runs of scale factor bands
 * that share one Huffman codebook, stored band by band in channel.sect_cb. Each section is a 4-bit
 * codebook and a length built from 3-bit (short windows) or 5-bit pieces, where an all-ones piece
 * means another piece follows. Bands from max_sfb up are set to 0.
 */
#include "dsp/CFilterBank.h"
#include "input/CBitstreamReader.h"
#include "syntax/CChannel.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"

namespace element_parsers {

int parse_section_data(CBitstreamReader& reader, CChannel& channel)
{
    const bool short_window = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE;
    const int length_bits = short_window ? 3 : 5;
    // 7 for short windows, 31 for long; for example, long pieces 31 then 4 give a length of 35.
    const uint32_t escape = (1u << length_bits) - 1;
    for (int g = 0; g < channel.num_window_groups; ++g) {
        int k = 0;
        while (k < channel.max_sfb) {
            if (reader.overrun()) return kErrSyntax;
            const int codebook = static_cast<int>(reader.read_bits(4));
            // Codebooks 14 and 15 are accepted only in the second channel of a pair.
            if ((codebook == 14 || codebook == 15) && channel.role != CChannel::kPairSecond)
                return syntax_fail(kErrSyntax, "Intensity code book in the left channel");
            if (codebook == 12) return syntax_fail(kErrSyntax, "Reserved code book");
            int length = 0;
            uint32_t piece;
            do {
                piece = reader.read_bits(length_bits);
                length += static_cast<int>(piece);
                // Checked after every piece, so the running sum can never carry k past max_sfb.
                if (k + length > channel.max_sfb)
                    return syntax_fail(kErrSyntax, "Illegal section data - section length exceeds max_sfb");
            } while (piece == escape);
            for (int b = k; b < k + length; ++b) channel.sect_cb[g][b] = static_cast<uint8_t>(codebook);
            k += length;
        }
        for (int b = channel.max_sfb; b < CChannel::kMaxBands; ++b) channel.sect_cb[g][b] = 0;
    }
    return kParsed;
}

} // namespace element_parsers
