// The working records of the compile-time evaluator and the pieces that
// its handlers share: the operand fetch, the result stores with their
// predefined-row normalisation and typing, the array evaluator cntval, the
// length error stop, and the handler entries of the dispatch.
//
// One FoldContext (COMPUTE2) or Fold1Context (COMPUTE1) lives for one
// call: the fetch fills its operand fields, a handler computes the result
// elements into its result fields, and a store turns them into a constant
// row.  Nothing is kept from one call to the next.
//
// Operand values are always reals (a progression expanded), characters
// are always one per element (a constant of one repeated character
// expanded), and the shape vector of a scalar is (1), so that a scalar
// reads as a one-element vector: test `rank` to tell them apart.  An
// operand whose stored element count does not match its shape, or that
// holds more than MaxFoldElements elements, is not fetched and the
// application is not folded.
//
// Every store declines a result with an infinite or NaN element (row -1)
// and makes its row only when it is needed, so a declined fold leaves
// nothing in the tables.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "analysis/constants/evaluate.h"

namespace kav {

// One operand of a dyadic fold, as the fetch describes it.
struct FoldOperand {
    int numeric = 1;      // 1 a NumConstTable row, 0 a StrConstTable row
    int row = -1;
    int shape = -1;       // shape number
    int rank = 0;
    int count = 0;        // element count
    bool single = false;  // count = 1
};

// The working record of one COMPUTE2 call.
struct FoldContext {
    int fn = -1;  // the code folded
    FoldOperand left, right;
    std::vector<double> FoldLeftValues;    // a numeric left operand's elements
    std::vector<double> FoldRightValues;   // a numeric right operand's elements
    std::vector<char> FoldLeftCharValues;  // a character left operand's characters
    std::vector<char> FoldCharValues;      // a character right operand's characters
    std::vector<int> FoldLeftShape;        // the left operand's shape vector
    std::vector<int> FoldOperandShape;     // the right operand's shape vector
    int FoldLeftLength = 0;                // FoldLeftShape[0]
    std::vector<int> FoldResultShape;      // the result's; starts as FoldOperandShape
    std::vector<double> FoldValues;        // numeric result elements, row-major
    std::vector<char> FoldCharResult;      // character result elements
    int FoldLeftFirstZero = 0;             // a numeric left operand's first element is 0
    std::array<int, 3> split{};            // DERIVEDDFN(fn): [valid, kind, function]
    std::array<int, 2> FoldDerivedParts{}; // [kind, function]
    // cntval's rank registers: the lengths of FoldLeftShape and
    // FoldOperandShape, set when cntval starts.
    int LeftConstRank = 0;
    int RightConstRank = 0;
};

// The working record of one COMPUTE1 call.
struct Fold1Context {
    int fn = -1;
    FoldOperand operand;  // numeric, row, rank, count
    bool empty = false;   // a numeric list (not a progression) of no element
    std::vector<double> Fold1Values;        // a numeric operand's elements
    std::vector<char> Fold1CharValues;      // a character operand's characters
    std::vector<int> Fold1OperandShape;     // the operand's shape vector
    std::vector<int> Fold1ResultShape;      // the result's; starts as Fold1OperandShape
    std::vector<double> Fold1ResultValues;  // numeric result elements (Fold1Result)
    std::vector<char> Fold1CharResult;      // character result elements
    std::array<int, 3> split{};             // DERIVEDFN(fn): [valid, k, f]
};

// ---- operands ------------------------------------------------------------

// Reads constant `row` (numeric flag `numeric`) into `op` and the vectors;
// false when it cannot be folded (see above).
bool fetch_operand(int numeric, int row, FoldOperand& op, std::vector<double>& values,
                   std::vector<char>& chars, std::vector<int>& shape);

// The answer of an application left to the generated program.
inline FoldAnswer no_fold() { return {1, NoFoldRow}; }

// ---- result stores of COMPUTE2 --------------------------------------------

// FoldValues as a numeric constant of this type and shape number: an empty
// result of at most one axis is the empty vector (row 2), a scalar 0, 1, 2
// or -1 and the one-element vector 0 are their predefined rows; then the
// row is typed (type_numeric_result).
FoldAnswer store_numeric(FoldContext& ctx, int type, int shape);
// A progression of `count` elements start + i x step.
FoldAnswer store_progression(FoldContext& ctx, int type, int shape, int count, double start, double step);
// The typing of a numeric result row: a row typed boolean becomes integer
// unless every element of FoldValues is 0 or 1 (tolerantly); predefined
// rows, progressions and reshape keep their type; then TYPECVCK.
FoldAnswer type_numeric_result(const FoldContext& ctx, int row);
// FoldCharResult as a character constant of this shape number: an empty
// result of at most one axis is row 2, a scalar blank, 'A', '0' or '1' and
// the one-element vector blank are their predefined rows.
FoldAnswer store_character(FoldContext& ctx, int shape);

// ---- result stores of COMPUTE1 --------------------------------------------

// Fold1ResultValues as a numeric constant of this type and shape number
// (shape_of_result for Fold1ResultShape): no predefined row, an exact 0/1
// test for a row typed boolean, the empty answer of the split for no
// element, then TYPECVCK.
FoldAnswer store_numeric1(Fold1Context& ctx, int type, int shape);
// Fold1CharResult as a character constant of shape Fold1ResultShape.
FoldAnswer store_character1(Fold1Context& ctx);
// The shape number of a shape vector.
int shape_of_result(const std::vector<int>& shape);
// The answer for an empty operand: the identity of a reduction, the empty
// vector for a scan or a plain function.
FoldAnswer empty_operand_answer(const std::array<int, 3>& split);

// ---- the array evaluator -------------------------------------------------

enum class CntvalOutcome {
    Values,  // FoldValues or FoldCharResult hold the result
    NoFold,  // the application is left to the generated program
};
// Computes the values of code on the operands of ctx (numeric: the right
// operand's flag); the handler also leaves the result's shape vector in
// FoldResultShape.  A code it does not implement, and ranks its handler
// does not take, are not evaluated (not_evaluated); lengths that do not
// conform stop the run.
CntvalOutcome cntval(FoldContext& ctx, int numeric, int code);
// The rank combination k of cntval's operands: 0 both ranks at most 1,
// 1 a matrix and a vector, 2 a vector and a matrix, 3 two matrices.
bool cntexp(const FoldContext& ctx, int k);

// ---- stops ------------------------------------------------------------------

// " length error at <node> line <line>. (in <function> line <line>)", 99.
[[noreturn]] void fold_length_error();
// A case that the evaluator does not implement.  Folding is only an
// optimisation, so such an application is left to the generated program:
// not_evaluated prints the notice (when there is one) as a plain line and
// throws NotEvaluated from wherever the case is found; COMPUTE1 and COMPUTE2
// catch it and answer no fold.  A handler may have made a table row by
// then; it stays unused.
struct NotEvaluated {};
[[noreturn]] void not_evaluated(std::string_view notice = {});
// The notice "primitive function for const not implemented.".
[[noreturn]] void const_not_implemented();

// ---- handlers of the dispatch --------------------------------------------
// COMPUTE2 and COMPUTE1 pick one of these per code group.

// Dyadic scalar functions (fold_scalar.cpp).
FoldAnswer fold_add_subtract_multiply(FoldContext& ctx);
FoldAnswer fold_other_scalar(FoldContext& ctx);
CntvalOutcome fold_equality(FoldContext& ctx, int numeric, int code);  // cntval: 20, 21
// Outer and inner products (fold_derived.cpp).
FoldAnswer fold_derived2(FoldContext& ctx);
// Monadic scalar functions and reductions and scans (fold_monadic.cpp).
FoldAnswer fold_scalar1(Fold1Context& ctx);

// The structural primitives: fold_reshape.cpp and fold_select.cpp; the
// hand-over to cntval in fold_array.cpp, its handlers in the files that
// fold_elements.h serves; the monadic ones in fold_monadic_array.cpp.
FoldAnswer fold_reshape(FoldContext& ctx);                          // 29
FoldAnswer fold_membership(FoldContext& ctx);                       // 9
FoldAnswer fold_decode_encode(FoldContext& ctx);                    // 10, 11
FoldAnswer fold_indexing(FoldContext& ctx);                         // 1, 2
FoldAnswer fold_by_array_evaluator(FoldContext& ctx);               // the codes cntval computes
CntvalOutcome fold_take_drop(FoldContext& ctx, int numeric, int code);       // cntval: 3, 4
CntvalOutcome fold_compress_expand(FoldContext& ctx, int numeric, int code); // cntval: 5, 7, 8
CntvalOutcome fold_catenate(FoldContext& ctx, int numeric, int code);        // cntval: 31, 66
CntvalOutcome fold_index_of(FoldContext& ctx, int numeric, int code);        // cntval: 33
CntvalOutcome fold_matrix_divide(FoldContext& ctx, int numeric, int code);   // cntval: 43
CntvalOutcome fold_rotate(FoldContext& ctx, int numeric, int code);          // cntval: 35, 39
CntvalOutcome fold_transpose2(FoldContext& ctx, int numeric, int code);      // cntval: 37
CntvalOutcome fold_laminate(FoldContext& ctx, int numeric, int code);        // cntval: 82..84, 88
FoldAnswer fold_shape(Fold1Context& ctx);           // 28
FoldAnswer fold_ravel(Fold1Context& ctx);           // 30
FoldAnswer fold_iota(Fold1Context& ctx);            // 32
FoldAnswer fold_by_cntright(Fold1Context& ctx);     // 23, 24, 34, 36, 38, 40, 42, 89..93
FoldAnswer fold_function_text(Fold1Context& ctx);   // 100
FoldAnswer fold_code22(Fold1Context& ctx);          // 22

}  // namespace kav
