// The code segment of one defined function: the segment comment, the C
// header with its old-style parameter declarations, the typed temporaries
// and the segment's own loop registers, the local declarations, the entry
// code (descriptors without a value, the binding of descriptor
// parameters), one group of lines per source line (label, LINE comment,
// branch or statement code), the exit label and the result hand-over.
//
// Reads the function, node, variable and global-name tables,
// DeclaredVars, SaveCopyVars, MainArgNested and MainArgVars, and the
// function's working tables (RETRIEVE mode 3).  Leaves the lines in
// CodeLines, the stream tables of the segment (Segment, StreamHeadNodes,
// StreamTailNodes), CurrentFnName, the LINE echoes on standard output.
// The exit label is followed by the result hand-over (codegen/handover.h).
#pragma once

#include <string>
#include <vector>

namespace kav {

// The segment of function f, which becomes the segment state's
// GenFunction; nothing for a function never analysed.
void FCODEGEN(int f);
// The C name text of the function whose global-name row is `row`: the
// name padded to 8, its continuation and one blank; a name that C
// reserves (codegen/cnames.h) has its first blank turned into '_', and
// further '_' while it equals another function's text.
std::string GNAMZ(int row);
// "void ", function f's name text, "(", its parameter types (promoted,
// joined by ", "; "void" when none), ");".
std::string segment_prototype(int f);

// Entry code of function f: the descriptors without a value, and the
// binding of the descriptor parameters (left first) with their heap
// blocks.
void ZEROLGTH(int f);
void PASSPARM0(int f, const std::vector<int>& params);
void INCHEAP2V(int var);

// The fusable-stream tables of function f for the expression builder,
// from the streams RETRIEVE loaded.
void build_stream_tables(int f);
// The walk of the source lines of the current segment (after RETRIEVE):
// per line its label when it is reached, its comment and its code.
void emit_statement_lines();
// The line that branch targets reach: line L when it is labelled, else
// the first labelled line after it, else 0 (the exit); a line above the
// function's last is 0.  Negative lines stay as they are.
int branch_target_line(int L);
// The node from which a statement's expression list starts: the bottom
// of the right spine of `top`.
int first_node_of(int top);

}  // namespace kav
