#include "codegen/services/scalar_words.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "base/command.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "codegen/genstate.h"
#include "codegen/genstore.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/services/boolwords.h"
#include "codegen/services/scalar_common.h"
#include "codegen/result_binding.h"
#include "codegen/result_shape.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// ---- packed boolean operands ------------------------------------------

// The texts that take no constant bit: the divides would be integer
// divisions of bits, the logarithm has swapped its element texts, the
// circle reads its function per element, and the square and the square
// root read the left element in place of the right one.
bool needs_integers(NamingState& n, int c)
{
    if (c == Prim::Reciprocal || c == Prim::Divide || c == Prim::Log || c == Prim::Circle)
        return true;
    if (c != Prim::Power || !left_word(n))
        return false;
    const OperandInfo& r = n.RightOpInfo;
    return r.IsConstant == 1 && r.Count == 1 && (ConstValue[r.Number] == 0.5 || ConstValue[r.Number] == 2);
}

// Packed operands of those functions become integer copies, and the
// ordinary loop runs.
// The copy of a packed operand counted its block with r0, which held the
// count that the shape check left (an operand of one element extends to
// the other's).  The count is set again from the copies' counts, for the
// widening tests and the loop that follow.
void keep_checked_count(const NamingState& n)
{
    if (monadic())
        return;
    if (n.LeftOpInfo.Count == 1 || n.LeftLenText == n.RightLenText) {
        GEN("  r0=" + n.RightLenText + ";");
    } else if (n.RightOpInfo.Count == 1) {
        GEN("  r0=" + n.LeftLenText + ";");
    } else {
        GEN("  r0=" + n.LeftLenText + "; if (r0==1) r0=" + n.RightLenText + ";");
    }
}

}  // namespace

void integer_operands(NamingState& n, int c)
{
    const bool left = left_word(n);
    const bool right = right_word(n);
    if ((!left && !right) || !needs_integers(n, c))
        return;
    if (left && right) {
        BOOL2INT(n, 'B');
    } else if (left) {
        BOOL2INT(n, 'L');
    } else {
        BOOL2INT(n, 'R');
        keep_checked_count(n);
        return;
    }
    // Both sides were named again.
    read_single_bits(n);
    keep_checked_count(n);
}

namespace {

// The load of one word (and of the right operand's word) and the walk
// over `count` of its bits.  A packed result gathers its word in w0.
void word_block(NamingState& n, const OperatorTexts& t, bool left, bool right, const std::string& count, bool packed)
{
    const std::string open = packed ? "  {w0=0; t=" : "  {t=";
    if (!left) {
        GEN(open + n.RightElemText + ";");
        COUNTB(n, t, 0, count, packed);
        return;
    }
    GEN(open + n.LeftElemText + ";");
    if (!right) {
        COUNTB(n, t, 1, count, packed);
        return;
    }
    GEN("   n=" + n.RightElemText + ";");
    COUNT2B(n, t, count, packed);
}

// |B is B: every word is copied, the partial last one included.
void copy_words(NamingState& n, const std::string& comment)
{
    GEN(comment);
    GENV(1, LoopLenText + "+31>>5");
    GEN("  " + n.ResultStoreText + c8(n, n.RightOpInfo, "Rv1") + ";");
}

// !B is all ones: the bits of the last word past the count stay 0.
void fill_words(NamingState& n, const std::string& comment)
{
    const std::string& store = n.ResultStoreText;
    GEN(comment);
    GENV(1, LoopLenText + ">>5");
    GEN("  " + store + " 0xffffffff;");
    GEN("  if ((v2=" + LoopLenText + "&msk)!=0)");
    GEN("  " + store + "((unsigned) 0xffffffff>>(32-v2))<<(32-v2);");
}

}  // namespace

// The loop over the words of packed operands, 32 elements to a word, and
// over the bits of the last partial word.  False when no operand is
// packed.
bool word_loop(NamingState& n, const OperatorTexts& t, int c, const std::string& comment)
{
    const bool left = left_word(n);
    const bool right = right_word(n);
    if (!left && !right)
        return false;
    if (left) {
        n.LeftElemText = c8(n, n.LeftOpInfo, "Lu1");
        if (right)
            n.RightElemText = c8(n, n.RightOpInfo, "Ru1");
    } else if (c == Prim::Magnitude) {
        copy_words(n, comment);
        return true;
    } else if (c == Prim::Factorial) {
        fill_words(n, comment);
        return true;
    } else {
        n.RightElemText = c8(n, n.RightOpInfo, "Ru1");
    }
    // A boolean result (the residue of two booleans) is packed as well.
    const bool packed = target_boolean(n);
    GEN("   v1 =0;" + comment);
    GEN("   for (u1 =0; u1<" + LoopLenText + ">>5; u1++)");
    word_block(n, t, left, right, "32", packed);
    GEN("  if ((" + LoopLenText + "&msk)!=0)");
    word_block(n, t, left, right, "(" + LoopLenText + "&msk)", packed);
    return true;
}

}  // namespace kav
