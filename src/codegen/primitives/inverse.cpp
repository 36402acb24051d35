#include "codegen/primitives/inverse.h"

#include <cassert>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

[[noreturn]] void not_square() { ERROR("ROP must be a square matrix for inversion."); }

// The two lengths of a matrix operand: their values when both are known
// at compile time, else the C texts that hold them at run time.
struct MatrixLengths {
    double first = -1, second = -1;
    std::string first_text, second_text;
    bool known() const { return first >= 0 && second >= 0; }
};

MatrixLengths known_lengths(double first, double more)
{
    MatrixLengths m;
    if (first >= 0 && more >= 0 && NCVTAIL[real_to_int(more)] >= 0) {
        m.first = first;
        m.second = NCVTAIL[real_to_int(more)];
        m.first_text = real_text(m.first);
        m.second_text = real_text(m.second);
    }
    return m;
}

MatrixLengths lengths_of(NamingState& n, const OperandInfo& info)
{
    const int v = info.Number;
    if (info.IsConstant == 1) {
        const int s = ConstShape[v];
        return known_lengths(ShapeFirstLength[s], ShapeMoreLengths[s]);
    }
    if (is_scratch_buffer(v)) {
        const int t = v - FirstScratchVar;
        MatrixLengths m;
        if (n.BufferLen[t] >= 0)
            m = known_lengths(Expr.Saved.BufferFirstLength[t], Expr.Saved.BufferMoreLengths[t]);
        if (!m.known()) {
            m.first_text = cad_slot::var_length_text(v, 0);
            m.second_text = cad_slot::var_length_text(v, 1);
        }
        return m;
    }
    MatrixLengths m = known_lengths(ShapeFirstLength[VarShape[v]], ShapeMoreLengths[VarShape[v]]);
    if (!m.known()) {
        m.first_text = var_name(v) + ".dims[0]";
        m.second_text = var_name(v) + ".dims[1]";
    }
    return m;
}

// Known lengths must agree.
void check_square(const MatrixLengths& m)
{
    if (m.known() && !tolerant_equal(m.first, m.second))
        not_square();
}

// The reciprocal of one element, through the runtime's inverse of order 1.
void single_inverse(const NamingState& n)
{
    std::string store = n.ResultStoreText;
    if (store.ends_with("[v1] = "))
        store.replace(store.size() - 7, 7, "[0] = ");
    const std::string value = single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
    GEN("  d=" + value + "; mat_inverse(&d, &d, 1); " + store + "d;");
}

// Stores the value `from` (constant or -1, variable, type) into `into` and
// makes `into` the right operand, real.
void operand_into(NamingState& n, int into, const OperandRef& from)
{
    GENSTORE(n, {into}, {from.ConstNumber, from.VarNumber, from.ElemType});
    const OperandInfo old = n.RightOpInfo;
    n.RightOpTypes = TypeReal;
    n.RightOpInfo = {TypeReal, old.Rank, 0, into, old.Count};
    SETNAMES(n, 0, 1);
}

}  // namespace

GenResult PFINVERT(const GenRequest& request, NamingState& n)
{
    InverseWork w;
    return invert_with(request, n, w);
}

GenResult invert_with(const GenRequest& request, NamingState& n, InverseWork& w)
{
    GENCOM("PFINVERT");
    SETNAMES(n, 0, 1);
    const int shape_code = TRANSFAD(n, 'R');
    if (n.RRANK == 0 || (n.RRANK == 2 && n.RightOpInfo.Count == 1)) {
        SETNAMES(n, 0, 4);
        single_inverse(n);
        return {.GenReturn = shape_code};
    }
    if (n.RRANK != 2)
        not_square();
    MatrixLengths order = lengths_of(n, n.RightOpInfo);
    check_square(order);
    if (n.RightOpTypes != TypeReal) {
        w.TempVar = array_temp(RealMatrixTemp);
        operand_into(n, w.TempVar, request.RightOpRef);
    } else {
        SETNAMES(n, 0, 2);
    }
    // Open lengths are read where the call's operand now holds them.
    if (!order.known()) {
        order = lengths_of(n, n.RightOpInfo);
        if (!order.known()) {
            GEN("  if (" + order.first_text + "!=" + order.second_text + ")");
            GENLE();
        }
    }
    GEN("mat_inverse(" + n.RightArrayText + ", " + n.ResultName + ", " + order.first_text + ");");
    // A converted operand is what the call read.
    assert(w.TempVar < 0 || (n.RightOpInfo.Number == w.TempVar && n.RightOpTypes == TypeReal));
    return {.GenReturn = shape_code};
}

}  // namespace kav
