/*
 * Looks up category membership, the display name and the file extension for the numeric media type
 * codes by linear search of two constant tables. Each category row holds a single pair, while each
 * text row covers an inclusive range of types, so the AAC codes 140 to 143 share one name and
 * extension. The tables are independent: a type may have a category but no text row, as 40 does,
 * or a text row but no category, as 170 does.
 */
#include "CVDMXMediaTypes.h"

namespace {

// One row per (category, type) pair.
const int32_t CategoryMembers[][2] = {
    {1000, 10},
    {1001, 2}, {1001, 3}, {1001, 5},
    {1002, 4}, {1002, 40},
    {1003, 20},
    {1004, 15},
    {1005, 30},
    {1007, 127},
    {1008, 13},
    {1009, 25},
    {1020, 201}, {1020, 203}, {1020, 230}, {1020, 231},
    {1021, 131}, {1021, 132},
    {1022, 140}, {1022, 141}, {1022, 142}, {1022, 143},
    {1023, 150}, {1023, 151}, {1023, 172},
    {1024, 165},
    {1025, 160},
};

// An inclusive range of media types with the name and extension they share.
struct TMediaTypeText {
    int32_t First;
    int32_t Last;
    const char* Name;
    const char* Ext;
};

const TMediaTypeText MediaTypeTexts[] = {
    {2, 2, "MPEG-1 video", ".m1v"},
    {3, 3, "MPEG-2 video", ".m2v"},
    {4, 4, "MPEG-4 video", ".m4v"},
    {5, 5, "H263 video", ".263"},
    {10, 10, "AVC/H.264 video", ".264"},
    {13, 13, "HEVC/H.265 video", ".265"},
    {15, 15, "VC1 video", ".vc1"},
    {20, 20, "DV video", ".dv"},
    {25, 25, "JPEG-2000 video", ".j2k"},
    {30, 30, "VC3 video", ".vc3"},
    {127, 127, "ProRes video", ".prores"},
    {131, 132, "MPEG audio", ".mpa"},
    {140, 143, "AAC audio", ".aac"},
    {150, 150, "Dolby Digital audio", ".ac3"},
    {151, 151, "Dolby Digital Plus audio", ".ac3"},
    {160, 160, "Unknown", ".amr"},
    {165, 165, "Unknown", ".wma"},
    {170, 170, "SDDS audio", ".sdds"},
    {172, 172, "DTS audio", ".dts"},
    {201, 201, "PCM audio", ".wav"},
    {202, 202, "DVD LPCM audio", ".lpcm"},
    {203, 203, "HDMV LPCM audio", ".lpcm"},
    {210, 210, "AES 302M audio", ".wav"},
    {212, 212, "AES 382M audio", ".wav"},
    {213, 213, "AES 331M audio", ".wav"},
    {230, 230, "TWOS LPCM audio", ".lpcm"},
    {231, 231, "Qt PCM audio", ".pcm"},
    {280, 280, "DVD Subpicture", ".bin"},
};

const TMediaTypeText* FindText(int32_t MediaType)
{
    // The first row whose range contains the type wins.
    for (const auto& t : MediaTypeTexts)
        if (MediaType >= t.First && MediaType <= t.Last)
            return &t;
    return nullptr;
}

} // namespace

bool IsMediaTypeInCategory(int32_t Category, int32_t MediaType)
{
    for (const auto& m : CategoryMembers)
        if (m[0] == Category && m[1] == MediaType)
            return true;
    return false;
}

std::string GetMediaTypeName(int32_t MediaType)
{
    const auto* t = FindText(MediaType);
    // Types without a row, such as 40, are named "Unknown"; rows 160 and 165 give the same name
    // but their own extensions.
    return t ? t->Name : "Unknown";
}

std::string GetMediaTypeFileExt(int32_t MediaType)
{
    const auto* t = FindText(MediaType);
    return t ? t->Ext : ".bin";
}
