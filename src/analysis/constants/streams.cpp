/*
 * Gathers element-wise applications into CurStream and appends each chain of two or more nodes to
 * FnStreamNodes when it is recorded. CSTREAM hands the walk's steps to the helpers here, and they
 * all work on the one StreamBuilder passed in. A Resume needs an earlier SetAside that kept its
 * segment, with SetAsideStart and SetAsideLength back at that segment's values. block() derives
 * the stream starts from the recorded lengths.
 */
#include "analysis/constants/streams.h"

#include <array>

#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr std::array StreamableDyadic = {Prim::Plus,    Prim::Minus, Prim::Times,    Prim::Maximum, Prim::Minimum,
                                         Prim::Power,   Prim::Log,   Prim::Residue,  Prim::Binomial};

void close(StreamBuilder& b)
{
    // The flag is read before it is reset, because only an open chain may be recorded.
    const bool open = b.StreamOpen;
    b.StreamOpen = false;
    b.StreamResumable = false;
    if (!open)
        return;  // CurStream stays as it is
    b.record();
    b.CurStream.clear();
}

void set_aside(StreamBuilder& b, int FoldFn)
{
    if (!is_streamable_dyadic(FoldFn)) {
        b.SetAsideStart = -1;
        b.SetAsideLength = 0;
        close(b);
        return;
    }
    // The segment goes on the end and nothing here shortens the list, so outer segments keep their
    // positions: with 3 entries held and a chain of 2, the start is 3 and the length 2.
    b.SetAsideStart = static_cast<int>(b.SetAsideStreams.size());
    b.SetAsideLength = static_cast<int>(b.CurStream.size());
    b.SetAsideStreams.insert(b.SetAsideStreams.end(), b.CurStream.begin(), b.CurStream.end());
    b.StreamResumable = true;
    b.CurStream.clear();
}

// The set-aside segment, then the left operand's chain, then the dyadic
// application above the left operand.
void resume(StreamBuilder& b, int WalkNode)
{
    const auto first = b.SetAsideStreams.begin() + b.SetAsideStart;
    std::vector<int> chain(first, first + b.SetAsideLength);
    chain.insert(chain.end(), b.CurStream.begin(), b.CurStream.end());
    chain.push_back(LineRoot[WalkNode]);
    b.CurStream = std::move(chain);
}

}  // namespace

bool is_streamable_dyadic(int c)
{
    for (Prim p : StreamableDyadic)
        if (c == p)
            return true;
    return false;
}

bool is_streamable_monadic(int c)
{
    return in_range(c, Prim::Identity, Prim::PiTimes) && (c - code(Prim::Identity)) % 2 == 0;
}

void StreamBuilder::record()
{
    if (CurStream.size() < 2)
        return;
    FnStreamNodes.insert(FnStreamNodes.end(), CurStream.begin(), CurStream.end());
    // FnStreamNodesLen still holds the size before this chain: 5 nodes before and a chain of 3
    // give 8 - 5 = 3.
    const int len = static_cast<int>(FnStreamNodes.size());
    FnStreamLengths.push_back(len - FnStreamNodesLen);
    FnStreamNodesLen = len;
}

void StreamBuilder::end_walk(int root)
{
    if (contains(CurStream, root))
        record();
}

void StreamBuilder::drop()
{
    StreamOpen = false;
    CurStream.clear();
}

void StreamBuilder::leave(int node)
{
    if (StreamOpen && !CurStream.empty() && CurStream.back() == node)
        CurStream.pop_back();
}

StreamBlock StreamBuilder::block() const
{
    StreamBlock b;
    b.StreamNodeList = FnStreamNodes;
    b.StreamLengths = FnStreamLengths;
    int start = 0;
    // Each start is the sum of the lengths before it: lengths 3, 2, 4 give starts 0, 3, 5.
    for (int len : FnStreamLengths) {
        b.StreamStarts.push_back(start);
        start += len;
    }
    return b;
}

void CSTREAM(StreamBuilder& b, StreamStep K, int WalkNode, int FoldFn)
{
    switch (K) {
    case StreamStep::Append:
        if (!b.StreamOpen) {
            // A Close that found no open chain left CurStream filled, so those nodes must go
            // before a new chain begins.
            b.StreamOpen = true;
            b.CurStream.clear();
        }
        b.CurStream.push_back(WalkNode);
        return;
    case StreamStep::SetAside: set_aside(b, FoldFn); return;
    case StreamStep::Resume: resume(b, WalkNode); return;
    case StreamStep::Close: close(b); return;
    }
}

}  // namespace kav
