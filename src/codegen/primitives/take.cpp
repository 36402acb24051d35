#include "codegen/primitives/take.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/numbers.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "codegen/services/target_kind.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The fill of the result: a blank for characters, 0 otherwise.
std::string fill_text(const NamingState& n) { return n.RightOpTypes == TypeChar ? "' '" : "0"; }

// The single count of L as an int: its one element, or element 0 of a
// left vector whose length is tested at run time.
std::string first_count(const NamingState& n, const TakeState& take)
{
    if (take.TakeLeftVar == 0 && !take.TakeCounts.empty())
        return c_number_text(take.TakeCounts[0]);
    if (n.LeftOpInfo.Count == 1)
        return single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
    return c8(n, n.LeftOpInfo, "L0");
}

// The count of axis k: a number for constant counts, else the element of
// the (integer) left operand.
std::string axis_count(const NamingState& n, const TakeState& take, int k)
{
    if (take.TakeLeftVar == 0)
        return c_number_text(take.TakeCounts[k]);
    if (n.LeftOpInfo.Count == 1)
        return first_count(n, take);
    return c8(n, n.LeftOpInfo, "L" + num(k));
}

// The letter of the runtime's take for the target and X: i, d, c for one
// type, m for integers into reals.  Any other pair is not compiled.
char call_letter(const NamingState& n)
{
    const int t = n.TargetTypes;
    const int x = n.RightOpTypes;
    if (t == x && t >= TypeInt && t <= TypeChar)
        return "midc"[t];
    if (t == TypeReal && x == TypeInt)
        return 'm';
    StopLine();
}

// A numeric progression constant has no array for a runtime call.
bool progression(const OperandInfo& x)
{
    return x.IsConstant == 1 && x.Type != TypeChar && ConstIsProgression[x.Number];
}

// ---- the counts --------------------------------------------------------

// Compile time: the counts fit the rank of X, or L is a vector of open
// length against an array X and its length is tested at run time (true).
bool counts_fit(const NamingState& n)
{
    const OperandInfo& l = n.LeftOpInfo;
    const OperandInfo& r = n.RightOpInfo;
    if (l.Count == r.Rank || r.Rank == 0)
        return false;
    if (l.Rank == 1 && r.Rank >= 1 && l.Count < 0)
        return true;
    ERROR("LENGTH ERROR IN TAKE");
}

// The run-time test of a left vector of open length: one count per axis
// of X.
void test_counts_per_axis(const NamingState& n)
{
    GEN(" if (" + n.LeftLenText + " != " + num(n.RightOpInfo.Rank) + ")");
    GENLE();
}

// Constant counts: the state, and the result's shape with its further
// lengths in fresh NCVTAIL slots; r0 gets the count.
NewValueShape constant_shape(const NamingState& n, TakeState& take, int c)
{
    take.TakeCounts = constant_values(c);
    take.TakeAbsCounts.clear();
    double count = 1;
    for (double v : take.TakeCounts) {
        take.TakeAbsCounts.push_back(std::fabs(v));
        count *= std::fabs(v);
    }
    if (count > IntCountLimit)
        ERROR("LENGTH ERROR IN TAKE");
    const std::vector<double>& a = take.TakeAbsCounts;
    const int k = static_cast<int>(a.size());
    double more = -1;
    if (k >= 2) {
        more = iNCX0(k - 1, 'Y');
        for (int j = 1; j < k; ++j)
            NCVTAIL[static_cast<int>(more) + j - 1] = a[j];
    }
    GEN("r0= " + real_text(count) + ";");
    return {static_cast<double>(n.LeftOpInfo.Count), count, k > 0 ? a[0] : 1, more};
}

// Counts known only at run time: |L| into r0, or each |L[k]| into
// cad[2+k] and their checked product into r0.
NewValueShape run_time_shape(const NamingState& n, const TakeState& take, int T, bool tested)
{
    // A tested left vector holds one count per axis of X.
    const int k = tested ? n.RightOpInfo.Rank : n.LeftOpInfo.Count;
    if (target_is_vector(n, T)) {
        if (k != 1 && !tested)
            ERROR("RANK ERROR");
        GEN("  r0=abs(" + first_count(n, take) + ");");
        return {1, -1, -1, -1};
    }
    if (k < 0 || !tolerant_equal(n.TargetRank, k))
        ERROR("RANK ERROR");
    GEN("  r0=1;");
    GENV(1, real_text(n.TargetRank));
    GEN("  {cad[2+v1] = abs(" + c8(n, n.LeftOpInfo, "Lv1") + ");");
    GENCOUNT("r0", "r0", "cad[2+v1]", "   ");
    GEN("  }");
    return {static_cast<double>(k), -1, -1, -1};
}

// ---- a plain scalar target ---------------------------------------------

// The flat index of the element an array X gives a take of one element:
// along each axis the last position for a negative count, the first
// otherwise.
std::string corner_of_array(NamingState& n, const std::vector<double>& counts)
{
    GETDIMC(n, n.RightOpInfo);
    std::string index = "0";
    for (std::size_t k = 0; k < counts.size() && k < DimText.size(); ++k) {
        if (counts[k] >= 0)
            continue;
        index += "+(" + DimText[k] + "-1)";
        for (std::size_t j = k + 1; j < counts.size() && j < DimText.size(); ++j)
            index += "*" + DimText[j];
    }
    return index;
}

// The one element a C scalar target takes: the first of X, the last for
// the constant count -1 (`count_row` the count's constant row, -1 for a
// count that is not a constant), the fill when X is empty.
void scalar_element(NamingState& n, int count_row)
{
    const OperandInfo& r = n.RightOpInfo;
    const std::string& store = n.ResultStoreText;
    if (r.Count == 1) {
        GEN(store + single_value(r, n.RightOpTypes, n.RightElemText) + ";");
        return;
    }
    if (r.Count == 0) {
        GEN(store + fill_text(n) + ";");
        return;
    }
    const int c = count_row;
    const bool last = c >= 0 && ConstValue[c] == -1;
    const std::string& m = n.RightLenText;
    const bool open = r.Count < 0;
    // No word of an empty X is read: the element lines are the else part.
    if (open)
        GEN("if (0==" + m + ") " + store + (n.RightOpTypes == TypeChar ? "' '" : " 0 ") + "; else {");
    if (c >= 0 && r.Rank >= 2) {
        const std::string p = "(" + corner_of_array(n, constant_values(c)) + ")";
        if (n.RightOpTypes == TypeBool)
            GEN(store + "(int)(((unsigned)" + n.RightArrayText + "[" + p + ">>5]<<(" + p + "&msk))>>31);");
        else
            GEN(store + c8(n, r, "R" + p) + ";");
    } else if (n.RightOpTypes == TypeBool) {
        if (last) {
            GEN("t= " + n.RightArrayText + "[(" + m + "-1)>>5];");
            GEN("tl= (" + m + "-1)&msk;");
            GEN("  if ( ((unsigned)t<<tl)>>31)");
        } else {
            GEN("  if (" + n.RightArrayText + "[0]<0)");
        }
        GEN(store + " 1;");
        GENE();
        GEN(store + " 0;");
    } else {
        GEN(store + c8(n, r, last ? "R" + m + "-1" : "R0") + ";");
    }
    if (open)
        GEN("}");
}

// ---- vectors -----------------------------------------------------------

// Copy and fill loops of a vector take of n elements; `sign` the sign of a
// constant count, 0 when it is tested at run time.  The length of X is
// never negative, but the C compiler cannot know that of an open length:
// every loop is bounded within 0 .. n itself, so that the index range of
// a fixed-size target is evident from the loop alone.
void element_loops(const NamingState& n, const TakeState& take, const std::string& count, int sign)
{
    const OperandInfo& r = n.RightOpInfo;
    const bool single = r.Count == 1;
    const std::string m = single ? "1" : n.RightLenText;
    const std::string x = single ? single_value(r, n.RightOpTypes, n.RightElemText) : n.RightElemText;
    const std::string& store = n.ResultStoreText;
    const std::string fill = fill_text(n);
    GEN("  r1= min(" + count + "," + m + ");");
    if (sign == 0)
        GEN("if (0<=" + first_count(n, take) + ") {");
    if (sign >= 0) {
        // The first r1 positions copied, the rest fill.
        GENV(1, "r1");
        GEN("  " + store + x + ";");
        GEN("  for (v1=max(0,r1); v1<" + count + "; v1++)");
        GEN("   " + store + fill + ";");
    }
    if (sign == 0)
        GEN("} else {");
    if (sign <= 0) {
        // The fill positions before X, n-m of them when X is shorter, then
        // the last elements of X.
        const std::string x_end = single ? x : c8(n, r, "R" + m + "-" + count + "+v1");
        GENV(1, "min(" + count + "," + count + "-" + m + ")");
        GEN("   " + store + fill + ";");
        GEN("  for (v1=max(0," + count + "-" + m + "); v1<" + count + "; v1++)");
        GEN("  " + store + x_end + ";");
    }
    if (sign == 0)
        GEN("}");
}

// A packed-boolean vector take: r0 bits into r1 words.
void boolean_vector(const NamingState& n, const TakeState& take, int sign)
{
    const OperandInfo& r = n.RightOpInfo;
    const std::string& res = n.ResultName;
    const std::string& store = n.ResultStoreText;
    GEN("r1=(r0+31)>>5;");
    if (r.Count == 1) {
        GENV(1, "r1");
        GEN(store + "0;");
        const bool constant = r.IsConstant == 1;
        if (constant && r.Number == FalseConst)
            return;
        // A take of 0 has no word to set.
        // Braced: the else parts below belong to the inner tests.
        if (constant && r.Number == TrueConst)
            GEN("if (r0>0) {");
        else
            GEN("if (r0>0 && " + single_value(r, n.RightOpTypes, n.RightElemText) + "!=0) {");
        GEN("if (" + first_count(n, take) + "<0)");
        GEN("if ((tl=r0&0x0000001f)==0)");
        GEN(res + "[r1-1]=1;");
        GENE();
        GEN(res + "[r1-1]=1u<<(32-tl);");
        GENE();
        GEN(res + "[0]=1u<<31;}");
        return;
    }
    const std::string& m = n.RightLenText;
    const std::string& src = n.RightArrayText;
    GEN("r2= min(r1,(" + m + "+31)>>5);");
    GEN("s0= " + m + "-r0;");
    if (sign == 0)
        GEN("if (0<=" + first_count(n, take) + ") {");
    if (sign >= 0) {
        GENV(1, "r2");
        GEN(store + n.RightElemText + ";");
        GEN("for (v1=max(0,r2); v1<r1; v1++)");
        GEN(store + "0;");
        GEN("if (s0 > 0) if ((tl=r0&msk)!=0)  {");
        GEN("  wa =(unsigned)" + src + "[r1-1]>>(32-tl);");
        GEN(res + "[r1-1]= wa <<(32-tl);}");
    }
    if (sign == 0)
        GEN("  } else {");
    if (sign <= 0) {
        // The words of fill bits, never more than the r1 of the result:
        // bounded by r1 as well, as the element loops are.
        GEN("  if (s0<0) {l0= -s0;");
        GENV(1, "min(r1,(31-s0)>>5)");
        GEN(store + "0;}");
        GEN("  else l0= 0; m0= r0;");
        GEN("  qw= l0>>5; qi= l0&msk;");
        GEN("  sw= l0+s0>>5; si= l0+s0&msk;");
        GEN("  bitsmov1(" + res + ", " + src + ", sw, si, m0-l0);");
    }
    GEN(sign == 0 ? " }" : " ");
}

// A scalar X with two or more counts of mixed signs, or counts known only
// at run time: the result is fill but for X at its corner, the last
// position along each axis with a negative count.
void scalar_at_corner(NamingState& n, const TakeState& take)
{
    const std::string& res = n.ResultName;
    const bool packed = n.TargetTypes == TypeBool;
    if (packed) {
        CLEANSLATE(n);
    } else {
        GENV(1, "r0");
        GEN(n.ResultStoreText + fill_text(n) + ";");
    }
    if (take.TakeLeftVar == 0) {
        double corner = 0, stride = 1;
        for (int k = static_cast<int>(take.TakeCounts.size()) - 1; k >= 0; --k) {
            if (take.TakeCounts[k] < 0)
                corner += stride * (take.TakeAbsCounts[k] - 1);
            stride *= take.TakeAbsCounts[k];
        }
        GEN("  r1=" + real_text(corner) + ";");
    } else {
        GEN("  r1=0;");
        GENV(1, num(n.LeftOpInfo.Count));
        GEN("  r1= r1*cad[2+v1]+(" + c8(n, n.LeftOpInfo, "Lv1") + "<0 ? cad[2+v1]-1 : 0);");
    }
    const std::string x = single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
    if (packed)
        GEN("  if (r0>0 && " + x + "!=0) " + res + "[r1>>5] |= lfb>>(r1&msk);");
    else
        GEN("  if (r0>0) " + res + "[r1] = " + x + ";");
}

// Whether the constant counts all have one sign: their sign (1 for 0 or
// more), 0 when they are mixed.
int common_sign(const TakeState& take)
{
    bool negative = false, positive = false;
    for (double v : take.TakeCounts)
        (v < 0 ? negative : positive) = true;
    if (negative && positive)
        return 0;
    return negative ? -1 : 1;
}

// The element lines after UPDATEAD: the array take, a scalar X at its
// corner, packed words, the runtime's take<t>, or the loops.
void move_elements(NamingState& n, TakeState& take, const std::string& count, int sign, bool corner)
{
    if (n.RRANK > 1)
        MDTAKE(n, take, n.RightOpInfo);
    else if (corner)
        scalar_at_corner(n, take);
    else if (n.TargetTypes == TypeBool)
        boolean_vector(n, take, sign);
    else if (n.RightOpInfo.Count != 1 && take.TakeLeftVar == 1 && !progression(n.RightOpInfo))
        GEN(std::string("take") + call_letter(n) + "(" + n.ResultName + ", " + n.RightArrayText + ", r0, " +
            n.RightLenText + ", " + first_count(n, take) + ");");
    else
        element_loops(n, take, count, sign);
}

// ---- array take: the texts of one axis ---------------------------------

std::string abs_count(const TakeState& take, int k) { return num(static_cast<long long>(take.TakeAbsCounts[k])); }
// The result length of axis k: a number into a fixed-size target.
std::string result_length(const TakeState& take, int k)
{
    return take.TakeTargetFixed ? abs_count(take, k) : cad_slot::work_length_text(k);
}
std::string take_fill(const TakeState& take) { return take.TakeCharSource ? "' '" : " 0 "; }

void fill_statement(const NamingState& n, const TakeState& take)
{
    GEN(n.ResultName + "[" + TargetIndexText + "]=" + take_fill(take) + ";");
}
void row_offset(int k) { GEN("  { q" + num(k) + "= tdl[" + num(k) + "]*u" + num(k) + ";"); }

}  // namespace

std::vector<double> constant_values(int c)
{
    const int n = real_to_int(ConstLength[c]);
    std::vector<double> values;
    if (n <= 0)
        return values;
    values.push_back(ConstValue[c]);
    const int more = real_to_int(ConstStep[c]);
    for (int j = 1; j < n; ++j)
        values.push_back(ConstIsProgression[c] ? ConstValue[c] + j * ConstStep[c] : NCVTAIL[more + j - 1]);
    return values;
}

std::string source_element(const NamingState& n, const OperandInfo& source, const std::string& index)
{
    if (source.Count == 1)
        return single_value(source, n.RightOpTypes, n.RightElemText);
    return c8(n, source, "R" + index);
}

void word_of_single_bit(NamingState& n)
{
    const OperandInfo& r = n.RightOpInfo;
    if (r.Count != 1 || n.RightOpTypes != TypeBool || single_bit_in_word(r, n.RightOpTypes))
        return;
    GEN("  t= (int)((unsigned)(" + at_first(n.RightElemText) + ")<<31);");
    n.RightArrayText = "&t";
}

GenResult PFTAKE(const GenRequest& request, NamingState& n)
{
    GENCOM("PFTAKE");
    TakeState take;
    take.TakeLeftVar = request.LeftOpInfo.IsConstant != 1 ? 1 : 0;
    const int c = real_to_int(request.LeftOpRef.ConstNumber);
    if (c >= 0)
        take.TakeLeftVar = 0;
    SETNAMES(n, 1, 0);
    // Counts are read as integers, not as words of bits.
    if (c < 0 && n.LeftOpTypes == TypeBool && n.LeftOpInfo.Count != 1) {
        // The conversion's store names its own target: the rank is the
        // result's, taken before.
        const double rank = n.TargetRank;
        integer_copies(n, 'L');
        n.TargetRank = rank;
    }
    const bool tested = counts_fit(n);
    if (tested)
        test_counts_per_axis(n);
    const int T = n.TARG;
    if (scalar_not_buffer(T)) {
        scalar_element(n, c);
        return {};
    }
    take.TakeTargetFixed = fixed_not_buffer(T);
    const NewValueShape shape = c >= 0 ? constant_shape(n, take, c) : run_time_shape(n, take, T, tested);
    UPDATEAD(n, shape);
    const std::string count = c >= 0 ? real_text(shape.Count) : "r0";
    const int sign = c >= 0 ? common_sign(take) : 0;
    const bool corner = n.RightOpInfo.Rank == 0 && n.LeftOpInfo.Count >= 2 && (sign == 0 || c < 0);
    // Constant counts with a 0 have no element to write.  (The dead nest
    // would index the one-element array that declares an empty fixed-size
    // result, which the C compiler refuses.)
    if (c < 0 || shape.Count != 0)
        move_elements(n, take, count, sign, corner);
    // The array nest gives GENT its lower bound back as it is.
    assert(take.TakeLowerAsIs == 1);
    if (take.TakeTargetFixed)
        return {};
    return {.GenReturn = UPDATEAZ(shape).front()};
}

// ---- array take ------------------------------------------------------------

void MDTAKE(NamingState& n, TakeState& take, const OperandInfo& source)
{
    take.TakeSourceInfo = source;
    GETDIMS(source);
    GETDIMC(n, source);
    const int R = n.RRANK;
    take.TakeRank = R;
    GEN("  tdl[" + num(R - 1) + "] = t = 1;");
    const bool packed = n.TargetTypes == TypeBool;
    TargetIndexText.clear();
    SourceIndexText.clear();
    for (int k = 0; k < R - 1; ++k) {
        TargetIndexText += "q" + num(k) + "+";
        SourceIndexText += "w" + num(k) + "+";
    }
    TargetIndexText += "u" + num(R - 1);
    SourceIndexText += "u" + num(R - 1);
    if (packed) {
        TargetIndexText.resize(TargetIndexText.size() - 3);
        SourceIndexText.resize(SourceIndexText.size() - 3);
    }
    take.TakeLowerAsIs = 1;
    take.TakeCharSource = n.RightOpTypes == TypeChar;
    for (int k = R - 2; k >= 0; --k)
        GEN(" t= tdl[" + num(k) + "] = t*" + result_length(take, k + 1) + ";");
    for (int k = 0; k < R; ++k)
        GEN(" s" + num(k) + "= " + DimText[k] + "-" + result_length(take, k) + ";");
    if (packed) {
        for (int k = 0; k < R; ++k) {
            GEN(" l" + num(k) + "= 0;");
            GEN(" m" + num(k) + "= " + result_length(take, k) + ";");
        }
        for (int k = 0; k < R; ++k) {
            const std::string s = "s" + num(k);
            GEN("if (" + axis_count(n, take, k) + "<0) {if (" + s + "<0) l" + num(k) + "= -" + s + ";}");
            GEN("   else {if (" + s + "<0) m" + num(k) + "= " + DimText[k] + "; " + s + "= 0;}");
        }
        GEN("    qw= qi= 0;");
        CLEANSLATE(n);
        word_of_single_bit(n);
        PRINTDIMB(n, take, 0);
        return;
    }
    if (take.TakeLeftVar == 1 && R == 2 && source.Count != 1 && !progression(source)) {
        auto bare = [](std::string s) {
            std::erase(s, ' ');
            return s;
        };
        GEN(std::string("tak2") + call_letter(n) + "(" + n.ResultName + "," + n.LeftArrayText + "," +
            n.RightArrayText + "," + bare(DimText[0]) + "," + bare(DimText[1]) + ",s0,s1,cad,tdl,dl);");
        return;
    }
    PRINTDIM(n, take, 1, 0);
}

void PRINTDIM(const NamingState& n, TakeState& take, int mode, int K)
{
    const int R = n.RRANK;
    const bool inner = K == R - 1;
    const std::string k = num(K);
    const std::string& d = DimText[K];
    const std::string len = result_length(take, K);
    if (mode == 0) {
        GENF(K, len);
        if (inner) {
            fill_statement(n, take);
            return;
        }
        row_offset(K);
        PRINTDIM(n, take, 0, K + 1);
        GEN("  }");
        return;
    }
    const bool run_time = take.TakeLeftVar == 1;
    // As in the vector loops, each bound stays within 0 .. the result
    // length, though the length of X is never negative.
    std::string fill_bound = "min(" + len + "," + len + "-" + d + ")";
    if (run_time)
        GEN("if (" + axis_count(n, take, K) + ">=0) {");
    if (run_time || take.TakeCounts[K] >= 0) {
        // Copied rows, then the fill rows past the end of X.
        GENF(K, "min(" + d + ", " + len + ")");
        if (inner) {
            GEN(n.ResultName + "[" + TargetIndexText + "]= " + source_element(n, take.TakeSourceInfo, SourceIndexText) + ";");
        } else {
            row_offset(K);
            GEN("    w" + k + "= dl[" + k + "]*u" + k + ";");
            PRINTDIM(n, take, 1, K + 1);
            GEN("  }");
        }
        GENT(take, K, d, len);
        row_offset(K);
        if (inner)
            fill_statement(n, take);
        else
            PRINTDIM(n, take, 0, K + 1);
        GEN("  }");
        if (!run_time)
            return;
        GEN("  } else {");
    } else {
        fill_bound = "min(" + abs_count(take, K) + "," + abs_count(take, K) + "-" + d + ")";
    }
    // Fill rows before the start of X, then the copied rows.
    GENF(K, fill_bound);
    if (inner) {
        fill_statement(n, take);
    } else {
        row_offset(K);
        PRINTDIM(n, take, 0, K + 1);
        GEN("  }");
    }
    take.TakeLowerAsIs = 0;
    GENT(take, K, d, len);
    take.TakeLowerAsIs = 1;
    const std::string close = run_time ? "}" : "";
    if (inner) {
        GEN(n.ResultName + "[" + TargetIndexText + "]= " +
            source_element(n, take.TakeSourceInfo, SourceIndexText + "+s" + k) + ";" + close);
        return;
    }
    row_offset(K);
    GEN("    w" + k + "= dl[" + k + "]*(u" + k + "+s" + k + ");");
    PRINTDIM(n, take, 1, K + 1);
    GEN("  }" + close);
}

void GENT(const TakeState& take, int axis, const std::string& lower, const std::string& upper)
{
    const std::string u = "u" + num(axis);
    const std::string from = "max(0," + (take.TakeLowerAsIs == 0 ? upper + "-" + lower : lower) + ")";
    GEN("  for (" + u + "=" + from + "; " + u + "<" + upper + "; " + u + "++)");
}

void PRINTDIMB(const NamingState& n, const TakeState& take, int K)
{
    const std::string k = num(K);
    if (K < take.TakeRank - 1) {
        GENt(K, "l" + k + "m" + k);
        row_offset(K);
        GEN("    w" + k + "= dl[" + k + "]*(u" + k + "+s" + k + ");");
        PRINTDIMB(n, take, K + 1);
        GEN("  }");
        return;
    }
    const std::string j = num(take.TakeRank - 1);
    const std::string& q = TargetIndexText;
    const std::string& w = SourceIndexText;
    const std::string lead_q = q.empty() ? "" : q + "+";
    const std::string lead_w = w.empty() ? "" : w + "+";
    GEN("    qw= " + lead_q + "l" + j + ">> 5;");
    GEN("    qi= " + lead_q + "l" + j + "& msk;");
    GEN("    sw= " + lead_w + "s" + k + "+l" + j + ">> 5;");
    GEN("    si= " + lead_w + "s" + k + "+l" + j + "& msk;");
    GEN("  bitsmov1(" + n.ResultName + ", " + n.RightArrayText + ", sw, si, (m" + j + "-l" + j + "));");
}

void GENt(int axis, const std::string& bounds)
{
    const std::size_t i = std::min(bounds.find('m'), bounds.size());
    const std::string u = "u" + num(axis);
    GEN("  for (" + u + "=" + bounds.substr(0, i) + "; " + u + "<" + bounds.substr(i) + "; " + u + "++)");
}

}  // namespace kav
