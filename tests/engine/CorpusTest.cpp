/*
 * Runs every file named in the shared corpus manifest through the engine and checks that the
 * results do not depend on the piece sizes the stream arrives in. Only manifest lines with at
 * least ten tab-separated fields count, and their first field is the path; missing files and files
 * over 4 MiB are skipped.
 */
#include "EngineLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Every stream of the shared corpus, damaged ones too, whole and in pieces.
TEST_F(LibraryTest, CorpusGivesTheSameResultWhateverThePieces)
{
    if (!fs::exists(kCorpus / "MANIFEST.tsv"))
        GTEST_SKIP() << "no shared corpus beside the source tree";
    std::set<std::string> names;
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    for (std::string line; std::getline(manifest, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        if (fields.size() >= 10)
            names.insert(fields[0]);
    }
    for (const auto& name : names) {
        const fs::path path = kCorpus / name;
        if (!fs::is_regular_file(path) || fs::file_size(path) > (4u << 20))
            continue;
        // ADTS and damaged files of at most 64 KiB are also fed in 1- and 7-byte pieces; all other
        // files only in 4096-byte and 1 MiB pieces.
        const bool adts = name.rfind("adts/", 0) == 0 || name.rfind("damaged/", 0) == 0;
        const bool small = fs::file_size(path) <= 64 * 1024;
        if (adts && small)
            ExpectSameWhateverThePieces(*engine, path, {1, 7, 4096, 1 << 20});
        else
            ExpectSameWhateverThePieces(*engine, path, {4096, 1 << 20});
    }
}

} // namespace
