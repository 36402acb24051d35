#include "codegen/primitives/inverse.h"

#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int RealBufferVar = FirstScratchVar + TypeReal;

[[noreturn]] void not_square() { ERROR("ROP must be a square matrix for inversion."); }

// The two lengths of a matrix operand: their C texts, and whether both
// are known at compile time (the texts are then their digits).
struct MatrixLengths {
    std::string first, second;
    bool known = false;
};

MatrixLengths known_lengths(int shape)
{
    const double f = ShapeFirstLength[shape];
    const int more = ShapeMoreLengths[shape];
    if (f < 0 || more < 0)
        return {};
    const double s = NCVTAIL[more];
    if (s < 0)
        return {};
    return {real_text(f), real_text(s), true};
}

MatrixLengths lengths_of(const OperandInfo& info)
{
    const int v = info.Number;
    if (info.IsConstant == 1)
        return known_lengths(ConstShape[v]);
    if (v == RealBufferVar) {
        const int t = TypeReal;
        const double f = Expr.Saved.BufferFirstLength[t];
        const double more = Expr.Saved.BufferMoreLengths[t];
        if (Naming.BufferLen[t] >= 0 && f >= 0 && more >= 0 && NCVTAIL[real_to_int(more)] >= 0)
            return {real_text(f), real_text(NCVTAIL[real_to_int(more)]), true};
        return {"cad[" + std::to_string(cad_slot::var_length(v, 0)) + "]",
                "cad[" + std::to_string(cad_slot::var_length(v, 1)) + "]", false};
    }
    if (MatrixLengths k = known_lengths(VarShape[v]); k.known)
        return k;
    return {var_name(v) + ".dims[0]", var_name(v) + ".dims[1]", false};
}

// Known lengths must agree; the order is the first length.
void check_square(const MatrixLengths& m)
{
    if (m.known && !tolerant_equal(std::stod(m.first), std::stod(m.second)))
        not_square();
}

// The value of a one-element operand: a packed one is the top bit of its
// word.
std::string one_value()
{
    const NamingState& n = Naming;
    std::string e = n.RightElemText;
    e.erase(e.find_last_not_of(' ') + 1);
    if (e.ends_with("[v1]"))
        e.replace(e.size() - 4, 4, "[0]");
    return single_bit_in_word(n.RightOpInfo, n.RightOpTypes) ? word_bit_text(e) : e;
}

// The reciprocal of one element, through the runtime's inverse of order 1.
void single_inverse()
{
    const NamingState& n = Naming;
    std::string store = n.ResultStoreText;
    if (store.ends_with("[v1] = "))
        store.replace(store.size() - 7, 7, "[0] = ");
    GEN("  d=" + one_value() + "; mat_inverse(&d, &d, 1); " + store + "d;");
}

// Stores the value `from` (constant or -1, variable, type) into `into` and
// makes `into` the right operand, real.
void operand_into(int into, const OperandRef& from)
{
    NamingState& n = Naming;
    GENSTORE({into}, {from.ConstNumber, from.VarNumber, from.ElemType});
    const OperandInfo old = n.RightOpInfo;
    n.RightOpTypes = TypeReal;
    n.RightOpInfo = {TypeReal, old.Rank, 0, into, old.Count};
    SETNAMES(0, 1);
}

}  // namespace

GenResult PFINVERT(const GenRequest&)
{
    NamingState& n = Naming;
    GENCOM("PFINVERT");
    SETNAMES(0, 1);
    const int shape_code = TRANSFAD('R');
    if (n.RRANK == 0 || (n.RRANK == 2 && n.RightOpInfo.Count == 1)) {
        SETNAMES(0, 4);
        single_inverse();
        return {.GenReturn = shape_code};
    }
    if (n.RRANK != 2)
        not_square();
    MatrixLengths order = lengths_of(n.RightOpInfo);
    check_square(order);
    if (n.RightOpTypes != TypeReal) {
        InverseTempVar = array_temp(RealMatrixTemp);
        operand_into(InverseTempVar, Expr.Saved.RightOpRef);
    } else {
        SETNAMES(0, 2);
    }
    if (!order.known) {
        order = lengths_of(n.RightOpInfo);
        if (!order.known) {
            GEN("  if (" + order.first + "!=" + order.second + ")");
            GENLE();
        }
    }
    GEN("mat_inverse(" + n.RightArrayText + ", " + n.ResultName + ", " + order.first + ");");
    return {.GenReturn = shape_code};
}

}  // namespace kav
