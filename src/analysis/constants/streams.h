// The element-loop streams of one function: the chains of element-wise
// scalar applications that code generation fuses into one loop.
//
// Constant flow's expression walk drives the builder with CSTREAM as it
// goes through a line in evaluation order: an application is appended to
// the chain being collected, the chain is set aside while a left operand
// that is an application is walked and resumed after it, or the chain is
// closed.  A closed chain of two or more nodes is recorded; so is the
// chain that reaches the line's root.  At the end of the function the
// recorded streams are filed with the function (StreamBlock, NCVTAIL),
// from which code generation reloads them.
#pragma once

#include <vector>

#include "analysis/flow/function_store.h"

namespace kav {

// The dyadic scalar primitives whose left operand continues a chain:
// plus, minus, times, maximum, minimum, power, logarithm, residue and
// binomial.  Divide and circle end a chain.
bool is_streamable_dyadic(int c);
// The monadic scalar primitives 44, 46, ..., 64 (roll is not among them).
bool is_streamable_monadic(int c);

// CSTREAM's operations, by the number K the walk passes.
enum class StreamStep : int {
    Close = 0,
    Append = 1,    // the walk node joins the chain
    SetAside = 2,  // before a left operand that is an application
    Resume = 3,    // after it
};

// The builder's state; one function's constant flow owns it.  The three
// set-aside items are saved and restored with the walk's frames.
struct StreamBuilder {
    std::vector<int> CurStream;          // the chain being collected, in evaluation order
    bool StreamOpen = false;             // a chain is being collected
    std::vector<int> SetAsideStreams;    // segments set aside during left operands, catenated
    int SetAsideStart = -1;              // the segment of the application being walked; -1 none
    int SetAsideLength = 0;              // its length; 0 none
    bool StreamResumable = true;         // a segment was set aside and nothing closed since
    std::vector<int> FnStreamNodes;      // the recorded streams, one after another
    std::vector<int> FnStreamLengths;    // the length of each
    int FnStreamNodesLen = 0;            // FnStreamNodes' length after the last recording

    // Records CurStream as a stream when it holds more than one node,
    // without emptying it.
    void record();
    // The end of a walk: the chain is recorded when it reaches the root.
    void end_walk(int root);
    // Drops the chain being collected (StreamOpen 0, CurStream empty).
    void drop();
    // An application folded to a constant generates no code: it leaves
    // the chain it has just joined, and is a value to it as a leaf is.
    void leave(int node);
    // The recorded streams in their stored form.
    StreamBlock block() const;
};

// One builder operation at WalkNode, the node where the walk stands;
// FoldFn is the code of the application being taken up, which decides
// whether a set-aside keeps the chain.
void CSTREAM(StreamBuilder& b, StreamStep K, int WalkNode, int FoldFn);

}  // namespace kav
