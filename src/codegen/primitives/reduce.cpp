#include "codegen/primitives/reduce.h"

#include <algorithm>
#include <string>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/compare_text.h"
#include "codegen/primitives/scalar.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

// The functions whose identity is 1; every other reduction starts from 0.
constexpr Prim IdentityOne[] = {Prim::And,   Prim::BoolFn15, Prim::LessEq, Prim::GreaterEq,
                                Prim::Equal, Prim::Times,    Prim::Divide, Prim::Power};

std::string identity_of(int f)
{
    return std::any_of(std::begin(IdentityOne), std::end(IdentityOne), [f](Prim p) { return f == p; }) ? "1" : "0";
}

namespace {

bool is_max_or_min(int c) { return c == Prim::Maximum || c == Prim::Minimum; }
bool is_comparison(int c) { return c >= code(Prim::Less) && c <= code(Prim::Equal); }
bool argument_boolean(NamingState& n) { return n.RightOpInfo.Type == TypeBool; }

// Times, max and min of booleans are and, or and and: the code with the
// function replaced, which the node's record also takes for the routines
// that read the node's code, or the code itself.
int boolean_rewrite(NamingState& n, int derived, int f)
{
    if (!argument_boolean(n))
        return derived;
    const int g = boolean_function(f);
    if (g == f)
        return derived;
    const int rewritten = with_operand_function(derived, g);
    Expr.Saved.ExprOpCodes = rewritten;
    return rewritten;
}

// A matrix whose reduction has one element: its elements, as a vector.
bool one_row_matrix(const NamingState& n)
{
    if (n.RRANK != 2 || n.ExprNodes.empty())
        return false;
    const int shape = NodeShape[n.ExprNodes.back()];
    return shape >= 0 && ShapeFirstLength[shape] == 1.0;
}

// A result of one element held as a C scalar: a boolean one holds its
// value, 0 or 1, not a word of bits.
bool target_is_scalar(NamingState& n)
{
    const int t = n.TARG;
    return t >= FirstScalarTempVar && t < static_cast<int>(VSTOFMT.size()) && VSTOFMT[t] == StoreScalar;
}

// A one-element boolean whose text indexes a word (in a buffer or a
// descriptor); a boolean scalar or constant holds its value as 0 or 1.
bool held_in_word(NamingState& n)
{
    return n.RightOpTypes == TypeBool && n.RightOpInfo.Count == 1 &&
           n.RightElemText.find('[') != std::string::npos;
}

// A one-element boolean held in a word is read as its bit.
std::string singleton_value(NamingState& n)
{
    const std::string& e = n.RightElemText;
    return held_in_word(n) ? word_bit_text(e) : e;
}

// The domain error of a comparison over one element `x` that is not 0
// or 1, where `rc` asks for it.
void single_element_check(const ReductionContext& rc, const std::string& x)
{
    if (!rc.CheckSingleElements)
        return;
    GEN("  if (" + x + "!=0 && " + x + "!=1)");
    GENDE();
}

// A count or length text that may be 1 at run time: not a number
// written out other than 1.
bool may_be_one(const std::string& text)
{
    return text.find_first_not_of("0123456789 ") != std::string::npos || std::stoll("0" + text) == 1;
}

void singleton(NamingState& n, const ReductionContext& rc)
{
    single_element_check(rc, singleton_value(n));
    GEN("  " + n.ResultStoreText + singleton_value(n) + ";");
}

// The one step of the accumulator A: the element x combined with A by
// the texts t of function g.
std::string step(NamingState& n, const OperatorTexts& t, int g, const std::string& A, const std::string& x)
{
    if (is_comparison(g)) {
        const CompareMode mode = comparison_mode(g, n.RightOpTypes, A == "d" ? TypeReal : TypeInt, false);
        return comparison_condition(g, x, A, mode) + ";";
    }
    return x + t.OpText + A + t.OpSuffixText;
}

bool target_is_boolean_array(NamingState& n)
{
    const int t = n.TARG;
    return n.TargetTypes == TypeBool && t >= 0 && t < static_cast<int>(VSTOFMT.size()) && VSTOFMT[t] > StoreScalar;
}

// From the last element to the first: A = x[N-1], then A = x[i] f A.
void accumulate(NamingState& n, ReductionContext& rc, int g)
{
    const bool real = n.RightOpTypes == TypeReal || n.TargetTypes == TypeReal;
    const std::string A = real ? "d" : "t";
    const std::string& N = n.RightLenText;
    rc.OpTexts.ReduceAccText = A;
    // A count open until run time may be 1.
    if (rc.CheckSingleElements && may_be_one(N)) {
        GEN("  if (" + N + "==1) {");
        single_element_check(rc, c8(n, n.RightOpInfo, "R0"));
        GEN("  }");
    }
    QMAXMIN({g}, rc.IdentityText);
    GEN("  if (" + N + "== 0) ");
    RQMAXMIN(n, {g}, rc.IdentityText, rc.OpTexts.ReduceAccText);
    GEN("  else {" + A + "= " + c8(n, n.RightOpInfo, "R" + N + "-1") + ";");
    GEN("  for (v1=" + N + "-2; v1>=0; v1--)");
    GEN("  " + A + "=" + step(n, rc.OpTexts, g, A, n.RightElemText) + "}");
    GEN("  " + n.ResultName + "=" + A + ";");
    if (target_is_boolean_array(n))
        ERROR("The target type of the REDUCT is bool. & the length > 1. We need to pack them but the code is not "
              "implemented yet.");
}

void vector_branch(NamingState& n, ReductionContext& rc, int g)
{
    if (argument_boolean(n)) {
        GEN("  " + n.ResultStoreText + " breduct0(" + n.RightArrayText + ", " + n.RightLenText + ");");
        return;
    }
    accumulate(n, rc, g);
}

// Or and and of a packed boolean, 32 elements a word.
void word_loop(NamingState& n, ReductionContext& rc, int g)
{
    const std::string& E = n.RightElemText;
    rc.OpTexts.ReduceAccText = "t";
    GEN("t= " + rc.IdentityText + ";");
    GEN("r0 =" + n.RightLenText + ";");
    GEN("if (r0==0)");
    RQMAXMIN(n, {rc.ReduceFnCode}, rc.IdentityText, rc.OpTexts.ReduceAccText);
    GEN("else {r1= (31+r0)>>5;");
    if (g == Prim::Or) {
        GENV(1, "r1");
        GEN("  if (0!=" + E + ")");
        GEN("  {t=1; break;}");
    } else {
        // Every word but the last must be all ones; the last is tested on
        // its elements only, whole when the count is a multiple of 32.
        GENV(1, "r1-1");
        GEN("  if (0!=~" + E + ")");
        const int L = NEXTLB();
        GEN("  {t=0; goto " + label_name(L) + ";}");
        GENCKTL();
        GEN("  t= 0==~(" + E + "|((alf<<tl)>>tl));}");
        GEN("  else t= 0==~" + E + ";");
        GENNOP(L);
    }
    GEN("  }" + n.ResultName + "=t;");
}

// The scalar-valued reduction of an argument of any rank.
void reduce_any(NamingState& n, ReductionContext& rc, int g, bool logical)
{
    const bool words = logical && argument_boolean(n);
    if (n.RightOpInfo.Count == 1 && !words) {
        // Reduced into an array (an operand of rank 2 or more, the result
        // not held as a C scalar), the one element takes the axis
        // reduction's way, which writes the result's lengths.
        if (n.RRANK >= 2 && !target_is_scalar(n))
            CHECKDIM0(n, rc);
        else
            singleton(n, rc);
        return;
    }
    if (n.RRANK >= 2 && !one_row_matrix(n)) {
        CHECKDIM0(n, rc);
        return;
    }
    if (!words) {
        vector_branch(n, rc, g);
        return;
    }
    // One boolean held as its value, whatever its rank, is its own or and
    // and: the word loop would read its bit 0 as the element.
    if (n.RightOpInfo.Count == 1 && !held_in_word(n)) {
        GEN("  " + n.ResultName + "=" + n.RightElemText + ";");
        return;
    }
    word_loop(n, rc, g);
}

std::string guard_name(NamingState& n)
{
    const OperandInfo& r = n.RightOpInfo;
    // A constant has no variable row: the target names the stop.
    const int v = r.IsConstant == 1 ? n.TARG : r.Number;
    if (v < 0 || v >= static_cast<int>(VarCName.size()))
        return "";
    std::string name = name8_text(VarCName[v]);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

// The identity into `acc`, or for max and min into an int accumulator
// (`real` false) the run-time stop.
void empty_lines(NamingState& n, const std::vector<int>& codes, bool real, const std::string& identity,
                 const std::string& acc)
{
    const bool maxmin = std::all_of(codes.begin(), codes.end(), is_max_or_min);
    if (!maxmin || real) {
        GEN("   " + acc + "= " + identity + ";");
        return;
    }
    GEN("{printf(\"change var " + guard_name(n) + " to floating point for empty maxmin. \\n\");");
    GEN(" exit(99);}");
}

}  // namespace

void GENCKTL()
{
    GEN("  if (0 != (tl = (unsigned)r0<<27))");
    GEN("    { tl>>=27; ");
}

void QMAXMIN(const std::vector<int>& codes, std::string& identity)
{
    const int c = codes.empty() ? -1 : codes.front();
    if (c == Prim::Maximum)
        identity = "minn";
    else if (c == Prim::Minimum)
        identity = "maxn";
}

void RQMAXMIN(NamingState& n, const std::vector<int>& codes, const std::string& identity, const std::string& acc)
{
    empty_lines(n, codes, acc.find('d') != std::string::npos, identity, acc);
}

ReductionContext reduction_of(NamingState& n, const GenRequest& request)
{
    // Every reduction starts from a context of its own.
    ReductionContext rc;
    GENCOM("REDUCT");
    SETNAMES(n, 1, 1);
    const int derived = request.Code;
    const int f = operand_function(derived);
    rc.ReduceFnCode = f;
    rc.IdentityText = identity_of(f);
    rc.Code = boolean_rewrite(n, derived, f);
    const int g = operand_function(rc.Code);
    rc.OperandFnCodes = {g};
    rc.CheckSingleElements = is_comparison(g) && !argument_boolean(n);
    if (g < code(Prim::Less)) {
        if (g != Prim::Or && g != Prim::And)
            ERROR("~+/ and ~^./ not yet implemented.");
        rc.OpTexts.OpText = g == Prim::Or ? "|" : "&";
        reduce_any(n, rc, g, true);
        return rc;
    }
    const bool keeps_words = g == Prim::Plus && (n.RRANK < 2 || operator_kind(derived) == OperatorKind::ReduceLast);
    if (argument_boolean(n) && !keeps_words)
        BOOL2INT(n, 'O');
    rc.OpTexts = PICKPFC(n, 1, rc.OperandFnCodes);
    reduce_any(n, rc, g, false);
    return rc;
}

GenResult PFREDUCT(const GenRequest& request, NamingState& n)
{
    reduction_of(n, request);
    return {};
}

// ---- reductions along an axis ----------------------------------------------

namespace {

std::string decimal(long long n) { return std::to_string(n); }
// A length known at compile time, written as the runtime writes numbers.
std::string length_text(double x) { return real_text(x); }
bool along_first(const ReductionContext& rc) { return rc.FirstAxisFlag == 1; }

int constant_shape(int constant, int type) { return type == TypeChar ? StrShape[constant] : ConstShape[constant]; }

// The type of the operand that is constant `constant`: the right one
// first, since a reduction has no other.
int constant_type(NamingState& n, int constant)
{
    for (const OperandInfo* op : {&n.RightOpInfo, &n.LeftOpInfo})
        if (op->IsConstant == 1 && op->Number == constant)
            return op->Type;
    return TypeInt;
}

// "   cad[2+i]=" the length.
void cad_length_line(int i, double length) { GEN("   cad[2+" + decimal(i) + "]=" + length_text(length) + ";"); }

// All the argument's lengths into cad[2] onward (a constant's known ones:
// every axis but the last, then the last along the first axis).
void lengths_into_cad(NamingState& n, const ReductionContext& rc)
{
    const OperandInfo& r = n.RightOpInfo;
    const int R = n.RRANK;
    if (r.IsConstant != 1) {
        GENM(0, 0, R, r.Number, 0);
        return;
    }
    CSTMVC(n, 0, r.Number);
    if (along_first(rc)) {
        const int s = constant_shape(r.Number, r.Type);
        cad_length_line(R - 1, NCVTAIL[ShapeMoreLengths[s] + R - 2]);
    }
}

// r0 the product of the lengths of the axes kept, which end in cad[2] to
// cad[R]: along the first axis they move down one place.
void result_lengths(const NamingState& n, const ReductionContext& rc)
{
    GEN("  r0 =1;");
    GENF(0, decimal(n.RRANK - 1));
    if (along_first(rc)) {
        GENCOUNT("r0", "r0", "cad[3+u0]", " {");
        GEN("  cad[2+u0]=cad[3+u0];}");
    } else {
        GENCOUNT("r0", "r0", "cad[2+u0]");
    }
}

NewValueShape reduced_shape(NamingState& n) { return {static_cast<double>(n.RRANK - 1), -1, -1, -1}; }

// One step of the accumulator over the element at `position`; tolerant
// comparisons of reals take the one comparison rule.
std::string axis_step(NamingState& n, const ReductionContext& rc, int c, const std::string& acc,
                      const std::string& position)
{
    const std::string x = c8R(n, position);
    if (is_comparison(c) &&
        comparison_mode(c, n.RightOpTypes, acc == "d" ? TypeReal : TypeInt, false) == CompareMode::Tolerant)
        return step(n, rc.OpTexts, c, acc, x);
    return x + rc.OpTexts.OpText + acc + rc.OpTexts.OpSuffixText;
}

void empty_axis_jump(ReductionContext& rc)
{
    rc.EmptyAxisLabel = NEXTLB();
    GENJUMP(rc.AxisLenText, rc.EmptyAxisLabel);
}

// The jump over the empty-axis block, and that block: the identity into
// every result element, or the stop of max and min into an int.
void identity_block(NamingState& n, ReductionContext& rc)
{
    rc.ReduceEndLabel = NEXTLB();
    GENGOTO(rc.ReduceEndLabel);
    GENNOP(rc.EmptyAxisLabel);
    GENV(1, "r0");
    const std::string& store = n.ResultStoreText;
    rc.OpTexts.ReduceAccText = store.substr(0, store.find('='));
    empty_lines(n, rc.OperandFnCodes, rc.AccVarName == "d", rc.IdentityText, rc.OpTexts.ReduceAccText);
    GENNOP(rc.ReduceEndLabel);
}

// Result element `index`; the scalar that holds a one-element result is
// the variable itself.
std::string result_element(NamingState& n, const std::string& index)
{
    return target_is_scalar(n) ? n.ResultName : n.ResultName + "[" + index + "]";
}

// An operand of one element (all its lengths are 1, whether it is held
// as a C scalar or in a block): the reduction along any axis is that
// element.
bool one_element_operand(NamingState& n) { return n.RightOpInfo.Count == 1; }

// The one result element is the operand's value, a bit held in a word
// read as 0 or 1; a packed boolean target takes it as the first bit of
// its word.
void single_value_result(NamingState& n, const ReductionContext& rc)
{
    const std::string x = singleton_value(n);
    single_element_check(rc, x);
    if (n.TargetTypes == TypeBool && !target_is_scalar(n))
        GEN("  " + n.ResultName + "[0]= " + x + " ? lfb : 0;");
    else
        GEN("  " + result_element(n, "0") + "= " + x + ";");
}

// Plus along the first axis of a packed boolean: t counts the 1 bits of
// column u0, from the last row up.
// The bit index stays below r0*v3, the operand's own count, which is an
// int: it needs no check of its own.
void counting_loop(NamingState& n)
{
    const std::string& R = n.RightArrayText;
    GEN("  {r1=r0*v3-r0+u0; t= ((unsigned)" + R + "[r1>>5]<<(r1&msk))>>31;");
    GEN("   for (u2=v3-2; u2>=0; u2--)");
    GEN("  {j=" + R + "[(r1=r0*u2+u0)>>5];");
    GEN("   if (((unsigned)j<<(r1&msk))&lfb)");
    GEN("       t++;}");
}

// Result element u0 from the last element of its row or column to the
// first.
void element_loops(NamingState& n, const ReductionContext& rc, int c)
{
    const std::string& acc = rc.AccVarName;
    GENF(0, "r0");
    if (n.RightOpTypes == TypeBool) {
        counting_loop(n);
    } else if (along_first(rc)) {
        GEN("  {" + acc + "= " + c8(n, n.RightOpInfo, "Rr0*v3-r0+u0") + ";");
        GEN("   for (u2=v3-2; u2>=0; u2--)");
        GEN("  " + acc + " = " + axis_step(n, rc, c, acc, "r0*u2+u0"));
    } else {
        GEN("  {q1=u0*v3;");
        GEN(" " + acc + "= " + c8(n, n.RightOpInfo, "Rq1+v3-1") + ";");
        GEN("  for (u2=v3-2; u2>=0; u2--)");
        GEN("  " + acc + " = " + axis_step(n, rc, c, acc, "q1+u2"));
    }
    GEN("  " + result_element(n, "u0") + " = " + acc + ";}");
}

// Or and and of a packed boolean: one runtime call, which also gives the
// identity of an empty axis.
void word_calls(NamingState& n, const ReductionContext& rc, int c)
{
    const std::string& Z = n.ResultName;
    const std::string& R = n.RightArrayText;
    if (n.TargetTypes == TypeBool) {
        GENV(1, "(r0+31)>>5");
        GEN("  " + n.ResultStoreText + " 0;");
    }
    // A scalar target takes the one word, then its first bit as the value.
    const bool scalar = target_is_scalar(n);
    const std::string words = scalar ? "&" + Z : Z;
    if (scalar || rc.TargetFixedFlag == 1 || n.TARG == FirstScratchVar + TypeBool)
        GEN("  p0= (int *)" + words + ";");
    if (c == Prim::And)
        GEN(std::string(along_first(rc) ? "  aplbit3" : "  aplbit1") + "(r0, v3, " + words + ", " + R + ");");
    else if (along_first(rc))
        GEN("  aplbit2(r0, v3, " + words + ", " + R + ");");
    else
        GEN("  aplbit0(p0, u0, r0,v3," + R + ");");
    if (scalar)
        GEN("  " + Z + " = (unsigned)" + Z + ">>31;");
}

// The element block of result bit v2+u0 (`partial`: in the last word).
void bit_block(NamingState& n, const ReductionContext& rc, int c, bool partial)
{
    const OperandInfo& r = n.RightOpInfo;
    const std::string& acc = rc.AccVarName;
    if (along_first(rc)) {
        GEN("  {" + acc + "= " + c8(n, r, "Rr0*v3-r0+v2+u0") + ";");
        GEN("   for (u2=v3-2; u2>=0; u2--)");
        GEN("  " + acc + " = " + axis_step(n, rc, c, acc, "r0*u2+v2+u0"));
        return;
    }
    GEN("  {q1= (v2+u0)*v3;");
    GEN((partial ? "    " + acc + " = " : " " + acc + "= ") + c8(n, r, "Rq1+v3-1") + ";");
    GEN("  for (u2=v3-2; u2>=0; u2--)");
    GEN("  " + acc + " = " + axis_step(n, rc, c, acc, "q1+u2"));
}

// The words of the result, 32 bits each, then the partial last word.
void bit_words(NamingState& n, const ReductionContext& rc, int c, bool partial)
{
    const std::string& acc = rc.AccVarName;
    GEN(partial ? "   {j = 0; v2= v1*32;" : "  {j = 0; v2= v1*32;");
    GENF(0, partial ? "r2" : "32");
    bit_block(n, rc, c, partial);
    GEN("  if (" + acc + "!= 0) j|= lfb>>u0;}");
    GEN(n.ResultStoreText + (target_is_scalar(n) ? " (unsigned)j>>31;}" : " j;}"));
}

}  // namespace

void CSTMVC(NamingState& n, int side, int constant)
{
    const int s = constant_shape(constant, constant_type(n, constant));
    int K = 1;
    if (side == 0)
        GEN("   cad[2]=" + length_text(ShapeFirstLength[s]) + ";");
    else
        K = std::max(n.LRANK - 1, 0);
    const int N = real_to_int(ShapeRank[s]) + side - 2;
    for (int k = 0; k < N; ++k)
        cad_length_line(K + k, NCVTAIL[ShapeMoreLengths[s] + k]);
}

void CHECKDIM0(NamingState& n, ReductionContext& rc)
{
    const int R = n.RRANK;
    rc.FirstAxisFlag = along_first_axis(rc.Code) ? 1 : 0;
    GETDIMC(n, n.RightOpInfo);
    rc.AxisLenText = DimText[static_cast<std::size_t>(along_first(rc) ? 0 : R - 1)];
    GEN("  v3 =" + rc.AxisLenText + ";");
    lengths_into_cad(n, rc);
    result_lengths(n, rc);
    rc.TargetFixedFlag = n.TARG >= FirstScalarTempVar && VSTOFMT[n.TARG] == StoreFixedArray ? 1 : 0;
    if (rc.TargetFixedFlag == 0)
        UPDATEAD(n, reduced_shape(n));
    else
        // The count that a fixed-size target holds: the product above at
        // run time, written out so that the C compiler sees every element
        // of the array set.
        GEN("  r0 =" + decimal(static_cast<long long>(VarAllocSize[n.TARG])) + ";");
    if (target_is_scalar(n))
        // A one-element result held as a C scalar: its count, written out
        // so that the C compiler sees the scalar set.
        GEN("  r0 =1;");
    if (one_element_operand(n)) {
        single_value_result(n, rc);
        if (rc.TargetFixedFlag == 0)
            UPDATEAZ(reduced_shape(n));
        return;
    }
    if (rc.CheckSingleElements && may_be_one(rc.AxisLenText)) {
        // Along an axis of length 1 the argument's elements are the
        // result's, r0 of them.
        GEN("  if (v3==1)");
        GENF(0, "r0");
        single_element_check(rc, c8R(n, "u0"));
    }
    const int c = rc.OperandFnCodes.front();
    const bool packed = n.RightOpTypes == TypeBool;
    rc.AccVarName = n.RightOpTypes == TypeReal || n.TargetTypes == TypeReal ? "d" : "t";
    QMAXMIN({c}, rc.IdentityText);
    if (packed && (c == Prim::Or || c == Prim::And)) {
        word_calls(n, rc, c);
    } else {
        empty_axis_jump(rc);
        if (!packed && n.TargetTypes == TypeBool) {
            CHECKDIM0B(n, rc);
        } else {
            if (packed && !along_first(rc))
                GEN("breductv(" + std::string(target_is_scalar(n) ? "&" : "") + n.ResultName + ", " +
                    n.RightArrayText + ", r0, " + rc.AxisLenText + ");");
            else
                element_loops(n, rc, c);
            identity_block(n, rc);
        }
    }
    if (rc.TargetFixedFlag == 0)
        UPDATEAZ(reduced_shape(n));
}

void CHECKDIM0B(NamingState& n, ReductionContext& rc)
{
    const int c = rc.OperandFnCodes.front();
    rc.AccVarName = n.RightOpTypes == TypeReal ? "d" : "t";
    GEN("r1= r0>>5;");
    GENV(1, "r1");
    bit_words(n, rc, c, false);
    GEN(" if ((r2=r0&msk)!= 0)");
    bit_words(n, rc, c, true);
    rc.ReduceEndLabel = NEXTLB();
    GENGOTO(rc.ReduceEndLabel);
    GENNOP(rc.EmptyAxisLabel);
    // Packed words hold bits: the identities of maximum and minimum are
    // the least and the greatest bit, 0 and 1.
    const std::string identity = rc.IdentityText == "minn" ? "0" : rc.IdentityText == "maxn" ? "1" : rc.IdentityText;
    if (identity.rfind('1', 0) == 0 && target_is_scalar(n)) {
        GEN("  " + n.ResultStoreText + "1;");
    } else if (identity.rfind('1', 0) == 0) {
        GEN("  all1s(" + n.ResultName + ", r0);");
    } else {
        GENV(1, "r0+31>>5");
        GEN("  " + n.ResultStoreText + identity + ";");
    }
    GENNOP(rc.ReduceEndLabel);
}

}  // namespace kav
