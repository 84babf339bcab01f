#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/DecodingState.h"
#include "sbr/CSbrFrameParser.h"
#include "trace/CSyntaxTree.h"

class CAACDecoder;
class CBitstreamReader;

// Parses one ADTS frame with the decoder's own parsers and a tracer attached, as the validation
// decodes it: strictly, SBR payloads read although HE-AAC is not rendered. The frames that lead
// up to it are parsed first without recording, so the SBR state it depends on is the stream's.
class CFrameSyntaxTrace final : public CSyntaxTree {
public:
    CFrameSyntaxTrace();
    ~CFrameSyntaxTrace() override;

    // 0 when the frame parses, else a negative code and failure() says why.
    int trace(const uint8_t* context, int32_t context_length, const uint8_t* frame, int32_t length);
    const std::string& failure() const { return failure_; }

    void sbr_payload(const SbrPayloadRecord& payload, int64_t bit) override;

private:
    struct SbrParse {
        std::unique_ptr<CSbrFrameParser> parser;
        std::unique_ptr<sbr::ChannelState[]> state;
    };

    void prime(const uint8_t* context, int32_t length);
    int parse_frame(const uint8_t* frame, int32_t length);
    int parse_blocks(CBitstreamReader& reader, int64_t frame_bits);
    int fail(int code, const std::string& reason, int64_t bit, int64_t frame_bits);
    SbrParse* sbr_parse(int channels);

    DecodingState state_;
    std::unique_ptr<CAACDecoder> decoder_;
    std::vector<SbrParse> sbr_;
    size_t sbr_index_ = 0;
    std::string failure_;
};
