#pragma once
#include <cstdint>

class CChannel;
class SyntaxTracer;
struct MsData;

// Trace nodes for the parts of a channel stream that are read band by band or coefficient by
// coefficient: they are summarised from the parsed data once the part is read, so the parsers'
// inner loops carry no hook. from and to are the part's first bit and the bit after it.
namespace syntax_summaries {

// The section codebooks and band ranges; complete is false when the part failed to parse.
void section_data(SyntaxTracer& tracer, const CChannel& channel, int64_t from, int64_t to, bool complete);
void scale_factor_data(SyntaxTracer& tracer, const CChannel& channel, int64_t from, int64_t to, bool complete);
void spectral_data(SyntaxTracer& tracer, const CChannel& channel, const int32_t* coefficients, int64_t from,
                   int64_t to, bool complete);
void ms_used(SyntaxTracer& tracer, const CChannel& channel, const MsData& ms, int64_t from, int64_t to);
// count one-bit flags read from bit from, shown as a string of 0 and 1.
void flags(SyntaxTracer& tracer, const char* name, const uint8_t* flags, int count, int64_t from);
void scale_factor_grouping(SyntaxTracer& tracer, const CChannel& channel, uint32_t grouping, int64_t from);

} // namespace syntax_summaries
