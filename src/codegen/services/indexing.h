// Emits a bracket index's per-axis texts and checks (GETINDEX, IDXNAMES);
// reads Expr, the naming state and tables.
//
// The index list of a bracket index A[I;J;...], axis by axis: the C texts
// that the loops of indexing and of indexed assignment read.
//
// GETINDEX walks the axes of A from the first, takes each axis's index
// from the naming state's ThirdOpInfo (the first axis) and from the ';'
// list's parts (Expr.Saved.IndexPart1, the variables, and IndexPart2, the
// constant rows, for the axes after it), names each one with IDXNAMES and
// leaves its texts in the IndexTables record it is given (the indexing
// generator's, made for the one operation), then emits the extents of the
// indexed value into cad[2] onward.  IDXNAMES gives one index its element
// text (in the loop counter u<j> of its multi-element axis j) and its
// count text, emitting the pointer line of an index held in a descriptor;
// a boolean or a real index is first copied into an integer temporary, a
// real one checked to be whole (the run-time domain error).
//
// Every index is checked against the length of its axis at run time
// (index_check): the check reads the origin-adjusted index text and the
// axis length text that GETINDEX keeps per axis.  A constant index known
// to lie inside an axis of known length needs none.
//
// Reads the expression-list record, the texts of SETNAMES (LRANK,
// LeftPtrName, LeftLenText) and the variable, constant and shape tables.
// Leaves the record, lines in CodeLines, and consumes the index parts.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kav {

struct NamingState;

// Arrays have at most this many axes.
inline constexpr int MaxIndexAxes = 7;
// Every row of the text tables is this wide: shorter texts are padded
// with blanks, longer ones kept whole.
inline constexpr int IndexRowWidth = 16;

// The texts of one index list, filled by GETINDEX and read by the loops
// of the generator that made it; nothing of it outlives the operation.
struct IndexTables {
    std::array<bool, MaxIndexAxes> IndexAxisFlags{};   // axis k has a single-element index
    std::array<bool, MaxIndexAxes> IndexAxisElided{};  // axis k's index is elided (A[;J])
    // Row s: the origin-adjusted text of the s-th single-element index.
    std::array<std::string, MaxIndexAxes> IndexAxisText{};
    // Row j: one element of the j-th multi-element index, in u<j>.
    std::array<std::string, MaxIndexAxes> IndexVectorText{};
    // Row j: the element count of the j-th multi-element index.
    std::array<std::string, MaxIndexAxes> IndexLengthText{};
    // One entry per index that is not a scalar, in axis order: 1 a
    // one-element vector, 0 a multi-element index or an index array.
    std::vector<int> IndexUnitVectorFlags;
    int IndexResultRank = 0;   // result axes whose extents were emitted
    int IndexScalarCount = 0;  // single-element axes (rows of IndexAxisText)
    int IndexVectorCount = 0;  // multi-element axes (before the axis in hand, while walking)

    // Per axis k, for the index check: the C text of the axis's length,
    // its length when known at compile time (else -1), and whether the
    // index needs no check (elided, or constants known to lie inside).
    std::array<std::string, MaxIndexAxes> AxisLengthText{};
    std::array<double, MaxIndexAxes> AxisLength{};
    std::array<bool, MaxIndexAxes> AxisUnchecked{};

    // The variables that the indices of this list named so far, and the
    // integer places their copies took: a later copy goes elsewhere.
    std::vector<int> IntegerCopies;

    // IDXNAMES' answer for the index in hand.
    std::string IndexNameText;
    std::string IndexLenText;
};
// A text as a row of the tables: padded with blanks to IndexRowWidth.
std::string index_row(const std::string& text);

// Names the index in hand (n.ThirdOpInfo) into t, as described above.
void IDXNAMES(NamingState& n, IndexTables& t);
// Walks the axes of A (n.LRANK of them) into t; returns the number of
// multi-element axes.
int GETINDEX(NamingState& n, IndexTables& t);
// The index of the next axis into n.ThirdOpInfo and the record's
// ThirdOpConst and ThirdOpVar, taken from the front of the index parts.
void next_index_operand(NamingState& n);

// "  if (X<0 || N<=X)" and the index-error report: the index text X (a
// row, origin-adjusted) against the axis length text N.
void index_check(const std::string& x, const std::string& n);
// The check of the s-th single-element index, unless its axis needs none.
void single_index_check(const NamingState& n, const IndexTables& t, int s);
// The check of one element of the j-th multi-element index (its row of
// IndexVectorText), unless its axis needs none.
void vector_index_check(const NamingState& n, const IndexTables& t, int j);

// The offset of the single-element indices into n ("  n=0;", then one
// checked term a single-element axis, by the strides dl of A), after
// which `source` is "n"; nothing when there is none.
void single_offsets(const NamingState& n, const IndexTables& t, std::string& source);
// The loops over the multi-element axes of A, one level each, in axis
// order: the outer levels open a block (with the check of their index)
// holding their offset term w<k> and their position q<k> = tdl[T]*u<k>,
// T being stride[k]; the innermost level's terms are left in `source`
// and `result` for the body.  An elided outer level that needs no check
// opens its block with `elided_lead` then "w".  Answers whether the
// innermost index still needs its check in the body.
bool index_loops(const NamingState& n, const IndexTables& t, int loops, const std::vector<int>& stride,
                 std::string& source, std::string& result, const std::string& elided_lead = " {");
// text, "+" when it was not empty, then term.
void append_term(std::string& text, const std::string& term);

}  // namespace kav
