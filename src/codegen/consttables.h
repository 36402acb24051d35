// The constant tables of the generated file: file-level C arrays c<N> for
// the numeric constants of two or more elements that the code uses, and C
// strings h<N> for the character constants of two or more characters, N
// being the constant's row.
//
// The choice is made while the file head is written: the constants that
// are no operand of an application come first, then those whose parent is
// not itself a known value (or is an assignment, or for numbers an index
// separator), each row once; the boolean 0 1 brings the integer 0 1 in
// front.  Integer and real progressions are named by their progression
// text, so only the ones passed as arguments of defined functions get an
// array (MaterializedProgressions); boolean progressions always do.  The
// lines themselves are written once the last segment is done, at the row
// right after "   int c2[2];": by then they also declare every other row
// that the code named c<N> or h<N> (codegen/emit.h), so a constant made
// while the segments were generated is never left undeclared.
// A file whose code asks for a function's text gets the workspace's
// function texts after them (codegen/primitives/functext.h).
//
// Every element is written exactly: booleans as 32-bit words, the first
// element in the most significant bit; numbers with 16 significant digits,
// 17 where 16 do not read back, a large whole real with ".0"; progressions
// as first value plus i times the step as stored.  Strings are valid C:
// quotes, backslashes and '?' escaped, other unprintable characters as
// three-digit octal escapes, and a long string is cut between escapes,
// never inside one.
//
// Reads the node, operation and constant tables, the call lists and
// MultiCallArgNodes (the call arguments of functions called from several
// places).  Leaves
// MaterializedProgressions and the lines of the tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kav {

// What the choice at the file head leaves for the writer.
struct ConstTablePlan {
    std::vector<int> numeric;    // numeric rows to declare, in output order
    std::vector<int> character;  // character rows to declare, in output order
    int row = -1;                // the code-line row the lines go in front of; -1 none
    bool function_texts = false; // the file asks for function texts: their tables follow
};
inline ConstTablePlan ConstTables;

// The choice of the file head, called where the tables stand: chooses the
// rows, fills MaterializedProgressions, starts the record of named rows
// and marks the next code-line row as the place of the lines.
void select_constant_tables();
// The lines of the chosen rows and of every other row named c<N> or h<N>,
// put in at the marked row.  Does nothing when no row is marked; clears
// the mark.
void write_constant_tables();

// ---- the steps, for the tests -------------------------------------------
// The progression rows passed as arguments of defined functions.
std::vector<int> argument_progressions();
// The numeric and the character rows in output order, each once.
std::vector<int> numeric_list();
std::vector<int> character_list();
// Whether row N of the numeric list gets a declaration.
bool declares_numeric(int N, const std::vector<int>& arg_progressions);
// The declaration of numeric row N (an empty row: an array of one element)
// and of character row N.
std::vector<std::string> numeric_table_lines(int N);
std::vector<std::string> character_table_lines(int N);
// The text as it stands inside a C string literal.
std::string NEWSTR(std::string_view text);
// The characters of character constant N.
std::string characters(int N);
// The lines of a string literal that opens `prefix` and closes `end`
// (both holding the quotes), long texts cut over lines as the character
// tables are.
std::vector<std::string> string_literal_lines(const std::string& prefix, const std::string& s, const std::string& end);

}  // namespace kav
