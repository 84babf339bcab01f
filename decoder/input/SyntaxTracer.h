#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct SbrPayloadRecord;

// The meaning of a field's value for display ("ONLY_LONG_SEQUENCE"), or null.
using SyntaxMeaning = const char* (*)(uint32_t value);

// Receives the syntax of a raw data block as the parsers read it: groups that open and close
// around their fields, every node with its bit position in the frame. The parsers reach it through
// their bit reader; while decoding there is none, so each hook costs one pointer test. It lives
// beside the bit reader that carries it, below every parser that reports to it.
class SyntaxTracer {
public:
    virtual ~SyntaxTracer() = default;

    virtual void open(std::string_view name, int64_t bit) = 0;
    virtual void close(int64_t bit) = 0;
    // The value text of the innermost open group.
    virtual void describe(std::string value) = 0;
    virtual void field(std::string_view name, uint32_t value, SyntaxMeaning meaning, int64_t bit, int bits) = 0;
    virtual void text(std::string_view name, std::string value, int64_t bit, int64_t bits) = 0;
    // An SBR payload a fill element stored for the element before it; its bits start at bit.
    virtual void sbr_payload(const SbrPayloadRecord& payload, int64_t bit) = 0;
};
