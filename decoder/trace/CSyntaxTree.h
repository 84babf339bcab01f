#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/SyntaxTracer.h"

// The nodes a tracer receives, kept in pre-order with their depth and bit ranges. Groups take
// their length when they close; while recording is off nothing is kept.
class CSyntaxTree : public SyntaxTracer {
public:
    struct Node {
        int depth = 0;
        std::string name;
        std::string value;
        int64_t bit = 0;
        int64_t bits = 0;
    };

    void open(std::string_view name, int64_t bit) override;
    void close(int64_t bit) override;
    void describe(std::string value) override;
    void field(std::string_view name, uint32_t value, SyntaxMeaning meaning, int64_t bit, int bits) override;
    void text(std::string_view name, std::string value, int64_t bit, int64_t bits) override;

    // Closes open groups until depth of them remain.
    void close_to(int depth, int64_t bit);
    // Keeps only what lies before bit: later nodes go, nodes across it end there (bits read past the
    // end of the data have no value of their own).
    void cut_at(int64_t bit);
    int open_depth() const { return static_cast<int>(open_.size()); }
    void set_recording(bool recording) { recording_ = recording; }
    bool recording() const { return recording_; }
    void clear();
    const std::vector<Node>& nodes() const { return nodes_; }

private:
    void add(std::string_view name, std::string value, int64_t bit, int64_t bits);

    std::vector<Node> nodes_;
    std::vector<size_t> open_;
    bool recording_ = true;
};
