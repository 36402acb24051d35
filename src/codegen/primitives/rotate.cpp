/*
 * Writes the C lines that shift an array cyclically along one axis, by a single count or by one
 * count for each line along that axis. PFROTATE is the entry: it stores a one-element value as it
 * is, handles vectors and matrices itself and hands higher ranks to MDROTATE, which chooses
 * last_axis_rows or MDROTATE0. Both roads keep one order: counts checked, result shaped by
 * TRANSFAD, r0 supplied, the jump for an empty value, the moves, the exit label. The moves rest on
 * one split: a count of 2 on a line of 5 moves the last 3 units to the front, then the first 2
 * behind them. RotateState carries the unit size, strides, offset texts and exit label between the
 * steps.
 */
#include "codegen/primitives/rotate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/bookkeeping.h"
#include "codegen/collisions.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/naming.h"
#include "codegen/services/axis_lengths.h"
#include "codegen/services/numbers.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int HandedOn = 1;  // PFROTATE's code when it gave the target no shape itself

// The code with an explicit last axis read as the plain rotate.
int rotate_code(int code, int R)
{
    // Explicit axis codes start at axis 1, so for rank 3 the code RotateAxis1+1 names axis 2,
    // which is R-1, and becomes the plain rotate. Axis 0 has no code in this range; RotateFirst
    // stands for it.
    if (is_rotate_axis(code) && code - kav::code(Prim::RotateAxis1) + 1 == R - 1)
        return kav::code(Prim::Rotate);
    return code;
}

void stop_counts_not_integer() { ERROR("Left argument for dyadic $ must be boolean or integer"); }

[[noreturn]] void stop_case_not_implemented(const NamingState& n)
{
    ERROR("Case not implemented, LRANK=" + num(n.LRANK) + " RRANK=" + num(n.RRANK));
}

// The one count: a boolean held in a word is read as its bit.
std::string single_count(const NamingState& n)
{
    return single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
}

// "1481" by X's type.
void element_size(const NamingState& n, RotateState& s)
{
    // Type 0, packed booleans, gets size 1 because its units are bits, while for characters the 1
    // is a byte. The moves therefore use the same split arithmetic for both and differ only in how
    // they copy. The text goes into generated lines, the number into products worked out at
    // compile time; the two must agree.
    const int t = std::clamp(n.RightOpTypes, 0, 3);
    s.ElemSizeText = std::string(1, "1481"[t]);
    s.ElemSize = "\1\4\10\1"[t];
}

// The size factor of a byte count: "4*", nothing for single units.
std::string size_factor(const RotateState& s) { return s.ElemSizeText == "1" ? "" : s.ElemSizeText + "*"; }

// The move of `count` bits from the source cursor sw, si to the result's.
std::string bit_move(const NamingState& n, const std::string& lead, const std::string& count)
{
    // The result's position is not an argument: the callers set qw and qi to 0 once before the
    // first move and do not touch them between moves, so successive moves must be written in
    // result order.
    return lead + "bitsmov1(" + n.ResultName + ", " + n.RightArrayText + ", sw, si, " + count + ");";
}

// The count r0 where TRANSFAD writes none: a fixed-size target, and a
// vector of known count in a scratch buffer.  The clearing of packed
// words, the jump past the moves and the row splits read it.
void missing_count_line(NamingState& n)
{
    // Two cases get a line: a scratch buffer taking a vector of known count, and a fixed-size
    // array. Other targets return here because TRANSFAD has already written their count.
    const bool known_in_buffer = is_scratch_buffer(n.TARG) && n.RightOpInfo.Count >= 0 && n.RightOpInfo.Rank <= 1;
    if (!known_in_buffer && (is_scratch_buffer(n.TARG) || VSTOFMT[n.TARG] != StoreFixedArray))
        return;
    // The first argument tells a known count (1) from the number of the variable whose count is
    // read at run time (0).
    if (n.RightOpInfo.Count >= 0)
        GEN0(n, 1, n.RightOpInfo.Count);
    else
        GEN0(n, 0, n.RightOpInfo.Number);
}

// The jump past the moves of a value that may be empty.
void empty_exit(const NamingState& n, RotateState& s)
{
    // The label is drawn even when no jump is written, since the callers place it unconditionally
    // at the end. The jump has to precede the moves: they take remainders by an axis length, which
    // is 0 for some empty values. A negative Count means unknown, so it gets the jump too.
    s.ExitLabel = NEXTLB();
    if (n.RightOpInfo.Count <= 0)
        GENEXIT(s.ExitLabel);
}

// ---- vectors and matrices --------------------------------------------

// q1 and q2: the vector's length, or the matrix's two lengths.
void shape_lines(const NamingState& n, bool first_axis)
{
    // A packed vector is treated as a matrix of one row, whose row length the bit moves read from
    // q2.
    if (n.RRANK < 2) {
        GEN("   q1 = " + n.RightLenText + ";");
        if (n.RightOpTypes == TypeBool)
            GEN("   q2 = q1;");
        return;
    }
    // Only the first-axis block moves need the total r0, from which they subtract one block to get
    // the other. It comes from the descriptor or from the known length.
    const AxisLengths lengths = axis_lengths(n, n.RightOpInfo);
    if (first_axis && lengths.where == AxisLengths::Where::Descriptor)
        GEN("   r0 = " + var_name(lengths.number) + ".reall;");
    else if (first_axis && lengths.known())
        GEN("   r0 = " + n.RightLenText + ";");
    GEN("   q1 = " + lengths.texts[0] + ";");
    GEN("   q2 = " + lengths.texts[1] + ";");
}

// The split of a row of w0 units by count C: the first w1 go to the end.
void row_split(const RotateState& s, const std::string& C)
{
    // Five integers give w0 = 20 bytes. Count 2 gives w1 = 8 and w2 = 12; count -2 gives w2 = 8
    // and w1 = 12. The two always add up to w0, so the pair of moves fills the row exactly.
    // Widening to long long comes before the product and the negation, so a large count does not
    // overflow there. w0 must not be 0.
    const std::string& S = s.ElemSizeText;
    GEN("     if (" + C + " >= 0) {");
    GEN("       w1 = ((long long)" + C + "*" + S + ")%w0;");
    GEN("       w2 = w0 - w1;");
    GEN("     } else {");
    GEN("       w2 = (-(long long)" + C + "*" + S + ")%w0;");
    GEN("       w1 = w0 - w2;");
    GEN("     }");
}

void last_axis_moves(const NamingState& n, const RotateState& s)
{
    const bool matrix = n.RRANK == 2;
    const std::string& S = s.ElemSizeText;
    // With a count vector, row v1 takes count v1, so the split has to stand inside the row loop.
    const std::string C = s.LeftIsSingle != 0 ? single_count(n) : c8(n, n.LeftOpInfo, "Lv1");
    GEN(std::string("   w0 = ") + (matrix ? "q2*" : "q1*") + S + ";");
    const std::string cursors[] = {"   pTarg = (char *)" + n.ResultName + ";",
                                   "   pSrc = (char *)" + operand_array(n.RightOpInfo, n.RightArrayText) + ";"};
    if (n.RightOpTypes != TypeBool) {
        GEN(cursors[0]);
        GEN(cursors[1]);
        if (matrix)
            GEN("   for (v1=0; v1<q1; v1++) {");
        row_split(s, C);
        GEN("      memcpy(pTarg, (pSrc+w1), w2);");
        GEN("      memcpy((pTarg+w2), pSrc, w1);");
        if (matrix) {
            GEN("      pTarg += w0;");
            GEN("      pSrc += w0;");
            GEN("     }");
        }
        return;
    }
    // Starts one row before the data, as each pass adds q2 before it uses v3: the first row begins
    // at bit 0.
    GEN("  v3= -q2;");
    if (matrix) {
        GEN("   for (v1=0; v1<q1; v1++) {");
    } else {
        // One pass, so that the closing brace written below serves the vector and the matrix
        // alike.
        GEN("   for (v1=0; v1<1; v1++) {");
        GEN(cursors[0]);
        GEN(cursors[1]);
    }
    row_split(s, C);
    GEN("  v3+= q2;");
    // In C, + binds tighter than >> and &, so these read as (v3+w1)>>5, the word, and (v3+w1)&msk,
    // the bit in it. The tail of the row goes first, then its first w1 bits.
    GEN("  sw= v3+w1>>5; si= v3+w1&msk;");
    GEN(bit_move(n, "  ", "w2"));
    GEN("  sw= v3>>5; si= v3&msk;");
    GEN(bit_move(n, "  ", "w1"));
    GEN("  }");
}

// Along the first axis by one count: whole rows in two blocks.
void first_axis_blocks(const NamingState& n, const RotateState& s)
{
    const std::string C = single_count(n);
    const std::string& S = s.ElemSizeText;
    // For a 3 by 4 integer matrix, count 1 gives w1 = 1*4*4 = 16 bytes and w2 = 12*4-16 = 32: row
    // 0 goes behind rows 1 and 2. Count -1 gives w2 = 16 and w1 = 32. The remainder is taken by
    // the number of rows before scaling, so the split falls on a row boundary.
    const std::string positive[] = {"    w1 = (" + C + "%q1) *" + S + "*q2;", "     w2 = r0 * " + S + " - w1;"};
    const std::string negative[] = {"     w2 = ((-(long long)" + C + ")%q1) *" + S + "*q2;",
                                    "     w1 = r0 * " + S + " - w2;"};
    // The sign of a constant count is known now, so only the matching pair of lines is written; a
    // variable count gets both behind a run-time test.
    if (n.LeftOpInfo.IsConstant == 1) {
        for (const std::string& line : ConstValue[n.LeftOpInfo.Number] >= 0 ? positive : negative)
            GEN(line);
    } else {
        GEN("  if (" + C + " >= 0) {");
        GEN(positive[0]);
        GEN(positive[1]);
        GEN("   } else {");
        GEN(negative[0]);
        GEN(negative[1]);
        GEN("   }");
    }
    if (n.RightOpTypes != TypeBool) {
        GEN("   pTarg = (char *)" + n.ResultName + ";");
        GEN("   pSrc = (char *)" + operand_array(n.RightOpInfo, n.RightArrayText) + ";");
        GEN("   memcpy(pTarg, (pSrc+w1), w2);");
        GEN("   memcpy((pTarg+w2), pSrc, w1);");
        return;
    }
    GEN("   for (v1=0; v1<1; v1++) {");
    GEN("   sw= w1>>5;");
    GEN("   si= w1&msk;");
    GEN(bit_move(n, "  ", "w2"));
    GEN("  sw= si= 0;");
    GEN(bit_move(n, "  ", "w1"));
    GEN("  }");
}

// Along the first axis by a count vector: column j by count j.
void first_axis_columns(const NamingState& n)
{
    // The suffix is m when target and operand types differ. Booleans and integers share the suffix
    // i, so only that routine gets the extra flag, 0 for packed bits and 1 for integers; the
    // argument lists differ accordingly.
    const char suffix = n.TargetTypes == n.RightOpTypes ? "iidc"[std::clamp(n.RightOpTypes, 0, 3)] : 'm';
    std::string flag;
    if (suffix == 'i')
        flag = n.RightOpTypes == TypeBool ? "0, " : "1, ";
    GEN("rotatfx" + std::string(1, suffix) + "(" + n.ResultName + ", " +
        operand_array(n.LeftOpInfo, n.LeftArrayText) + ", " + operand_array(n.RightOpInfo, n.RightArrayText) + ", " +
        flag + "q1, q2);");
}

// ---- arrays --------------------------------------------------------

// The strides of X and of the counts, known at compile time.
void known_strides(RotateState& s)
{
    // Lengths 2 3 4 give X the strides 12 4 1. Rotating along axis 1, the counts have lengths 2 4
    // and strides 4 1; a 0 is inserted at the rotated axis to give 4 0 1, so that both lists are
    // indexed by X's axis numbers.
    const int R = static_cast<int>(s.RightKnownDims.size());
    s.RightKnownStrides.assign(R, 1);
    for (int i = R - 2; i >= 0; --i)
        s.RightKnownStrides[i] = s.RightKnownStrides[i + 1] * s.RightKnownDims[i + 1];
    std::vector<double> D(s.RightKnownDims);
    D.erase(D.begin() + s.RotateAxis);
    std::vector<double> left(D.size(), 1);
    for (int i = static_cast<int>(D.size()) - 2; i >= 0; --i)
        left[i] = left[i + 1] * D[i + 1];
    s.LeftKnownStrides = left;
    s.LeftKnownStrides.insert(s.LeftKnownStrides.begin() + s.RotateAxis, 0.0);
}

// The strides of X in dl and of the counts in vdl, at run time.
void run_time_strides(NamingState& n, const RotateState& s)
{
    GETDIMS(n.RightOpInfo);
    GETDIMC(n, n.RightOpInfo);
    if (s.LeftIsSingle != 0)
        return;
    // Axes after the rotated one keep X's stride, and those before it lose the rotated length as a
    // factor. For lengths 2 3 4 along axis 1, dl is 12 4 1 and vdl becomes 12/3 = 4, 4, 1; the
    // entry at the rotated axis is not used. The division relies on the jump for empty values
    // having been written earlier.
    GENFL(s.RotateAxis, n.RRANK);
    GEN("  vdl[u0]= dl[u0];");
    if (s.RotateAxis > 0) {
        GENFL(0, s.RotateAxis);
        GEN("  vdl[u0]= dl[u0]/" + DimText[s.RotateAxis] + ";");
    }
}

std::string right_stride(const RotateState& s, int k)
{
    return s.RightDimsKnown ? length_digits(s.RightKnownStrides[k]) : "dl[" + num(k) + "]";
}

// Tests the lengths of X, not of the counts, because known_strides derives both stride lists from
// X's lengths.
std::string left_stride(const RotateState& s, int k)
{
    return s.RightDimsKnown ? length_digits(s.LeftKnownStrides[k]) : "vdl[" + num(k) + "]";
}

// Along the last axis: a loop over every leading axis, each row moved in
// two blocks by its count.
void last_axis_rows(NamingState& n, RotateState& s)
{
    const int r = n.RRANK;
    const bool packed = n.RightOpTypes == TypeBool;
    if (!packed) {
        GEN("   pTarg= (char *) " + n.ResultName + "; pSrc= (char *) " + operand_array(n.RightOpInfo, n.RightArrayText) + ";");
        GEN("   r8= " + s.ElemSizeText + "*" + DimText[r - 1] + ";");
    } else {
        CLEANSLATE(n);
        GEN("   qw= qi= 0;");
        // r8 is the row length in bits, and v3 starts one row early because it is advanced at the
        // top of each pass.
        GEN("   r8= " + DimText[r - 1] + "; v3= -r8;");
    }
    for (int k = 0; k < r - 1; ++k) {
        GENF(k, DimText[k]);
        s.RightOffsetText += "w" + num(k) + "+";
        GEN("{w" + num(k) + "= u" + num(k) + "*" + right_stride(s, k) + ";");
        // The last leading axis has stride 1 among the counts, so its index is added directly
        // below. Leaving here also keeps its q variable free to hold the count itself.
        if (k + 1 == r - 1)
            break;
        if (s.LeftIsSingle == 0) {
            GEN(" q" + num(k) + "= u" + num(k) + "*" + left_stride(s, k) + ";");
            s.LeftOffsetText += "q" + num(k) + "+";
        }
    }
    // For X of lengths 2 3 4 5 the counts have strides 12 4 1, and the count is read at q0+q1+u2
    // with q0 = u0*12 and q1 = u1*4, then kept in q2.
    std::string C = single_count(n);
    if (s.LeftIsSingle == 0) {
        C = "q" + num(r - 2);
        GEN(" " + C + "= " + c8(n, n.LeftOpInfo, "L" + s.LeftOffsetText + "u" + num(r - 2)) + ";");
    }
    const std::string F = s.ElemSizeText == "1" ? "" : "*" + s.ElemSizeText;
    GEN("  if (" + C + ">= 0) {");
    GEN("     w6 = (long long)" + C + F + "%r8;");
    GEN("     q6 = r8 - w6;");
    GEN("     } else {");
    GEN("     q6 = (-(long long)" + C + F + ")%r8;");
    GEN("     w6 = r8 - q6;");
    GEN("     }");
    // One brace for each of the r-1 leading loops. They close after the pointers or v3 have moved
    // on, so rows are taken in storage order.
    const std::string braces(static_cast<std::size_t>(r - 1), '}');
    if (!packed) {
        GEN("   memcpy(pTarg, (pSrc+w6), q6);");
        GEN("   memcpy((pTarg+q6), pSrc, w6);");
        GEN("   pTarg+= r8; pSrc+= r8;" + braces);
        return;
    }
    GEN("  v3+= r8;");
    GEN("  sw= v3+w6>>5; si= v3+w6&msk;");
    GEN(bit_move(n, "  ", "q6"));
    GEN("sw= v3>>5; si= v3&msk;");
    GEN(bit_move(n, "  ", "w6"));
    GEN("   " + braces);
}

}  // namespace

// Writes the loop head alone: the next generated line is its whole body. It uses u0, so it must
// not be written inside the axis loops, which use u0 as well.
void GENFL(int a, int b) { GEN("  for (u0=" + num(a) + "; u0<" + num(b) + "; u0++)"); }

// Expects the naming texts to be set, as PFROTATE does before calling. Unless the left operand is
// a single count, its rank must be exactly one less than X's, one count for each line along the
// rotated axis.
void MDROTATE(NamingState& n, RotateState& s, int given)
{
    const int code = rotate_code(given, n.RightOpInfo.Rank);
    // Cleared first because the choice between strides as numbers and strides in dl and vdl hangs
    // on RightDimsKnown, which the calls taking s below may set.
    s.LeftDimsKnown = s.RightDimsKnown = false;
    s.LastAxis = n.RRANK - 1;
    s.LeftIsSingle = n.LeftOpInfo.Count == 1 ? 1 : 0;
    if (s.LeftIsSingle == 0 && n.RRANK - 1 != n.LRANK)
        ERROR("RANK ERROR IN A$B");
    if (n.LeftOpTypes != TypeBool && n.LeftOpTypes != TypeInt)
        stop_counts_not_integer();
    rotate_left_lengths(n, s);
    element_size(n, s);
    if (code == Prim::RotateFirst)
        s.RotateAxis = 0;
    else if (code == Prim::Rotate)
        s.RotateAxis = n.RRANK - 1;
    else
        s.RotateAxis = code - kav::code(Prim::RotateAxis1) + 1;
    // The counts are checked while their lengths are their own: the
    // result may go to the buffer that holds them.
    CHECKDMSR(n, s, s.RotateAxis);
    TRANSFAD(n, 'R');
    missing_count_line(n);
    empty_exit(n, s);
    // Run-time strides are written after the jump for empty values, since they divide by the
    // rotated length.
    if (!s.RightDimsKnown)
        run_time_strides(n, s);
    else
        known_strides(s);
    GETDIMC(n, n.RightOpInfo);
    SETNAMES(n, 0, 2);
    // Both texts are built up by appending while the loops are written, so they have to start
    // empty.
    s.RightOffsetText.clear();
    s.LeftOffsetText.clear();
    if (code != Prim::Rotate)
        MDROTATE0(n, s);
    else
        last_axis_rows(n, s);
    GENNOP(s.ExitLabel);
}

// Returns TRANSFAD's result when the moves are written here, and HandedOn when the value was
// stored or MDROTATE did the work.
GenResult PFROTATE(const GenRequest& request, NamingState& n)
{
    GENCOM("ROTATE");
    CHECKLOP(n);
    // One element is its own rotation whatever the count, so it is stored before the checks on
    // axis, ranks and count type.
    if (request.RightOpInfo.Count == 1) {
        const OperandRef& r = request.RightOpRef;
        GENSTORE(n, {request.TARG}, {r.ConstNumber, r.VarNumber, r.ElemType});
        return {.GenReturn = HandedOn};
    }
    RotateState s;
    SETNAMES(n, 0, 0);
    const int given = request.Code;
    if (n.RRANK < 1)
        stop_case_not_implemented(n);
    // On a vector this rejects each explicit axis code, the lowest being axis 1. On a matrix only
    // axis 1 passes, and it takes the last-axis road below.
    if (is_rotate_axis(given) && given - kav::code(Prim::RotateAxis1) + 1 > n.RRANK - 1)
        ERROR("Axis specification wrong, may due to []IO=1.");
    // A single count of any rank rotates a vector as a scalar count does.
    if (n.RRANK > 2 || (n.LRANK > 1 && (n.RRANK == 2 || n.LeftOpInfo.Count != 1))) {
        MDROTATE(n, s, given);
        return {.GenReturn = HandedOn};
    }
    if (n.LeftOpTypes != TypeBool && n.LeftOpTypes != TypeInt)
        stop_counts_not_integer();
    s.LeftIsSingle = n.LeftOpInfo.Count == 1 ? 1 : 0;
    // A first-axis rotate of a vector is left false here, as its first axis is also its last.
    const bool first_axis = given == Prim::RotateFirst && n.RRANK == 2;
    // Several counts need a matrix: a vector has one line and can take only one count.
    if (s.LeftIsSingle == 0 && (n.RRANK == 1 || n.LRANK < 1))
        stop_case_not_implemented(n);
    // The counts are checked while their lengths are their own: the
    // result may go to the buffer that holds them.
    if (s.LeftIsSingle == 0) {
        rotate_left_lengths(n, s);
        CHECKDMSR(n, s, first_axis ? 0 : 1);
    }
    const int result = TRANSFAD(n, 'R');
    missing_count_line(n);
    empty_exit(n, s);
    SETNAMES(n, 0, 2);
    element_size(n, s);
    if (n.RightOpTypes == TypeBool) {
        // Needs r0, hence after missing_count_line. The cursor is set once here and runs on
        // through the moves.
        CLEANSLATE(n);
        GEN("qw= qi= 0;");
    }
    shape_lines(n, first_axis);
    if (!first_axis)
        last_axis_moves(n, s);
    else if (s.LeftIsSingle != 0)
        first_axis_blocks(n, s);
    else
        first_axis_columns(n);
    GENNOP(s.ExitLabel);
    return {.GenReturn = result};
}

// Rotates along an axis k before the last. A single count moves whole blocks: one for each
// combination of the axes before k. A count array moves single elements or bits, with the loop
// over k innermost, because neighbouring lines may have different counts.
void MDROTATE0(NamingState& n, RotateState& s)
{
    const int k = s.RotateAxis;
    const bool packed = n.RightOpTypes == TypeBool;
    const bool single = s.LeftIsSingle != 0;
    const std::string F = size_factor(s);
    if (packed) {
        CLEANSLATE(n);
    } else if (single) {
        GEN("   pTarg= (char *) " + n.ResultName + ";");
        GEN("   pSrc= (char *) " + operand_array(n.RightOpInfo, n.RightArrayText) + ";");
    }
    std::string W;
    if (single) {
        W = "w" + num(k);
        // A block covers axis k and the axes after it, so its size is the stride of axis k-1. For
        // integers of lengths 2 3 4 rotated along axis 1 that is 4*12 = 48 bytes. Axis 0 has no
        // axis before it: the block is the whole value.
        std::string block;
        if (k == 0 && n.RightOpInfo.Count < 0)
            block = F + "r0";
        else if (k == 0)
            block = num(static_cast<long long>(s.ElemSize) * n.RightOpInfo.Count);
        else if (s.RightDimsKnown)
            block = F + length_digits(s.RightKnownStrides[k - 1]);
        else
            block = F + "dl[" + num(k - 1) + "]";
        GEN("  " + W + "= " + block + ";");
    }
    GEN("  r8= " + DimText[k] + ";" + (packed && single ? " v3= -" + W + "; qi= qw= 0;" : ""));
    for (int a = 0; a <= s.LastAxis; ++a) {
        // A single count needs loops only over the axes before k. With a count array k is skipped
        // and the later axes are looped over too, giving LastAxis loops in all.
        if (a == k) {
            if (single)
                break;
            continue;
        }
        GENF(a, DimText[a]);
        s.RightOffsetText += (a == s.LastAxis ? "u" : "w") + num(a) + "+";
        GEN("{w" + num(a) + "= u" + num(a) + "*" + right_stride(s, a) + ";");
        if (!single && a != s.LastAxis) {
            GEN(" q" + num(a) + "= u" + num(a) + "*" + left_stride(s, a) + ";");
            s.LeftOffsetText += "q" + num(a) + "+";
        }
    }
    std::string C = single_count(n);
    if (!single) {
        C = "q" + num(k);
        GEN(" " + C + "= " + c8(n, n.LeftOpInfo, "L" + s.LeftOffsetText + "u" + num(s.LastAxis)) + ";");
    }
    const std::string stride = right_stride(s, k);
    const std::string row = s.RightOffsetText + "u" + num(k) + "*" + stride;
    const std::string row_s1 = s.RightOffsetText + "(u" + num(k) + "+s1)*" + stride;
    const std::string row_s2 = s.RightOffsetText + "(u" + num(k) + "+s2)*" + stride;
    // A single count is scaled to the block's units: with lengths 2 3 4, axis 1 and integers,
    // count 1 gives s1 = 1*4*4 = 16 and s2 = 48-16 = 32. For a count array nothing is scaled, and
    // s1 and s2 are positions along axis k.
    const std::string X = single ? "*" + stride + (F.empty() ? "" : "*" + s.ElemSizeText) : "";
    GEN("  if (" + C + ">= 0) {");
    GEN("    s1= (" + C + "%r8)" + X + ";");
    GEN(single ? "    s2= " + W + " - s1;" : "     s2= r8 - s1;");
    GEN("     } else {");
    GEN("    s2= (-(long long)" + C + "%r8)" + X + ";");
    GEN(single ? "    s1= " + W + " - s2;" : "     s1= r8 - s2;");
    GEN("     }");
    const std::string& R = n.ResultName;
    const std::string& A = n.RightArrayText;
    if (single && !packed) {
        GEN("   memcpy(pTarg, (pSrc+s1), s2);");
        GEN("   memcpy((pTarg+s2), pSrc, s1);");
        if (k >= 1)
            GEN("   pTarg+= " + W + "; pSrc+= " + W + ";" + std::string(static_cast<std::size_t>(k), '}'));
        return;
    }
    if (single) {
        // On axis 0 no loop has been opened, so a one-pass loop supplies the brace that the line
        // with max(1, k) closes.
        const std::string once = k == 0 ? "for (s3=0; s3<1; s3++) {" : "";
        GEN("   " + once + "v3+= " + W + ";");
        GEN("sw= v3+s1>>5; si= v3+s1&msk;");
        GEN(bit_move(n, "", "s2"));
        GEN("sw= v3>>5; si= v3&msk;");
        GEN(bit_move(n, "", "s1"));
        GEN("   " + std::string(static_cast<std::size_t>(std::max(1, k)), '}'));
        return;
    }
    const std::string closing = "   " + std::string(static_cast<std::size_t>(s.LastAxis), '}');
    if (!packed) {
        // Result positions 0 to s2-1 come from s1 onward, and the s1 positions after them from the
        // start. With length 5 and count 2, results 0 1 2 read 2 3 4 and results 3 4 read 0 1.
        GENF(k, "s2");
        GEN("  " + R + "[" + row + "]= " + c8(n, n.RightOpInfo, "R" + row_s1) + ";");
        GENF(k, "s1");
        GEN("  " + R + "[" + row_s2 + "]= " + c8(n, n.RightOpInfo, "R" + row) + ";");
        GEN(closing);
        return;
    }
    // Copies one bit as the body of the loop written just before it. It only ORs ones in and does
    // not write zeros, so the result's words must have been cleared by CLEANSLATE. Here qi is the
    // bit's index in the whole result, computed afresh for each bit, not a running cursor.
    const auto bit_copy = [&](const std::string& to, const std::string& from) {
        GEN("  { qi= " + to + "; sw= " + from + "; si= sw&msk;");
        GEN("    qw= qi>>5; t= " + A + "[sw>>5];");
        GEN("    if (((unsigned)t<<si)&lfb)");
        GEN("      " + R + "[qw]= " + R + "[qw]|lfb>>(qi&msk);}");
    };
    GENF(k, "s2");
    bit_copy(row, row_s1);
    GENF(k, "s1");
    bit_copy(row_s2, row);
    GEN(closing);
}

}  // namespace kav
