#include "codegen/primitives/decode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/cad.h"
#include "codegen/collisions.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/services/numbers.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// A DimText row as the length lines paste it: blank-padded to 16.
std::string padded(std::string text)
{
    if (text.size() < 16)
        text.resize(16, ' ');
    return text;
}

// The C text of axis k of an operand: its number when the operand's
// lengths are all known, else the descriptor's dims or the buffer's cad
// slot that holds it at run time.
std::string axis_text(NamingState& n, const OperandInfo& op, int k)
{
    const DimsSource src = dims_source(n, op);
    switch (src.kind) {
    case DimsSource::Kind::Fixed:
        if (k < static_cast<int>(src.lengths.size()))
            return real_text(src.lengths[k]);
        break;
    case DimsSource::Kind::Descriptor: return var_name(src.number) + ".dims[" + num(k) + "]";
    case DimsSource::Kind::Buffer: return cad_slot::buffer_length_text(src.number, k);
    }
    ERROR("INTERNAL ERROR: PFDECODE LENGTHS NOT KNOWN.");
}

// What the length lines read: the operands as they were named, before a
// boolean one was replaced by its integer copy, whose place need not keep
// the axis lengths.
struct Lengths {
    OperandInfo left, right;
    std::string left_count, right_count;
};

// q0 and q1 from the right operand; its trailing axes into the result's
// lengths from cad[m + 1] on.
void right_lengths(NamingState& n, const Lengths& s, int m)
{
    const OperandInfo& R = s.right;
    if (R.Rank < 2) {
        if (R.Count != 1)
            GEN("   q0 = " + s.right_count + ";");
        return;
    }
    GEN("   q0 = " + axis_text(n, R, 0) + ";");
    GEN("   q1 = " + axis_text(n, R, 1) + ";");
    GEN("   cad[" + num(m + 1) + "] = q1;");
    if (R.Rank <= 2)
        return;
    GETDIMC(n, R);
    for (int a = 2; a < R.Rank; ++a) {
        const std::string row = padded(DimText[a]);
        GEN(cad_slot::slot_text(m + a) + "= " + row + ";");
        GENCOUNT("q1", "q1", row);
    }
}

// w0 and q2 from the left operand; its leading axes into cad[2] to
// cad[LRANK].  One element has every length 1.
void left_lengths(NamingState& n, const Lengths& s)
{
    const OperandInfo& L = s.left;
    if (L.Count == 1) {
        GEN("   w0= q2 = 1;");
        for (int k = 2; k <= L.Rank; ++k)
            GEN("   cad[" + num(k) + "]= 1;");
        return;
    }
    if (L.Rank < 2) {
        GEN("   w0 = " + s.left_count + "; q2= 1;");
        return;
    }
    GEN("   q2 = " + axis_text(n, L, 0) + ";");
    GEN("   cad[2] = q2;");
    GEN("   w0 = " + axis_text(n, L, L.Rank - 1) + ";");
    if (L.Rank <= 2)
        return;
    GETDIMC(n, L);
    for (int a = 1; a <= L.Rank - 2; ++a) {
        const std::string row = padded(DimText[a]);
        GEN(cad_slot::work_length_text(a) + "= " + row + ";");
        GENCOUNT("q2", "q2", row);
    }
}

// The radix count against the digit count: one right element stands for
// every digit; otherwise they agree, or the left has one radix per row.
void conformance(const Lengths& s)
{
    if (s.right.Count == 1) {
        GEN("q0= w0;");
    } else if (s.left.Count != 1) {
        GEN("   if ((w0 != q0) && (w0 != 1))");
        GENLE();
    }
}

// The weight loop: for each left row (offset j) and right column v2 the
// last digit, then each digit to its left times the running weight.  A
// row of one radix is read at its element 0 for every digit: r1 is 0
// then (set here, after the result's block and any copy of an operand,
// whose lines use r1 too).
void weight_loops(const NamingState& n, bool counted)
{
    const OperandInfo& L = n.LeftOpInfo;
    const OperandInfo& R = n.RightOpInfo;
    const bool rows = n.LRANK > 1;
    const bool columns = n.RRANK > 1;
    const std::string W = n.TargetTypes == TypeReal ? "d" : "t";
    if (L.Count != 1)
        GEN("   r1= w0!=1;");
    GEN(std::string("if (q0==0) ") + (counted ? "for (v1=0; v1<r0; v1++)" : ""));
    GEN("    " + n.ResultStoreText + " 0;");
    GEN("else {v1= 0; j=0;");
    if (rows)
        GEN("  for (v3 = 0; v3 < q2; v3++) {");
    std::string store = n.ResultStoreText;
    std::string column_loop;
    if (columns) {
        column_loop = "  for (v2 = 0; v2 < q1; v2++)";
        // A C scalar holds the one element there is.
        if (!n.TargetIsScalar)
            store = n.ResultName + "[v1+v2]= ";
    }
    const std::string right_single = single_value(R, n.RightOpTypes, n.RightElemText);
    const std::string left_single = single_value(L, n.LeftOpTypes, n.LeftElemText);
    GEN("     " + W + " = 1;" + column_loop);
    const std::string last = R.Count == 1 ? right_single : c8(n, R, "R" + n.RightLenText + "-" + (columns ? "q1+v2" : "1"));
    GEN("     " + store + last + ";");
    GEN("      for (u0= q0-2; u0>=0; u0--) {");
    const std::string radix = L.Count == 1 ? left_single : c8(n, L, std::string("L(u0+1)*r1") + (rows ? "+j" : ""));
    const std::string digit = R.Count == 1 ? right_single : c8(n, R, std::string("Ru0") + (columns ? "*q1+v2" : ""));
    std::string element = store.substr(0, store.size() - 2);
    if (W == "d") {
        GEN("             d *= " + radix + ";");
        if (columns)
            GEN("    " + column_loop);
        GEN("         " + element + "+= d*" + digit + ";");
    } else {
        // The weight of a leading digit may leave the int range although
        // the value does not (a digit of 0 under a long run of radices):
        // weight and sum are taken modulo 2^32, which gives every value
        // that an int holds exactly.
        GEN("             t = (int)((unsigned)t*" + radix + ");");
        if (columns)
            GEN("    " + column_loop);
        element.erase(element.find_last_not_of(' ') + 1);
        GEN("         " + element + "= (int)((unsigned)t*" + digit + "+" + element + ");");
    }
    GEN("      } /* end u0 loop */");
    if (rows)
        GEN(std::string("    j += w0; v1 += ") + (columns ? "q" : "") + "1;} /* end v3 loop */");
    GEN(" } /* end else */");
}

}  // namespace

GenResult PFDECODE(const GenRequest& request, NamingState& n)
{
    GENCOM("--PFDECODE--");
    // The sum is stored into a scalar target before the radices and the
    // digits are read again.
    const ScalarApart apart = apart_from_scalar_operand(n);
    SETNAMES(n, 0, 0);
    const Lengths s{request.LeftOpInfo, request.RightOpInfo, n.LeftLenText, n.RightLenText};
    const bool left_bool = n.LeftOpTypes == TypeBool;
    const bool right_bool = n.RightOpTypes == TypeBool;
    if (left_bool && right_bool)
        BOOL2INT(n, 'B');
    else if (left_bool)
        BOOL2INT(n, 'L');
    else if (right_bool && n.RightOpInfo.Count != 1)
        BOOL2INT(n, 'R');

    // Two single elements into a C scalar: the right one is the value.
    if (n.LeftOpInfo.Count == 1 && n.RightOpInfo.Count == 1 && n.TargetIsScalar) {
        GEN(n.ResultStoreText + single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText) + ";");
        store_apart_result(n, apart);
        return {};
    }

    // The result's rank from the operands' (L's without its last axis,
    // R's without its first), which the target's shape may not tell.
    const int rank = std::max(n.LRANK - 1, 0) + std::max(n.RRANK - 1, 0);
    right_lengths(n, s, std::max(n.LRANK, 1));
    left_lengths(n, s);
    conformance(s);
    NewValueShape shape{static_cast<double>(rank), -1, -1, -1};
    // A scalar result outside a C scalar is a value of one element.
    const bool counted = rank >= 1 || !n.TargetIsScalar;
    if (rank >= 1) {
        if (n.RRANK >= 2)
            GENCOUNT("r0", "q1", "q2", "   ");
        else
            GEN("   r0 = q2;");
        GEN("   cad[0] = " + num(rank) + ";");
        UPDATEAD(n, shape);
    } else if (counted) {
        shape.Count = 1;
        UPDATEAD(n, shape);
    }
    weight_loops(n, counted);
    const int bound = UPDATEAZ(shape).front();
    store_apart_result(n, apart);
    return {.GenReturn = bound};
}

}  // namespace kav
