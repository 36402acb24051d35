// The statement walk of the type-shape analysis.
//
// TREEWALK(mode, R, fn) walks the parse tree of one tree row of function
// fn, the function under analysis, in evaluation order (right operand, the
// application's right-operand step, left operand, completion) and gives
// every node it visits a type and a shape; a call of fn itself is a
// recursive one.  R = [stop node (the row's root), start node,
// tree row].  Mode 0 (propagation, from TPROPAGATE) starts at the row's
// first leaf; mode 1 (re-walk, from TANALYSIS) starts at the first pending
// use, whose incoming types or shapes changed, and climbs to the root,
// ending early once a node comes out unchanged.
//
// Reads the node, operation, variable and function tables; primitive
// applications are typed and shaped by the application rules (apprules.h),
// assignments and calls of defined functions by the walk itself.  Leaves
// the types and shapes of the visited nodes and assigned variables,
// NodeHighMark, RowNodeList (mode 0) and PendingUseList (mode 1).
//
// A call of a defined function propagates into the callee at once.  The
// walk is a loop, not a recursive descent, and its own state (the walk
// context Tw, its stop stack and flags, the call operand nodes) is kept per
// activation: TREEWALK gives the caller's back when it returns or stops.
#pragma once

#include <array>
#include <vector>

namespace kav {

// The variable-use nodes of the row still to be re-walked (TANALYSIS
// fills it, the mode-1 walk drops each use it passes), and whether it has
// run out.
inline std::vector<int> PendingUseList;
inline bool PendingUseListEmpty = false;

// Pairs (indexing node, iota node) that a mode-0 walk records for the row
// it walks; TPROPAGATE files them per row.
inline std::vector<int> RowNodeList;

void TREEWALK(int mode, const std::array<int, 3>& R, int fn);

// The operand nodes of the application being walked become the call's
// operand nodes, which DEFNPREP reads (CallRightNode, CallLeftNode).
void storedefn();

}  // namespace kav
