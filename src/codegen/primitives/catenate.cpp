#include "codegen/primitives/catenate.h"

#include <algorithm>
#include <array>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/numbers.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// What one catenate works out before and while it writes its lines.
struct CatenateContext {
    int LeftBoolConvert = 0;    // the left operand is packed, not a singleton, the result numeric
    int RightBoolConvert = 0;   // the same for the right operand
    int LeftConstLiteral = 0;   // QOPBOOL's answer for the left operand
    int RightConstLiteral = 0;  // and for the right one
    int RightTailClean = 1;     // 0: the right part is a fill word that may be all ones
    std::array<std::string, MaxDimRows> LeftDimText{};  // the left operand's lengths
    std::string LeftRowLenText, RightRowLenText;        // elements per row of each operand
};

// The store text up to its first "]", then `tail`: "p1[v1] = " becomes
// "p1[v1" + tail.
std::string store_head(const std::string& store, const std::string& tail)
{
    return store.substr(0, store.find(']')) + tail;
}

bool is_vector_rank(int rank) { return rank < 2; }

std::string left_value(const NamingState& n) { return operand_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText); }
std::string right_value(const NamingState& n) { return operand_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText); }

// ---- the last axis ---------------------------------------------------------

// A row element of a vector or scalar operand of a numeric result: one
// element per row, a packed vector read bit by bit from a word loaded
// every 32 rows.
void vector_row_part(const NamingState& n, bool convert, const std::string& array, const std::string& value, bool closes)
{
    if (convert) {
        GEN("  if ((v1&msk) == 0) t= " + array + "[v1>>5]; else t=(unsigned)t<<1;");
        GEN("  if (t<0) " + n.ResultName + "[j]= 1; else " + n.ResultName + "[j]= 0;");
    } else {
        GEN(n.ResultName + "[j]=" + value + ";");
    }
    GEN(closes ? "  j++;}" : "  j++;");
}

// A row of an array operand of a numeric result: `at` the running offset
// (n left, i right).
void array_row_part(const NamingState& n, bool convert, bool literal, const std::string& array,
                    const std::string& literal_text, const std::string& element, const std::string& at,
                    const std::string& len, bool right)
{
    if (convert && !literal) {
        GEN(std::string("boolcv1") + (n.TargetTypes == TypeReal ? "d" : "i") + "(" + n.ResultName + "+j," + array +
            "," + at + "," + at + "," + len + ");");
    } else {
        GENF(1, len);
        GEN(n.ResultName + "[j+u1]=" + (literal ? literal_text : element) + ";");
    }
    if (right) {
        GEN("  i+=" + len + "; j+=" + len + ";}");
    } else {
        GEN("  n+=" + len + ";");
        GEN("  j+=" + len + ";");
    }
}

// One bit of a singleton at the bit cursor of a packed result; the result
// is cleared, so only a one is written.
std::string singleton_bit_line(const NamingState& n, const std::string& value)
{
    return "  if (" + value + "!= 0) " + n.ResultName + "[qw]|= lfb>>qi; if (++qi==32) {qi=0; qw++;}";
}

void packed_rows(NamingState& n, CatenateContext& c)
{
    const bool left_single = n.LeftOpInfo.Count == 1, right_single = n.RightOpInfo.Count == 1;
    GEN("  qw= qi= 0; i= -" + c.RightRowLenText + ";");
    CLEANSLATE(n);
    GENF(0, "tl");
    GEN("  {");
    GEN("  sw= n>>5; si= n&msk; i+=" + c.RightRowLenText + ";");
    if (left_single)
        GEN(singleton_bit_line(n, left_value(n)));
    else
        GEN("  bitsmov1(" + n.ResultName + "," + n.LeftArrayText + ", sw, si," + c.LeftRowLenText + ");");
    GEN("  n+=" + c.LeftRowLenText + "; sw= i>>5; si= i&msk;");
    if (right_single)
        GEN(singleton_bit_line(n, right_value(n)) + "}");
    else
        GEN("  bitsmov1(" + n.ResultName + "," + n.RightArrayText + ", sw, si," + c.RightRowLenText + ");}");
}

// The element of an array operand's row at the offset: an operand of one
// element is its value (its bit when a word holds it), not its array.
std::string row_element(NamingState& n, const OperandInfo& info, std::string_view at, const std::string& value)
{
    return info.Count == 1 ? value : c8(n, info, at);
}

void numeric_rows(NamingState& n, CatenateContext& c)
{
    GENV(1, "tl");
    GEN("  {");
    if (is_vector_rank(n.LeftOpInfo.Rank))
        vector_row_part(n, c.LeftBoolConvert == 1, n.LeftArrayText, left_value(n), false);
    else
        array_row_part(n, c.LeftBoolConvert == 1, c.LeftConstLiteral == 1, n.LeftArrayText, n.LeftElemText,
                       row_element(n, n.LeftOpInfo, "Ln+u1", left_value(n)), "n", c.LeftRowLenText, false);
    if (is_vector_rank(n.RightOpInfo.Rank))
        vector_row_part(n, c.RightBoolConvert == 1, n.RightArrayText, right_value(n), true);
    else
        array_row_part(n, c.RightBoolConvert == 1, c.RightConstLiteral == 1, n.RightArrayText, n.RightElemText,
                       row_element(n, n.RightOpInfo, "Ri+u1", right_value(n)), "i", c.RightRowLenText, true);
}

// A vector operand beside an array gives one element to each row (last
// axis) or one major cell (first axis): its count must be that many.
void vector_length_check(const NamingState& n, const std::string& cells)
{
    const struct {
        const OperandInfo& info;
        const std::string& len;
    } sides[] = {{n.LeftOpInfo, n.LeftLenText}, {n.RightOpInfo, n.RightLenText}};
    for (const auto& side : sides) {
        if (side.info.Rank != 1 || side.info.Count == 1)
            continue;
        GEN("  if (" + side.len + "!=" + cells + ")");
        GENLE();
    }
}

// Reads the operands' lengths: DimText ends with the right operand's when
// it is an array, the left operand's in c.LeftDimText.
void operand_lengths(NamingState& n, CatenateContext& c, bool strides)
{
    const int lrank = n.LeftOpInfo.Rank, rrank = n.RightOpInfo.Rank;
    DimText.fill("");
    if (lrank >= 2) {
        if (strides)
            GETDIMS(n.LeftOpInfo);
        GETDIMC(n, n.LeftOpInfo);
    }
    if (rrank >= 2) {
        for (int k = 0; k == 0 || k <= lrank - 2; ++k)
            GEN("tdl[" + num(k) + "]=dl[" + num(k) + "];");
        c.LeftDimText = DimText;
        if (strides)
            GETDIMS(n.RightOpInfo);
        GETDIMC(n, n.RightOpInfo);
    }
}

// The rank of the result; arrays of two ranks stop with `stop`.
int joined_rank(const NamingState& n, const char* stop)
{
    const int lrank = n.LeftOpInfo.Rank, rrank = n.RightOpInfo.Rank;
    if (!is_vector_rank(lrank) && !is_vector_rank(rrank) && lrank != rrank)
        ERROR(stop);
    return std::max(lrank, rrank);
}

// The result lengths of axes first .. last, the right operand's (or the
// array's); two arrays are checked to agree there at run time.
void axis_lines(const CatenateContext& c, int first, int last, bool both_arrays)
{
    for (int k = first; k <= last; ++k) {
        GEN(cad_slot::work_length_text(k) + "=" + DimText[k] + ";");
        if (both_arrays) {
            GEN("  if (" + DimText[k] + "!=" + c.LeftDimText[k] + ")");
            GENLE();
        }
    }
}

// The last-axis catenate of a result of rank 2 or more.
GenResult MDCATENA(NamingState& n, CatenateContext& c)
{
    const int lrank = n.LeftOpInfo.Rank, rrank = n.RightOpInfo.Rank;
    const bool left_vector = is_vector_rank(lrank), right_vector = is_vector_rank(rrank);
    const int R = joined_rank(n, "RANK ERROR IN A,B.");
    operand_lengths(n, c, true);
    axis_lines(c, 0, R - 2, !left_vector && !right_vector);
    if (!left_vector && !right_vector)
        GEN(cad_slot::work_length_text(R - 1) + "=" + DimText[R - 1] + "+" + c.LeftDimText[R - 1] + ";");
    else
        GEN(cad_slot::work_length_text(R - 1) + "=" + DimText[R - 1] + "+1;");
    GEN("  tl=1;");
    for (int k = 0; k <= R - 2; ++k)
        GEN("  tl= tl*" + DimText[k] + ";");
    GEN("  r0= tl*cad[" + num(R + 1) + "];");
    vector_length_check(n, "tl");
    const NewValueShape shape{static_cast<double>(R), -1, -1, -1};
    UPDATEAD(n, shape);
    c.RightRowLenText = rrank >= 2 ? DimText[R - 1] : "1";
    c.LeftRowLenText = lrank < 2 ? "1" : right_vector ? DimText[R - 1] : c.LeftDimText[R - 1];
    GEN("  j=n=i=0;");
    if (n.TargetTypes == TypeBool)
        packed_rows(n, c);
    else
        numeric_rows(n, c);
    if (!is_scratch_buffer(n.TARG) && VSTOFMT[n.TARG] == StoreFixedArray)
        return {};
    return {.GenReturn = UPDATEAZ(shape).front()};
}

// ---- the first axis --------------------------------------------------------

// The shape and count of a first-axis catenate of a result of rank 2 or
// more; PFCATENA copies the elements.
void MDCATENA0(NamingState& n, CatenateContext& c)
{
    const int lrank = n.LeftOpInfo.Rank, rrank = n.RightOpInfo.Rank;
    const bool left_vector = is_vector_rank(lrank), right_vector = is_vector_rank(rrank);
    const int R = joined_rank(n, "RANK ERROR IN A,[0]B.");
    operand_lengths(n, c, false);
    axis_lines(c, 1, R - 1, !left_vector && !right_vector);
    if (left_vector || right_vector)
        GEN("cad[2]=" + DimText[0] + "+1;");
    else
        GEN("cad[2]=" + DimText[0] + "+" + c.LeftDimText[0] + ";");
    GEN("  r0= 1;");
    for (int k = 0; k <= R - 1; ++k)
        GEN("  r0= r0*cad[" + num(k + 2) + "];");
    vector_length_check(n, R == 2 ? "cad[3]" : "r0/cad[2]");
}

// ---- the copy of a vector result, or of a first-axis one ---------------------

// The count of elements of a singleton's major cell, which becomes the
// singleton's count text.
std::string major_cell_count(int other_rank)
{
    if (other_rank == 2)
        return "cad[3]";
    GEN("  tl= r0/cad[2];");
    return "tl";
}

void left_part(NamingState& n, const CatenateContext&, bool first_axis)
{
    const bool packed = n.TargetTypes == TypeBool;
    const bool spread = n.LeftLen != 1 || (n.RightOpInfo.Rank > 1 && first_axis);
    if (!spread) {
        if (packed)
            GEN("  " + n.ResultName + "[0] = (unsigned)" + left_value(n) + "<<31;");
        else
            GEN("  " + n.ResultName + "[0] = " + left_value(n) + ";");
        return;
    }
    if (n.LeftOpTypes == TypeBool && !packed && n.LeftLen != 1) {
        GEN(std::string("boolcv") + (n.TargetTypes == TypeReal ? "d" : "i") + "(" + n.ResultName + "," +
            n.LeftArrayText + ",0," + n.LeftLenText + ");");
        return;
    }
    const bool single = n.LeftLen == 1;
    if (single)
        n.LeftLenText = major_cell_count(n.RightOpInfo.Rank);
    const std::string& LLT = n.LeftLenText;
    if (!packed) {
        // A left operand that is the target lies at the front of its
        // block already, unless this node's reservation gave the target a
        // new block; without a reservation new_v is an earlier one's, and
        // the copy onto itself changes nothing.  One element spread over
        // a major cell is stored in any case.
        const bool kept_in_place = Expr.Saved.LeftIsTarget == 1 && !single && reserved_in_hand(n, n.TARG);
        GEN(std::string(kept_in_place ? "if (new_v==1) " : "") + "  for (v1=0; v1<" + LLT + "; v1++)");
        GEN("     " + n.ResultStoreText + (single ? left_value(n) : n.LeftElemText) + ";");
        return;
    }
    const std::string& RST = n.ResultStoreText;
    GEN("th= (31+" + LLT + ")>>5;");
    if (single) {
        const std::string P = store_head(RST, "-1]");
        GEN("if (" + left_value(n) + " == 0)");
        GEN("  for (v1=0; v1<th; v1++)");
        GEN("   " + RST + " 0;");
        GEN("else");
        GEN(" {for (v1=0; v1<th; v1++)");
        GEN("  " + RST + " 0xffffffff;");
        GEN("  if ((i=" + LLT + "&msk)!= 0)");
        GEN("  " + P + "= ((unsigned)" + P + ">>32-i)<<32-i;}");
    } else {
        GEN("  for (v1=0; v1<th; v1++)");
        GEN("     " + RST + n.LeftElemText + ";");
    }
    GEN("  if( th == 0 && r0 != 0 )");
    GEN("     " + RST + " 0;");
}

// The packed right part from bit LLT on.
void packed_right_part(NamingState& n, CatenateContext& c)
{
    const OperandInfo& R = n.RightOpInfo;
    const std::string& LLT = n.LeftLenText;
    if (n.RightLen == 1) {
        if (R.IsConstant == 1) {
            c.RightTailClean = ConstValue[R.Number] == 0 ? 1 : 0;
            n.RightElemText = n.RightArrayText = c.RightTailClean == 1 ? "0" : "0xffffffff";
        } else {
            GEN("if (" + right_value(n) + "== 0) n= 0; else n= 0xffffffff;");
            n.RightElemText = n.RightArrayText = "n";
            c.RightTailClean = 0;
        }
    }
    GEN("j= " + LLT + ">>5;");
    GEN("if ((i=" + LLT + "&msk) == 0)");
    const std::string P = store_head(n.ResultStoreText, "+j]= ");
    GEN("  for (v1=0; v1<(" + n.RightLenText + "+31)>>5; v1++)");
    GEN("     " + P + n.RightElemText + ";");
    GENE();
    GEN(std::string("bitsmov") + (R.Count == 1 ? "s" : "0") + "(" + n.ResultName + ", " + n.RightArrayText + ", j, " +
        n.RightLenText + ", i);");
    if (c.RightTailClean == 0) {
        GEN("if ((i= r0&msk) != 0)");
        n.ResultStoreText = n.ResultName + "[v1]";
        GEN("  {v1= r0>>5; " + n.ResultStoreText + "= ((unsigned)" + n.ResultStoreText + ">>32-i)<<32-i;}");
    }
}

void right_part(NamingState& n, CatenateContext& c, bool first_axis)
{
    const bool packed = n.TargetTypes == TypeBool;
    const bool spread = n.RightLen != 1 || (n.LeftOpInfo.Rank > 1 && first_axis);
    const std::string& LLT = n.LeftLenText;
    if (!spread) {
        if (packed) {
            n.ResultStoreText = n.ResultName + "[" + LLT + ">>5]";
            const std::string& RST = n.ResultStoreText;
            GEN(RST + "=((" + LLT + "&msk)?" + RST + ":0)|(unsigned)" + right_value(n) + "<<31-(msk&" + LLT + ");");
        } else {
            GEN("  " + n.ResultName + "[" + LLT + "]= " + right_value(n) + ";");
        }
        return;
    }
    if (n.RightOpTypes == TypeBool && !packed && n.RightLen != 1) {
        GEN(std::string("boolcv") + (n.TargetTypes == TypeReal ? "d" : "i") + "(" + n.ResultName + "," +
            n.RightArrayText + "," + LLT + "," + n.RightLenText + ");");
        return;
    }
    const bool single = n.RightLen == 1;
    if (single)
        n.RightLenText = major_cell_count(n.LeftOpInfo.Rank);
    if (packed) {
        packed_right_part(n, c);
        return;
    }
    const std::string element = single ? right_value(n) : n.RightElemText;
    n.ResultStoreText = store_head(n.ResultStoreText, "+j]= ");
    GEN("j= " + LLT + ";");
    GEN("  for (v1=0; v1<" + n.RightLenText + "; v1++)");
    GEN("     " + n.ResultStoreText + element + ";");
}

// The flags and literals of a numeric or character result.
void constant_operands(NamingState& n, CatenateContext& c)
{
    if (n.TargetTypes == TypeBool)
        return;
    c.LeftBoolConvert = n.LeftOpTypes == TypeBool && n.LeftOpInfo.Count != 1;
    if (c.LeftBoolConvert == 1) {
        c.LeftConstLiteral = QOPBOOL(n, 'L', n.ExprLeftNodes.front());
        return;
    }
    c.RightBoolConvert = n.RightOpTypes == TypeBool && n.RightOpInfo.Count != 1;
    c.RightConstLiteral = QOPBOOL(n, 'R', OpRight[NodeLink[node_in_hand(n)]]);
}

// The result of one element, into a C scalar.
void scalar_result(const NamingState& n)
{
    if (n.LeftOpInfo.Count != 0)
        GEN(n.ResultStoreText + left_value(n) + "; ");
    else
        GEN(n.ResultStoreText + right_value(n) + ";  ");
}

// An operand known to be an empty vector: the other one is the result.
void other_operand_result(NamingState& n, const GenRequest& request)
{
    const OperandRef& r = n.LeftOpInfo.Count == 0 ? request.RightOpRef : request.LeftOpRef;
    GENSTORE(n, {n.TARG}, {r.ConstNumber, r.VarNumber, r.ElemType});
}

}  // namespace

std::string operand_value(const OperandInfo& info, int type, const std::string& element)
{
    return info.Count != 1 ? element : single_value(info, type, element);
}

GenResult PFCATENA(const GenRequest& request, NamingState& n)
{
    GEN("/***** PFCATENA *****/");
    SETNAMES(n, 1, 0);
    if (n.TargetIsScalar) {
        scalar_result(n);
        return {};
    }
    // An empty vector adds nothing; an empty array may still add its
    // length along the axis (2 4 0 joined with 2 4 0 along the first axis
    // is 4 4 0), so it takes the general path.
    if ((n.LeftOpInfo.Count == 0 || n.RightOpInfo.Count == 0) && n.TargetRank <= 1) {
        other_operand_result(n, request);
        return {};
    }
    CatenateContext c;
    constant_operands(n, c);
    const bool first_axis = request.Code == Prim::CatenateFirst;
    const bool vector = tolerant_equal(n.TargetRank, 1);
    if (!vector && !first_axis)
        return MDCATENA(n, c);
    if (!vector)
        MDCATENA0(n, c);
    else
        GEN("  r0 = cad[1]= " + n.LeftLenText + "+" + n.RightLenText + ";");
    // A singleton that fills a major cell makes the result longer than
    // the sum of the counts: the count is r0's.
    const bool fills_cell = !vector && (n.LeftOpInfo.Count == 1 || n.RightOpInfo.Count == 1);
    const bool known = n.LeftOpInfo.Count >= 0 && n.RightOpInfo.Count >= 0 && !fills_cell;
    const NewValueShape shape{n.TargetRank, known ? double(n.LeftOpInfo.Count + n.RightOpInfo.Count) : -1, -1, -1};
    UPDATEAD(n, shape);
    left_part(n, c, first_axis);
    right_part(n, c, first_axis);
    return {.GenReturn = UPDATEAZ(shape).front()};
}

int QOPBOOL(NamingState& n, char side, int node)
{
    std::string& text = side == 'L' ? n.LeftElemText : n.RightElemText;
    int answer = 0;
    const int k = NodeValue[node];
    if (k >= 0) {
        if (NodeType[node] != TypeBool)
            return 0;
        // One value in every element: its literal.
        if (ConstIsProgression[k] && ConstStep[k] == 0) {
            text = ConstValue[k] == 0 ? "0" : "1";
            answer = 1;
        }
    }
    if (NodeKind[node] != NodeKindCode::Apply)
        return answer;
    const int e = NodeLink[node];
    if (OpCode[e] != Prim::Reshape || OpClass[e] == OpClassCode::Defined)
        return answer;
    const int r = OpRight[e];
    if (NodeShape[r] != ScalarShape && NodeShape[r] != OneElementShape)
        return answer;
    const int c = NodeValue[r];
    if (c < 0)
        return answer;
    if (NodeType[r] != TypeChar) {
        if (!tolerant_equal(ConstLength[c], 1))
            return answer;
        text = CCVAL1(c);
        return c == FalseConst || c == TrueConst ? 1 : 0;
    }
    if (StrLength[c] != 1)
        return answer;
    text = "'" + c_char_text(StrFirstChar[c], '\'') + "'";
    return answer;
}

}  // namespace kav
