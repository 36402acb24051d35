// The head of the generated C file: include and define lines, the constant
// tables, the runtime globals, the six array temporaries and the
// file-level declarations, the prototypes of the segments, then main().
//
// The runtime globals are the working set of every generated program:
// scratch buffers and their pointers, loop and register variables, the
// heap and its top, the result globals, the shape words of the arguments
// and every element pointer that operand naming may name.  The six array
// temporaries (integer, real and boolean vectors and matrices of open
// lengths) are rows of the variable table counted into LSTVX, so that a
// variable made later never takes their numbers.  The file-level list
// holds the argument variables of a nested main function, DeclaredVars and
// the global variables, each once.
//
// Reads the argument specification of the main function (driver/command.h,
// MainInputNames, MainInputVars), DeclaredVars, FunctionOrder,
// FnToAnalyse and the variable table.  Leaves FirstTempVar, MainArgNested,
// MainArgVars and the lines of the head and of main().
#pragma once

#include <string>
#include <vector>

namespace kav {

// The first of the six array temporaries (integer, real and boolean
// vectors and matrices of open lengths), declared at file level.
inline int FirstTempVar = -1;
// The array temporaries in the order they are made, as offsets from
// FirstTempVar: each type's vector temporary, then its matrix one.
enum ArrayTempSlot : int {
    IntVectorTemp = 0,
    IntMatrixTemp = 1,
    RealVectorTemp = 2,
    RealMatrixTemp = 3,
    BoolVectorTemp = 4,
    BoolMatrixTemp = 5,
};
inline constexpr int ArrayTempCount = BoolMatrixTemp + 1;
// The variable of one array temporary (once the head has made them).
inline int array_temp(ArrayTempSlot k) { return FirstTempVar + k; }
// An argument of the main function is given as a nested list of items.
inline int MainArgNested = 0;
// The variables that receive a nested argument's items (FNSTVCK's result).
inline std::vector<int> MainArgVars;

// What the head takes from the segment generator: the prototype line of a
// function's segment and the C name text of a global-name row.  They are
// segment_prototype and GNAMZ; a test that writes a head without segments
// puts its own texts here.
struct SegmentTexts {
    std::string (*prototype)(int fn);
    std::string (*c_name)(int row);
};
extern SegmentTexts HeadSegmentTexts;

// Everything of the file before the first code segment.
void DECLARE();
// Sets MainArgNested; the argument-variable list.
std::vector<int> FNSTVCK();

// ---- the steps of DECLARE, in file order --------------------------------
void emit_includes();
void emit_defines();
// The empty-vector table c2 and the choice of the other constant tables,
// whose lines CODEGEN puts after it at the end (codegen/consttables.h);
// sets FmtPrecision to 16.
void emit_constant_tables();
void emit_runtime_globals();
// The array temporaries and every variable held at file level.
void emit_file_declarations();
// One prototype per analysed function, in FunctionOrder.
void emit_prototypes();

// Sizes of the scratch buffers and of the heap, as the defines give them.
inline constexpr int HeapBytes = 104857600;  // a hundred times 2^20
inline constexpr int ScratchLength = 163840;  // elements of ivbf, evbf, cvbf
inline constexpr int BoolScratchWords = ScratchLength / 32;

}  // namespace kav
