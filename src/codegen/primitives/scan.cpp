#include "codegen/primitives/scan.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/primitives/reduce.h"
#include "codegen/primitives/scalar.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

bool one_of(int f, std::initializer_list<Prim> codes)
{
    return std::any_of(codes.begin(), codes.end(), [f](Prim p) { return f == p; });
}

// The functions whose identity is 1; every other scan's is 0.
bool identity_one(int f)
{
    return one_of(f, {Prim::And, Prim::BoolFn15, Prim::LessEq, Prim::GreaterEq, Prim::Equal, Prim::Times,
                      Prim::Divide, Prim::Power});
}
bool refused(int f) { return one_of(f, {Prim::Power, Prim::Log, Prim::Residue, Prim::Binomial, Prim::Circle}); }
// The logical functions and comparisons that a packed argument keeps.
bool kept_on_booleans(int f)
{
    return one_of(f, {Prim::Or, Prim::And, Prim::BoolFn14, Prim::BoolFn15, Prim::Less, Prim::LessEq,
                      Prim::NotEqual});
}
// Those of them that have a word-wise scan.
bool boolean_scan(int f)
{
    return one_of(f, {Prim::Or, Prim::And, Prim::Less, Prim::LessEq, Prim::NotEqual});
}
// The codes of the logical functions and comparisons lie below the
// arithmetic ones.
bool below_arithmetic(int f) { return f <= code(Prim::Identity); }

constexpr int FirstAxisScanCodes = 400;  // above it: f\.R

[[noreturn]] void unsupported(int f) { ERROR("Scan of " + get_sym({f}) + " currently not supported."); }

// Times, max and min of booleans are and, or and and: the code with the
// function replaced, or the code itself.
int boolean_rewrite(int derived, int f)
{
    int g = -1;
    if (f == Prim::Maximum)
        g = code(Prim::Or);
    else if (f == Prim::Times || f == Prim::Minimum)
        g = code(Prim::And);
    return g < 0 ? derived : 100 * operator_kind_number(derived) + g;
}

// f\.B of a packed array of rank two or more: B transposed into the
// second boolean temporary, scanned there along its last axis, and
// transposed back into the target.
int transposed_scan(int derived)
{
    NamingState& n = Naming;
    SavedTARG = n.TARG;
    const int node = n.ExprNodes.empty() ? -1 : n.ExprNodes.front();
    const int rank = node < 0 ? MaxRank : static_cast<int>(std::floor(ShapeRank[NodeShape[node]] + 1e-13));
    const int temp = FirstTempVar + 5;
    const int kept_shape = VarShape[temp];
    n.TARG = temp;
    VarShape[temp] = open_shape_of_rank(std::clamp(rank, 2, MaxRank));
    generate(Gen::PFTRANSP, {{Expr.Saved.ExprOpCodes}, {}, {}}, -1);
    Expr.Saved.RightOpVar = temp;
    Expr.Saved.RightOpConst = -1;
    Expr.Saved.RightOpRef = {-1, static_cast<double>(temp), TypeBool};
    n.RightOpInfo = CONVERT(Expr.Saved.RightOpRef);
    n.RightOpTypes = TypeBool;
    GENSCAN({derived - 200});
    n.TARG = SavedTARG;
    generate(Gen::PFTRANSP, {{Expr.Saved.ExprOpCodes}, {}, {}}, -1);
    // The same temporary serves the outer product with its declared shape.
    VarShape[temp] = kept_shape;
    return 1;
}

// The opening lines: the operand's pointer, the target shaped as the
// operand (its count in r0), the result's pointer.
void open_scan()
{
    GENCOM("GENSCAN");
    SETNAMES(1, 4);
    TRANSFAD('R');
    SETNAMES(0, 2);
}

// The element loop of a non-boolean vector; `dual` the operator of the
// even positions of minus and divide, empty for the other functions.
void element_loop(const std::string& dual)
{
    const NamingState& n = Naming;
    const std::string a = n.TargetTypes == TypeReal ? "d" : "t";
    const std::string& store = n.ResultStoreText;
    const std::string& x = n.RightElemText;
    GEN("v1 = 0;");
    GEN(store + a + "= " + x + ";");
    GENV1(1, n.RightLenText);
    if (dual.empty()) {
        GEN("  " + store + a + "=" + n.LeftElemText + OpTexts.OpText + x + OpTexts.OpSuffixText);
        return;
    }
    GEN("  if (v1%2==0)");
    GEN("  " + store + a + "=" + a + dual + x + ";");
    GENE();
    GEN("  " + store + a + "=" + a + OpTexts.OpText + x + ";");
}

}  // namespace

int GENSCAN(const std::vector<int>& codes)
{
    NamingState& n = Naming;
    int derived = codes.empty() ? 0 : codes.front();
    const int first_axis = derived > FirstAxisScanCodes ? 1 : 0;
    if (n.RightOpInfo.Count == 1) {
        const OperandRef& r = Expr.Saved.RightOpRef;
        GENSTORE({n.TARG}, {r.ConstNumber, r.VarNumber, r.ElemType});
        return first_axis;
    }
    int f = operand_function(derived);
    if (n.RightOpInfo.Type == TypeBool) {
        derived = boolean_rewrite(derived, f);
        f = operand_function(derived);
        if (kept_on_booleans(f)) {
            if (n.RightOpInfo.Rank >= 2 && first_axis == 1)
                return transposed_scan(derived);
        } else if (n.RightOpInfo.Rank >= 2 || f != Prim::Plus) {
            BOOL2INT('P');
        }
    }
    ReduceState.OperandFnCodes = {f};
    ReduceState.IdentityText = identity_one(f) ? "1" : "0";
    if (refused(f))
        unsupported(f);
    open_scan();
    std::string dual;
    if (f == Prim::Minus)
        dual = "+";
    else if (f == Prim::Divide)
        dual = "*";
    if (below_arithmetic(f)) {
        if (n.RightOpTypes == TypeBool && boolean_scan(f)) {
            // The word-wise scans of packed booleans are not built yet.
            StopLine();
        }
        if (n.RightOpTypes != TypeBool)
            print_line80("For non-boolean operand, ");
        unsupported(f);
    }
    OpTexts.OpText = PICKPFC(2, ReduceState.OperandFnCodes);
    const int L = NEXTLB();
    GENJUMP("r0", L);
    if (n.RRANK != 1)
        StopLine();
    if (n.RightOpInfo.Type != TypeBool)
        element_loop(dual);
    else
        GEN("bscan0(" + n.ResultName + ", " + n.RightArrayText + ", " + n.RightLenText + ");");
    GENNOP(L);
    return first_axis;
}

}  // namespace kav
