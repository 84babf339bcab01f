#pragma once
#include <cstdint>
#include <string>

// Media type codes the demultiplexer libraries report for a stream (see MEDIA_TYPES.md).
namespace CVDMXMediaTypes {
constexpr int32_t MT_Unknown = 0;
constexpr int32_t MT_MPEG1Video = 2;
constexpr int32_t MT_MPEG2Video = 3;
constexpr int32_t MT_MPEG4Video = 4;
constexpr int32_t MT_H263Video = 5;
constexpr int32_t MT_AVCVideo = 10;
constexpr int32_t MT_HEVCVideo = 13;
constexpr int32_t MT_VC1Video = 15;
constexpr int32_t MT_DVVideo = 20;
constexpr int32_t MT_JPEG2000Video = 25;
constexpr int32_t MT_VC3Video = 30;
constexpr int32_t MT_MPEG4VideoCategory = 40;
constexpr int32_t MT_ProResVideo = 127;
constexpr int32_t MT_MPEG1Audio = 131;          // layers I and II
constexpr int32_t MT_MPEG1Layer3Audio = 132;
constexpr int32_t MT_AAC_ADTS = 140;            // ADTS frames stored as they are
constexpr int32_t MT_AAC_LATM = 141;            // LATM/LOAS
constexpr int32_t MT_AAC_Raw = 142;             // raw access units with an AudioSpecificConfig ADTS can carry
constexpr int32_t MT_AAC_Other = 143;           // any other AAC (no ADTS form: LD, ELD, missing configuration)
constexpr int32_t MT_DolbyDigitalAudio = 150;
constexpr int32_t MT_DolbyDigitalPlusAudio = 151;
constexpr int32_t MT_AMRAudio = 160;
constexpr int32_t MT_WMAAudio = 165;
constexpr int32_t MT_SDDSAudio = 170;
constexpr int32_t MT_DTSAudio = 172;
constexpr int32_t MT_PCMAudio = 201;
constexpr int32_t MT_DVDLPCMAudio = 202;
constexpr int32_t MT_HDMVLPCMAudio = 203;
constexpr int32_t MT_AES302MAudio = 210;
constexpr int32_t MT_AES382MAudio = 212;
constexpr int32_t MT_AES331MAudio = 213;
constexpr int32_t MT_TWOSLPCMAudio = 230;
constexpr int32_t MT_QTPCMAudio = 231;
constexpr int32_t MT_DVDSubpicture = 280;

constexpr int32_t MTC_AAC = 1022;
} // namespace CVDMXMediaTypes

// True when the media type belongs to the category (1022 is AAC).
bool IsMediaTypeInCategory(int32_t Category, int32_t MediaType);

// The name and output file extension shown for a media type ("Unknown" and ".bin" for others).
std::string GetMediaTypeName(int32_t MediaType);
std::string GetMediaTypeFileExt(int32_t MediaType);
