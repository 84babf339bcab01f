/* tessaly: AAC ADTS validation engine, public C interface.
 *
 * One validator per loaded library. The caller initialises it, hands it a stream's bytes in pieces
 * through AddData (the last piece with EndOfStream), reads the counters and the report entries at any
 * time, resets it before the next stream and uninitialises it before unloading. No export may be
 * called from two threads at once.
 *
 * Results: 0 success, -1 general failure, -2 not initialised, -3 no data, -4 index out of range.
 */
#ifndef TESSALY_H
#define TESSALY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TESSALY_EXPORT __attribute__((visibility("default")))

#define TESSALY_OK 0
#define TESSALY_ERR_FAILED (-1)
#define TESSALY_ERR_NOT_INITIALIZED (-2)
#define TESSALY_ERR_NO_DATA (-3)
#define TESSALY_ERR_INDEX (-4)

/* Kinds of report entries; each code is also the index of the switch that enables its check. */
enum report_type {
    CORRUPTED_FRAME = 0,
    CHANGING_PROTECTION = 3,
    CHANGING_PROFILE = 5,
    CHANGING_FREQUENCY = 7,
    VALID_CHANNELS = 8,
    CHANGING_CHANNELS = 9,
    CHANGING_COPYRIGHT = 10,
    CHANGING_HOME = 11,
    JUNK_AT_THE_END = 12,
    JUNK_BYTES = 13,
    /* A tag (ID3v2 at the start or between frames, APEv2 and ID3v1 at the end) whose bytes are no
     * junk: Param1 its size, Param2 the HLS transport stream timestamp of an ID3v2 tag in seconds
     * (-1.0 without one), Offset its first byte, StreamFrameIndex the frame that follows it;
     * GetCorruptedFrameReason names its format ("ID3v2", "ID3v1", "APEv2"). */
    MEDIA_TAG = 14
};

/* One report entry. */
typedef struct vector_element {
    int32_t StreamFrameIndex;
    int32_t ReportType;
    int32_t Param1;
    double Param2;
    int64_t Offset;
} vector_element;

/* EndOfStream and State: only the low byte is tested. */
TESSALY_EXPORT int32_t InitializeValidator(void);
TESSALY_EXPORT int32_t UninitializeValidator(void);
TESSALY_EXPORT int32_t AddData(const uint8_t* Data, int32_t Size, int32_t EndOfStream);
TESSALY_EXPORT int32_t GetInitialParameters(int32_t* Profile, int32_t* Frequency, int32_t* Channels);
TESSALY_EXPORT int32_t GetDecodedFramesCount(int32_t* Count);
TESSALY_EXPORT int32_t GetCorruptedFramesCount(int32_t* Count);
TESSALY_EXPORT int32_t GetCorruptedFramesReport(uint32_t CorruptedIndex, int32_t* StreamFrameIndex, int32_t* ReportType,
                                                int32_t* Param1, double* Param2, int64_t* Offset);
TESSALY_EXPORT int32_t ResetValidator(void);
TESSALY_EXPORT int32_t GetValidationParameterState(int32_t ValidationIndex, uint8_t* State);
TESSALY_EXPORT int32_t SetValidationParameterState(int32_t ValidationIndex, int32_t State);
TESSALY_EXPORT int32_t GetParsedFramesCount(int32_t* Count);
TESSALY_EXPORT int32_t GetTotalFramesWithErrorsCount(int32_t* Count);
/* Why the decoder failed on the frame of a CORRUPTED_FRAME entry (the format of a MEDIA_TAG entry),
 * as NUL-terminated text cut to Size bytes; an empty text for entries of other kinds. -1 without a
 * place for the text. */
TESSALY_EXPORT int32_t GetCorruptedFrameReason(uint32_t CorruptedIndex, char* Reason, int32_t Size);

/* Pointer types for binding the exports by name at run time. */
typedef int32_t (*InitializeValidator_fn)(void);
typedef int32_t (*UninitializeValidator_fn)(void);
typedef int32_t (*AddData_fn)(const uint8_t* Data, int32_t Size, int32_t EndOfStream);
typedef int32_t (*GetInitialParameters_fn)(int32_t* Profile, int32_t* Frequency, int32_t* Channels);
typedef int32_t (*GetDecodedFramesCount_fn)(int32_t* Count);
typedef int32_t (*GetCorruptedFramesCount_fn)(int32_t* Count);
typedef int32_t (*GetCorruptedFramesReport_fn)(uint32_t CorruptedIndex, int32_t* StreamFrameIndex,
                                               int32_t* ReportType, int32_t* Param1, double* Param2,
                                               int64_t* Offset);
typedef int32_t (*ResetValidator_fn)(void);
typedef int32_t (*GetValidationParameterState_fn)(int32_t ValidationIndex, uint8_t* State);
typedef int32_t (*SetValidationParameterState_fn)(int32_t ValidationIndex, int32_t State);
typedef int32_t (*GetParsedFramesCount_fn)(int32_t* Count);
typedef int32_t (*GetTotalFramesWithErrorsCount_fn)(int32_t* Count);
typedef int32_t (*GetCorruptedFrameReason_fn)(uint32_t CorruptedIndex, char* Reason, int32_t Size);

#ifdef __cplusplus
}
#endif

#endif /* TESSALY_H */
