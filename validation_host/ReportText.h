#pragma once
#include <string>
#include <string_view>

// Text conversions the report formats share.

// "&", "<" and ">" as entities; everything else unchanged.
std::string EscapeMarkup(std::string_view text);

// Valid UTF-8: every malformed byte sequence becomes U+FFFD. File names on Linux are bytes and
// messages come from other modules, yet XML, HTML and the PDF text layout require valid UTF-8.
std::string ValidUtf8(std::string_view text);

// As ValidUtf8, and the characters XML 1.0 forbids (C0 controls other than tab, LF and CR, U+FFFE,
// U+FFFF) become U+FFFD as well, so an XML document always parses and a text layout never meets
// a NUL.
std::string ValidUtf8WithoutControls(std::string_view text);

// A CSV field as RFC 4180 wants it: quoted, with inner quotes doubled, only when it holds a
// comma, a double quote, CR or LF.
std::string CsvField(std::string_view text);

// Pads with blanks on the right to width characters (UTF-8 code points); longer texts stay whole.
std::string PadRight(std::string_view text, size_t width);
