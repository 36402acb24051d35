// Axis lengths and element counts of a result in the generated program.
//
// GENM copies n axis lengths at run time or writes them when they are
// fixed: into cad (the value in work), the cad slots of a scratch buffer,
// the dims of a descriptor, or lshp/rshp of a call; from a constant, cad,
// lshp, rshp, a scratch buffer or a variable.  GENMC writes the lengths of
// a constant, known from the constant tables, one line per axis and per
// store target.  GENM1 writes one axis: the element count of an operand.
// GEN0 loads an element count into r0.  MODLTHS refines the length record
// (ResultLengths) from the compile-time shape of a node.
//
// The lines are short; none is ever split.  A length is written whole,
// never cut, so a line may not name a wrong length.  The run stops through
// ERROR with "IN CALLING GENM FOR MVC." for a destination or source these
// routines cannot write, and with "IN CALLING GENMC FOR MVC." for a
// constant number outside its table.
//
// Reads the variable, constant, node and shape tables, the buffer state
// of the expression list (codegen/naming.h, codegen/exprstate.h),
// BufferDimsInCad (codegen/genstate.h) and the store's targets below;
// leaves lines in CodeLines.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "codegen/naming.h"

namespace kav {

// The variable whose dims GENM's destination kind 2 writes.
inline int DimsTargetVar = -1;
// The targets of the store in hand and their type indexes, as GENSTORE
// sets them at its entry; GENMC's destination kinds 1 and 2 read them,
// and any other caller of GENMC sets them to its own target first.
inline std::vector<int> StoreTargets;
inline std::vector<int> StoreTargetTypes;

// The length record of one result: owned by its caller for one call,
// refined by MODLTHS.  Negative values are open at compile time.
struct LengthRecord {
    double ResultCount = -1;        // the element count
    double ResultFirstLength = -1;  // the length of the first axis
    double ResultMoreLengths = -1;  // the NCVTAIL index of the lengths of axes 2 to rank
};
inline LengthRecord ResultLengths;

// Copies `count` axis lengths, source axis first + i to destination axis
// offset + i.  Destination (form): 0 cad[2 + offset] onward, 1 the cad
// slots of the scratch buffer of type ttyp (codegen/exprstate.h), 2 the
// dims of DimsTargetVar, 3 lshp, 4 rshp.  Source: -c numeric constant c
// (its length, one line), 0 the cad slots of the value in work, 2 lshp,
// 3 rshp, 4..7 a scratch buffer, a variable above 7.  A count of 0 writes
// 1 through a loop that runs no times; a negative count (an open rank)
// stops.  Fixed lengths give one line per axis; a buffer whose lengths
// are not all known at compile time is read from its cad slots.
void GENM(int form, int offset, double count, double source, double first);
// The axis lengths of constant `constant` (from the character table for a
// target of type 3), for each store target: destination 0 cad[2 + offset]
// onward, 1 the cad slots of the target's buffer, 2 the target's dims.  A
// scalar constant writes 1 into axes 0 and 1 and every further axis below
// TargetRank.
void GENMC(int form, int offset, double constant);
// One axis of the destination: the element count of an operand given by
// its constant flag, constant or variable number and TypeCode (a
// character constant's count is its StrLength).  Destination (kind): 0
// cad[2 + offset], a variable above 7 its dims[v1 + offset], any other
// the cad slot of the target's scratch buffer + v1.
void GENM1(int kind, int offset, double constant_flag, double number, int type_code);
// "r0=" the element count: `x` itself (mode not 0), or the count of
// variable x (mode 0): a scratch buffer's known count or else its cad
// slot, a fixed-size array's size, a descriptor's reall.
void GEN0(NamingState& n, int mode, double x);
// Replaces what the shape of node nodes[0] fixes in ResultLengths.
void MODLTHS(const std::vector<int>& nodes);

// The axis lengths of an array operand: fixed for a constant, a
// fixed-size array, or a scratch buffer whose lengths are all known;
// read at run time from a descriptor's dims or a buffer's cad slots.
//
// GETDIMS emits the lines that leave the row-major strides of the
// operand in dl at run time: dl[R-1] = 1 and dl[k] = dl[k+1] times the
// length of axis k+1, the running product in t.  GETDIMC emits nothing
// and leaves in DimText the C text of each axis length, row k for axis k
// (rank at most 7), rows beyond the rank empty; a buffer of known count
// and rank 0 gives its count in row 0.
inline constexpr int MaxDimRows = 7;
inline std::array<std::string, MaxDimRows> DimText;
// The flat result and source offsets at the innermost level of an array
// generator's loop nest ("q0+q1+u2", "w0+w1+u2"), which it writes for its
// own loops.
inline std::string TargetIndexText;
inline std::string SourceIndexText;
void GETDIMS(const OperandInfo& operand);
void GETDIMC(NamingState& n, const OperandInfo& operand);

// Where GETDIMS and GETDIMC take an operand's lengths from; the
// transpose generators classify theirs the same way.
struct DimsSource {
    enum class Kind { Fixed, Descriptor, Buffer } kind;
    std::vector<double> lengths;  // Fixed: one per axis (fewer when not recorded)
    int number = -1;              // Descriptor: the variable; Buffer: b
};
DimsSource dims_source(const NamingState& n, const OperandInfo& op);

}  // namespace kav
