// Calls of the result bookkeeping as the tests make them: a fresh
// statement with its node, operands and target, and what a call left:
// its lines, the stop it ended in (its text), the buffer state.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/result_binding.h"
#include "tables/primitives.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"

namespace kavtest {

// What a call left: its lines and, when it stopped, the stop's output.
struct CallOutcome {
    std::vector<std::string> lines;
    bool stopped = false;
    std::string output;
};

inline CallOutcome outcome_of(const std::function<void()>& call)
{
    auto [status, out] = run_captured(call);
    return {code_lines(), status >= 0, out};
}

// A fresh statement: a scalar node of the given type in hand, no code.
inline void fresh_binding_state(int type = kav::TypeInt)
{
    fresh_store_state();
    compile_node(type, kav::ScalarShape);
    kav::Expr.Saved.ExprOpCodes = kav::code(kav::Prim::Reverse);
}

// An operand on a side: constant c (or -1) or variable v, of the type.
inline void set_right(int c, int v, int type)
{
    kav::Expr.Saved.RightOpConst = c;
    kav::Expr.Saved.RightOpVar = v;
    right_operand(c, v, type);
}
inline void set_left(int c, int v, int type)
{
    kav::Expr.Saved.LeftOpConst = c;
    kav::Expr.Saved.LeftOpVar = v;
    left_operand(c, v, type);
}

// The operands of Z<-L f R in hand, each a constant row (c) or a
// variable (v) of its type, and the target z: a variable or a scratch
// buffer.
inline void hand_dyadic(int lc, int lv, int lt, int rc, int rv, int rt, int z)
{
    set_left(lc, lv, lt);
    set_right(rc, rv, rt);
    kav::Expr.Saved.LeftOpRef = {lc, lv, lt};
    kav::Expr.Saved.RightOpRef = {static_cast<double>(rc), static_cast<double>(rv), static_cast<double>(rt)};
    kav::Naming.TARG = z;
    kav::Naming.TargetTypes = kav::is_scratch_buffer(z) ? z - kav::FirstScratchVar : kav::VarType[z];
}

// A descriptor variable of the type with the given shape row.
inline int descriptor(int type, int shape)
{
    const double rank = kav::ShapeRank[shape];
    return make_variable(type, rank >= 2 ? kav::StoreArrayDescriptor : kav::StoreVectorDescriptor, shape);
}

// The six array temporaries of a function: integer vector, integer
// matrix, real vector, real matrix, boolean vector, boolean matrix.
inline void make_array_temps()
{
    const int types[] = {kav::TypeInt, kav::TypeInt, kav::TypeReal, kav::TypeReal, kav::TypeBool, kav::TypeBool};
    for (int i = 0; i < 6; ++i) {
        const int v = descriptor(types[i], i % 2 == 0 ? kav::OpenVectorShape : kav::OpenMatrixShape);
        if (i == 0)
            kav::FirstTempVar = v;
    }
}

// The first line of the copy of an operand that the result would
// overwrite; whether a call's lines hold one.
inline const std::string CopyHead = "/* TEMPCOPY Generates the following instructions:  */";
inline bool copies_operand(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        if (line == CopyHead)
            return true;
    return false;
}

// The line with every "{V}" replaced by the number v.
inline std::string with_var(std::string line, int v)
{
    for (std::size_t at = line.find("{V}"); at != std::string::npos; at = line.find("{V}"))
        line.replace(at, 3, std::to_string(v));
    return line;
}

}  // namespace kavtest
