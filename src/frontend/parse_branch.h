// The branch grammar: a statement that starts with "->".
//
// The forms are "->0" and "->L" with their tails (a condition after "*",
// "*!", "+!" or ","), the restricted formats "->C f T1,...,Tn" of a
// compress, shape, take or drop, and the selection "->(T1,...,Tn)[I]".
// A branch row gets the target lines (BranchInfo, more of them in OPool)
// and the statement flow graph an edge to each; a condition or an index
// is parsed by the statement parser's token loop into the line's tree.
#pragma once

namespace kav {
namespace parser {

// Parses the branch statement of the row being parsed (Parse.CurLineNo).
void branch_statement();

}  // namespace parser
}  // namespace kav
