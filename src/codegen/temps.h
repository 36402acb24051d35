// Typed temporaries: one-element values that have no variable of their own.
//
// Every generated function declares ten typed scalar temporaries, v8 to
// v17 (v8 and v11 char; v9, v12, v13, v17 int; v10, v14, v15, v16
// double).  GETTARG hands out the first free one that may hold the
// requested type, a boolean falling back to an integer one, and marks it in
// use until the release of the operand (PURGE) or the next source line.
// When none is free it makes a new variable of the function and lists it
// in ExtraTemps: the function-segment generator, which has written the
// segment's declarations before the body, inserts one declaration per
// listed variable at the row where its locals end (insert_code_lines).
//
// Reads TempTypeExclusion, FnScanDepth and the shape table; leaves TempInUse, VarShape of
// the temporary, or a new VariableTable row and the line
// "increase LSTVX: <n>".
#pragma once

#include <array>
#include <vector>

#include "tables/bits.h"
#include "tables/store.h"

namespace kav {

inline constexpr int ScalarTempCount = 10;  // v8 .. v17
static_assert(FirstScalarTempVar + ScalarTempCount == FirstProgramVar);

// Bit j of row t: temporary 8 + j must not hold a value of type t.  Built
// once per run by build_temp_type_exclusion.
inline BitMatrix TempTypeExclusion;
void build_temp_type_exclusion();

// A variable that GETTARG made, to be declared in its function.
struct ExtraTemp {
    int var;
    int type;  // TypeCode
};

// Per function: the function being generated and the variables made for
// it.  Per source line: the temporaries in use and the shapes they hold.
struct TempState {
    int Fn = -1;
    std::vector<ExtraTemp> ExtraTemps;
    BitVector TempInUse{ScalarTempCount};     // bit j: v(8 + j) holds a live value
    std::array<int, ScalarTempCount> TempHoldsShape{};
};
inline TempState Temps;

// The function-segment generator, before a function's body: no extra
// variables yet.
void start_function_temps(int fn);
// At the start of each source line's code: every temporary is free.
void start_source_line_temps();

// A variable to hold one value of the given type and shape number: a typed
// temporary 8..17 or a new variable.
int GETTARG(int shape, int type);
// Whether v is a variable that GETTARG made for the function in hand.
// Like v8 to v17 it holds a value of the type its node gives, a boolean
// in an integer one.
bool made_temp(int v);
// The shape a temporary records for the one-element value of a node of
// shape s: the scalar's for a scalar, s itself when its lengths are known
// and all 1 (so that a 1 x 1 matrix keeps its two axes), else the vector
// of one element.
int one_element_temp_shape(int s);

}  // namespace kav
