// Transpose: monadic &.A (the axes in reverse order) and dyadic L&.A (axis
// k of A becomes result axis L[k]), codes 36 and 37.
//
// PFTRANSP takes one of five roads, fixed at compile time.  A scalar or a
// vector (and 1&.V) is stored unchanged.  A permutation known at compile
// time (monadic transpose, or a constant L of distinct values) gives one
// nest of loops over the result axes with the source axis of each written
// in as a number.  An L known only at run time is graded first (the grade
// generator's slot), the grade checked to be a permutation, and the same
// nest reads the source axes through lo1.  A constant L that repeats an
// axis takes a diagonal (DIAGTRANSP): the full diagonal 1 1 .. 1, or
// 1 1 2 on rank 3 (origin 1 spellings).  Anything else stops.  An
// operand of one element is stored, whatever the road, once its checks
// are passed.  Packed booleans move bit by bit (BINSERT0, BINSERT) into
// a result cleared first.
//
// The nest: GETDIMS puts the operand's strides into dl, GETDIMPC the
// result's lengths into cad[2..], GETDIMSP the result's strides into
// tdl; level k multiplies its counter once by each stride, the innermost
// statement only adds.
//
// Reads the expression-list record, the operand texts of SETNAMES and the
// constant tables; writes lines into CodeLines and the bookkeeping of
// UPDATEAD/UPDATEAZ.  The working values of one call live in one
// TransposeWork and nothing is kept between calls.  Stops through ERROR
// with "LENGTH ERROR IN TRANSPOSE" (a scalar A of the dyadic form, an L
// whose count is not A's rank, a constant L that names no axis) and "Only
// 1 1 .. 1&.A and 1 1 2&.A are supported now" (any other repeated axis).
#pragma once

#include <string>
#include <vector>

#include "codegen/generators.h"

namespace kav {

// The working values of one application.
struct TransposeWork {
    std::vector<int> TransposePerm;  // per result axis, the operand axis (from 0) it takes
    bool PermIsConstant = true;      // false: the source axes are read through lo1 at run time
    std::string TargetOffsetText;    // the element offset in the result, level by level
    std::string SourceOffsetText;    // and in the operand
    int LoopVarNo = 0;               // the loop level; the axis of a diagonal's length lines
    bool FullDiagonal = false;       // every left value names the first axis
    std::string DiagLenText = "r8";  // the diagonal's length
    std::string SecondLenText = "n";  // the operand's second length
    std::string ThirdLenText = "j";   // and its third
};

// The transpose of the operation in hand into the naming state's TARG.
// The dispatch drops the result: it is {}.
GenResult PFTRANSP(const GenRequest& request, NamingState& n);

// The result's lengths into cad[2 + k], one line per result axis k,
// permuted from the operand's through TransposePerm or lo1.
void GETDIMPC(NamingState& n, const TransposeWork& work);
// The result's row-major strides into tdl from the lengths in cad[2..].
void GETDIMSP(NamingState& n);
// The statement that sets bit `target` of the result when bit `source`
// of the packed operand is 1.  BINSERT0 also closes the RRANK - 1 blocks
// that the nest opened; BINSERT only its own two.
void BINSERT0(NamingState& n, const std::string& target, const std::string& source);
void BINSERT(NamingState& n, const std::string& target, const std::string& source);
// The diagonal forms of a constant left argument of values `left` that
// repeats an axis.
void DIAGTRANSP(NamingState& n, TransposeWork& work, const std::vector<double>& left);

}  // namespace kav
