/*
 * Binds each primitive function's generator to a slot and carries operands into and out of it. A
 * compile-time table, checked against the order of Gen, fills the replaceable slots, and generate
 * looks a slot up and calls it. Requests are plain values: request_in_hand builds one from the
 * expression-list record and the naming state, and the copying helpers derive variants without
 * touching the original. When one generator calls another on different operands, lend_operands
 * must come before the call and put_back after it, because the callee's helpers read that shared
 * state and not the request.
 */
#include "codegen/generators.h"

#include <string>

#include "codegen/consttext.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/boolean.h"
#include "codegen/primitives/catenate.h"
#include "codegen/primitives/compress.h"
#include "codegen/services/conform.h"
#include "codegen/primitives/deal.h"
#include "codegen/primitives/decode.h"
#include "codegen/primitives/divide.h"
#include "codegen/primitives/drop.h"
#include "codegen/primitives/encode.h"
#include "codegen/primitives/expand.h"
#include "codegen/primitives/format.h"
#include "codegen/primitives/functext.h"
#include "codegen/primitives/grade.h"
#include "codegen/primitives/index_assign.h"
#include "codegen/primitives/index_of.h"
#include "codegen/primitives/index_value.h"
#include "codegen/primitives/inner.h"
#include "codegen/primitives/inverse.h"
#include "codegen/primitives/iota.h"
#include "codegen/primitives/laminate.h"
#include "codegen/primitives/membership.h"
#include "codegen/primitives/outer.h"
#include "codegen/primitives/ravel.h"
#include "codegen/primitives/reduce.h"
#include "codegen/primitives/reshape.h"
#include "codegen/primitives/reverse.h"
#include "codegen/primitives/rotate.h"
#include "codegen/primitives/scalar.h"
#include "codegen/primitives/scan.h"
#include "codegen/primitives/shape.h"
#include "codegen/primitives/shape_idioms.h"
#include "codegen/primitives/take.h"
#include "codegen/primitives/transpose.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The routine that each family brings fills in its row's entry.
constexpr std::array<GeneratorRow, GenCount> Rows = {{
    {Gen::PFSCALAR, "PFSCALAR", "monadic scalar functions, dyadic arithmetic, maximum, minimum, circle", PFSCALAR},
    {Gen::PFLOGIC, "PFLOGIC", "25 not; 12 to 15 the logical functions", PFLOGIC},
    {Gen::PFCOMPB, "PFCOMPB", "16 to 21 the comparisons", PFCOMPB},
    {Gen::SFSHAPECK, "SFSHAPECK", "the conformability of every dyadic scalar function but circle", SFSHAPECK},
    {Gen::PFREDUCT, "PFREDUCT", "101 to 199, 301 to 399 reductions", PFREDUCT},
    {Gen::GENSCAN, "GENSCAN", "201 to 299, 401 to 499 scans", GENSCAN},
    {Gen::PFOUTERP, "PFOUTERP", "outer products (is_outer_product)", PFOUTERP},
    {Gen::PFINNERP, "PFINNERP", "inner products (above InnerProductFloor)", PFINNERP},
    {Gen::PFRAVEL, "PFRAVEL", "30 ravel", PFRAVEL},
    {Gen::GENRHO, "GENRHO", "28 shape", GENRHO},
    {Gen::PFTRANSP, "PFTRANSP", "36, 37 transpose", PFTRANSP},
    {Gen::PFCATENA, "PFCATENA", "31, 66 catenate; 67 to 71 along the last axis", PFCATENA},
    {Gen::PFLAMI, "PFLAMI", "82 to 88 laminate", PFLAMI},
    {Gen::GENRESHP, "GENRESHP", "29 reshape", GENRESHP},
    {Gen::PFIOTA, "PFIOTA", "32 index generator", PFIOTA},
    {Gen::PFQDCR, "PFQDCR", "FunctionText, the function text", PFQDCR},
    {Gen::PFGRADE, "PFGRADE", "23, 24 grade", PFGRADE},
    {Gen::PFFORMAT, "PFFORMAT", "40 format", PFFORMAT},
    {Gen::PFINVERT, "PFINVERT", "42 matrix inverse", PFINVERT},
    {Gen::PFMEMBSP, "PFMEMBSP", "9 membership", PFMEMBSP},
    {Gen::PFDEAL, "PFDEAL", "27 deal", PFDEAL},
    {Gen::PFCOMPRE, "PFCOMPRE", "5, 6 compress", PFCOMPRE},
    {Gen::PFEXPAND, "PFEXPAND", "7, 8 expand", PFEXPAND},
    {Gen::PFDECODE, "PFDECODE", "10 decode", PFDECODE},
    {Gen::PFENCODE, "PFENCODE", "11 encode", PFENCODE},
    {Gen::PFDIVIDE, "PFDIVIDE", "43 matrix divide", PFDIVIDE},
    {Gen::PFTAKE, "PFTAKE", "3 take", PFTAKE},
    {Gen::PFDROP, "PFDROP", "4 drop", PFDROP},
    {Gen::PFTAKRHO, "PFTAKRHO", "1 or -1 take of a shape", PFTAKRHO},
    {Gen::PFDRPRHO, "PFDRPRHO", "1 or -1 drop of a shape", PFDRPRHO},
    {Gen::GENRORO, "GENRORO", "the shape of a shape", GENRORO},
    {Gen::PFREVERS, "PFREVERS", "34, 38, 89 to 93 reverse", PFREVERS},
    {Gen::PFROTATE, "PFROTATE", "35, 39, 94 to 98 rotate", PFROTATE},
    {Gen::GENINDEXA, "GENINDEXA", "indexed assignment", GENINDEXA},
    {Gen::GENINDEXV, "GENINDEXV", "1 indexing, 99 first", GENINDEXV},
    {Gen::GENIDXOF, "GENIDXOF", "33 index of", GENIDXOF},
}};

// The slots are indexed by the numeric value of Gen, so a row out of place would send an operation
// to another routine. PFLOGIC has value 1 and must stand at Rows[1]. A row left out is caught too:
// the last element would then be zero-filled and read as PFSCALAR, value 0, where 35 is due.
constexpr bool rows_in_order()
{
    for (std::size_t k = 0; k < GenCount; ++k)
        if (static_cast<std::size_t>(Rows[k].routine) != k)
            return false;
    return true;
}
static_assert(rows_in_order(), "one row per generator, in the order of Gen");

// Reads the constexpr Rows, not GeneratorRows, so the slots do not depend on which of the two
// objects below is initialised first.
std::array<Generator, GenCount> initial_slots()
{
    std::array<Generator, GenCount> slots{};
    for (std::size_t k = 0; k < GenCount; ++k)
        slots[k] = Rows[k].entry;
    return slots;
}

}  // namespace

// Rows is local to this file; this copy is what other files see. Replacing a slot leaves it
// unchanged, so the original entry can still be read from here.
const std::array<GeneratorRow, GenCount> GeneratorRows = Rows;
std::array<Generator, GenCount> GeneratorSlots = initial_slots();

// Declared noreturn, so it relies on ERROR ending the run.
void dyadic_seam(int code) { ERROR("TREELIST: Dyadic " + get_sym({code}) + " not yet implemented"); }

GenRequest GenRequest::with_code(int c) const
{
    GenRequest r = *this;
    r.Code = c;
    return r;
}

GenRequest GenRequest::into(int t) const
{
    GenRequest r = *this;
    r.TARG = t;
    return r;
}

// Each side is read from this object and written to the copy, so the exchange needs no temporary.
// Code, TARG and LeftValues are carried over unchanged.
GenRequest GenRequest::swapped() const
{
    GenRequest r = *this;
    r.LeftOpRef = RightOpRef;
    r.RightOpRef = LeftOpRef;
    r.LeftOpInfo = RightOpInfo;
    r.RightOpInfo = LeftOpInfo;
    return r;
}

// The record keeps the left reference as integers, hence the widening to double; the right one is
// already an OperandRef. LeftValues stays empty, so a caller whose routine needs a constant's
// elements fills it in.
GenRequest request_in_hand(const NamingState& n)
{
    const ExprListSaved& e = Expr.Saved;
    GenRequest r;
    r.Code = e.ExprOpCodes;
    r.TARG = n.TARG;
    r.LeftOpRef = {static_cast<double>(e.LeftOpRef[0]), static_cast<double>(e.LeftOpRef[1]),
                   static_cast<double>(e.LeftOpRef[2])};
    r.RightOpRef = e.RightOpRef;
    r.LeftOpInfo = n.LeftOpInfo;
    r.RightOpInfo = n.RightOpInfo;
    return r;
}

LentOperands lend_operands(const GenRequest& request, NamingState& n)
{
    ExprListSaved& e = Expr.Saved;
    // Taken before the first write below. The initialiser is positional and must follow the member
    // order of LentOperands: two int members swapped there would still compile but restore each
    // other's values.
    const LentOperands kept{n.TARG,        n.TargetTypes, n.LeftOpTypes,  n.RightOpTypes, n.LeftOpInfo,
                            n.RightOpInfo, e.LeftOpConst, e.LeftOpVar,    e.RightOpConst, e.RightOpVar,
                            e.LeftOpRef,   e.RightOpRef};
    const OperandRef& L = request.LeftOpRef;
    const OperandRef& R = request.RightOpRef;
    n.TARG = request.TARG;
    n.LeftOpInfo = request.LeftOpInfo;
    n.RightOpInfo = request.RightOpInfo;
    n.LeftOpTypes = request.LeftOpInfo.Type;
    n.RightOpTypes = request.RightOpInfo.Type;
    // The record holds the left operand twice, as separate numbers and as a triple, and both must
    // agree. A reference of constant -1, variable 7, type 1 gives LeftOpConst -1, LeftOpVar 7 and
    // the triple -1, 7, 1. ExprOpCodes is not written, so the callee's code travels only in the
    // request.
    e.LeftOpConst = real_to_int(L.ConstNumber);
    e.LeftOpVar = real_to_int(L.VarNumber);
    e.LeftOpRef = {real_to_int(L.ConstNumber), real_to_int(L.VarNumber), real_to_int(L.ElemType)};
    e.RightOpConst = real_to_int(R.ConstNumber);
    e.RightOpVar = real_to_int(R.VarNumber);
    e.RightOpRef = R;
    return kept;
}

// Nothing calls this automatically: the borrower must do so on every path that goes on after the
// sibling call, with the same naming state. Nested loans are undone last first, since each holds
// the values it found.
void LentOperands::put_back(NamingState& n) const
{
    ExprListSaved& e = Expr.Saved;
    n.TARG = TARG;
    n.TargetTypes = TargetTypes;
    n.LeftOpTypes = LeftOpTypes;
    n.RightOpTypes = RightOpTypes;
    n.LeftOpInfo = LeftOpInfo;
    n.RightOpInfo = RightOpInfo;
    e.LeftOpConst = LeftOpConst;
    e.LeftOpVar = LeftOpVar;
    e.RightOpConst = RightOpConst;
    e.RightOpVar = RightOpVar;
    e.LeftOpRef = LeftOpRef;
    e.RightOpRef = RightOpRef;
}

GenResult generate(Gen g, const GenRequest& request, NamingState& n, int seam_code)
{
    const Generator entry = GeneratorSlots[static_cast<std::size_t>(g)];
    if (entry != nullptr)
        return entry(request, n);
    // Code 0 counts as dyadic; only a negative seam_code passes on to the stop line. Both stops
    // end the run, which is why no result is returned after them.
    if (seam_code >= 0)
        dyadic_seam(seam_code);
    StopLine();
}

}  // namespace kav
