// A readable text of parse trees, for tests and debugging.
//
// A variable prints as its name (v<N> for a nameless one, "elided" for an
// empty index position, v-<N> for a stand-in whose NodeLink is -N), a
// numeric constant as {values}, a character constant quoted, an
// application as its code with its operands in parentheses:
// 45(A,49(B,{2})) for A+B*2; a defined function's code is fn<number>.
// An application known to equal a constant (folded, or an assignment of
// a constant) has "=" and the constant after it: 0(Z,{3})={3} for Z<-3
// once constant flow has run.
#pragma once

#include <string>

namespace kav {

std::string tree_text(int node);

// The tree of a text line of function f, from the tables its scan filed;
// empty when the line has no statement root.
std::string line_tree(int f, int line);

}  // namespace kav
