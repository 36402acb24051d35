// The statement parser's shared core: the cursor over the row being
// parsed, the parse stack, the making of nodes and operation entries, and
// the token loop.
//
// PaRSE (parse.cpp) runs the token loop over each body line; the branch
// grammar (parse_branch.cpp) and the main function's input assignment
// (parse_input.cpp) read their rows through the same cursor and, for the
// expressions inside a branch, run the same loop.  All of it works on the
// live parser state `Parse`.  Only the parser's files include this header.
#pragma once

#include "frontend/parse.h"
#include "tables/store.h"

namespace kav {
namespace parser {

inline constexpr char EndMark = '"';

inline ParseState& P = Parse;

// The character of the row at pos, and its class letter; EndMark and 'X'
// past the end.
char at(int pos);
char cls(int pos);

// The numbered syntax errors, of the first and the second message table.
[[noreturn]] void row(int k);
[[noreturn]] void row2(int k);

// Makes line the row being parsed.
void set_line(int line);
void skip_blanks();

int top();

int new_node(NodeKindCode kind);
// A new function-application node with its operation entry.
int new_apply(OpClassCode op_class, int code);
int op_of(int node);
void set_left(int fnode, int operand);
void set_right(int fnode, int operand);
int variable_node(int var);
// Records the call of defined function f at node.
void record_call(int node, int f);

enum class Outcome { End, Closed, NestedResult };
enum class Until { End, Paren, Bracket };

// The token loop: runs until the end mark, or until the outermost
// parenthesis or bracket opened by the caller closes.
Outcome run_tokens(Until until);
void start_statement();
// Files the statement's root and last node for its line.
void record_root();

}  // namespace parser
}  // namespace kav
