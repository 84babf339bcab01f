/*
 * Builds an output path from the input's file name and the stream's media type, trying numbered
 * names until one names neither a file nor a folder.
 */
#include "DemuxOutputName.h"

#include "CVDMXMediaTypes.h"
#include "FileUtils.h"

#include <cstdio>

std::string GetFreeOutputFileName(const std::string& FileNameIn, const std::string& SaveFolder, int32_t MediaType)
{
    std::string base = ExtractFileName(FileNameIn);
    const auto dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    const std::string ext = GetMediaTypeFileExt(MediaType);
    for (int n = 0;; ++n) {
        char number[16];
        // At least four digits: 7 gives "_0007" and 12345 gives "_12345", so movie.ts with AAC in
        // "out/" first tries "out/movie_0000.aac".
        std::snprintf(number, sizeof number, "_%.4d", n);
        std::string candidate = SaveFolder + base + number + ext;
        if (!FileExists(candidate) && !DirectoryExists(candidate))
            return candidate;
    }
}
