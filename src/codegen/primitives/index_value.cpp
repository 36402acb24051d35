#include "codegen/primitives/index_value.h"

#include <algorithm>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/collisions.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/naming.h"
#include "codegen/services/indexing.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "codegen/services/numbers.h"
#include "codegen/services/target_kind.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

int whole(double x) { return real_to_int(x); }
std::string braces(int k) { return std::string(static_cast<size_t>(std::max(k, 0)), '}'); }

// The generation of one index node: the target asked for and the one used.
struct Call {
    int given = -1;         // the target of the request
    int T = -1;             // the target written: given, or the temporary of a one-element result
    OperandInfo source;     // A
    OperandRef source_ref;  // A's constant row, variable, type
    bool retargeted = false;
    int node = -1;
};

// The array text of A for a subscript: a progression constant's table.
std::string source_array(const NamingState& n) { return operand_array(n.LeftOpInfo, n.LeftArrayText); }

bool boolean_source(const NamingState& n) { return n.LeftOpTypes == TypeBool; }
bool boolean_target(const NamingState& n) { return n.TargetTypes == TypeBool; }

// A one-element result built in the temporary goes on to the target asked for.
GenResult finish_single(NamingState& n, const Call& c)
{
    if (c.retargeted) {
        GENSTORE(n, {c.given}, {-1, static_cast<double>(c.T), static_cast<double>(NodeType[c.node])});
        return {.TARG = c.given};
    }
    return {.TARG = c.T};
}

// The plain store of A, for a scalar A or one of one element.
GenResult plain_store(NamingState& n, const Call& c)
{
    const OperandRef& r = c.source_ref;
    GENSTORE(n, {c.T}, {r.ConstNumber, r.VarNumber, r.ElemType});
    return finish_single(n, c);
}

// ---- the packed-boolean reads ---------------------------------------------

// The bit r1 of A into the result element at `offset`, inside the loops;
// `closes` braces end the line (those of the loop levels and of the
// element block).
void bit_in_loop(const NamingState& n, const std::string& offset, int closes)
{
    GEN("  t = " + n.LeftArrayText + "[r1>>5];");
    GEN("  t = (unsigned)t<<(r1&msk);");
    GEN("  if (t<0) ");
    if (!boolean_target(n)) {
        GEN("    " + n.ResultName + "[" + offset + "] = 1;");
        GEN("  else " + n.ResultName + "[" + offset + "]= 0;" + braces(closes));
        return;
    }
    GEN("  {j= (" + offset + ")>>5;");
    GEN("  " + n.ResultName + "[j] = " + n.ResultName + "[j]|(lfb>>((" + offset + ")&msk));" + braces(closes + 1));
}

// The single bit r1 of A into the result.
void single_bit(const NamingState& n)
{
    index_check("r1", n.LeftLenText);
    GEN("  t = " + n.LeftArrayText + "[r1>>5];");
    GEN("  t = (unsigned)t<<(r1&msk);");
    GEN("  if (t<0) " + n.ResultStoreText + " 1;");
    GEN("  else " + n.ResultStoreText + " 0;");
}

// The words of a packed result cleared, r0 bits of them.
void clear_words(const NamingState& n, int level_line)
{
    if (level_line == 0) {
        GEN("r1=(r0+31)>>5;");
        GENV(1, "r1");
        GEN(n.ResultStoreText + "0;");
        return;
    }
    GENV(1, "(r0+31)>>5");
    GEN("    " + n.ResultStoreText + "0;");
}

// ---- one-element A ---------------------------------------------------------

// The index in hand against a one-element axis: at most one element
// (the restriction), and its value the origin.
void one_element_axis(NamingState& n, IndexTables& t)
{
    const OperandInfo& x = n.ThirdOpInfo;
    const bool constant = x.IsConstant == 1;
    // An elided index takes the one element as it is.
    if (!constant && x.Number == 0 && x.Count != 1)
        return;
    if (x.Count != 1) {
        if (constant)
            ERROR("Compier restriction: no multi-index into one element vector.");
        t.IndexVectorCount = 0;
        IDXNAMES(n, t);
        GEN("  if (1!=  " + t.IndexLenText + ")");
        GEN("{printf(\"Restriction: no multi-index into 1 ele-vector at line " + num(GenLine) + ".\\n\");");
        GEN("  exit(99);}");
    }
    if (constant) {
        if (!tolerant_equal(ConstValue[x.Number], IndexOrigin))
            ERROR("Index error into one element vector at line " + num(GenLine) + ".");
        return;
    }
    // After the restriction the index has one element: its first.
    OperandInfo first = n.ThirdOpInfo;
    first.Count = 1;
    const OperandInfo kept = n.ThirdOpInfo;
    n.ThirdOpInfo = first;
    t.IndexVectorCount = 0;
    IDXNAMES(n, t);
    n.ThirdOpInfo = kept;
    GEN(" if (" + num(IndexOrigin) + "!=" + t.IndexNameText + ")");
    GENIDXE();
}

GenResult one_element_source(NamingState& n, IndexTables& t, const Call& c)
{
    for (int k = 0; k < std::max(n.LRANK, 1); ++k) {
        if (k > 0)
            next_index_operand(n);
        one_element_axis(n, t);
    }
    return plain_store(n, c);
}

// ---- vectors ---------------------------------------------------------------

GenResult single_element_of_vector(NamingState& n, const IndexTables& t, const Call& c)
{
    const std::string& R0 = t.IndexAxisText[0];
    if (boolean_source(n)) {
        GEN("  r1=" + R0 + ";");
        single_bit(n);
        return finish_single(n, c);
    }
    single_index_check(n, t, 0);
    GEN(n.ResultStoreText + source_array(n) + "[" + R0 + "];");
    return finish_single(n, c);
}

// The end of the loops: the label of the empty result, the binding.
GenResult end_of_loops(const IndexTables& t, const IndexValueState& v, const Call& c, bool bound)
{
    if (fixed_temp_or_program(c.T))
        return {.TARG = c.T};
    GENNOP(v.EndLabel);
    if (!bound)
        UPDATEAZ({static_cast<double>(t.IndexResultRank), -1, -1, -1});
    return {.TARG = c.T};
}

// A target of fixed size takes no shape lines, but it may be the array
// indexed: the elements are read from a copy made before the first one
// is written (or, for packed bits, before the words are cleared).
void protect_fixed_source(const Call& c)
{
    if (fixed_temp_or_program(c.T))
        CKCOLLISION();
}

void open_exit(IndexValueState& v)
{
    v.EndLabel = NEXTLB();
    GENEXIT(v.EndLabel);
}

// A source copied out of the scratch buffer that the result takes is
// checked against its own count, which the copy keeps: the buffer's
// count slot holds the result's.
void check_against_copied_count(const NamingState& n, IndexTables& t)
{
    const std::string& kept = n.CopiedOperands[1].CountText;
    if (!kept.empty())
        t.AxisLengthText[0] = kept;
}

GenResult vector_of_vector(NamingState& n, IndexTables& t, IndexValueState& v, const Call& c)
{
    const std::string& L0 = t.IndexLengthText[0];
    const std::string& V0 = t.IndexVectorText[0];
    const bool fix = fixed_temp_or_program(c.T);
    const bool index_array = n.ThirdOpInfo.Rank > 1;
    if (!fix || (boolean_source(n) && boolean_target(n)))
        GEN("  r0=" + L0 + ";");
    if (!fix) {
        if (index_array) {
            TRANSFAD(n, 'R');
            check_against_copied_count(n, t);
            n.TARG = c.T;
            n.LeftOpInfo = c.source;
            SETNAMES(n, 0, 2);
        } else {
            t.IndexResultRank = v.IndexResultAxisCount;
            UPDATEAD(n, {static_cast<double>(t.IndexResultRank), -1, -1, -1});
        }
        open_exit(v);
    }
    protect_fixed_source(c);
    const bool checked = !t.AxisUnchecked[0];
    if (!boolean_source(n)) {
        GENF(0, L0);
        const std::string element = n.ResultName + "[u0]=" + source_array(n) + "[" + V0 + "];";
        if (checked) {
            GEN("  {");
            vector_index_check(n, t, 0);
            GEN(element + "}");
        } else {
            GEN(element);
        }
        return end_of_loops(t, v, c, !fix && index_array);
    }
    if (boolean_target(n))
        clear_words(n, 0);
    GENF(0, L0);
    GEN("  {r1=" + V0 + ";");
    vector_index_check(n, t, 0);
    v.ResultOffsetText = "u0";
    bit_in_loop(n, "u0", v.IndexLoopCount);
    return end_of_loops(t, v, c, !fix && index_array);
}

// ---- arrays ------------------------------------------------------------------

// The result's count into r0 and the strides of its positions into tdl:
// tdl[s] the product of the lengths of the non-scalar indices after s
// (a one-element vector counts 1), checked.
void result_strides(const IndexTables& t, IndexValueState& v)
{
    const std::vector<int>& F = t.IndexUnitVectorFlags;
    const int R = static_cast<int>(F.size());
    const int loops = v.IndexLoopCount;
    const auto L = [&](int j) { return t.IndexLengthText[static_cast<size_t>(j)]; };
    v.StrideStepCounter = 0;
    if (R == 1) {
        GEN(F[0] == 1 ? "  r0=1;" : "  r0=" + L(0) + ";");
        return;
    }
    if (R == 2) {
        if (F[1] == 1)
            GEN("  tdl[0] = 1;");
        else
            GEN("  tdl[0] =" + L(F[0] == 1 ? 0 : 1) + ";");
    } else {
        GEN("  t=1;");
        int Z = 0;
        for (int i = 0; i <= R - 2; ++i, ++v.StrideStepCounter) {
            const int s = R - 2 - i;
            if (F[static_cast<size_t>(R - 1 - i)] == 1) {
                GEN("  t= tdl[" + num(s) + "] = t;");
                continue;
            }
            GENCOUNT("tdl[" + num(s) + "]", "t", L(loops - 1 - Z), "  t= ");
            ++Z;
        }
    }
    if (F[0] == 1)
        GEN("  r0= tdl[0];");
    else
        GENCOUNT("r0", "tdl[0]", L(0));
}

// A constant A whose elements are all one value: read without a subscript.
bool uniform_constant(const NamingState& n)
{
    const OperandInfo& a = n.LeftOpInfo;
    if (a.IsConstant != 1)
        return false;
    const int c = whole(a.Number + 1e-13);
    if (a.Type == TypeChar)
        return StrFlag[c];
    return ConstIsProgression[c] && ConstStep[c] == 0;
}

// Its one value.
std::string uniform_value(const NamingState& n)
{
    const int c = whole(n.LeftOpInfo.Number + 1e-13);
    return n.LeftOpInfo.Type == TypeChar ? HHVAL1(c) : CCVAL1(c);
}

GenResult array_value(NamingState& n, IndexTables& t, IndexValueState& s, const Call& c)
{
    GETDIMS(n.LeftOpInfo);
    s.IndexLoopCount = GETINDEX(n, t);
    s.SourceOffsetText.clear();
    s.ResultOffsetText.clear();
    single_offsets(n, t, s.SourceOffsetText);
    s.IndexResultAxisCount = static_cast<int>(t.IndexUnitVectorFlags.size());
    if (scalar_temp_or_program(c.T)) {
        if (boolean_source(n)) {
            GEN("  r1= n;");
            single_bit(n);
        } else {
            GEN(n.ResultStoreText + source_array(n) + "[n];");
        }
        return finish_single(n, c);
    }
    if (s.IndexResultAxisCount == 0)
        GEN("  r0=1;");
    else
        result_strides(t, s);
    const bool fix = fixed_temp_or_program(c.T);
    if (!fix) {
        UPDATEAD(n, {static_cast<double>(t.IndexResultRank), -1, -1, -1});
        open_exit(s);
    }
    protect_fixed_source(c);
    if (boolean_source(n))
        clear_words(n, 1);
    // The stride of each loop's own result position.
    std::vector<int> position;
    for (int i = 0; i < static_cast<int>(t.IndexUnitVectorFlags.size()); ++i)
        if (t.IndexUnitVectorFlags[static_cast<size_t>(i)] == 0)
            position.push_back(i);
    const int loops = s.IndexLoopCount;
    const bool last_checked = index_loops(n, t, loops, position, s.SourceOffsetText, s.ResultOffsetText);
    if (loops == 0) {
        s.ResultOffsetText = "0";
        if (s.SourceOffsetText.empty())
            s.SourceOffsetText = "0";
    }
    if (boolean_source(n)) {
        GEN("  {r1=" + s.SourceOffsetText + ";");
        if (last_checked)
            vector_index_check(n, t, loops - 1);
        bit_in_loop(n, s.ResultOffsetText, std::max(loops, 1));
        return end_of_loops(t, s, c, false);
    }
    if (last_checked) {
        GEN("  {");
        vector_index_check(n, t, loops - 1);
    }
    const std::string read = uniform_constant(n) ? uniform_value(n) : source_array(n) + "[" + s.SourceOffsetText + "]";
    GEN("  " + n.ResultName + "[" + s.ResultOffsetText + "] = " + read + ";" + braces(loops - 1 + (last_checked ? 1 : 0)));
    return end_of_loops(t, s, c, false);
}

}  // namespace

GenResult index_value_lines(const GenRequest& request, NamingState& n, IndexValueState& v)
{
    Call c;
    c.given = request.TARG;
    c.T = request.TARG;
    c.source = request.LeftOpInfo;
    c.source_ref = request.LeftOpRef;
    c.node = n.ExprNodes.empty() ? -1 : n.ExprNodes.back();
    GEN("/* INDEXV generates the following code */");
    IndexTables t;
    const int S = c.node >= 0 ? NodeShape[c.node] : -1;
    if (c.T >= FirstScalarTempVar && VSTOFMT[c.T] == StoreVectorDescriptor &&
        (S == ScalarShape || S == OneElementShape)) {
        c.T = GETTARG(S == OneElementShape ? 1 : 0, NodeType[c.node]);
        c.retargeted = true;
    }
    n.TARG = c.T;
    n.LeftOpInfo = c.source;
    SETNAMES(n, 1, 3);
    // No target yet (0): naming chose one.
    c.T = n.TARG;
    if (!c.retargeted)
        c.given = c.T;
    if (n.LRANK == 0) {
        if (request.Code != code(Prim::MonadicTake))
            StopLine();
        return plain_store(n, c);
    }
    // First takes the element at the origin; the walk hands it as the
    // constant row of that number, which holds the origin only for 0 and 1.
    const bool first = request.Code == code(Prim::MonadicTake);
    const bool first_elsewhere = first && IndexOrigin != 0 && IndexOrigin != 1;
    if (c.source.Count == 1)
        return first_elsewhere ? plain_store(n, c) : one_element_source(n, t, c);
    if (n.LRANK >= 2)
        return array_value(n, t, v, c);
    const int k = GETINDEX(n, t);
    if (first_elsewhere) {
        t.IndexAxisText[0] = index_row("0");
        t.AxisUnchecked[0] = t.AxisLength[0] > 0;
    }
    v.IndexLoopCount = v.IndexResultAxisCount = k;
    if (k == 0)
        return single_element_of_vector(n, t, c);
    v.ResultOffsetText = "u0";
    return vector_of_vector(n, t, v, c);
}

GenResult GENINDEXV(const GenRequest& request, NamingState& n)
{
    IndexValueState v;
    return index_value_lines(request, n, v);
}

}  // namespace kav
