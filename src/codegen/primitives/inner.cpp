#include "codegen/primitives/inner.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/services/bitrows.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/compare_text.h"
#include "codegen/primitives/reduce.h"
#include "codegen/primitives/scalar.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "codegen/services/numbers.h"
#include "codegen/services/target_kind.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// The logical and comparison functions as the boolean product writes
// them, two characters each, from code 12 (or) to 21 (equal).
constexpr std::array<std::string_view, 10> LogicalTexts = {"| ", "& ", "  ", "  ", "< ", "<=", ">=", "> ", "!=", "=="};
constexpr int FirstLogicalCode = code(Prim::Or);
constexpr int LastLogicalCode = code(Prim::Equal);
static_assert(LogicalTexts.size() == LastLogicalCode - FirstLogicalCode + 1);

bool is_logical_or_comparison(int c) { return c >= FirstLogicalCode && c <= LastLogicalCode; }
bool is_comparison(int c) { return c >= code(Prim::Less) && c <= code(Prim::Equal); }
// The logical functions that functions of booleans are: max is or, min
// and times are and, x|y (y mod x) is x<y, x*.y is x>=y.
constexpr std::pair<Prim, Prim> BooleanForms[] = {{Prim::Maximum, Prim::Or},
                                                  {Prim::Minimum, Prim::And},
                                                  {Prim::Times, Prim::And},
                                                  {Prim::Residue, Prim::Less},
                                                  {Prim::Power, Prim::GreaterEq}};
int boolean_form(int c)
{
    for (const auto& [on_numbers, on_booleans] : BooleanForms)
        if (c == on_numbers)
            return code(on_booleans);
    return c;
}
std::string logical_text(int c) { return std::string(LogicalTexts[static_cast<std::size_t>(c - FirstLogicalCode)]); }
std::string decimal(double x) { return num(real_to_int(x)); }

// The form with its marks replaced by the left and the right text.
std::string filled(const std::string& form, const std::string& left, const std::string& right)
{
    std::string out;
    for (char ch : form) {
        if (ch == PairLeftMark)
            out += left;
        else if (ch == PairRightMark)
            out += right;
        else
            out += ch;
    }
    return out;
}

// ---- the function texts -------------------------------------------------

const InnerProductContext::Forms MarkForms{std::string(1, PairLeftMark), std::string(1, PairRightMark)};

// The texts of function c in mode 3 between two operands; the operand
// texts as PICKPFC rewrote them are kept as forms of the marks, and the
// element texts of the naming state stay those of the operands.
OperatorTexts texts_with_forms(NamingState& n, int c, InnerProductContext::Forms& forms)
{
    const std::string left = n.LeftElemText, right = n.RightElemText;
    n.LeftElemText = MarkForms.left;
    n.RightElemText = MarkForms.right;
    const OperatorTexts texts = PICKPFC(n, 3, {c});
    forms = {n.LeftElemText, n.RightElemText};
    n.LeftElemText = left;
    n.RightElemText = right;
    return texts;
}

// A one-element boolean that BOOL2INT leaves as it is, held in a word (a
// scratch buffer, an array, a descriptor), is read as the word's top bit.
std::string single_element_text(const OperandInfo& info, int type, const std::string& text)
{
    return single_bit_in_word(info, type) ? word_bit_text(text) : text;
}

// The target keeps the names SETNAMES(1, 0) gave it: its pointer is
// bound by UPDATEAD once it has a block, not read from the descriptor.
void convert_booleans(NamingState& n)
{
    const bool l = n.LeftOpInfo.Type == TypeBool, r = n.RightOpInfo.Type == TypeBool;
    if (!l && !r)
        return;
    integer_copies(n, l && r ? 'B' : (r ? 'R' : 'L'));
    n.LeftElemText = single_element_text(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
    n.RightElemText = single_element_text(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
}

// Both functions logical or comparisons: the operator texts of the table.
void logical_texts(NamingState& n, InnerProductContext& s, int f, int g)
{
    s.InnerFnGText = logical_text(g);
    s.InnerFnFText = logical_text(f);
    s.InnerGPrefixText.clear();
    s.InnerGSuffixText.clear();
    s.PairForms = MarkForms;
    s.StepForms = MarkForms;
    s.OpTexts = OperatorTexts{};
    s.OpTexts.OpText = s.InnerFnFText;
    s.OpTexts.ReduceAccText = s.InnerAccText;
    convert_booleans(n);
}

void arithmetic_texts(NamingState& n, InnerProductContext& s, int f, int g)
{
    s.LeftWasBoolean = n.LeftOpInfo.Type == TypeBool;
    s.RightWasBoolean = n.RightOpInfo.Type == TypeBool;
    convert_booleans(n);
    const OperatorTexts pair = texts_with_forms(n, g, s.PairForms);
    s.InnerFnGText = pair.OpText;
    s.InnerGPrefixText = pair.OpPrefixText;
    s.InnerGSuffixText = pair.OpCloseText;
    s.OpTexts = texts_with_forms(n, f, s.StepForms);
    s.InnerFnFText = s.OpTexts.OpText;
    s.OpTexts.ReduceAccText = s.InnerAccText;
}

// ---- the product of vectors ---------------------------------------------

void vector_form(NamingState& n, const InnerProductContext& s, bool length_check)
{
    const std::string& A = s.InnerAccText;
    if (length_check && n.LeftOpInfo.Count != 1 && n.RightOpInfo.Count != 1) {
        GEN("if (" + n.RightLenText + "!=" + n.LeftLenText + ")");
        GENLE();
    }
    if (n.RightOpInfo.Count == 1)
        n.RightLenText = n.LeftLenText;
    const std::string N = n.RightLenText;
    const std::string pair = inner_pair_text(n, s, n.LeftElemText, n.RightElemText);
    GEN("if (0==" + N + ") ");
    RQMAXMIN(n, {s.InnerFnFCode}, s.IdentityText, s.OpTexts.ReduceAccText);
    GEN("else {v1= " + N + "-1; ");
    GEN("     " + A + "= " + pair + ";");
    GENV2(1, N);
    GEN("  " + A + "=" + inner_step_text(s, pair, A) + "}");
    GEN("  " + n.ResultName + "=" + A + ";");
}

// ---- arrays of rank two or more -----------------------------------------

// The shape row of a constant operand.
int constant_shape(const OperandInfo& info)
{
    return info.Type == TypeChar ? StrShape[info.Number] : ConstShape[info.Number];
}
bool in_buffer(const OperandInfo& info)
{
    return info.IsConstant != 1 && info.Number >= FirstScratchVar && info.Number < FirstScalarTempVar;
}
bool fixed_size(const OperandInfo& info)
{
    return info.IsConstant != 1 && info.Number >= FirstScalarTempVar && VSTOFMT[info.Number] == StoreFixedArray;
}

// A one-element operand held as a scalar variable: every axis it has is 1.
bool held_as_scalar(const OperandInfo& info)
{
    return info.IsConstant != 1 && info.Number >= FirstScalarTempVar && VSTOFMT[info.Number] == StoreScalar;
}
// Axis k (1 and up) of a shape, from its further lengths.
double later_axis(double more, int k) { return NCVTAIL[real_to_int(more) + k - 1]; }

// Axis k (0 and up) of the value held in scratch buffer t: its length
// when the buffer's lengths record it, else the buffer's length slot. A
// known count does not make the lengths known: a value bound with open
// lengths, or given its rank by an operand, has them in the slots only.
std::string buffer_axis(NamingState& n, int t, int k)
{
    const ExprListSaved& e = Expr.Saved;
    const double length = k == 0 ? e.BufferFirstLength[t] : e.BufferMoreLengths[t];
    if (n.BufferLen[t] >= 0 && length >= 0)
        return decimal(k == 0 ? length : later_axis(length, k));
    return cad_slot::buffer_length_text(t, k);
}

// Where an operand's lengths are: the operand as named, or, for a
// boolean operand that BOOL2INT converted, the operand itself: its copy
// has its elements and shape, but a copy into the vector temporary keeps
// no axis lengths.
struct LengthSource {
    OperandInfo info;
    std::string descriptor;  // the descriptor's name, for lengths in dims
};

LengthSource length_source(const NamingState& n, bool left)
{
    const OperandInfo& info = left ? n.LeftOpInfo : n.RightOpInfo;
    const std::string& named = left ? n.LeftPtrName : n.RightPtrName;
    const int constant = left ? Expr.Saved.LeftOpConst : Expr.Saved.RightOpConst;
    const int var = left ? Expr.Saved.LeftOpVar : Expr.Saved.RightOpVar;
    if (info.IsConstant == 1 || info.Number == var || (constant < 0 && var <= 0))
        return {info, named};
    OperandInfo source = info;
    source.IsConstant = constant >= 0 ? 1 : 0;
    source.Number = constant >= 0 ? constant : var;
    return {source, var_name(source.Number)};
}

// Axis k of the operand whose lengths `src` has.
std::string axis_text(NamingState& n, const LengthSource& src, int k)
{
    const OperandInfo& op = src.info;
    if (held_as_scalar(op))
        return "1";
    if (op.IsConstant == 1 || fixed_size(op)) {
        const int s = op.IsConstant == 1 ? constant_shape(op) : VarShape[op.Number];
        return decimal(k == 0 ? ShapeFirstLength[s] : later_axis(ShapeMoreLengths[s], k));
    }
    if (in_buffer(op))
        return buffer_axis(n, op.Number - FirstScratchVar, k);
    return src.descriptor + ".dims[" + num(k) + "]";
}

// The length of L's last axis, its inner length.
std::string left_inner_length(NamingState& n)
{
    if (n.LRANK == 1)
        return n.LeftLenText;
    return axis_text(n, length_source(n, true), n.LRANK - 1);
}

// The lengths of R's first and last axes.
struct RightLengths {
    std::string first, last;
};

RightLengths right_lengths(NamingState& n)
{
    const int rank = n.RRANK;
    if (rank <= 1)
        return {n.RightLenText, n.RightLenText};
    const LengthSource R = length_source(n, false);
    // A constant's or a fixed array's last axis is that of its own rank.
    const OperandInfo& op = R.info;
    const bool tabled = op.IsConstant == 1 || fixed_size(op);
    const int last = tabled ? real_to_int(ShapeRank[op.IsConstant == 1 ? constant_shape(op) : VarShape[op.Number]]) - 1
                            : rank - 1;
    return {axis_text(n, R, 0), axis_text(n, R, last)};
}

// The axes of a one-element operand, all of length 1, from cad[2 + from].
void unit_axes(int from, int count)
{
    for (int k = 0; k < count; ++k)
        GEN("  cad[" + num(cad_slot::work_length(from + k)) + "]=1;");
}

// A constant R held transposed: the lengths of its axes but the last,
// from cad[2 + from], in the lines of CSTMVC.
void held_constant_lengths(const NamingState& n, const OperandInfo& R, int from)
{
    const int s = constant_shape(R);
    GEN("   cad[" + num(cad_slot::work_length(0)) + "+" + num(from) + "]=" + decimal(ShapeFirstLength[s]) + ";");
    for (int k = 1; k < n.RRANK - 1; ++k)
        GEN("   cad[" + num(cad_slot::work_length(0)) + "+" + num(from + k) + "]=" +
            decimal(later_axis(ShapeMoreLengths[s], k)) + ";");
}

// The result's axes from L (all but its last) and from R (all but its
// first).  A one-element operand held as a scalar has lost its axes, all
// of length 1: the node's rank, where the analysis knows it, counts them.
struct ResultAxes {
    int left, right;
};

ResultAxes result_axes(const NamingState& n, bool left_single, bool right_single)
{
    ResultAxes a{std::max(n.LRANK - 1, 0), std::max(n.RRANK - 1, 0)};
    const int shape = n.ExprNodes.empty() ? -1 : NodeShape[n.ExprNodes.front()];
    const int rank = shape < 0 ? -1 : real_to_int(ShapeRank[shape]);
    if (rank > a.left + a.right) {
        if (right_single)
            a.right = rank - a.left;
        else if (left_single)
            a.left = rank - a.right;
    }
    return a;
}

// The result's lengths: L's axes but its last, then R's but its first
// (R held transposed: but its last).
void result_lengths(NamingState& n, bool left_single, bool right_single, bool transposed, const ResultAxes& axes)
{
    const int left_axes = axes.left;
    const OperandInfo L = length_source(n, true).info, R = length_source(n, false).info;
    if (!left_single) {
        if (L.IsConstant == 1)
            CSTMVC(n, 0, L.Number);
        else
            GENM(0, 0, n.LRANK - 1, L.Number, 0);
    } else {
        unit_axes(0, left_axes);
    }
    if ((!right_single && n.RRANK > 1) || (left_single && n.RRANK >= 1)) {
        if (held_as_scalar(R))
            unit_axes(left_axes, n.RRANK - 1);
        else if (R.IsConstant == 1 && transposed)
            held_constant_lengths(n, R, left_axes);
        else if (R.IsConstant == 1)
            CSTMVC(n, 1, R.Number);
        else
            GENM(0, left_axes, n.RRANK - 1, R.Number, transposed ? 0 : 1);
    } else if (right_single) {
        unit_axes(left_axes, axes.right);
    }
}

void counts(const NamingState& n, bool left_single, bool right_single, const ResultAxes& axes)
{
    GEN("  i=1;");
    if (!left_single) {
        GENF(0, num(n.LRANK - 1));
        GENCOUNT("i", "i", "cad[2+u0]");
    }
    GEN("  n=1;");
    if (!right_single && n.RRANK > 1) {
        GENF(0, num(n.RRANK - 1));
        GENCOUNT("n", "n", cad_slot::slot_text(num(cad_slot::work_length(axes.left)) + "+u0"));
    }
    GENCOUNT("r0", "i", "n");
    // A result held as a scalar has one element: both counts are 1, and
    // saying so lets the C compiler see the scalar set by the loops.
    if (scalar_temp_or_program(n.TARG)) {
        GEN("  i =1;");
        GEN("  n =1;");
    }
}

// The count of columns from R's own lengths, its axes but the first,
// where the compiler knows them all (a constant or an array of fixed
// size beside an operand of open lengths); -1 otherwise.
double right_known_columns(NamingState& n, bool transposed)
{
    const LengthSource src = length_source(n, false);
    double product = 1;
    for (int k = 1; k < n.RRANK; ++k) {
        // R held transposed: the result's columns are its axes but its
        // last, as result_lengths writes them.
        const std::string length = axis_text(n, src, transposed ? k - 1 : k);
        if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        product *= std::stod(length);
    }
    return product;
}

// A packed boolean result: its rows of n bits one after the other, each
// appended by BCOMPAR at bit i of word r2; i counts rows no more, q6 does.
// The count n of the result's columns when the compiler knows it: 1 for a
// one-element or vector R (the count lines set no more), else the product
// of the result's last axes, R's but its first, from the node's shape;
// -1 when open.
double known_columns(NamingState& n, bool right_single, bool transposed, const ResultAxes& axes)
{
    if (right_single || n.RRANK <= 1)
        return 1;
    const int shape = n.ExprNodes.empty() ? -1 : NodeShape[n.ExprNodes.front()];
    const int columns = n.RRANK - 1;
    if (shape < 0 || real_to_int(ShapeRank[shape]) != axes.left + columns)
        return right_known_columns(n, transposed);
    double product = 1;
    for (int k = axes.left; k < axes.left + columns; ++k) {
        const double length = k == 0 ? ShapeFirstLength[shape]
                                     : ShapeMoreLengths[shape] < 0 ? -1 : later_axis(ShapeMoreLengths[shape], k);
        if (length < 0)
            return right_known_columns(n, transposed);
        product *= length;
    }
    return product;
}

// The rows are n bits long; a count the compiler knows is written as the
// number, so that the row frame can leave out what a short row never runs.
void boolean_row_start(NamingState& n, bool right_single, bool transposed, const ResultAxes& axes)
{
    GEN("  q6= i;");
    GEN("  i= u0= 0;");
    GEN("  r2=-1;");
    const double columns = known_columns(n, right_single, transposed, axes);
    n.RightLenText = columns >= 0 ? num(static_cast<int>(static_cast<long long>(columns))) : "n";
}

void boolean_rows(NamingState& n, const InnerProductContext& s, bool left_single)
{
        CLEANSLATE(n);
    if (!left_single) {
        GENF(0, "q6");
        GEN("  {q0=u0*n;");
        GEN("   q1=u0*v3;");
    }
    BCOMPAR(n, 1, s.OpTexts, &s);
}

// A progression constant that the file declares no table for: its
// elements are texts of their index, so it has no array to hand over.
bool held_as_progression(const OperandInfo& info)
{
    return info.IsConstant == 1 && (info.Type == TypeInt || info.Type == TypeReal) &&
           ConstIsProgression[info.Number] &&
           std::find(MaterializedProgressions.begin(), MaterializedProgressions.end(), info.Number) ==
               MaterializedProgressions.end();
}

void matrix_product_call(const NamingState& n)
{
    const char letter = n.TargetTypes == TypeInt ? 'I' : 'E';
    GEN(std::string("matmul") + letter + " (i, v3, n, " + n.LeftArrayText + ", v3, " + n.RightArrayText + ", n, " +
        n.ResultName + ", n);");
}

// One result element: the pairs of row u0 and column u1 reduced from the
// last inner index down.
void element_loops(NamingState& n, const InnerProductContext& s, bool left_single, bool right_single, bool transposed)
{
        const std::string& A = s.InnerAccText;
    if (!left_single) {
        GENF(0, "i ");
        GEN("  {q0=u0*n;");
        GEN("   q1=u0*v3;");
    }
    if (!right_single) {
        GENF(1, "n");
        GEN("  {");
    }
    auto left_at = [&](const char* index) { return left_single ? n.LeftElemText : c8(n, n.LeftOpInfo, index); };
    // A one-element R beside a one-element L is read as its one element.
    auto right_at = [&](const char* plain, const char* held) {
        return right_single || n.RightOpInfo.Count == 1 ? n.RightElemText
                                                         : c8(n, n.RightOpInfo, transposed ? held : plain);
    };
    GEN("  if (0==v3) ");
    RQMAXMIN(n, {s.InnerFnFCode}, s.IdentityText, s.OpTexts.ReduceAccText);
    GENE();
    const std::string first = inner_pair_text(n, s, left_at("Lq1+v3-1"), right_at("Ru1+(v3-1)*n", "Ru1*v3+v3-1"));
    GEN("   {" + A + (left_single ? "= " : " = ") + first + ";");
    GENF2(2, "v3");
    const std::string pair = inner_pair_text(n, s, left_at("Lq1+u2"), right_at("Ru1+u2*n", "Ru1*v3+u2"));
    GEN("  " + A + " = " + inner_step_text(s, pair, A) + "}");
    if (scalar_temp_or_program(n.TARG)) {
        GEN("  " + n.ResultName + " = " + A + ";}" + (!left_single && !right_single ? "}" : ""));
        return;
    }
    std::string index = left_single ? "" : "q0";
    if (!left_single && !right_single)
        index += "+";
    if (!right_single)
        index += "u1";
    GEN("  " + n.ResultName + "[" + index + "] = " + A + ";}" + (!left_single && !right_single ? "}" : ""));
}

}  // namespace

std::string inner_pair_text(const NamingState& n, const InnerProductContext& s, const std::string& left,
                            const std::string& right)
{
    const int g = s.InnerFnGCode;
    if (is_comparison(g)) {
        const bool zero = is_zero_constant(n.LeftOpInfo) || is_zero_constant(n.RightOpInfo);
        const CompareMode mode = comparison_mode(g, n.LeftOpTypes, n.RightOpTypes, zero);
        if (mode == CompareMode::Tolerant)
            return comparison_condition(g, left, right, mode);
    }
    const InnerProductContext::Forms& f = s.PairForms;
    return s.InnerGPrefixText + filled(f.left, left, right) + s.InnerFnGText + filled(f.right, left, right) +
           s.InnerGSuffixText;
}

std::string inner_step_text(const InnerProductContext& s, const std::string& pair, const std::string& acc)
{
    const std::string p = "(" + pair + ")";
    const InnerProductContext::Forms& f = s.StepForms;
    return s.OpTexts.OpPrefixText + filled(f.left, p, acc) + s.InnerFnFText + filled(f.right, p, acc) +
           s.OpTexts.OpSuffixText;
}

GenResult PFINNERP(const GenRequest& request, NamingState& n)
{
    InnerProductContext s;  // InnerState, this operation's
    GEN("/* PFINNERP generates the following code:   */");
    SETNAMES(n, 1, 0);
    const int derived = request.Code;
    // A boolean result is packed whatever f and g are (unless its one
    // element goes to a scalar): f (and g of two boolean operands) then
    // act on booleans, as their logical forms.
    const bool boolean_result = n.TargetTypes == TypeBool;
    s.BoolInnerResult = boolean_result && !scalar_temp_or_program(n.TARG) ? 1 : 0;
    const bool both_boolean = n.LeftOpInfo.Type == TypeBool && n.RightOpInfo.Type == TypeBool;
    int f = inner_left_function(derived);
    int g = operand_function(derived);
    if (boolean_result) {
        f = boolean_form(f);
        if (both_boolean)
            g = boolean_form(g);
    }
    s.InnerFnFCode = f;
    s.IdentityText = identity_of(f);
    QMAXMIN({f}, s.IdentityText);
    // A comparison f of values of g that need not be whole numbers keeps
    // them in a double accumulator.
    const bool compares_values = boolean_result && is_comparison(f) && !is_logical_or_comparison(g);
    s.InnerAccText = n.TargetTypes == TypeReal || compares_values ? "d" : "t";
    s.InnerFnGCode = g;
    if (g == Prim::BoolFn14 || g == Prim::BoolFn15)
        ERROR("Boolean inner product of ~+, ~^. not yet supported.");
    if (is_logical_or_comparison(g) && is_logical_or_comparison(f))
        logical_texts(n, s, f, g);
    else
        arithmetic_texts(n, s, f, g);
    const int ranks = n.LRANK + n.RRANK;
    if (n.LRANK > 1 || n.RRANK > 1 || n.LRANK < 0 || n.RRANK < 0 || ranks > 2)
        return {.GenReturn = CHECKDIMS(n, s).front()};
    // A one-element matrix held as a scalar reads as a vector, but the
    // product keeps the axes the node has: an array result of one element.
    if (!n.TargetIsScalar && ShapeRank[NodeShape[n.ExprNodes.front()]] > 0)
        return {.GenReturn = CHECKDIMS(n, s).front()};
    vector_form(n, s, ranks == 2);
    return {.GenReturn = n.TARG};
}

// The element of a one-element operand that an array holds: element 0,
// whatever loop the operand's element text was named for.  A boolean of
// one element stays packed (BOOL2INT converts none): its value is the top
// bit of word 0.
void one_element_texts(NamingState& n)
{
    auto element = [](const OperandInfo& info, int type, const std::string& array, std::string& text) {
        if (info.Count == 1 && info.IsConstant != 1 && !held_as_scalar(info))
            text = single_element_text(info, type, array + "[0]");
    };
    element(n.LeftOpInfo, n.LeftOpTypes, n.LeftArrayText, n.LeftElemText);
    element(n.RightOpInfo, n.RightOpTypes, n.RightArrayText, n.RightElemText);
}

std::vector<int> CHECKDIMS(NamingState& n, const InnerProductContext& s)
{
    one_element_texts(n);
    const bool left_single = n.LeftOpInfo.Count == 1;
    const bool right_single = !left_single && n.RightOpInfo.Count == 1;
    const bool transposed = Expr.Saved.RightHeldTransposed != 0;
    const std::string axis = left_single ? "" : left_inner_length(n);
    const RightLengths r = right_lengths(n);
    // A vector R gives its own length, one element or not; any other
    // one-element R stands for every inner index of L.
    const bool unit_right = right_single && n.RRANK != 1;
    const std::string right_inner = unit_right ? axis : (transposed ? r.last : r.first);
    if (!left_single && !unit_right) {
        GEN("  if (" + right_inner + "!=" + axis + ")");
        GENLE();
    }
    GEN("  v3 =" + right_inner + ";");
    const ResultAxes axes = result_axes(n, left_single, right_single);
    result_lengths(n, left_single, right_single, transposed, axes);
    counts(n, left_single, right_single, axes);
    if (s.BoolInnerResult == 1)
        boolean_row_start(n, right_single, transposed, axes);
    const NewValueShape shape{static_cast<double>(axes.left + axes.right), -1, -1, -1};
    UPDATEAD(n, shape);
    // The library's product writes through a pointer: a result held as a
    // scalar takes the element loops, which store it by name.
    const bool matmul = s.InnerFnFCode == Prim::Plus && s.InnerFnGCode == Prim::Times &&
                        (n.TargetTypes == TypeInt || n.TargetTypes == TypeReal) && !left_single && !right_single &&
                        !scalar_temp_or_program(n.TARG) &&
                        !transposed && !held_as_progression(n.LeftOpInfo) && !held_as_progression(n.RightOpInfo);
    if (matmul)
        matrix_product_call(n);
    else if (s.BoolInnerResult == 1)
        boolean_rows(n, s, left_single);
    else
        element_loops(n, s, left_single, right_single, transposed);
    return UPDATEAZ(shape);
}

}  // namespace kav
