/*
 * Decodes scale factors per group and band into the channel. It keeps three running values: the
 * scale factor starting at global_gain, the intensity position starting at 0, and the noise
 * energy. Each code word's difference is added to the accumulator chosen by the band's codebook.
 * Bands with codebook 0 are set to 0.
 */
#include "input/CBitstreamReader.h"
#include "syntax/CChannel.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"
#include "tables/CAACHuffman.h"

namespace element_parsers {

int parse_scale_factor_data(CBitstreamReader& reader, CChannel& channel, int global_gain)
{
    const meliora::CAACHuffman& huffman = meliora::CAACHuffman::instance();
    int scale_factor = global_gain;
    int intensity_position = 0;
    int noise_energy = 0;
    bool first_noise = true;
    for (int g = 0; g < channel.num_window_groups; ++g) {
        for (int sfb = 0; sfb < channel.max_sfb; ++sfb) {
            const int codebook = channel.sect_cb[g][sfb];
            if (codebook == 0) {
                channel.scale_factor[g][sfb] = 0;
                continue;
            }
            // The first noise band sends a raw 9-bit value instead of a code word, and later noise
            // bands are differential; for example a global gain of 100 with a raw value of 300
            // gives 54.
            if (codebook == 13 && first_noise) {
                noise_energy = global_gain - 346 + static_cast<int>(reader.read_bits(9));
                first_noise = false;
                channel.scale_factor[g][sfb] = static_cast<int16_t>(noise_energy);
                continue;
            }
            int difference = 0;
            const int status = huffman.decode_scalefactor(reader, difference);
            if (status == meliora::huffman_past_end) {
                mark_overrun(reader);
                return kErrSyntax;
            }
            if (status != meliora::huffman_ok) return syntax_fail(kErrSyntax, "Invalid scale factor code word");
            int value;
            if (codebook == 13) {
                value = noise_energy += difference;
            } else if (codebook == 14 || codebook == 15) {
                value = intensity_position += difference;
            } else {
                value = scale_factor += difference;
                // Only ordinary scale factors are range-checked; for example 250 plus a difference
                // of 10 fails.
                if (scale_factor < 0 || scale_factor > 255) {
                    CAACBaseReporter::set_last_error(MSG_SCALE_FACTOR, scale_factor);
                    return kErrSyntax;
                }
            }
            channel.scale_factor[g][sfb] = static_cast<int16_t>(value);
        }
    }
    return kParsed;
}

} // namespace element_parsers
