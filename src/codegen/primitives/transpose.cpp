#include "codegen/primitives/transpose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/typeshape/shaperules/shaperules.h"
#include "base/command.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/compare_text.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "codegen/services/numbers.h"
#include "codegen/services/target_kind.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr const char* LengthError = "LENGTH ERROR IN TRANSPOSE";
constexpr const char* DiagonalRefused = "Only 1 1 .. 1&.A and 1 1 2&.A are supported now";

std::string io() { return num(IndexOrigin); }
// A length from the tables as an integer text.
std::string length_num(double x) { return num(static_cast<long long>(std::floor(x + 1e-13))); }

bool boolean_operand(const NamingState& n) { return n.RightOpTypes == TypeBool; }

// Stores the whole right operand into the target: a scalar or a vector
// unchanged, or the one element of a value of any rank.
void store_operand(NamingState& n, const GenRequest& request)
{
    const OperandRef& r = request.RightOpRef;
    GENSTORE(n, {n.TARG}, {r.ConstNumber, r.VarNumber, r.ElemType});
}

// x is a whole number, within the tolerance of a comparison with one.
bool whole_number(double x) { return std::fabs(x - std::round(x)) <= 1e-13 * std::max(1.0, std::fabs(x)); }

// ---- the nest ---------------------------------------------------------------

// The stride in the operand of the source axis of result axis k.
std::string source_stride(const TransposeWork& work, int k)
{
    if (work.PermIsConstant)
        return "dl[" + num(work.TransposePerm[static_cast<size_t>(k)]) + "]";
    return "dl[lo1[" + num(k) + "]-" + io() + "]";
}

// One loop per result axis; the offsets of the outer axes are computed
// once per level, the innermost statement adds them.
void loop_nest(NamingState& n, TransposeWork& work)
{
    const int r = n.RightOpInfo.Rank;
    work.LoopVarNo = 0;
    SETNAMES(n, 1, 1);
    GETDIMS(n.RightOpInfo);
    GETDIMPC(n, work);
    GETDIMSP(n);
    GEN("r0= " + n.RightLenText + ";");
    const NewValueShape shape{static_cast<double>(r), -1, -1, -1};
    UPDATEAD(n, shape);
    work.TargetOffsetText.clear();
    work.SourceOffsetText.clear();
    if (boolean_operand(n))
        CLEANSLATE(n);
    for (int k = 0; k <= r - 2; ++k) {
        work.LoopVarNo = k;
        const std::string K = num(k);
        GENF(k, cad_slot::work_length_text(k));
        GEN("{w" + K + "= u" + K + "*tdl[" + K + "];");
        GEN(" q" + K + "= u" + K + "*" + source_stride(work, k) + ";");
        work.TargetOffsetText += "w" + K + "+";
        work.SourceOffsetText += "q" + K + "+";
    }
    const std::string last = num(r - 1);
    GENF(r - 1, cad_slot::work_length_text(r - 1));
    work.TargetOffsetText += "u" + last;
    work.SourceOffsetText += "u" + last + "*" + source_stride(work, r - 1);
    if (boolean_operand(n)) {
        BINSERT0(n, work.TargetOffsetText, work.SourceOffsetText);
    } else {
        const std::string element = c8(n, n.RightOpInfo, "R" + work.SourceOffsetText);
        GEN("   " + n.ResultName + "[" + work.TargetOffsetText + "]= " + element + ";" +
            std::string(static_cast<size_t>(r - 1), '}'));
    }
    UPDATEAZ(shape);
}

// ---- the run-time permutation ------------------------------------------------

// A packed left is graded from an integer copy: the copy becomes the
// grade's right operand, in its request and in the record.
void grade_integer_copy(NamingState& n, GenRequest& grade)
{
    BOOL2INT(n, 'R');
    grade.RightOpInfo = n.RightOpInfo;
    grade.RightOpRef = {-1, static_cast<double>(n.RightOpInfo.Number), TypeInt};
    ExprListSaved& e = Expr.Saved;
    e.RightOpVar = n.RightOpInfo.Number;
    e.RightOpRef = grade.RightOpRef;
}

// The sorted left must read IO, IO+1, ..: exactly when it is a
// permutation.  Its element p1[u0]-IO is always in range.  `left` is
// the operand the grade was handed, named by it as its right operand.
void permutation_check(NamingState& n, int r, const OperandInfo& left)
{
    GENF(0, num(r));
    const std::string element = c8(n, left, "Rp1[u0]-" + io());
    if (left.Type == TypeReal)
        GEN("  if " + comparison_condition(code(Prim::NotEqual), element, "(u0+" + io() + ")", CompareMode::Tolerant));
    else
        GEN("  if (" + element + "!=u0+" + io() + ")");
    GENDE();
}

// The grade of the left argument in lo1, checked, for the nest to read.
void run_time_permutation(NamingState& n, TransposeWork& work, const GenRequest& request, int r)
{
    const std::string note = "/* In line " + num(GenLine) + " A&.B, non-const A is assumed to be a permutation. */";
    print_line80(note);
    GEN(note);
    SavedTARG = n.TARG;
    // The left argument is the grade's right operand, the first integer
    // array temporary its target.
    GenRequest grade = request.swapped().into(FirstTempVar).with_code(code(Prim::GradeUp));
    const LentOperands kept = lend_operands(grade, n);
    if (n.RightOpTypes == TypeBool)
        grade_integer_copy(n, grade);
    GEN("r0= " + num(request.LeftOpInfo.Count) + ";");
    INCHEAPP(n, 0, FirstTempVar);
    generate(Gen::PFGRADE, grade, n, -1);
    permutation_check(n, r, grade.RightOpInfo);
    n.LeftArrayText = "lo1";
    GEN("lo1= p1;");
    kept.put_back(n);
    work.PermIsConstant = false;
}

// ---- the roads ----------------------------------------------------------------

void monadic(NamingState& n, TransposeWork& work, const GenRequest& request)
{
    const int r = n.RightOpInfo.Rank;
    if (r - 1 < 1) {
        store_operand(n, request);
        return;
    }
    work.PermIsConstant = true;
    for (int k = r - 1; k >= 0; --k)
        work.TransposePerm.push_back(k);
    GENCOM("MONADIC TRANSPOSE");
    if (n.RightOpInfo.Count == 1) {
        store_operand(n, request);
        return;
    }
    loop_nest(n, work);
}

// L&.V: L must be the one value IO.
void vector_road(NamingState& n, const GenRequest& request)
{
    const OperandInfo& left = n.LeftOpInfo;
    if (left.Count != 1)
        ERROR(LengthError);
    if (left.IsConstant == 1) {
        if (!tolerant_equal(ConstValue[left.Number], IndexOrigin))
            ERROR(LengthError);
    } else {
        SETNAMES(n, 1, 0);
        const int type = n.LeftOpTypes;
        if (type == TypeReal) {
            GEN("  if " + comparison_condition(code(Prim::NotEqual), n.LeftElemText, io(), CompareMode::Tolerant));
        } else {
            // A bit held in a word is read from word 0.
            const std::string value =
                single_bit_in_word(left, type) ? word_bit_text(n.LeftArrayText + "[0]") : n.LeftElemText;
            GEN("  if (" + value + "!=" + io() + ")");
        }
        GENLE();
    }
    store_operand(n, request);
}

// The values of a constant L, each a whole number naming an axis.
std::vector<double> constant_axes(int c, int r)
{
    std::vector<double> values;
    if (!constant_values(c, values) || static_cast<int>(values.size()) != r)
        ERROR(LengthError);
    for (double& x : values) {
        if (!whole_number(x) || std::round(x) < IndexOrigin || std::round(x) > IndexOrigin + r - 1)
            ERROR(LengthError);
        x = std::round(x);
    }
    return values;
}

// The grade up of the left values (0-origin positions): the inverse
// permutation when they are distinct.
std::vector<int> grade_up(const std::vector<double>& v)
{
    std::vector<int> grade(v.size());
    a_grade(v.data(), TypeReal, grade.data(), 0, static_cast<int>(v.size()), 1);
    return grade;
}

// Some value of v (whole numbers) occurs twice: two neighbours in the
// order of the grade are equal.
bool repeats_an_axis(const std::vector<double>& v, const std::vector<int>& grade)
{
    for (size_t i = 1; i < grade.size(); ++i)
        if (v[static_cast<size_t>(grade[i])] == v[static_cast<size_t>(grade[i - 1])])
            return true;
    return false;
}

void dyadic(NamingState& n, TransposeWork& work, const GenRequest& request)
{
    const int r = n.RightOpInfo.Rank;
    if (r == 0)
        ERROR(LengthError);
    if (r == 1) {
        vector_road(n, request);
        return;
    }
    if (r != n.LeftOpInfo.Count)
        ERROR(LengthError);
    GENCOM("DYADIC TRANSPOSE");
    if (n.LeftOpInfo.IsConstant != 1) {
        run_time_permutation(n, work, request, r);
    } else {
        const std::vector<double> v = constant_axes(n.LeftOpInfo.Number, r);
        const std::vector<int> grade = grade_up(v);
        if (repeats_an_axis(v, grade)) {
            DIAGTRANSP(n, work, v);
            return;
        }
        work.PermIsConstant = true;
        work.TransposePerm = grade;
    }
    if (n.RightOpInfo.Count == 1) {
        store_operand(n, request);
        return;
    }
    loop_nest(n, work);
}

// ---- the diagonals ------------------------------------------------------------

// The left values name the full diagonal, or 1 1 2 on rank 3 (in origin
// 1); anything else stops.
void recognise_diagonal(TransposeWork& work, const std::vector<double>& left, int r)
{
    const double o = IndexOrigin;
    work.FullDiagonal = std::all_of(left.begin(), left.end(), [o](double x) { return tolerant_equal(x, o); });
    if (work.FullDiagonal)
        return;
    if (r == 3 && tolerant_equal(left[0], o) && tolerant_equal(left[1], o) && tolerant_equal(left[2], o + 1))
        return;
    ERROR(DiagonalRefused);
}

// The length texts: the lengths themselves when they are known, else
// the lines that set r8, n and j at run time.
void diagonal_lengths(const NamingState& n, TransposeWork& work, int r)
{
    const DimsSource src = dims_source(n, n.RightOpInfo);
    work.DiagLenText = "r8";
    work.SecondLenText = "n";
    work.ThirdLenText = "j";
    if (src.kind == DimsSource::Kind::Fixed) {
        const std::vector<double>& len = src.lengths;
        if (static_cast<int>(len.size()) < r)
            ERROR("INTERNAL ERROR: TRANSPOSE OF AN OPERAND WITHOUT ITS LENGTHS");
        const int covered = work.FullDiagonal ? r : 2;
        work.DiagLenText = real_text(*std::min_element(len.begin(), len.begin() + covered));
        work.SecondLenText = real_text(len[1]);
        if (!work.FullDiagonal)
            work.ThirdLenText = real_text(len[2]);
        return;
    }
    // The text of axis k's length and the separator after "r8= min(r8,".
    const std::string separator = src.kind == DimsSource::Kind::Buffer ? "r8," : "r8, ";
    auto axis = [&src](int k) {
        if (src.kind == DimsSource::Kind::Buffer)
            return cad_slot::buffer_length_text(src.number, k);
        return var_name(src.number) + ".dims[" + num(k) + "]";
    };
    GEN("n= " + axis(1) + ";");
    GEN("r8= min(" + axis(0) + "," + axis(1) + ");");
    if (work.FullDiagonal) {
        for (work.LoopVarNo = 2; work.LoopVarNo <= r - 1; ++work.LoopVarNo)
            GEN("r8= min(" + separator + axis(work.LoopVarNo) + ");");
    } else {
        GEN("j= " + axis(2) + ";");
    }
}

// A diagonal of one element held as a C scalar: the operand's element 0,
// which every diagonal starts with, once the count is seen to be 1.
void one_element_diagonal(const NamingState& n, bool known)
{
    if (!known) {
        GEN("  if (r0!=1)");
        GENLE();
    }
    std::string element = c8(n, n.RightOpInfo, "R0");
    if (boolean_operand(n))
        element = word_bit_text(element);
    GEN(n.ResultStoreText + element + ";");
}

}  // namespace

// ---- the entry and its services ----------------------------------------------

GenResult PFTRANSP(const GenRequest& request, NamingState& n)
{
    TransposeWork work;
    if (request.Code == Prim::DyadicTranspose)
        dyadic(n, work, request);
    else
        monadic(n, work, request);
    return {};
}

void GETDIMPC(NamingState& n, const TransposeWork& work)
{
    const OperandInfo& op = n.RightOpInfo;
    const int r = op.Rank;
    const DimsSource src = dims_source(n, op);
    auto cad = [](int k) { return cad_slot::work_length_text(k) + "= "; };
    // The index of the source axis of result axis k, less the origin for
    // a run-time permutation.
    auto axis = [&n, &work](int k) {
        if (work.PermIsConstant)
            return num(work.TransposePerm[static_cast<size_t>(k)]);
        return n.LeftArrayText + "[" + num(k) + "]-" + io();
    };
    switch (src.kind) {
    case DimsSource::Kind::Buffer: {
        const std::string base = num(cad_slot::buffer_length(src.number, 0));
        for (int k = 0; k < r; ++k)
            GEN(cad(k) + cad_slot::slot_text(axis(k) + "+" + base) + ";");
        return;
    }
    case DimsSource::Kind::Descriptor:
        for (int k = 0; k < r; ++k)
            GEN(cad(k) + var_name(src.number) + ".dims[" + axis(k) + "];");
        return;
    case DimsSource::Kind::Fixed:
        if (static_cast<int>(src.lengths.size()) < r)
            ERROR("INTERNAL ERROR: TRANSPOSE OF AN OPERAND WITHOUT ITS LENGTHS");
        if (work.PermIsConstant) {
            for (int k = 0; k < r; ++k)
                GEN(cad(k) + length_num(src.lengths[static_cast<size_t>(work.TransposePerm[static_cast<size_t>(k)])]) +
                    ";");
            return;
        }
        for (int k = 0; k < r; ++k)
            GEN("vdl[" + num(k) + "]= " + length_num(src.lengths[static_cast<size_t>(k)]) + ";");
        for (int k = 0; k < r; ++k)
            GEN(cad(k) + "vdl[lo1[" + num(k) + "]-" + io() + "];");
        return;
    }
}

void GETDIMSP(NamingState& n)
{
    const std::string A = num(n.RightOpInfo.Rank - 2);
    const std::string B = num(n.RRANK - 1);
    GEN("  tdl[" + B + "]= t = 1;");
    GENF(0, B);
    GEN("   t= tdl[" + A + "-u0]= t*cad[2+" + B + "-u0];");
}

namespace {

// The two insertions differ in two texts and in the braces they close.
void insert_bit(const NamingState& n, const std::string& target, const std::string& source, const char* assign,
                const char* store, const std::string& closing)
{
    const std::string word = c8(n, n.RightOpInfo, "Rr1>>5");
    GEN(" {r1= " + source + assign + "((unsigned)" + word + "<<(r1&msk))>>31;");
    GEN("  if (t) {i= " + target + ">>5;");
    GEN("  " + n.ResultName + store + n.ResultName + "[i]|(lfb>>(" + target + closing);
}

}  // namespace

void BINSERT0(NamingState& n, const std::string& target, const std::string& source)
{
    insert_bit(n, target, source, "; t =", "[i] = ",
               "&msk));" + std::string(static_cast<size_t>(std::max(n.RRANK + 1, 0)), '}'));
}

void BINSERT(NamingState& n, const std::string& target, const std::string& source)
{
    insert_bit(n, target, source, "; t= ", "[i]= ", "&msk));}}");
}

void DIAGTRANSP(NamingState& n, TransposeWork& work, const std::vector<double>& left)
{
    const int r = n.RightOpInfo.Rank;
    recognise_diagonal(work, left, r);
    if (n.RightOpInfo.Count == 1) {
        store_operand(n, request_in_hand(n));
        return;
    }
    SETNAMES(n, 1, 1);
    if (r >= 3)
        GETDIMS(n.RightOpInfo);
    diagonal_lengths(n, work, r);
    const std::string& D = work.DiagLenText;
    const std::string& T = work.ThirdLenText;
    if (!work.FullDiagonal) {
        GEN("cad[2]= " + D + ";");
        GEN("cad[3]= " + T + ";");
    }
    GEN("r0=" + D + (work.FullDiagonal ? "" : "*" + T) + ";");
    if (scalar_not_buffer(n.TARG)) {
        one_element_diagonal(n, D == "1");
        return;
    }
    const NewValueShape shape{n.TargetRank, -1, -1, -1};
    UPDATEAD(n, shape);
    if (boolean_operand(n))
        CLEANSLATE(n);
    if (work.FullDiagonal) {
        GENV(1, "r0");
        std::string source;
        if (r == 2) {
            source = "v1*" + work.SecondLenText + "+v1";
        } else {
            for (int k = 0; k <= r - 2; ++k)
                source += "v1*dl[" + num(k) + "]+";
            source += "v1";
        }
        if (boolean_operand(n))
            BINSERT(n, "v1", source);
        else
            GEN(n.ResultStoreText + c8(n, n.RightOpInfo, "R" + source) + ";");
    } else {
        GENV(1, D);
        GEN("  { u1= (v1*" + work.SecondLenText + "+v1)*" + T + ";");
        GEN("   v2= v1*" + T + ";");
        GENF(0, T);
        if (boolean_operand(n)) {
            BINSERT(n, "v2+u0", "u1+u0");
            GEN("    }");
        } else {
            GEN(n.ResultName + "[v2+u0]=" + c8(n, n.RightOpInfo, "Ru1+u0") + ";}");
        }
    }
    UPDATEAZ(shape);
}

}  // namespace kav
