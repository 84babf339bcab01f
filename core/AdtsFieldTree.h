#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AACUtils.h"

// The field tree of one ADTS frame as plain text nodes; the viewer and the plug-in copy it into
// their own tree widgets. Expanded marks the nodes shown open (the root and the fixed header;
// the variable header too when built with ExpandVariableHeader). Every node knows the bits it
// stands for, counted from the frame's first bit; BitOffset is -1 where they are not known.
struct TAdtsFieldNode {
    std::string Text;
    std::vector<TAdtsFieldNode> Children;
    bool Expanded = false;
    std::string Name;  // the syntax element, e.g. "frame_length" or "adts_fixed_header()"
    std::string Value; // its value as shown, e.g. "1 [Low Complexity profile (LC)]"; empty for groups
    int64_t BitOffset = -1;
    int64_t BitLength = 0;
};

// One node of the tree in pre-order with its depth (root = 0).
struct TAdtsFieldLine {
    int Depth;
    std::string Text;
};

// Root "adts_frame()" with its groups and field lines.
TAdtsFieldNode BuildAdtsFieldTree(const Tadts_frame& Frame, bool ExpandVariableHeader = false);

// Pre-order walk of a tree built above.
std::vector<TAdtsFieldLine> FlattenAdtsFieldTree(const TAdtsFieldNode& Root);

// Name padded with spaces to 35 characters, " : ", value, suffix.
std::string FormatAdtsFieldLine(std::string_view Name, std::string_view Value, std::string_view Suffix);

// " (1 bit)", " (N bits)".
std::string FormatBitCount(int64_t Count);
