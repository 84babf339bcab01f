/*
 * Records tracer callbacks as a flat pre-order list. Each node takes as its depth the number of
 * groups open when it was added, and open_ holds the indices of the groups still open, innermost
 * last. Groups start with no length and get it from close().
 */
#include "trace/CSyntaxTree.h"

#include <algorithm>

void CSyntaxTree::add(std::string_view name, std::string value, int64_t bit, int64_t bits)
{
    // A reader that ran past its data may stand before where a part began.
    nodes_.push_back(Node{open_depth(), std::string(name), std::move(value), bit, bits > 0 ? bits : 0});
}

void CSyntaxTree::open(std::string_view name, int64_t bit)
{
    if (!recording_) return;
    add(name, std::string(), bit, 0);
    open_.push_back(nodes_.size() - 1);
}

void CSyntaxTree::close(int64_t bit)
{
    if (!recording_ || open_.empty()) return;
    Node& node = nodes_[open_.back()];
    // A close before the group's start, as after a read overrun, gives length 0 instead of a
    // negative one.
    node.bits = bit > node.bit ? bit - node.bit : 0;
    open_.pop_back();
}

void CSyntaxTree::close_to(int depth, int64_t bit)
{
    while (open_depth() > depth) close(bit);
}

void CSyntaxTree::describe(std::string value)
{
    if (recording_ && !open_.empty()) nodes_[open_.back()].value = std::move(value);
}

void CSyntaxTree::field(std::string_view name, uint32_t value, SyntaxMeaning meaning, int64_t bit, int bits)
{
    if (!recording_) return;
    std::string text = std::to_string(value);
    // A value whose meaning has a name shows as "2 [name]"; a null name leaves the bare number.
    if (meaning != nullptr) {
        if (const char* name_of_value = meaning(value)) text += std::string(" [") + name_of_value + "]";
    }
    add(name, std::move(text), bit, bits);
}

void CSyntaxTree::text(std::string_view name, std::string value, int64_t bit, int64_t bits)
{
    if (recording_) add(name, std::move(value), bit, bits);
}

void CSyntaxTree::clear()
{
    nodes_.clear();
    open_.clear();
}

void CSyntaxTree::cut_at(int64_t bit)
{
    // Nodes that start at or after bit and have a length are removed; empty ones stay and move to
    // bit. Cutting at 100, a node at 90 with 20 bits keeps 10, and one at 120 with 8 bits goes.
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(), [bit](const Node& n) { return n.bit >= bit && n.bits > 0; }),
                 nodes_.end());
    for (Node& n : nodes_) {
        n.bit = std::min(n.bit, bit);
        n.bits = std::min(n.bits, bit - n.bit);
    }
}
