// The preprocessor of a scanned function's text.
//
// PREPROC reads Scan.FnText (the function's stored lines, header first)
// and leaves it in the form the header and statement parsers read: comment
// lines and comments removed, labels taken off their lines and entered as
// local names, every row holding its text, a double quote as end mark and
// blanks, restricted execute lines rewritten into a branch and a
// statement.  Last it divides the lines into blocks, the nodes of the
// function's statement flow graph, and seeds the flow matrix with the
// edges the text alone gives (entry, exit, fall-through into labels); the
// statement parser adds the branch edges.
#pragma once

#include <string>
#include <string_view>

#include "frontend/scan.h"

namespace kav {

void PREPROC();

// Rewrites the restricted execute lines ("!.(C)/'S'" and "!.V/'S'") of the
// text: each becomes "->(~C)/L" followed by the statement S, L labelling
// the line after them.  Updates the scan state's line and label items.
TextMatrix PROCEXECU(const TextMatrix& text, const std::vector<bool>& execute_rows);

// The line blocks, StmtLineMap, FlowNodeFirstLine and the initial
// StmtFlowMatrix of the preprocessed text.
void line_blocks();

// The class letter of every character of a text.
std::string classes_of(std::string_view text);

// The text of a row up to its end mark.
std::string_view line_text(std::string_view row);

}  // namespace kav
