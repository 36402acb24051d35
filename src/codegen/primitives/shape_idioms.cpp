#include "codegen/primitives/shape_idioms.h"

#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/naming.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// Where X lives, as the idioms tell residences apart.
enum class Residence { Constant, Buffer, Variable };

// The rank of X, the length of its first axis and the start in NCVTAIL
// of the lengths of its further axes; negative where open.
struct Facts {
    Residence where;
    int var;  // X's variable number, -1 for a constant
    int rank;
    double first;
    int more;
};

bool typed_temporary(int v) { return v >= FirstScalarTempVar && v < FirstProgramVar; }

Facts of_shape(Residence where, int s, int var)
{
    return {where, var, real_to_int(ShapeRank[s]), ShapeFirstLength[s], ShapeMoreLengths[s]};
}

// The residence of X (the request's right operand) and what it records
// of X's shape; `bad_residence` is the stop of a variable numbered 0 to 3
// or below.
Facts facts_of_x(const GenRequest& request, const NamingState& n, const char* bad_residence)
{
    const OperandRef& x = request.RightOpRef;
    if (x.ConstNumber >= 0) {
        const int c = real_to_int(x.ConstNumber);
        return of_shape(Residence::Constant, real_to_int(x.ElemType) == TypeChar ? StrShape[c] : ConstShape[c], -1);
    }
    const int v = real_to_int(x.VarNumber);
    if (typed_temporary(v))
        ERROR("unknown REGRNK");
    if (is_scratch_buffer(v)) {
        const ExprListSaved& e = Expr.Saved;
        const int t = v - FirstScratchVar;
        return {Residence::Buffer, v, real_to_int(n.REGRNK[t]), e.BufferFirstLength[t],
                real_to_int(e.BufferMoreLengths[t])};
    }
    if (v < FirstProgramVar)
        ERROR(bad_residence);
    return of_shape(Residence::Variable, VarShape[v], v);
}

// A new one-element integer vector holding v.
int length_row(double v)
{
    const int c = iNCX('C');
    ConstValue[c] = v;
    ConstType[c] = TypeInt;
    ConstLength[c] = 1;
    ConstShape[c] = OneElementShape;
    return c;
}

// A length known here: the "c6=" line and a row of its own.
GenResult known(double v)
{
    GEN("  c6=" + real_text(v) + ";");
    return {.RightOpConst = length_row(v)};
}

// A length read at run time from `source`: a field of X's descriptor, or
// the count slot of X's scratch buffer.
GenResult at_run_time(const std::string& source)
{
    const int T = GETTARG(OneElementShape, TypeInt);
    GEN("  " + var_name(T) + "= " + source + ";");
    if (typed_temporary(T))
        Temps.TempHoldsShape[T - FirstScalarTempVar] = 1;
    return {.TARG = T};
}

// The length of axis k of X (0 the first), when it is recorded.
double length_of_axis(const Facts& x, int k)
{
    if (k == 0)
        return x.first;
    return x.more >= 0 ? NCVTAIL[x.more + k - 1] : -1;
}

// Axis k of X: its length when known; a variable's is read from its
// descriptor, a vector's in a scratch buffer from the buffer's count slot;
// any other unrecorded length of a buffer stops.
GenResult axis_length(const NamingState& n, const Facts& x, int k)
{
    const double v = length_of_axis(x, k);
    if (v >= 0)
        return known(v);
    if (x.where == Residence::Buffer && x.rank == 1)
        return at_run_time(cad_slot::var_count_text(x.var));
    if (x.where != Residence::Variable)
        ERROR("I am not sure why you are here");
    const std::string& X = n.RightPtrName;
    return at_run_time(x.rank == 1 ? X + ".reall" : X + ".dims[" + std::to_string(k) + "]");
}

bool count_is_one(const GenRequest& request) { return !request.LeftValues.empty() && request.LeftValues[0] > 0; }

constexpr const char* IllegalResidence = "INTERNAL ERROR: Illegal residence number in GENRHO";

}  // namespace

GenResult PFTAKRHO(const GenRequest& request, NamingState& n)
{
    GEN("/* TAKRHO generates the following instructions: */");
    SETNAMES(n, 0, 1);
    const Facts x = facts_of_x(request, n, IllegalResidence);
    const bool first = count_is_one(request) || x.rank == 1;
    // A variable of known first length: its length twice, as always.
    if (first && x.where == Residence::Variable && x.first >= 0)
        GEN("  c6= " + real_text(x.first) + ";");
    return axis_length(n, x, first ? 0 : x.rank - 1);
}

GenResult PFDRPRHO(const GenRequest& request, NamingState& n)
{
    GEN("/* DRPRHO generates the following instructions: */");
    SETNAMES(n, 0, 1);
    const Facts x = facts_of_x(request, n, IllegalResidence);
    return axis_length(n, x, count_is_one(request) ? 1 : 0);
}

GenResult GENRORO(const GenRequest& request, NamingState& n)
{
    GEN("/*     GENRORO Generates the following code */");
    const Facts x = facts_of_x(request, n, "COMPILATION ERROR: ILLEGAL ARG FOR GENRORO.");
    if (x.rank < 0)
        ERROR("VSTOFMT=4");
    return known(x.rank);
}

}  // namespace kav
