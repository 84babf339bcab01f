#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "AACUtils.h"

// The field tree of one ADTS header as plain text nodes; the viewer and the plug-in copy it into
// their own tree widgets. Expanded marks the nodes shown open (the root and the fixed header;
// the variable header too when built with ExpandVariableHeader).
struct TAdtsFieldNode {
    std::string Text;
    std::vector<TAdtsFieldNode> Children;
    bool Expanded = false;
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
