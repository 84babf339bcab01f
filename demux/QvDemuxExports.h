#pragma once
#include <cstdint>

// The seven plain functions every demultiplexer library exports, as the binding calls them.
// All return 0 on success.
extern "C" {
using SendDataFunc = int32_t (*)(void* pOwner, const uint8_t* pData, int32_t nSize);

using QvDemuxLoadFileFunc = int32_t (*)(const char* pFileName);
using QvDemuxUnloadFileFunc = int32_t (*)();
using QvDemuxGetStreamsCountFunc = int32_t (*)(int32_t* pCount);
using QvDemuxGetStreamMediaTypeFunc = int32_t (*)(int32_t nIndex, int32_t* pProgramID, int32_t* pStreamID,
                                                  int32_t* pStreamMediaType);
using QvDemuxDemuxStreamToFileFunc = int32_t (*)(int32_t nIndex, const char* pFileName);
using QvDemuxDemuxStreamCallBackFunc = int32_t (*)(int32_t nIndex, SendDataFunc pfnSendData,
                                                   void* pSendCallbackOwner);
using QvDemuxAbortDemuxFunc = int32_t (*)(int32_t nTimeOutMS);
}
