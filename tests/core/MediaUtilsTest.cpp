#include <gtest/gtest.h>

#include <functional>

#include "AdtsTestStreams.h"
#include "MediaUtils.h"
#include "SharedReadStream.h"

using namespace adts_test;

namespace {

void Put(Bytes& b, std::size_t at, const Bytes& bytes)
{
    if (b.size() < at + bytes.size())
        b.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
}

Bytes BigEndian32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Bytes Box(const char* type, uint32_t size)
{
    Bytes b(std::max<std::size_t>(size, 8), 0);
    Put(b, 0, BigEndian32(size));
    for (int i = 0; i < 4; ++i)
        b[4 + std::size_t(i)] = uint8_t(type[i]);
    return b;
}

Bytes Packets(std::size_t offset, std::size_t stride, int count, std::size_t total)
{
    Bytes b(total, 0);
    for (int i = 0; i < count; ++i)
        b[offset + std::size_t(i) * stride] = 0x47;
    return b;
}

bool ProbeStream(bool (*probe)(SharedReadStream&), const Bytes& content, const char* name)
{
    TempFile file(name, content);
    SharedReadStream stream(file.Path());
    return probe(stream);
}

} // namespace

TEST(MediaUtils, TransportStreamPacketSearch)
{
    struct Case {
        const char* Name;
        Bytes Data;
        bool Found;
        int32_t PacketSize;
        int32_t Offset;
    };
    Bytes tail192 = Packets(0, 192, 10, 1900);
    const Case cases[] = {
        {"188 at 5", Packets(5, 188, 10, 3072), true, 188, 5},
        {"192 at 4", Packets(4, 192, 10, 3072), true, 192, 4},
        {"204", Packets(0, 204, 10, 3072), true, 204, 0},
        {"1880 bytes", Packets(0, 188, 10, 1880), false, 0, 0},
        {"188 fails, no room for 192", tail192, false, 0, 0},
        {"nine packets", Packets(0, 188, 9, 3072), false, 0, 0},
    };
    for (const Case& c : cases) {
        TempFile file("ts.ts", c.Data);
        int32_t size = -1, offset = -1;
        EXPECT_EQ(IsTS(file.Path(), size, offset), c.Found) << c.Name;
        if (c.Found) {
            EXPECT_EQ(size, c.PacketSize) << c.Name;
            EXPECT_EQ(offset, c.Offset) << c.Name;
        }
    }
}

TEST(MediaUtils, ContainerSignatures)
{
    const Bytes mpeg2Pack = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    Bytes mpeg1Pack = mpeg2Pack;
    mpeg1Pack[4] = 0x21;
    Bytes packLate(100, 0);
    Put(packLate, 50, mpeg2Pack);
    Bytes packCut(100, 0);
    Put(packCut, 90, mpeg2Pack);
    packCut.resize(100);

    auto riff = [](const char* form) {
        Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            b[8 + std::size_t(i)] = uint8_t(form[i]);
        return b;
    };
    Bytes riffShort = riff("AVI ");
    riffShort.resize(11);
    const Bytes mxf = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D};
    Bytes mxfShort(mxf.begin(), mxf.begin() + 7);

    Bytes ftypMoov = Box("ftyp", 16);
    Append(ftypMoov, Box("moov", 8));
    Bytes extendedThenMdat = {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 16};
    Append(extendedThenMdat, Box("mdat", 8));
    Bytes pastTheEnd = Box("ftyp", 16);
    Append(pastTheEnd, Box("free", 8));
    Put(pastTheEnd, 16, BigEndian32(4096));

    struct Case {
        const char* Name;
        std::function<bool(const std::string&)> Probe;
        Bytes Data;
        bool Yes;
    };
    const Case cases[] = {
        {"ps mpeg-2 pack", IsPS, packLate, true},
        {"ps mpeg-1 pack", IsPS, mpeg1Pack, false},
        {"ps pack cut by the end", IsPS, packCut, false},
        {"avi", IsAVIFile, riff("AVI "), true},
        {"avi is not wave", IsWAVEFile, riff("AVI "), false},
        {"wave", IsWAVEFile, riff("WAVE"), true},
        {"wave is not avi", IsAVIFile, riff("WAVE"), false},
        {"11-byte riff avi", IsAVIFile, riffShort, false},
        {"11-byte riff wave", IsWAVEFile, riffShort, false},
        {"mxf", IsMXF, mxf, true},
        {"mxf short", IsMXF, mxfShort, false},
        {"qt ftyp then moov", IsQT, ftypMoov, true},
        {"qt extended size then mdat", IsQT, extendedThenMdat, true},
        {"qt size 0 box", IsQT, Box("free", 0), false},
        {"qt box past the end", IsQT, pastTheEnd, false},
    };
    for (const Case& c : cases) {
        TempFile file("container.bin", c.Data);
        EXPECT_EQ(c.Probe(file.Path()), c.Yes) << c.Name;
    }
}

TEST(MediaUtils, VideoElementaryStreams)
{
    const Bytes seq = {0x00, 0x00, 0x01, 0xB3, 1, 2, 3, 4};
    const Bytes gop = {0x00, 0x00, 0x01, 0xB8, 0, 0, 0, 0};
    const Bytes pic = {0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0};
    const Bytes user = {0x00, 0x00, 0x01, 0xB2, 9, 9, 9, 9, 9, 9};
    Bytes mp2v = seq;
    Append(mp2v, gop);
    Append(mp2v, pic);
    Bytes mp2vNoSeq = gop;
    Append(mp2vNoSeq, pic);
    Bytes mp2vUser = seq;
    Append(mp2vUser, gop);
    Append(mp2vUser, user);
    Append(mp2vUser, pic);

    const Bytes vc1Header = {0x00, 0x00, 0x01, 0x0F, 0xE2, 0, 0, 0, 0, 0x08, 0, 0};
    Bytes vc1Level5 = vc1Header;
    vc1Level5[4] = 0xEA;

    Bytes vc3(917504 + 100, 0);
    Put(vc3, 0, {0x00, 0x00, 0x02, 0x80, 0x01, 0x01});
    Put(vc3, 40, BigEndian32(1238));
    Put(vc3, 917504, {0x00, 0x00, 0x02, 0x80, 0x01, 0x01});
    Bytes vc3Lone = vc3;
    vc3Lone[917504 + 3] = 0;

    struct Case {
        const char* Name;
        bool (*Probe)(SharedReadStream&);
        Bytes Data;
        bool Yes;
    };
    const Case cases[] = {
        {"mpeg-2 video", IsMP2V_Ex, mp2v, true},
        {"gop without sequence header", IsMP2V_Ex, mp2vNoSeq, false},
        {"gop, user data, picture", IsMP2V_Ex, mp2vUser, true},
        {"vc-1 advanced profile", IsVC1, vc1Header, true},
        {"vc-1 level 5", IsVC1, vc1Level5, false},
        {"vc-3 1238 two frames", IsVC3, vc3, true},
        {"vc-3 second header missing", IsVC3, vc3Lone, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProbeStream(c.Probe, c.Data, "video.bin"), c.Yes) << c.Name;
}

TEST(MediaUtils, DigitalVideoFrames)
{
    constexpr std::size_t frame = 144000;
    Bytes pal(frame * 8, 0);
    for (std::size_t i = 0; i < 8; ++i)
        Put(pal, i * frame, {0x1F, 0x07, 0x00, 0xBF});
    EXPECT_EQ(GetDVVideoStandard(pal.data(), int64_t(pal.size())), 1);
    EXPECT_EQ(GetDVVideoType(pal.data(), int64_t(pal.size())), 2);
    EXPECT_EQ(GetDVFrameSize(1, 2), 144000);
    EXPECT_EQ(GetDVFrameSize(2, 4), 480000);
    EXPECT_TRUE(ProbeStream(IsDV, pal, "pal.dv"));

    Bytes broken = pal;
    broken[5 * frame] = 0;
    EXPECT_FALSE(ProbeStream(IsDV, broken, "broken.dv"));
    EXPECT_FALSE(ProbeStream(IsDV, Bytes(pal.begin(), pal.begin() + 300000), "short.dv"));
}

TEST(MediaUtils, AdtsStreamIsNoneOfThem)
{
    const Bytes adts = MakeStream(std::vector<int>(3000, 371));
    TempFile file("adts.aac", adts);
    SharedReadStream stream(file.Path());
    int32_t size = 0, offset = 0;
    EXPECT_FALSE(IsTS(file.Path(), size, offset));
    EXPECT_FALSE(IsPS(file.Path()));
    EXPECT_FALSE(IsQT(file.Path()));
    EXPECT_FALSE(IsAVIFile(file.Path()));
    EXPECT_FALSE(IsWAVEFile(file.Path()));
    EXPECT_FALSE(IsMXF(file.Path()));
    EXPECT_FALSE(IsMP2V_Ex(stream));
    EXPECT_FALSE(IsDV(stream));
    EXPECT_FALSE(IsVC1(stream));
    EXPECT_FALSE(IsVC3(stream));
}

TEST(MediaUtils, MissingFileAnswersNoWithOneLine)
{
    const std::string missing = TempFolder() + "fs_core_missing_probe_file";
    struct Case {
        std::function<bool()> Probe;
        std::string Line;
    };
    int32_t size = 0, offset = 0;
    const Case cases[] = {
        {[&] { return IsTS(missing, size, offset); }, "tsv: Error in IsTS call - cannot open file."},
        {[&] { return IsPS(missing); }, "tsv: Error in IsPS call..."},
        {[&] { return IsQT(missing); }, "tsv: Error in IsQT call..."},
        {[&] { return IsAVIFile(missing); }, "tsv: Error in IsAVIFile call..."},
        {[&] { return IsWAVEFile(missing); }, "tsv: Error in IsWAVEFile call..."},
        {[&] { return IsMXF(missing); }, "tsv: Error in IsMXF call..."},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(c.Probe());
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.Line});
    }
    TempFile empty("empty.bin");
    LogCapture log;
    EXPECT_FALSE(IsTS(empty.Path(), size, offset));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"tsv: Error in IsTS call - cannot read file."});
}
