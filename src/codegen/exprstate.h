// The expression-list state: the record of one activation of the
// statement generator (TREELIST) that every generator it calls reads and
// writes.
//
// The fields that operand naming needs (the node in hand, its target and
// operand descriptors, the scratch buffers' ranks and counts, the target
// texts) live in NamingState (codegen/naming.h); the rest of the record is
// here.  A nested activation keeps the caller's saved fields with
// ActivationSave (driver/activation.h) on both records' saved parts; the
// fields listed as not saved are set at every entry, so after a nested
// activation they hold what it left.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kav {

// Saved around a nested activation.
struct ExprListSaved {
    std::vector<int> PlannedTARG{-1};   // the variable(s) the store in hand writes
    int SourceIsCallResult = 0;         // the value stored is the result of the call just made
    int ArgumentIsLeft = 0;             // the call argument being stored is the left one
    // Per scratch buffer (by TypeCode): first axis length and the start of
    // the other lengths in NCVTAIL of the value it holds, -1 open.
    std::array<double, 4> BufferFirstLength{-1, -1, -1, -1};
    std::array<double, 4> BufferMoreLengths{-1, -1, -1, -1};
};

// Not saved: set at every entry.
struct ExprListUnsaved {
    int StoringCallArgument = 0;  // a call argument is being stored
    int ArgumentIsScalar = 0;     // a one-element argument was moved into a typed temporary
    int ResultInBuffer = 0;       // the store left the value in a scratch buffer
    int ttyp = -1;                // the target type of a store into a scratch buffer
};

struct ExprListState {
    ExprListSaved Saved;
    ExprListUnsaved Unsaved;
};
inline ExprListState Expr;

}  // namespace kav
