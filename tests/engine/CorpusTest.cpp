#include "EngineLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Every stream of the shared corpus that fits the engine's input in one call, whole and in pieces.
TEST_F(LibraryTest, CorpusGivesTheSameResultWhateverThePieces)
{
    if (!fs::exists(kCorpus / "MANIFEST.tsv"))
        GTEST_SKIP() << "no shared corpus beside the source tree";
    std::map<std::string, std::string> expect; // name -> what a correct product does with it
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    for (std::string line; std::getline(manifest, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        if (fields.size() >= 10)
            expect[fields[0]] = fields[8];
    }
    for (const auto& [name, what] : expect) {
        const fs::path path = kCorpus / name;
        if (!fs::is_regular_file(path) || fs::file_size(path) > (4u << 20))
            continue;
        const bool adts = name.rfind("adts/", 0) == 0 || name.rfind("damaged/", 0) == 0;
        const bool small = fs::file_size(path) <= 64 * 1024;
        if (adts && small)
            ExpectSameWhateverThePieces(*engine, path, what == "decode", {1, 7, 4096, 1 << 20});
        else
            ExpectSameWhateverThePieces(*engine, path, adts && what == "decode", {4096, 1 << 20});
    }
}

} // namespace
