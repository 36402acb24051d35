#include "codegen/services/scalar_widen.h"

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

// ---- one element of open length, widened -------------------------------

struct WideSide {
    OperandInfo info;
    int type;
    std::string len_text;
    std::string array;
    std::string elem;  // as SETNAMES named it
    bool is_target;
};

// The sides of the open stream still to be widened.  r0 holds the
// stream's count only after its last count test, so a side that holds
// one element at its own turn, while r0 still counts 1, is widened just
// before the stream's loop.
std::vector<WideSide> StreamWideSides;

// A vector of open length that SETNAMES named this turn, beside an
// operand that is not a single element, or inside a stream, whose later
// operands may count more.
bool may_be_single(const WideSide& s, const OperandInfo& other)
{
    if (s.info.IsConstant != 0 || s.info.Rank != 1 || s.info.Count >= 0 || other.Rank > 1)
        return false;
    // A fixed-size target read as an operand has its count known.  A
    // scratch buffer that is the target is widened in place like any
    // other, and a descriptor takes a block the loop's writes may outgrow.
    if (s.is_target && s.info.Number >= FirstScalarTempVar && VSTOFMT[s.info.Number] == StoreFixedArray)
        return false;
    // Packed booleans are read word by word: the side's words are filled.
    if (s.type == TypeBool)
        return other.Count != 1 && FuseScalars == 0;
    return (other.Count != 1 || FuseScalars != 0) && (s.type == TypeInt || s.type == TypeReal || s.type == TypeChar) &&
           s.elem == s.array + "[v1]";
}

// A packed side: its first bit, the top bit of word 0, fills whole words.
void widen_words(const WideSide& s)
{
    GEN("  if (" + s.len_text + "==1 && r0!=1) {");
    if (s.info.Number < FirstScalarTempVar)
        ensure_scratch_capacity(TypeBool, -1, "r0");
    else
        GEN("    t = " + s.array + "[0] < 0 ? -1 : 0; inchp0 " + s.array + " = (int *) &heap[r15];");
    if (s.info.Number < FirstScalarTempVar)
        GEN("    t = " + s.array + "[0] < 0 ? -1 : 0;");
    GEN("  for (v1=0; v1<((r0+31)>>5); v1++)");
    GEN("    " + s.array + "[v1] = t;}");
}

// The target read as an operand that holds one element at run time while
// r0 counts otherwise (Z<-Z+V): the sides that read it were widened into
// blocks of their own, so the target takes a block for r0 elements,
// which the result pointer then writes; its count becomes r0.  Beside an
// empty V, r0 is 0 and the target is left empty.
void grow_target(NamingState& n)
{
    const int T = n.TARG;
    const int type = VarType[T];
    std::string result = n.ResultName;
    result.erase(0, result.find_first_not_of(' '));
    GEN("  if (" + var_name(T) + ".reall != r0) {");
    INCHEAPP(n, 0, T);
    GEN("    " + result + " = (" + std::string(CTypeNames[type]) + " *) " + var_name(T) + ".valp;}");
}

// Whether a widened side reads the target, a descriptor (a scratch
// buffer or a fixed array is never outgrown).
bool reads_target(NamingState& n, const std::vector<WideSide>& sides)
{
    const int T = n.TARG;
    if (T < FirstScalarTempVar || T >= static_cast<int>(VSTOFMT.size()) ||
        (VSTOFMT[T] != StoreVectorDescriptor && VSTOFMT[T] != StoreArrayDescriptor))
        return false;
    return std::any_of(sides.begin(), sides.end(), [T](const WideSide& s) { return s.info.Number == T; });
}

// When the side holds one element at run time while r0 counts more, its
// element fills a block of r0 elements (a scratch buffer is filled in
// place), and the side reads the block from then on.
void widen(const WideSide& s)
{
    if (s.type == TypeBool) {
        widen_words(s);
        return;
    }
    GEN("  if (" + s.len_text + "==1 && r0!=1) {");
    if (s.info.Number < FirstScalarTempVar) {
        ensure_scratch_capacity(s.type, -1, "r0");
        GENV(1, "r0");
        // The buffer holds r0 elements now: its count says so, for the
        // loop that reads it by that count.
        GEN("    " + s.elem + " = " + s.array + "[0];");
        GEN("  " + s.len_text + " = r0;}");
        return;
    }
    const std::string hold = s.type == TypeReal ? "d" : "t";
    GEN("    " + hold + " = " + s.array + "[0]; inchp" + std::to_string(s.type) + " " + s.array + " = (" +
        std::string(CTypeNames[s.type]) + " *) &heap[r15];");
    GENV(1, "r0");
    GEN("    " + s.elem + " = " + hold + ";}");
}

}  // namespace

void widen_sides(NamingState& n, const std::string& left_elem, const std::string& right_elem)
{
    if (monadic()) {
        // A monadic function's count is its operand's, except inside a
        // stream, whose later operands may count more: the operand that
        // holds one element is widened with the stream's other sides.
        const WideSide right{n.RightOpInfo, n.RightOpTypes, n.RightLenText, n.RightArrayText, right_elem,
                             Expr.Saved.RightIsTarget != 0};
        if (FuseScalars != 0 && may_be_single(right, OperandInfo{TypeBool, 0, 1, -1, 1}) &&
            !reads_stored_value(node_in_hand(n), PointerSide::Right))
            StreamWideSides.push_back(right);
        return;
    }
    const WideSide left{n.LeftOpInfo, n.LeftOpTypes, n.LeftLenText, n.LeftArrayText, left_elem,
                        Expr.Saved.LeftIsTarget != 0};
    const WideSide right{n.RightOpInfo, n.RightOpTypes, n.RightLenText, n.RightArrayText, right_elem,
                         Expr.Saved.RightIsTarget != 0};
    // The value of a stored node of the stream is written by the loop.
    const bool left_stored = reads_stored_value(node_in_hand(n), PointerSide::Left);
    const bool right_stored = reads_stored_value(node_in_hand(n), PointerSide::Right);
    std::vector<WideSide> widened;
    for (const auto& [side, other] : {std::pair{&left, &n.RightOpInfo}, std::pair{&right, &n.LeftOpInfo}}) {
        if (!may_be_single(*side, *other) || (side == &right && right_stored) || (side == &left && left_stored))
            continue;
        if (FuseScalars != 0) {
            StreamWideSides.push_back(*side);
        } else {
            widen(*side);
            widened.push_back(*side);
        }
    }
    if (reads_target(n, widened))
        grow_target(n);
}

// At the stream's last node, r0 counts the whole stream.  A value that
// the stream assigns on its way got its block for the count r0 held at
// its turn; when a side was widened after it, that count was 1 and the
// loop writes r0 elements: the block grows to r0 elements (the value
// keeps its count of 1), so the loop stays inside it.
void widen_stream_sides(NamingState& n)
{
    const bool widened = !StreamWideSides.empty();
    for (const WideSide& s : StreamWideSides)
        widen(s);
    if (reads_target(n, StreamWideSides))
        grow_target(n);
    StreamWideSides.clear();
    if (widened)
        for (const StreamNaming::DescriptorStore& d : Stream.DescriptorStores) {
            GEN("  if (" + d.Target + ".reall < r0) {t = " + d.Target + ".reall; INCHEAPP3(" + d.Target +
                ",inchp" + std::to_string(d.Type) + ");");
            GEN("    " + d.Target + ".reall = t; " + d.Pointer + " = (" + std::string(CTypeNames[d.Type]) + " *) " +
                d.Target + ".valp;}");
        }
    Stream.DescriptorStores.clear();
}

void clear_stream_sides() { StreamWideSides.clear(); }

void widen_right_side(const NamingState& n, const std::string& right_elem)
{
    const WideSide right{n.RightOpInfo, n.RightOpTypes, n.RightLenText, n.RightArrayText, right_elem,
                         Expr.Saved.RightIsTarget != 0};
    if (may_be_single(right, n.LeftOpInfo))
        widen(right);
}

void widen_single_sides(NamingState& n, const std::string& left_elem, const std::string& right_elem)
{
    widen_sides(n, left_elem, right_elem);
}

}  // namespace kav
