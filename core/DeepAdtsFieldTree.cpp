/*
 * Turns a tracer's flat syntax trace into display nodes and grafts them onto the header tree from
 * BuildAdtsFieldTree. The trace is a pre-order list in which a node's depth places it under the
 * nearest earlier, shallower node, and TakeSubtree rebuilds that nesting. AttachSyntaxTrace then
 * moves the top-level raw_data_block() and adts_raw_data_block_error_check() subtrees, in order,
 * into the header tree's placeholder leaves. BuildDeepAdtsFieldTree reads the frame with up to
 * DeepTraceContextBytes of the bytes before it, or leaves a note in the first raw block when
 * tracing cannot happen.
 */
#include "DeepAdtsFieldTree.h"

#include <algorithm>
#include <vector>

#include "SharedReadStream.h"

namespace {

bool IsGroup(const std::string& Name)
{
    // A name such as raw_data_block() counts as a group; a bare "()" does not.
    return Name.size() > 2 && Name.compare(Name.size() - 2, 2, "()") == 0;
}

// A summary line under a group spans the group's bits; its own bit count would only repeat them.
std::string NodeText(const TSyntaxTraceNode& Node, bool Summary)
{
    // Error lines and summaries get no bit count. A group with no value shows only its name, and a
    // field with no value shows its name and bits.
    if (Node.Name == "error" || Summary)
        return FormatAdtsFieldLine(Node.Name, Node.Value, "");
    if (Node.Value.empty())
        return IsGroup(Node.Name) ? Node.Name : Node.Name + FormatBitCount(Node.BitLength);
    return FormatAdtsFieldLine(Node.Name, Node.Value, FormatBitCount(Node.BitLength));
}

TAdtsFieldNode MakeNode(const TSyntaxTraceNode& Node, const TSyntaxTraceNode* Parent)
{
    // A child that covers exactly its parent's nonzero bit range is treated as a summary of it.
    const bool summary = Parent && Node.BitOffset == Parent->BitOffset && Node.BitLength == Parent->BitLength &&
                         Node.BitLength > 0;
    TAdtsFieldNode node;
    node.Text = NodeText(Node, summary);
    node.Name = Node.Name;
    node.Value = Node.Value;
    node.BitOffset = Node.BitOffset;
    node.BitLength = Node.BitLength;
    return node;
}

// The subtree of the node at Index (its descendants follow it with greater depths); Index moves past it.
TAdtsFieldNode TakeSubtree(const std::vector<TSyntaxTraceNode>& Nodes, std::size_t& Index,
                           const TSyntaxTraceNode* Parent = nullptr)
{
    const TSyntaxTraceNode& self = Nodes[Index++];
    TAdtsFieldNode node = MakeNode(self, Parent);
    // Example: with depths 0,1,2,1,0 the first call takes the first four nodes, its depth-1 child
    // taking the depth-2 node, and leaves Index on the last node.
    while (Index < Nodes.size() && Nodes[Index].Depth > self.Depth)
        node.Children.push_back(TakeSubtree(Nodes, Index, &self));
    return node;
}

TAdtsFieldNode* NextLeaf(TAdtsFieldNode& Root, const std::string& Name, std::size_t& From)
{
    // Only direct, childless children of Root qualify, and From ends just past the match so the
    // next call carries on after it.
    for (; From < Root.Children.size(); ++From)
        if (Root.Children[From].Name == Name && Root.Children[From].Children.empty())
            return &Root.Children[From++];
    return nullptr;
}

void AddNote(TAdtsFieldNode& Root, const std::string& Text)
{
    // The note goes under the first raw_data_block() only; with no such child nothing is added.
    for (TAdtsFieldNode& child : Root.Children) {
        if (child.Name == "raw_data_block()") {
            TAdtsFieldNode note;
            note.Text = "(not opened: " + Text + ")";
            child.Children.push_back(std::move(note));
            return;
        }
    }
}

} // namespace

void AttachSyntaxTrace(TAdtsFieldNode& Root, const TSyntaxTrace& Trace)
{
    std::size_t blockFrom = 0;
    std::size_t checkFrom = 0;
    std::vector<TAdtsFieldNode> others;
    for (std::size_t i = 0; i < Trace.Nodes.size();) {
        if (Trace.Nodes[i].Depth != 0) {
            ++i; // only a malformed trace starts below the top
            continue;
        }
        TAdtsFieldNode node = TakeSubtree(Trace.Nodes, i);
        // A frame the decoder could not start on says so inside its first raw data block.
        if (node.Name == "error" && blockFrom == 0) {
            std::size_t first = 0;
            if (TAdtsFieldNode* block = NextLeaf(Root, "raw_data_block()", first)) {
                block->Children.push_back(std::move(node));
                block->Expanded = true;
                continue;
            }
        }
        // Blocks and checks keep separate cursors, so each fills its own leaves in trace order;
        // any other name gets no leaf.
        std::size_t& from = node.Name == "raw_data_block()" ? blockFrom : checkFrom;
        TAdtsFieldNode* leaf = node.Name == "raw_data_block()" || node.Name == "adts_raw_data_block_error_check()"
                                   ? NextLeaf(Root, node.Name, from)
                                   : nullptr;
        if (leaf) {
            // The replacement keeps the header tree's label as its line.
            node.Text = leaf->Text;
            node.Expanded = node.Name == "raw_data_block()";
            *leaf = std::move(node);
        } else {
            others.push_back(std::move(node));
        }
    }
    // Unplaced nodes are appended only after the loop, so NextLeaf only ever searches the header
    // tree's own children.
    for (TAdtsFieldNode& node : others)
        Root.Children.push_back(std::move(node));
}

TAdtsFieldNode BuildDeepAdtsFieldTree(const Tadts_frame& Frame, const SharedReadStream& Stream, int64_t Offset,
                                      TRawDataBlockTracer& Tracer)
{
    TAdtsFieldNode root = BuildAdtsFieldTree(Frame);
    if (!Tracer.Loaded()) {
        AddNote(root, Tracer.LastError().empty() ? "no decoder library" : Tracer.LastError());
        return root;
    }
    // Context is the bytes before the frame, capped: Offset 10000 reads 10000 bytes from 0, and
    // Offset 100000 reads 32768 bytes from 67232.
    const int32_t contextLength = int32_t(std::min<int64_t>(std::max<int64_t>(Offset, 0), DeepTraceContextBytes));
    const int32_t frameLength = int32_t(Frame.adts_variable_header.frame_length);
    std::vector<uint8_t> bytes(std::size_t(contextLength) + std::size_t(frameLength));
    const int64_t read = Stream.ReadAt(Offset - contextLength, bytes.data(), bytes.size());
    // A short read inside the frame itself still goes to the tracer with whatever frame bytes
    // arrived, possibly none.
    if (read < contextLength) {
        AddNote(root, "the frame cannot be read");
        return root;
    }
    TSyntaxTrace trace;
    Tracer.Trace(bytes.data(), contextLength, bytes.data() + contextLength, int32_t(read - contextLength), trace);
    AttachSyntaxTrace(root, trace);
    return root;
}
