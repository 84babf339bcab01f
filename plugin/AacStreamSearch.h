#pragma once

class TQVDemuxEx;

enum class AacStreamSearch {
    Found,            // a stream of the AAC category
    None,             // streams, none of them AAC
    NoStreamsCount,   // the demultiplexer told no count, or none
    NoStreamDetails,  // it failed on a stream's details before an AAC stream was found
};

// Whether the demultiplexer's loaded file holds an AAC stream; each caller words the failures.
AacStreamSearch FindAacStream(TQVDemuxEx& Demux);
