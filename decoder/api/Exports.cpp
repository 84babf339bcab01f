/*
 * Exported C entry points: both open functions end in stream_open, the two trailing arguments of
 * the _ex form being ignored, and the extension query writes the interface version or the library
 * or platform text into out, returning 0 on success and 1 for a null out or an unknown id.
 */
#include "meliora.h"
#include "stream/StreamObject.h"

#include <cstring>

namespace {
constexpr char kVersion[] = "1.0.0.202612";
constexpr char kPlatform[] = "CVPLATFORM_IA32";
static_assert(sizeof(kVersion) - 1 == 12);
} // namespace

extern "C" {

AACin_Audio_stream* open_AACin_Audio_stream_ex(lookup_callback lookup, void*, void*)
{
    return stream_open(lookup, nullptr);
}

AACin_Audio_stream* open_AACin_Audio_stream(void)
{
    return open_AACin_Audio_stream_ex(nullptr, nullptr, nullptr);
}

api_ext_query_fn AACin_Audio_GetAPIExt(int32_t id)
{
    return id == API_EXT_QUERY_ID ? &api_ext_query : nullptr;
}

int32_t api_ext_query(int32_t id, void* out)
{
    if (out == nullptr) {
        return 1;
    }
    switch (id) {
    case API_EXT_INTERFACE_VERSION: {
        const int32_t version = 2;
        std::memcpy(out, &version, sizeof(version));
        return 0;
    }
    case API_EXT_LIBRARY_VERSION:
        // Copied without a terminator: out needs room for 12 characters.
        std::memcpy(out, kVersion, sizeof(kVersion) - 1);
        return 0;
    case API_EXT_PLATFORM:
        std::memcpy(out, kPlatform, sizeof(kPlatform) - 1);
        return 0;
    default:
        return 1;
    }
}

} // extern "C"
