#pragma once
#include <string>
#include <string_view>

#include "input/CBitstreamReader.h"
#include "input/SyntaxTracer.h"

// Hooks the parsers call at their fields and groups; each does nothing but test the reader's
// tracer unless a frame is being traced.
namespace syntax_trace {

// "name[index]", or "name[index][second]" when second is not negative.
std::string indexed(std::string_view name, int index, int second = -1);
// The values as decimal numbers separated by spaces.
std::string value_list(const uint8_t* values, int count);

// The field of bits bits just read.
inline void field(const CBitstreamReader& r, std::string_view name, uint32_t value, int bits,
                  SyntaxMeaning meaning = nullptr)
{
    if (SyntaxTracer* t = r.tracer()) t->field(name, value, meaning, r.bit_position() - bits, bits);
}

// The field name[index] of bits bits just read.
inline void field_at(const CBitstreamReader& r, std::string_view name, int index, uint32_t value, int bits,
                     SyntaxMeaning meaning = nullptr)
{
    if (SyntaxTracer* t = r.tracer()) t->field(indexed(name, index), value, meaning, r.bit_position() - bits, bits);
}

// count values of bits bits each, just read.
inline void values(const CBitstreamReader& r, std::string_view name, const uint8_t* values, int count, int bits)
{
    if (SyntaxTracer* t = r.tracer())
        t->text(name, value_list(values, count), r.bit_position() - int64_t{count} * bits, int64_t{count} * bits);
}

// A group that starts at the reader's position (or at bit).
inline void open(const CBitstreamReader& r, std::string_view name)
{
    if (SyntaxTracer* t = r.tracer()) t->open(name, r.bit_position());
}
inline void open_at(const CBitstreamReader& r, std::string_view name, int64_t bit)
{
    if (SyntaxTracer* t = r.tracer()) t->open(name, bit);
}
inline void open_indexed(const CBitstreamReader& r, std::string_view name, int index, int second = -1)
{
    if (SyntaxTracer* t = r.tracer()) t->open(indexed(name, index, second), r.bit_position());
}
inline void close(const CBitstreamReader& r)
{
    if (SyntaxTracer* t = r.tracer()) t->close(r.bit_position());
}

// Reads with the reader's tracer detached, for a second pass over bits already traced.
class Silence {
public:
    explicit Silence(CBitstreamReader& r) : reader_(r), tracer_(r.tracer()) { r.set_tracer(nullptr); }
    ~Silence() { reader_.set_tracer(tracer_); }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    CBitstreamReader& reader_;
    SyntaxTracer* tracer_;
};

} // namespace syntax_trace
