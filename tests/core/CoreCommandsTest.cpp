#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "AdtsTestStreams.h"

#ifdef FRAMESCOPE_HAVE_QT_JSON
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#endif

using namespace adts_test;

namespace {

const std::string kFixtures = std::string(FRAMESCOPE_FIXTURES) + "/core/";

struct Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string CliPath()
{
    return std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli";
}

Result Cli(const std::vector<std::string>& args)
{
    TempFile errFile("cli_stderr.txt");
    std::string command = Quote(CliPath());
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " 2>" + Quote(errFile.Path());
    Result r;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            r.Out.append(buffer, n);
        const int status = ::pclose(pipe);
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream err(errFile.Path());
    r.Err.assign(std::istreambuf_iterator<char>(err), {});
    return r;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Statistic(const std::string& out, const std::string& name)
{
    for (const std::string& line : Lines(out))
        if (line.rfind(name + ": ", 0) == 0)
            return line.substr(name.size() + 2);
    return {};
}

class CoreCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FRAMESCOPE_WITH_CLI)
            GTEST_SKIP() << "framescope-cli is not among this build's components";
        ASSERT_TRUE(FileExists(CliPath())) << "framescope-cli was not built";
    }
};

} // namespace

TEST_F(CoreCommands, BadInputFailsWithAMessage)
{
    TempFile empty("cli_empty.aac");
    TempFile small("cli_small.aac", MakeStream({300}));
    TempFile junk("cli_junk.bin", Bytes(1000, 0x42));
    const std::string missing = TempFolder() + "fs_core_cli_missing.aac";
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    const Case cases[] = {
        {{"frames"}, "expected FILE"},
        {{"frames", missing}, "cannot find"},
        {{"frames", TempFolder()}, "is a directory"},
        {{"frames", empty.Path()}, "is empty"},
        {{"frames", junk.Path()}, "no ADTS frames found"},
        {{"frames", small.Path(), "--xml"}, "unexpected argument"},
        {{"probe"}, "expected one FILE"},
        {{"probe", missing}, "cannot find"},
        {{"probe", TempFolder()}, "is a directory"},
        {{"header", small.Path()}, "expected FILE and OFFSET"},
        {{"header", small.Path(), "300"}, "beyond the end"},
        {{"header", small.Path(), "0x1000"}, "beyond the end"},
        {{"header", small.Path(), "12abc"}, "invalid offset"},
        {{"header", small.Path(), "5"}, "no ADTS sync word"},
        {{"header", empty.Path(), "0"}, "is empty"},
        {{"header", small.Path(), "0", "--shallow"}, "unknown option"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.Args);
        EXPECT_EQ(r.Status, 1) << c.Args[0] << " " << c.Message;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("framescope-cli " + c.Args[0] + ": "), std::string::npos) << r.Err;
    }
}

TEST_F(CoreCommands, HelpForEveryCommand)
{
    for (const char* command : {"probe", "frames", "header"}) {
        const Result r = Cli({command, "--help"});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out.rfind(std::string("Usage: framescope-cli ") + command, 0), 0u) << r.Out;
    }
}

TEST_F(CoreCommands, FramesAsCsvWithStatistics)
{
    const Result r = Cli({"frames", kFixtures + "junk_between.aac", "--csv"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_GT(lines.size(), 132u);
    EXPECT_EQ(lines[0], "index,offset,frame_length,profile,sampling_frequency_index,channel_configuration");
    EXPECT_EQ(lines[1].rfind("0,0x0000000000000000,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[131].rfind("130,0x", 0), 0u) << lines[131];
    EXPECT_EQ(Statistic(r.Out, "TotalFrameCount"), "131");
    EXPECT_EQ(Statistic(r.Out, "TotalFrameSize"), "37128");
    for (const char* name : {"AvgFrameSize", "MaxFrameSize", "MinFrameSize", "AvgBitRate", "MaxBitRate", "MinBitRate",
                             "TotalDuration"})
        EXPECT_FALSE(Statistic(r.Out, name).empty()) << name;
}

TEST_F(CoreCommands, FramesStatsOnlyAndJson)
{
    const Result stats = Cli({"frames", kFixtures + "lc_rate_7350_stereo.aac", "--stats"});
    ASSERT_EQ(stats.Status, 0) << stats.Err;
    EXPECT_EQ(Lines(stats.Out).size(), 9u);
    EXPECT_EQ(Statistic(stats.Out, "TotalFrameCount"), "19");

    const Result json = Cli({"frames", kFixtures + "lc_rate_7350_stereo.aac", "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(json.Out.find("{\"index\": 18, \"offset\": \"0x"), std::string::npos);
    EXPECT_NE(json.Out.find("\"TotalFrameCount\": 19}"), std::string::npos);
}

TEST_F(CoreCommands, ProbeAnswersEveryProbe)
{
    const Result r = Cli({"probe", kFixtures + "junk_between.aac"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out), (std::vector<std::string>{
                                "IsTS: no", "IsPS: no", "IsQT: no", "IsAVIFile: no", "IsWAVEFile: no", "IsMXF: no",
                                "IsMP2V_Ex: no", "IsDV: no", "IsVC1: no", "IsVC3: no", "IsAAC: yes",
                                "IsAACES: yes (sampling_frequency_index 4)"}));
}

TEST_F(CoreCommands, HeaderPrintsTheIndentedTree)
{
    FrameLayout crc;
    crc.ProtectionAbsent = false;
    Bytes stream = MakeStream({300});
    Append(stream, MakeFrame(crc));
    TempFile file("cli_header.aac", stream);
    const Result r = Cli({"header", file.Path(), "0x12C"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "adts_frame()");
    EXPECT_EQ(lines[1], "  adts_fixed_header()");
    EXPECT_EQ(lines[2], "    syncword                            : 0x0FFF (12 bits)");
    EXPECT_EQ(lines[18], "  adts_error_check()");
    EXPECT_EQ(lines[19], "    crc_check                           : 0xABCD (16 bits)");
    EXPECT_EQ(lines[20], "  raw_data_block()");
}

// The shared corpus, when present beside the source tree.
class CoreCommandsCorpus : public CoreCommands {
protected:
    void SetUp() override
    {
        CoreCommands::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!FileExists(std::string(FRAMESCOPE_CORPUS) + "/MANIFEST.tsv"))
            GTEST_SKIP() << "stream corpus not present";
    }
    static std::string Path(const std::string& name) { return std::string(FRAMESCOPE_CORPUS) + "/" + name; }
    static std::vector<std::vector<std::string>> Manifest()
    {
        std::vector<std::vector<std::string>> rows;
        std::ifstream in(Path("MANIFEST.tsv"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::istringstream row(line);
            for (std::string f; std::getline(row, f, '\t');)
                fields.push_back(f);
            rows.push_back(fields);
        }
        return rows;
    }
};

TEST_F(CoreCommandsCorpus, FrameCountsOfSingleRateAdtsStreams)
{
    int checked = 0;
    for (const auto& row : Manifest()) {
        if (row.size() < 6 || row[1] != "adts" || row[3].find('/') != std::string::npos)
            continue;
        const Result r = Cli({"frames", "--stats", Path(row[0])});
        EXPECT_EQ(r.Status, 0) << row[0] << ": " << r.Err;
        // The count may be followed by a note on junk ranges.
        EXPECT_EQ(Statistic(r.Out, "TotalFrameCount"), row[5].substr(0, row[5].find(' '))) << row[0];
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(CoreCommandsCorpus, ProbesRecogniseContainersAndVideo)
{
    // The probe that must answer yes for each kind of file; every other container or video probe answers no,
    // except IsMP2V_Ex, which also finds the MPEG-2 video inside transport and program streams.
    const std::map<std::string, std::string> byExtension = {
        {".ts", "IsTS"},    {".m2ts", "IsTS"},     {".mpg", "IsPS"},       {".mp4", "IsQT"},   {".m4a", "IsQT"},
        {".mov", "IsQT"},   {".avi", "IsAVIFile"}, {".wav", "IsWAVEFile"}, {".mxf", "IsMXF"},  {".m2v", "IsMP2V_Ex"},
        {".dv", "IsDV"},    {".dnxhd", "IsVC3"},   {".aac", ""},
    };
    const std::vector<std::string> probes = {"IsTS", "IsPS", "IsQT", "IsAVIFile", "IsWAVEFile",
                                             "IsMXF", "IsMP2V_Ex", "IsDV", "IsVC1", "IsVC3"};
    int checked = 0;
    for (const auto& row : Manifest()) {
        const std::string& name = row[0];
        const bool wanted = row[1] == "container" || row[1] == "video" || row[1] == "adts";
        const auto dot = name.rfind('.');
        const auto kind = dot == std::string::npos ? byExtension.end() : byExtension.find(name.substr(dot));
        if (!wanted || kind == byExtension.end())
            continue;
        const Result r = Cli({"probe", Path(name)});
        ASSERT_EQ(r.Status, 0) << name;
        for (const std::string& probe : probes) {
            const bool yes = r.Out.find(probe + ": yes") != std::string::npos;
            if (probe == kind->second) {
                EXPECT_TRUE(yes) << name << " " << probe;
            } else if (probe != "IsMP2V_Ex" || row[1] == "adts") {
                EXPECT_FALSE(yes) << name << " " << probe;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(CoreCommands, DeepHeaderOpensTheRawDataBlock)
{
    const std::string damaged = std::string(FRAMESCOPE_FIXTURES) + "/decoder/trace_damaged_pulse_short.aac";
    const Result text = Cli({"header", damaged, "0", "--deep"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_NE(text.Out.find("  raw_data_block()  [bits 56-2311]\n    channel_pair_element()"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("syncword                            : 0x0FFF (12 bits)  [bits 0-11]"), std::string::npos);
    EXPECT_NE(text.Out.find("    error                               : Pulse data present for short windows  [bits 1443-2311]"),
              std::string::npos) << text.Out;

#ifdef FRAMESCOPE_HAVE_QT_JSON
    const std::string he = std::string(FRAMESCOPE_FIXTURES) + "/he/he_v2_stereo_32k_16k_head.aac";
    const Result json = Cli({"header", he, "0", "--deep", "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = document.object();
    EXPECT_EQ(root["name"].toString(), "adts_frame()");
    for (const char* key : {"value", "bit_offset", "bit_length", "children"})
        EXPECT_TRUE(root.contains(key)) << key;
    QJsonObject block;
    for (const QJsonValue child : root["children"].toArray())
        if (child.toObject()["name"].toString() == "raw_data_block()")
            block = child.toObject();
    EXPECT_EQ(block["bit_offset"].toInt(), 56);
    const QJsonObject element = block["children"].toArray()[0].toObject();
    EXPECT_EQ(element["name"].toString(), "single_channel_element()");
    const QJsonObject id = element["children"].toArray()[0].toObject();
    EXPECT_EQ(id["name"].toString(), "id_syn_ele");
    EXPECT_EQ(id["value"].toString(), "0 [ID_SCE]");
    EXPECT_EQ(id["bit_offset"].toInt(), 56);
    EXPECT_EQ(id["bit_length"].toInt(), 3);
#endif
}
