// The function-text primitive: []CR N, the text of the defined function
// named N as a character matrix, one row per line (the header first), as
// wide as its longest line.
//
// The generated program looks the name up at run time in a table of the
// workspace's function texts that its own file holds (kavftext, one line
// array kavfl<k> per function, in the workspace's order), through the
// runtime's query_len, which matches the whole name and leaves the count
// and the two lengths in cad; the entry's cpy then writes the lines into
// the result, blank-filled.  A name of no function gives the 0 by 0
// matrix, and nothing is copied.  The tables are written once per file,
// beside the constant tables, when some code asks for a text.  The name
// must be a character vector: anything else stops with "DOMAIN ERROR:
// Right side must be a vector char for PFQUCR".
//
// Reads the expression-list record, the texts of SETNAMES and the
// driver's function texts (driver/workspace.h); leaves lines in
// CodeLines and the mark for the tables (ConstTables).
#pragma once

#include <string>
#include <vector>

#include "codegen/generators.h"

namespace kav {

// The function text of the operand in hand into n.TARG; TARG is the
// target the text was bound to.
GenResult PFQDCR(const GenRequest& request, NamingState& n);

// The static data of the generated file: the line arrays and kavftext.
std::vector<std::string> function_text_tables();

}  // namespace kav
