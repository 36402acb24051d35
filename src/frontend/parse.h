// The function header parser and the statement parser.
//
// FNHEaD reads row 0 of the preprocessed text (Scan.FnText) into the
// function's header entries: result, arguments and locals become local
// variables with parse-tree nodes, and the variables they hide are listed
// for the data-flow phase.  PaRSE parses every body line, right to left in
// effect, into parse-tree nodes (NodeTable) and operation entries
// (OpTable): leaves for variables and constants, one application node per
// primitive, derived or defined function.  It records each line's root,
// the branch targets and their flow edges, and every call of a defined
// function.  Syntax errors stop the run with their numbered messages.
//
// Name lookup inside PaRSE may scan another function, whose PaRSE runs on
// the live parser state `Parse` while the caller's is kept aside.
//
// The statement parser is parse.cpp (the token grammar of an expression
// statement and the nested result), parse_branch.cpp (the branch
// statements) and parse_input.cpp (the main function's input assignment),
// over the core they share (parse_core.h).
#pragma once

#include <string>
#include <vector>

// The main function's input assignment, which PaRSE reads first and the
// later phases take the main function's items from.
#include "frontend/parse_input.h"

namespace kav {

struct ParseState {
    int CurLineNo = 0;
    std::string CurLineText;     // the row being parsed, with its end mark
    std::string CurLineClasses;  // the class letter of each of its characters
    int ScanPos = 0;
    char ScanChar = ' ';         // the last character the token loop examined
    std::vector<int> ParseStack; // back() is the top; -1 marks a segment
    int ValueToLeft = 0;
    std::string BracketStack;    // back() is the innermost; "/" is the bottom
    std::vector<int> SemicolonCounts;
    int CurItem = -1;            // the node made last
};

inline ParseState Parse;

void FNHEaD();
void PaRSE();

// The variable that a header name hides in the enclosing scopes: empty or
// one variable number.
std::vector<int> SHADOW(const std::string& name);

// Whether the statement being parsed is the nested result (R<-(A B C)) of
// the main function; var is the variable of the name just read.
int CKNSTRET(int var);

// The literals at Parse.ScanPos: a NumConstTable / StrConstTable row.
int nUMBER();
int sTRING();
// A new character constant holding the 256 characters of AV.
int INSQDAV();

// Prints a warning about the statement being parsed.
void WARNING(const std::string& message);

// The code of the function symbol starting with c at Parse.ScanPos; moves
// ScanPos onto the second character of a two-character symbol.
int get_pfx(char c);

}  // namespace kav
