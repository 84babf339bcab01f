/*
 * Repairs and reshapes report text: UTF-8 repair under two policies, markup escaping, CSV quoting
 * and padding by code point count. Utf8SequenceAt decodes a single sequence, and SanitizeUtf8
 * walks the text with it. A predicate decides which decoded code points are kept; the rest, and
 * every malformed byte, are replaced. The public functions keep no shared state.
 */
#include "ReportText.h"

#include <cstdint>

namespace {

// Appended in place of every malformed byte and of every code point the caller's predicate
// refuses.
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is malformed; cp receives
// the code point.
size_t Utf8SequenceAt(std::string_view text, size_t i, uint32_t& cp)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // The lead byte's high bits fix the sequence length and the smallest code point that length
    // may carry; continuation bytes (0x80 to 0xBF) and leads from 0xF8 up match no branch and are
    // rejected at once.
    size_t length;
    uint32_t min;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms, values past 0x10FFFF and surrogates: the bytes C0 80 decode to 0,
    // below the minimum 0x80 for length 2, so the result is 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

template <typename Allowed>
std::string SanitizeUtf8(std::string_view text, Allowed allowed)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = 0;
        const size_t length = Utf8SequenceAt(text, i, cp);
        if (length == 0) {
            out.append(ReplacementCharacter);
            // Only one byte is consumed on failure, so each byte of a broken sequence gets its own
            // replacement and a valid sequence right after it survives.
            ++i;
            continue;
        }
        if (allowed(cp))
            out.append(text.substr(i, length));
        else
            out.append(ReplacementCharacter);
        i += length;
    }
    return out;
}

bool IsPlainAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

std::string EscapeMarkup(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string ValidUtf8(std::string_view text)
{
    // Pure ASCII is always valid, so it is copied without decoding.
    if (IsPlainAscii(text))
        return std::string(text);
    return SanitizeUtf8(text, [](uint32_t) { return true; });
}

std::string ValidUtf8WithoutControls(std::string_view text)
{
    return SanitizeUtf8(text, [](uint32_t cp) {
        if (cp < 0x20)
            return cp == '\t' || cp == '\n' || cp == '\r';
        return cp != 0xFFFE && cp != 0xFFFF;
    });
}

std::string CsvField(std::string_view text)
{
    // Text with none of these four characters is returned bare; quoting also wraps the whole
    // field, so "a\"b" becomes "\"a\"\"b\"".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string PadRight(std::string_view text, size_t width)
{
    size_t characters = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), which gives one per code point
    // in valid UTF-8.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    std::string out(text);
    if (characters < width)
        out.append(width - characters, ' ');
    return out;
}
