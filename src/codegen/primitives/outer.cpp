#include "codegen/primitives/outer.h"

#include <array>
#include <string>

#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/head.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/services/bitrows.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/conform.h"
#include "codegen/primitives/scalar.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// What one outer product knows of its operands before any conversion.
struct OuterProductContext {
    int LeftWasBoolean = 0;   // the left operand was packed
    int RightWasBoolean = 0;  // the right one was
};

bool is_comparison(int f) { return f >= code(Prim::Less) && f <= code(Prim::Equal); }
bool is_logical(int f) { return f >= code(Prim::Or) && f <= code(Prim::BoolFn15); }
bool is_negated_logical(int f) { return f == Prim::BoolFn14 || f == Prim::BoolFn15; }

// The scalar generator of f on operands the caller has named or not.
void scalar_generator(NamingState& n, int f)
{
    const GenRequest request = request_in_hand(n).with_code(f);
    if (is_comparison(f))
        PFCOMPB(request, n);
    else if (is_logical(f))
        PFLOGIC(request, n);
    else
        PFSCALAR(request, n);
}

// The result binding that the scalar generator calls reads the function
// from the node's code: f stands in for the outer product's code while
// the scalar generator runs.
void run_scalar_generator(NamingState& n, int f)
{
    int& node_code = Expr.Saved.ExprOpCodes;
    const int kept = node_code;
    node_code = f;
    scalar_generator(n, f);
    node_code = kept;
}

// A scalar operand: the scalar function with scalar extension.
int scalar_road(NamingState& n, int f)
{
    const GenResult result = SFSHAPECK(request_in_hand(n), n);
    run_scalar_generator(n, f);
    return result.GenReturn;
}

// An operand of one element: the scalar generator, on the names and the
// result the outer product has set.
void one_element_road(NamingState& n, int f)
{
    // A circle's one left element selects its function.
    Expr.Unsaved.CircleLeftIndex = 0;
    Expr.Unsaved.OuterProductCall = 1;
    run_scalar_generator(n, f);
    Expr.Unsaved.OuterProductCall = 0;
}

// nor and nand of two booleans: or and and into the second boolean
// temporary, complemented into the target.
int negated_logical_road(NamingState& n, int f)
{
    SavedTARG = n.TARG;
    const int temp = array_temp(BoolMatrixTemp);
    const int temp_shape = VarShape[temp];
    VarShape[temp] = VarShape[n.TARG];
    n.TARG = temp;
    PFOUTERP(request_in_hand(n).with_code(outer_product_code(f == Prim::BoolFn14 ? code(Prim::Or) : code(Prim::And))), n);
    // The complement reads the temporary into the outer product's target.
    GenRequest complement = request_in_hand(n).into(SavedTARG).with_code(code(Prim::Not));
    complement.RightOpRef = {-1, static_cast<double>(temp), TypeBool};
    complement.RightOpInfo = CONVERT(n, complement.RightOpRef);
    lend_operands(complement, n);
    TRANSFAD(n, 'R');
    PFLOGIC(complement, n);
    VarShape[temp] = temp_shape;
    return 24;
}

// A length as the per-axis lines of the result's lengths write it: its
// digits, then blanks up to 8 columns.
std::string length_cell(double length)
{
    std::string text = std::to_string(static_cast<long long>(length));
    if (text.size() < 8)
        text.resize(8, ' ');
    return text;
}

// The axis lengths of a constant operand of rank other than 1, from its
// own shape, into result axes offset on.
void constant_axes(const OperandInfo& info, int offset)
{
    const int s = info.Type == TypeChar ? StrShape[info.Number] : ConstShape[info.Number];
    const int rank = real_to_int(ShapeRank[s]);
    for (int k = 0; k < rank; ++k) {
        const double length = k == 0 ? ShapeFirstLength[s] : NCVTAIL[real_to_int(ShapeMoreLengths[s]) + k - 1];
        GEN("  cad[" + std::to_string(cad_slot::work_length(offset)) + "+" + std::to_string(k) + "]=" + length_cell(length) + ";");
    }
}

// The lengths of one operand into the result's axes from `offset` on.
// The description names the variable that holds the operand: an integer
// copy of a boolean constant is not the list's operand variable.
void operand_axes(const OperandInfo& info, int rank, int offset)
{
    if (rank == 1)
        GENM1(0, offset, info.IsConstant, info.Number, info.Type);
    else if (info.IsConstant == 1)
        constant_axes(info, offset);
    else
        GENM(0, offset, rank, info.Number, 0);
}

// Two element loops: v1 over L, v2 over R.
void element_loops(NamingState& n, int f)
{
    if (n.TargetTypes == TypeBool && f != Prim::Divide)
        CLEANSLATE(n);
    GEN("  for (v1=0; v1<" + n.LeftLenText + "; v1++)");
    n.RightElemText = c8(n, n.RightOpInfo, "Rv2");
    GEN("    for (v2=0; v2<" + n.RightLenText + "; v2++)");
    const OperatorTexts t = PICKPFC(n, 0, {f});
    // The analysis may make a numeric product boolean (a later or reads
    // it): each element sets its bit in words cleared first.
    if (n.TargetTypes == TypeBool && f != Prim::Divide) {
        GEN("   {r2= v1*" + n.RightLenText + "+v2;");
        GEN("    if ((" + n.LeftElemText + t.OpText + n.RightElemText + t.OpCloseText + ")!=0) " +
            bit_set_text(n.ResultName, "r2") + "}");
        return;
    }
    const std::string store = "   " + n.ResultName + "[v1*" + n.RightLenText + "+v2] = ";
    // 0%0 is 1, as the scalar function has it.
    if (f == Prim::Divide)
        GEN(" if (" + n.LeftElemText + "==0 && 0==" + n.RightElemText + ") " + store + " 1; else");
    GEN(store + n.LeftElemText + t.OpText + n.RightElemText + t.OpSuffixText);
}

// The C operators of the comparisons on the rows of bits, two characters
// each, by code from "<".
constexpr std::string_view RowComparisons = "< <=>=> !===";

// A comparison of operands that are not both packed: rows of bits.
void comparison_road(NamingState& n, int f)
{
    OperatorTexts t;
    t.OpText = std::string(RowComparisons.substr(static_cast<size_t>(2 * (f - code(Prim::Less))), 2));
    GEN("  for (v1=0; v1<(r0+31)>>5; v1++)");
    GEN("  " + n.ResultStoreText + "0;");
    GEN("i=0;");
    GEN("r2=-1;");
    GEN("  for (v1=0; v1<" + n.LeftLenText + "; v1++)");
    n.RightElemText = c8(n, n.RightOpInfo, "Rv2");
    n.ResultStoreText = n.ResultName + "[r2]";
    BCOMPAR(n, 0, t);
}

// The circle with a constant left vector: one loop over R per left
// element, the circular function read from that element.
void circle_road(NamingState& n, int f)
{
    if (n.LeftLen < 0)
        ERROR("COMPILER LIMIT. ON OUTER PRODUCT OF TRIG FNS: LEFT ARG CST LGTH.");
    int& k = Expr.Unsaved.CircleLeftIndex;
    const std::string right = c8(n, n.RightOpInfo, "Rv2");
    for (k = 0; k < n.LeftLen; ++k) {
        GEN("    for (v2=0; v2<" + n.RightLenText + "; v2++)");
        n.RightElemText = right;
        const OperatorTexts t = PICKPFC(n, 0, {f});
        GEN("   " + n.ResultName + "[" + std::to_string(k) + "*" + n.RightLenText + "+v2] = " + t.OpText +
            n.RightElemText + t.OpSuffixText);
    }
}

// ---- two packed booleans ---------------------------------------------------

// The forms of OUTPLOGIC: what row k is, written as the lines of a full
// word of L and of its last, partial word.  In the lines, R stands for the
// row arguments of a mover, F for the fill arguments of copybits1, T for
// the test line of the two-way forms, S for the shift of t.
struct LogicForm {
    Prim code;
    std::array<std::string_view, 4> full;
    std::array<std::string_view, 4> last;
};
constexpr std::array<LogicForm, 7> LogicForms = {{
    {Prim::Less, {"   if (t>=0) bitsmov0(R", "   S}}"}, {"  if (t >= 0)", "   bitsmov0(R", "   S}"}},
    {Prim::GreaterEq,
     {"   if (t<0)  copybits1(F", "   else bitsmovc(R", "   S}}"},
     {"  if (t<0) copybits1(F", "   else bitsmovc(R", "   S}"}},
    {Prim::Greater, {"   if (t<0) bitsmovc(R", "   S}}"}, {"  if (t<0) bitsmovc(R", "  S}"}},
    {Prim::Or, {"T", "    copybits1(F", "  else bitsmov0(R", "   S}}"}, {"T", "    copybits1(F", "   else bitsmov0(R", "   S}"}},
    {Prim::LessEq,
     {"T", "    copybits1(F", "  else bitsmov0(R", "   S}}"},
     {"T", "    copybits1(F", "   else bitsmov0(R", "   S}"}},
    {Prim::NotEqual,
     {"T", "   bitsmovc(R", " } else bitsmov0(R", "   S}}"},
     {"T", "   bitsmovc(R", " } else bitsmov0(R", "   S}"}},
    {Prim::Equal,
     {"T", "   bitsmovc(R", " } else bitsmov0(R", "   S}}"},
     {"T", "   bitsmovc(R", " } else bitsmov0(R", "   S}"}},
}};

// The test line of the two-way forms: or and not-equal move on a 1 bit,
// less-or-equal and equal on a 0 bit.
std::string two_way_test(int f)
{
    const bool on_zero = f == Prim::LessEq || f == Prim::Equal;
    const bool braced = f == Prim::NotEqual || f == Prim::Equal;
    return std::string("  if (t ") + (on_zero ? ">=" : "< ") + (braced ? " 0) {" : " 0)");
}

// A line of a form with its pieces put in.
std::string form_line(const NamingState& n, std::string_view line, int f)
{
    if (line == "T")
        return two_way_test(f);
    std::string out;
    for (char ch : line) {
        if (ch == 'R')
            out += n.ResultName + ", " + n.RightArrayText + ", j, r8, i);";
        else if (ch == 'F')
            out += n.ResultName + ", i, j, r8);";
        else if (ch == 'S')
            out += "t=(unsigned)t<<1;";
        else
            out += ch;
    }
    return out;
}

void form_lines(NamingState& n, const std::array<std::string_view, 4>& lines, int f)
{
    for (std::string_view l : lines)
        if (!l.empty())
            GEN(form_line(n, l, f));
}

constexpr std::string_view RowPosition = " {j= ((u0*32)+u1)*r8; i= j&msk; j>>=5;";

// and: only the 1 bits of L write a row, a copy of R; the last partial
// word is walked whole, its bits after the count being 0.
void and_form(const NamingState& n, const std::string& word)
{
    GENF(0, n.LeftLenText + "+31>>5");
    GEN("  {t= " + word + ";");
    GENF(1, "32");
    GEN(" {if (t < 0)");
    GEN(" " + std::string(RowPosition));
    GEN("   bitsmov0(" + n.ResultName + ", " + n.RightArrayText + ", j, r8, i);}");
    GEN("   t=(unsigned)t<<1;}}");
}

}  // namespace

void OUTPLOGIC(NamingState& n, const std::vector<int>& codes)
{
    const int f = codes.empty() ? -1 : codes.front();
    const std::string word = c8(n, n.LeftOpInfo, "Lu0");
    CLEANSLATE(n);
    GEN("r8=" + n.RightLenText + ";");
    if (f == Prim::And) {
        and_form(n, word);
        return;
    }
    // The caller hands over or and less-or-equal as the two-way form's
    // codes besides the table's others; any other code takes the or form.
    const LogicForm* form = nullptr;
    for (const LogicForm& r : LogicForms)
        if (f == r.code || (form == nullptr && r.code == Prim::Or))
            form = &r;
    GENF(0, n.LeftLenText + ">>5");
    GEN("  {t= " + word + ";");
    GENF(1, "32");
    GEN(std::string(RowPosition));
    form_lines(n, form->full, f);
    // The last word exists only when the count leaves a partial one.
    GEN("   t= (" + n.LeftLenText + "&msk) ? " + word + " : 0;");
    GENF(1, "(" + n.LeftLenText + "&msk)");
    GEN(std::string(RowPosition));
    form_lines(n, form->last, f);
}

GenResult PFOUTERP(const GenRequest& request, NamingState& n)
{
    int f = operand_function(request.Code);
    GENCOM("PFOUTERP");
    if (request.RightOpInfo.Rank == 0 || request.LeftOpInfo.Rank == 0)
        return {.GenReturn = scalar_road(n, f)};
    SETNAMES(n, 1, 0);
    OuterProductContext OuterState;  // this operation's
    OuterState.LeftWasBoolean = n.LeftOpInfo.Type == TypeBool ? 1 : 0;
    OuterState.RightWasBoolean = n.RightOpInfo.Type == TypeBool ? 1 : 0;
    const bool left_bool = OuterState.LeftWasBoolean != 0;
    const bool right_bool = OuterState.RightWasBoolean != 0;
    if (left_bool != right_bool) {
        integer_copies(n, right_bool ? 'R' : 'L');
    } else if (left_bool) {
        if (is_negated_logical(f))
            return {.GenReturn = negated_logical_road(n, f)};
        if (f == Prim::Times || f == Prim::Minimum)
            f = code(Prim::And);
        else if (f == Prim::Maximum)
            f = code(Prim::Or);
        else if (f == Prim::Residue)
            f = code(Prim::Less);  // 0|y is y and 1|y is 0: the bits of x<y
        else if (f != Prim::Or && f != Prim::And && !is_comparison(f))
            integer_copies(n, 'B');
    }
    operand_axes(n.LeftOpInfo, n.LRANK, 0);
    operand_axes(n.RightOpInfo, n.RRANK, n.LRANK);
    GENCOUNT("r0", n.LeftLenText, n.RightLenText);
    const NewValueShape shape{static_cast<double>(n.LRANK + n.RRANK), -1, -1, -1};
    UPDATEAD(n, shape);
    if (f == Prim::Circle && n.LeftOpInfo.Count != 1)
        circle_road(n, f);
    else if (n.RightOpInfo.Count == 1 || n.LeftOpInfo.Count == 1)
        one_element_road(n, f);
    else if (f >= code(Prim::Plus))
        element_loops(n, f);
    else if (f <= code(Prim::BoolFn15)) {
        if (f != Prim::Or && f != Prim::And)
            ERROR("Logical outer product not supported yet.");
        OUTPLOGIC(n, {f});
    } else if (!is_comparison(f))
        ERROR("Illegal outer product.");
    else if (left_bool && right_bool)
        OUTPLOGIC(n, {f});
    else
        comparison_road(n, f);
    return {.GenReturn = UPDATEAZ(shape).front()};
}

}  // namespace kav
