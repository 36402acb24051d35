// The expression-list state: the record of one activation of the
// statement generator (TREELIST) that every generator it calls reads and
// writes.
//
// The fields that operand naming needs (the node in hand ExprNodes, its
// left operand node ExprLeftNodes, the target TARG and TargetTypes, the
// three operand descriptors, the operand types, the scratch buffers' ranks
// and counts REGRNK and BufferLen, the target texts) live in NamingState
// (codegen/naming.h); the rest of the record is here.  TREELIST gives
// every field its entry value when it starts.  A caller that re-enters
// TREELIST keeps its saved fields with ListActivationSave (below); the
// fields listed as not saved are set at every entry, so after a nested
// activation they hold what it left.
//
// Outside the record, shared by the activations of one statement:
// SavedTARG, ReplacedTARG, TargetParentNode and IndexListStack (here),
// the packed index parts (Segment.PackedIndexList, codegen/genstate.h),
// the typed temporaries in use (codegen/temps.h) and FuseScalars.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/activation.h"
#include "codegen/naming.h"

namespace kav {

// Saved around a nested activation.
struct ExprListSaved {
    // Position and operation in hand.
    std::vector<int> ParentNodes;  // LineRoot of the node while a climb looks one level up
    int ExprOps = -1;              // NodeLink of the node: its operation entry
    int ExprOpCodes = -1;          // OpCode of ExprOps
    int IndexNode = -1;            // the index node of an indexed form; in the climb, the node
                                   // the climb came from
    int GenReturn = -1;            // what the last generator returned
    // The right operand: the value the walk brings up from the child.
    int RightOpConst = -1;  // constant row, -1 none
    int RightOpVar = -1;    // variable number, -1 none
    OperandRef RightOpRef;  // the three as reals, CONVERT's input
    int RightIsSingle = 0;  // the right operand has exactly one element
    std::string PendingRightText = "  ";  // a fused element value not stored yet
    // The left operand.
    int LeftOpConst = -1;  // also the value carried by the constant climb
    int LeftOpVar = -1;
    std::array<int, 3> LeftOpRef{-1, -1, -1};  // constant, variable, type
    int LeftFromList = 0;                      // the left operand came from a nested list
    OperandInfo LeftStreamOpInfo;              // the stream operand that nested list left
    int LeftStreamOpVar = 0;
    std::string PendingLeftText = "  ";
    // The third operand: an index, an axis, the parts of an index list.
    double ThirdOpConst = -1;
    double ThirdOpVar = -1;
    std::vector<double> IndexPart1;  // per position of a ';' list: its variable
    std::vector<double> IndexPart2;  // and its constant row
    // Target and operand flags.
    int TargetTypeClash = 0;  // the result's type needs another target (CHANGETARG)
    int RightIsTarget = 0;    // set by CKCOLLISION
    int LeftIsTarget = 0;
    int RightHeldTransposed = 0;  // (TransposedRightOperand) a transpose absorbed into the
                                  // inner product above it
    // The operand that carries a fused stream.
    OperandInfo StreamOpInfo;
    int StreamOpConst = 0;
    int StreamOpVar = 0;
    int FirstOpPending = 1;  // no operation of this list finished yet
    // The description of the list's value: constant row, variable, type,
    // the four BufferState fields of its scratch buffer; the stream's
    // hand-over after them while streams are fused.
    std::vector<double> ListResult = std::vector<double>(7, -1.0);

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
    int TargetSwitched = 0;           // the result goes to the variable one assignment up;
                                      // SavedTARG holds the first choice
    int SmallResultInDescriptor = 0;  // a one-element result aimed at a descriptor (CHANGETARG)
    int TargetKept = 1;               // 0: the value went to a scratch buffer, SavedTARG waits
    int KeepTemps = 1;                // 1 for a monadic operation: PURGE keeps the left temporary
    int RestoreR15 = 0;               // a call of the list needs the heap top restored
    int LeftArgIsScalar = 0;          // ArgumentIsScalar after the left and the right argument
    int RightArgIsScalar = 0;
    int CircleLeftIndex = 0;          // (CircleArgIndex) position in a circle's constant left argument
    int OuterProductCall = 0;         // (InOuterProduct, NamesPreset)
    int FirstAxisFlag = 0;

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

// Shared by the activations of a statement, outside the record.
inline int SavedTARG = -1;         // the first target while the value goes elsewhere
inline int ReplacedTARG = -1;      // the target that CHANGETARG replaced
inline int TargetParentNode = -1;  // the parent node that target selection looked at
// One entry per open nested list, the most recent first: 1 when that list
// computes a ';' index list for its caller.
inline std::vector<int> IndexListStack;
// Per scratch buffer (by type), the open nested lists that compute a left
// operand while the buffer holds the right one: no copy may go there.
inline std::array<int, 4> HeldBufferLists{};
inline bool buffer_held(int type) { return type >= 0 && type < 4 && HeldBufferLists[type] > 0; }

// The saved fields of the record that live in Naming.
struct NamingSavedFields {
    std::vector<int> ExprNodes, ExprLeftNodes;
    int LeftOpTypes, RightOpTypes, TargetTypes, TARG;
    OperandInfo RightOpInfo, LeftOpInfo, ThirdOpInfo;
    std::array<double, 4> REGRNK, BufferLen;

    static NamingSavedFields take();
    void put_back() const;
};

// Keeps the caller's saved fields around a nested TREELIST: whatever the
// nested activation does to them, they are the caller's again when the
// guard ends; the unsaved fields keep what it left.
class ListActivationSave {
public:
    ListActivationSave() : naming_(NamingSavedFields::take()) {}
    ~ListActivationSave() { naming_.put_back(); }
    ListActivationSave(const ListActivationSave&) = delete;
    ListActivationSave& operator=(const ListActivationSave&) = delete;

private:
    ActivationSave<ExprListSaved> expr_{Expr.Saved};
    NamingSavedFields naming_;
};

}  // namespace kav
