/*
 * Probes the start of a file for container and stream formats: MPEG transport and program streams,
 * RIFF AVI and WAVE, MXF, QuickTime boxes, MPEG-2 video, DV, VC-1 and VC-3. Each probe reads one
 * bounded block, or walks box headers for QuickTime, and looks for start codes or signatures. For
 * most formats it also checks that the pattern recurs at the expected distance. Errors are logged
 * and answered with false, or with 0 for the DV helpers; several probes throw on a failed open or
 * read and catch that exception themselves.
 */
#include "MediaUtils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "LogDebugMessage.h"
#include "SharedReadStream.h"

namespace {

constexpr int32_t TSProbeSize = 3072;
constexpr int32_t TSProbePackets = 10;
// Tried in this order at each 0x47 byte; the first size at which all probe packets line up wins.
constexpr std::array<int32_t, 5> TSPacketSizes = {188, 192, 196, 204, 212};
constexpr int32_t PSProbeSize = 2048;
constexpr int32_t PackHeaderSize = 14;
constexpr int QTMaxBoxes = 31;
constexpr int64_t MP2VProbeSize = 2 * 1024 * 1024;
constexpr int64_t DVProbeSize = 1152000;
constexpr int64_t DVMinRemaining = 300000;
constexpr int64_t VC1ProbeSize = 5 * 1024 * 1024;
constexpr int64_t VC3ProbeSize = 5 * 1024 * 1024;
// The compression ID is a big-endian 32-bit value 40 bytes into the frame header, and VC3MinHeader
// covers it.
constexpr int64_t VC3CompressionIdOffset = 40;
constexpr int64_t VC3MinHeader = 44;

constexpr uint8_t PackStartCode[] = {0x00, 0x00, 0x01, 0xBA};
constexpr uint8_t SequenceHeaderCode[] = {0x00, 0x00, 0x01, 0xB3};
constexpr uint8_t GroupStartCode[] = {0x00, 0x00, 0x01, 0xB8};
constexpr uint8_t PictureStartCode[] = {0x00, 0x00, 0x01, 0x00};
constexpr uint8_t UserDataStartCode[] = {0x00, 0x00, 0x01, 0xB2};
constexpr uint8_t VC1SequenceHeaderCode[] = {0x00, 0x00, 0x01, 0x0F};
constexpr uint8_t VC3Prefix[] = {0x00, 0x00, 0x02, 0x80, 0x01};
constexpr uint8_t MXFPartitionKeyPrefix[] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01};

struct VC3Format {
    uint32_t CompressionId;
    int64_t FrameSize;
    bool Interlaced;
};

// Known compression IDs with their frame sizes; for interlaced entries each field takes half the
// size.
constexpr std::array<VC3Format, 10> VC3Formats = {{
    {1235, 917504, false}, {1237, 606208, false}, {1238, 917504, false}, {1241, 917504, true},
    {1242, 606208, true},  {1243, 917504, true},  {1250, 458752, false}, {1251, 458752, false},
    {1252, 303104, false}, {1253, 188416, false},
}};

template <std::size_t N> bool Matches(const uint8_t* data, const uint8_t (&pattern)[N])
{
    // Callers must have N readable bytes at data; the remaining-size bounds of their loops provide
    // them.
    return std::memcmp(data, pattern, N) == 0;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Reads up to count bytes from the start of the named file; -1 when it cannot be opened.
int64_t ReadFileStart(const std::string& fileName, uint8_t* buffer, std::size_t count)
{
    SharedReadStream stream;
    if (!stream.Open(fileName))
        return -1;
    return stream.ReadAt(0, buffer, count);
}

// Reads up to count bytes from the start of an open stream into a buffer allocated for the call (no
// larger than the file).
std::unique_ptr<uint8_t[]> ReadStreamStart(SharedReadStream& stream, int64_t count, int64_t& read)
{
    const int64_t size = stream.Size();
    if (size >= 0)
        count = std::min(count, size);
    // A file smaller than count sizes the buffer to the file, and an unknown (negative) size keeps
    // count.
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(count));
    stream.Seek(0);
    read = stream.Read(buffer.get(), std::size_t(count));
    // Thrown so that the calling probe's catch logs it and answers false.
    if (read < 0)
        throw std::runtime_error("read failed");
    return buffer;
}

bool IsRiffForm(const std::string& fileName, const char* formType)
{
    uint8_t header[12];
    const int64_t read = ReadFileStart(fileName, header, sizeof(header));
    if (read < 0)
        throw std::runtime_error("cannot open");
    // A file shorter than 12 bytes is no RIFF form; bytes 4 to 7 are not checked.
    return read == 12 && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, formType, 4) == 0;
}

const VC3Format* FindVC3Format(uint32_t compressionId)
{
    for (const VC3Format& f : VC3Formats)
        if (f.CompressionId == compressionId)
            return &f;
    return nullptr;
}

bool IsDVSignature(const uint8_t* p)
{
    return p[0] == 0x1F && p[1] == 0x07 && p[2] == 0x00 && (p[3] == 0x3F || p[3] == 0xBF);
}

} // namespace

bool GetTSStreamTypeEx(const uint8_t* Buffer, int32_t Length, int32_t Count, int32_t& PacketSize, int32_t& Offset)
{
    try {
        // Reset so that a failed search reports Offset 0; PacketSize is written only on success.
        Offset = 0;
        // r is the number of bytes from p on; a start needs more than Count packets of 188 bytes
        // after it.
        for (int64_t p = 0, r = Length; r > int64_t(188) * Count; ++p, --r) {
            if (Buffer[p] != 0x47)
                continue;
            for (int32_t size : TSPacketSizes) {
                // A larger size that cannot fit Count packets in what is left ends the whole
                // search with false. Example: with Count 10 and r 1900, size 188 fits but 192
                // needs more than 1920.
                if (size != 188 && r <= int64_t(size) * Count)
                    return false;
                bool all = true;
                // Packet k must begin with 0x47 at p + k·size; that index stays below p + r
                // because r exceeds size·Count.
                for (int32_t k = 1; k < Count && all; ++k)
                    all = Buffer[p + int64_t(k) * size] == 0x47;
                if (all) {
                    PacketSize = size;
                    Offset = int32_t(p);
                    return true;
                }
            }
        }
        return false;
    } catch (...) {
        LogDebugMessage("tsv: Error in GetTSStreamTypeEx call...");
        return false;
    }
}

bool IsTS(const std::string& FileName, int32_t& PacketSize, int32_t& Offset)
{
    try {
        SharedReadStream stream;
        if (!stream.Open(FileName)) {
            LogDebugMessage("tsv: Error in IsTS call - cannot open file.");
            return false;
        }
        std::array<uint8_t, TSProbeSize> buffer;
        const int64_t read = stream.ReadAt(0, buffer.data(), buffer.size());
        // An empty file is treated as unreadable.
        if (read <= 0) {
            LogDebugMessage("tsv: Error in IsTS call - cannot read file.");
            return false;
        }
        return GetTSStreamTypeEx(buffer.data(), int32_t(read), TSProbePackets, PacketSize, Offset);
    } catch (...) {
        LogDebugMessage("tsv: Error in IsTS call...");
        return false;
    }
}

bool IsPS(const std::string& FileName)
{
    try {
        std::array<uint8_t, PSProbeSize> buffer;
        const int64_t read = ReadFileStart(FileName, buffer.data(), buffer.size());
        if (read < 0)
            throw std::runtime_error("cannot open");
        const uint8_t* d = buffer.data();
        // Each candidate needs a whole 14-byte pack header inside the buffer.
        for (int64_t p = 0; p + PackHeaderSize <= read; ++p) {
            if (!Matches(d + p, PackStartCode))
                continue;
            // The top bits 01 of byte 4 select the MPEG-2 pack layout; the other tests need fixed
            // bits set in bytes 4, 6, 8, 9 and 12, and the top five bits of byte 13.
            const bool mpeg2 = (d[p + 4] & 0xC0) == 0x40;
            const bool markers = (d[p + 4] & 4) && (d[p + 6] & 4) && (d[p + 8] & 4) && (d[p + 9] & 1) &&
                                 (d[p + 12] & 3) == 3 && (d[p + 13] & 0xF8) == 0xF8;
            if (mpeg2 && markers)
                return true;
        }
        return false;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsPS call...");
        return false;
    }
}

bool IsAVIFile(const std::string& FileName)
{
    try {
        return IsRiffForm(FileName, "AVI ");
    } catch (...) {
        LogDebugMessage("tsv: Error in IsAVIFile call...");
        return false;
    }
}

bool IsWAVEFile(const std::string& FileName)
{
    try {
        return IsRiffForm(FileName, "WAVE");
    } catch (...) {
        LogDebugMessage("tsv: Error in IsWAVEFile call...");
        return false;
    }
}

bool IsMXF(const std::string& FileName)
{
    try {
        uint8_t key[sizeof(MXFPartitionKeyPrefix)];
        const int64_t read = ReadFileStart(FileName, key, sizeof(key));
        if (read < 0)
            throw std::runtime_error("cannot open");
        return read == int64_t(sizeof(key)) && Matches(key, MXFPartitionKeyPrefix);
    } catch (...) {
        LogDebugMessage("tsv: Error in IsMXF call...");
        return false;
    }
}

bool IsQT(const std::string& FileName)
{
    try {
        SharedReadStream stream;
        if (!stream.Open(FileName))
            throw std::runtime_error("cannot open");
        const int64_t fileSize = stream.Size();
        int64_t boxStart = 0;
        // At most QTMaxBoxes headers are walked, with a 1 ms pause between reads.
        for (int box = 0; box < QTMaxBoxes; ++box) {
            if (box > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            uint8_t header[8];
            if (stream.ReadAt(boxStart, header, sizeof(header)) != int64_t(sizeof(header)))
                return false;
            // A box starts with a big-endian 32-bit size and a 4-byte type; a size of 1 means a
            // 64-bit size follows the type.
            uint64_t size = BigEndian32(header);
            if (size == 1) {
                uint8_t extended[8];
                if (stream.ReadAt(boxStart + 8, extended, sizeof(extended)) != int64_t(sizeof(extended)))
                    return false;
                size = (uint64_t(BigEndian32(extended)) << 32) | BigEndian32(extended + 4);
            }
            // moov or mdat anywhere in the walk accepts the file before its size is checked.
            if (std::memcmp(header + 4, "moov", 4) == 0 || std::memcmp(header + 4, "mdat", 4) == 0)
                return true;
            // A size that would overflow the offset or run past the end of the file ends the walk
            // with false.
            if (size > uint64_t(INT64_MAX - boxStart) || fileSize < boxStart + int64_t(size))
                return false;
            boxStart += int64_t(size);
        }
        return false;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsQT call...");
        return false;
    }
}

bool IsMP2V_Ex(SharedReadStream& Stream)
{
    try {
        int64_t read = 0;
        auto buffer = ReadStreamStart(Stream, MP2VProbeSize, read);
        if (read < 4)
            return false;
        const uint8_t* d = buffer.get();
        bool sequenceSeen = false;
        // 12 bytes must remain so that a start code at p and another one 8 bytes later can both be
        // compared.
        for (int64_t p = 0; read - p >= 12; ++p) {
            if (Matches(d + p, SequenceHeaderCode))
                sequenceSeen = true;
            // Only group start codes after the first sequence header count, and once a sequence
            // header is seen it stays seen.
            if (!sequenceSeen || !Matches(d + p, GroupStartCode))
                continue;
            // A picture start code 8 bytes after the group start code accepts at once.
            if (Matches(d + p + 8, PictureStartCode))
                return true;
            if (Matches(d + p + 8, UserDataStartCode)) {
                // After user data, the next start-code prefix is searched from p + 13. The stream
                // is accepted when that prefix is a picture start code and rejected when the
                // buffer ends first.
                int64_t q = p + 13;
                while (read - q >= 4 && !(d[q] == 0 && d[q + 1] == 0 && d[q + 2] == 1))
                    ++q;
                if (read - q < 4)
                    return false;
                if (d[q + 3] == 0x00)
                    return true;
            }
        }
        return false;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsMP2V_Ex call...");
        return false;
    }
}

int32_t GetDVVideoStandard(const uint8_t* Header, int64_t Size)
{
    try {
        if (Header == nullptr || Size < 4)
            throw std::out_of_range("header");
        // Bit 7 of byte 3 selects standard 1 when set and 2 when clear; a null or short header
        // gives 0.
        return (Header[3] & 0x80) ? 1 : 2;
    } catch (...) {
        LogDebugMessage("tsv: Error in GetDVVideoStandard call...");
        return 0;
    }
}

int32_t GetDVVideoType(const uint8_t* Header, int64_t Size)
{
    try {
        // The type compares bits of byte 1 with the same bits at offsets 288001 and 144001, so
        // more than 288001 bytes must be present.
        if (Header == nullptr || Size <= 288001)
            throw std::out_of_range("header");
        if ((Header[1] & 4) != (Header[288001] & 4))
            return 4;
        return (Header[1] & 8) == (Header[144001] & 8) ? 2 : 3;
    } catch (...) {
        LogDebugMessage("tsv: Error in GetDVVideoType call...");
        return 0;
    }
}

int32_t GetDVFrameSize(int32_t VideoStandard, int32_t VideoType)
{
    try {
        // Example: standard 1 with type 3 gives 288000 bytes. An unknown standard leaves base at
        // 0, so the size is 0 and IsDV rejects.
        int32_t base = 0;
        if (VideoStandard == 1)
            base = 144000;
        else if (VideoStandard == 2)
            base = 120000;
        switch (VideoType) {
        case 2: return base;
        case 3: return base * 2;
        case 4: return base * 4;
        default: throw std::out_of_range("type");
        }
    } catch (...) {
        LogDebugMessage("tsv: Error in GetDVFrameSize call...");
        return 0;
    }
}

bool IsDV(SharedReadStream& Stream)
{
    try {
        int64_t read = 0;
        auto buffer = ReadStreamStart(Stream, DVProbeSize, read);
        const uint8_t* d = buffer.get();
        int64_t p = 0;
        // The signature search stops once 300000 bytes or fewer remain, which also leaves
        // GetDVVideoType the more than 288001 bytes it reads.
        while (read - p > DVMinRemaining && !IsDVSignature(d + p))
            ++p;
        if (read - p <= DVMinRemaining)
            return false;
        const int64_t frameSize =
            GetDVFrameSize(GetDVVideoStandard(d + p, read - p), GetDVVideoType(d + p, read - p));
        if (frameSize <= 0)
            return false;
        // Every later frame start must carry the signature. Example: 1152000 bytes, signature at 0
        // and frame size 144000 check the starts 144000 to 1008000, seven in all.
        for (int64_t q = p; read - q > frameSize + 4;) {
            q += frameSize;
            if (!IsDVSignature(d + q))
                return false;
        }
        return true;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsDV call...");
        return false;
    }
}

bool IsVC1(SharedReadStream& Stream)
{
    try {
        int64_t read = 0;
        auto buffer = ReadStreamStart(Stream, VC1ProbeSize, read);
        if (read < 4)
            return false;
        const uint8_t* d = buffer.get();
        for (int64_t p = 0; read - p > 3; ++p) {
            if (!Matches(d + p, VC1SequenceHeaderCode))
                continue;
            if (read - p < 5)
                return false;
            const uint8_t h = d[p + 4];
            // Byte 4 needs its top two bits set, a value of 4 or less in bits 3 to 5, and 01 in
            // bits 1 and 2; then bit 3 of byte 9 accepts. Truncation at either step rejects the
            // stream.
            if ((h >> 6) == 3 && ((h >> 3) & 7) <= 4 && ((h >> 1) & 3) == 1) {
                if (read - p < 10)
                    return false;
                if (d[p + 9] & 8)
                    return true;
            }
        }
        return false;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsVC1 call...");
        return false;
    }
}

bool IsVC3(SharedReadStream& Stream)
{
    try {
        int64_t read = 0;
        auto buffer = ReadStreamStart(Stream, VC3ProbeSize, read);
        if (read < 5)
            return false;
        const uint8_t* d = buffer.get();
        // True when a whole 5-byte prefix lies at the given offset.
        auto hasPrefix = [&](int64_t at) { return read - at >= 5 && Matches(d + at, VC3Prefix); };
        for (int64_t p = 0; read - p >= 5; ++p) {
            if (!Matches(d + p, VC3Prefix))
                continue;
            // A prefix too near the end to hold its compression ID rejects the stream; an unknown
            // ID only moves on to the next prefix.
            if (read - p < VC3MinHeader)
                return false;
            const VC3Format* format = FindVC3Format(BigEndian32(d + p + VC3CompressionIdOffset));
            if (format == nullptr)
                continue;
            // Interlaced frames step by one field, so ID 1241 with 917504 bytes steps 458752.
            const int64_t step = format->FrameSize / (format->Interlaced ? 2 : 1);
            // The whole frame plus the prefix that follows it must be inside the buffer.
            if (read - p < format->FrameSize + 5)
                return false;
            const uint8_t fieldBits = d[p + 5] & 3;
            // An interlaced frame needs field bits 2 here, then the second field at p + step with
            // the same format and field bits 3, then a prefix at p + 2·step. A different known
            // format at the second field rejects the stream.
            if (format->Interlaced && fieldBits == 2) {
                const int64_t second = p + step;
                if (hasPrefix(second) && read - second >= VC3MinHeader) {
                    const VC3Format* next = FindVC3Format(BigEndian32(d + second + VC3CompressionIdOffset));
                    if (next != nullptr && next != format)
                        return false;
                    if (next == format && (d[second + 5] & 3) == 3 && hasPrefix(p + 2 * step))
                        return true;
                }
            } else if (!format->Interlaced && fieldBits == 1) {
                // A progressive frame with field bits 1 is accepted when the next frame's prefix
                // lies one frame further on.
                if (hasPrefix(p + step))
                    return true;
            }
        }
        return false;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsVC3 call...");
        return false;
    }
}
