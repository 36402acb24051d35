#include "codegen/primitives/ravel.h"

#include <string>
#include <vector>

#include "analysis/typeshape/postwalk.h"
#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/primitives/boolean.h"
#include "codegen/result_binding.h"
#include "tables/store.h"

namespace kav {

namespace {

// The result as a vector whose count the generated program holds in r0.
constexpr NewValueShape OpenVector{1, -1, -1, -1};
// The result of one element.
constexpr NewValueShape SingleElement{1, 1, 1, -1};

// Where the target keeps its elements, as the paths of ravel tell them
// apart: a scratch buffer is a C array whose count the buffer state
// records.
enum class Residence { Scalar, FixedArray, Buffer, Descriptor };

Residence residence(int T)
{
    if (is_scratch_buffer(T))
        return Residence::Buffer;
    switch (VSTOFMT[T]) {
    case StoreScalar: return Residence::Scalar;
    case StoreFixedArray: return Residence::FixedArray;
    default: return Residence::Descriptor;
    }
}

// The operand is a variable (not a constant) numbered v.
bool operand_is(const NamingState& n, int v) { return n.RightOpInfo.IsConstant == 0 && n.RightOpInfo.Number == v; }

bool operand_in_descriptor(const NamingState& n)
{
    const OperandInfo& r = n.RightOpInfo;
    return r.IsConstant == 0 && r.Number >= FirstScalarTempVar &&
           (VSTOFMT[r.Number] == StoreVectorDescriptor || VSTOFMT[r.Number] == StoreArrayDescriptor);
}

// The variable that assignment node n stores into (the indexed array of
// an indexed assignment); -1 when it names none.
int assigned_variable(int n)
{
    int target = OpLeft[NodeLink[n]];
    if (is_application_node(target))
        target = OpLeft[NodeLink[target]];
    return target >= 0 && NodeKind[target] == NodeKindCode::Var ? NodeLink[target] : -1;
}

// Whether the statement of the node in hand may write the block of
// variable v before the ravel's consumer has read it: it assigns v, or it
// calls a defined function, which may assign v as a global.  A target
// that shares v's block would then read the new elements, which no
// overlap check sees, as the target is not v.
bool block_may_change(const NamingState& n, int v)
{
    int root = node_in_hand(n);
    while (LineRoot[root] >= 0)
        root = LineRoot[root];
    std::vector<int> pending{root};
    while (!pending.empty()) {
        const int node = pending.back();
        pending.pop_back();
        if (!is_application_node(node))
            continue;
        const int e = NodeLink[node];
        if (OpClass[e] == OpClassCode::Defined || (is_assignment_node(node) && assigned_variable(node) == v))
            return true;
        for (const int operand : {OpLeft[e], OpRight[e]})
            if (operand >= 0)
                pending.push_back(operand);
    }
    return false;
}

// The target's elements are packed words.
bool packed_target(const NamingState& n, Residence where) { return n.TargetTypes == TypeBool && where != Residence::Scalar; }

// The element text of a one-element operand as the target takes it: a
// bit held in a word is read as its value 0 or 1 by a target of values,
// a value 0 or 1 goes into the top bit of a packed target's word.  Its
// element is element 0 even when its node's shape did not say so.
std::string single_element(const NamingState& n, bool into_word)
{
    std::string e = n.RightElemText;
    if (e.ends_with("[v1]"))
        e.replace(e.size() - 4, 4, "[0]");
    if (n.RightOpTypes != TypeBool)
        return e;
    const bool in_word = single_bit_in_word(n.RightOpInfo, n.RightOpTypes);
    if (in_word && !into_word)
        return word_bit_text(e);
    if (!in_word && into_word)
        return "((unsigned)" + e + "<<31)";
    return e;
}

// The store into element 0 of the target, or into the target itself.
void store_single_element(const NamingState& n, Residence where)
{
    const std::string store = where == Residence::Scalar ? n.ResultStoreText : n.ResultName + "[0] = ";
    GEN(store + single_element(n, packed_target(n, where)) + ";");
}

// The loop over the operand's elements, or its words when packed; none
// when the operand is the target itself.
void copy_loop(NamingState& n, Residence where)
{
    if (operand_is(n, n.TARG))
        return;
    std::string element = n.RightElemText;
    if (n.RightOpTypes == TypeBool) {
        n.RightLenText = "(" + n.RightLenText + "+31)>>5";
        if (n.RightOpInfo.Count == 1)
            element = single_element(n, packed_target(n, where));
    }
    GENV(1, n.RightLenText);
    GEN(n.ResultStoreText + element + ";");
}

// The shape of a copied result: a vector of the operand's count.  A
// scratch buffer records a count known here, so that the operations that
// read the buffer name its elements by that count (one element as
// element 0).
NewValueShape copied_result(const NamingState& n, Residence where)
{
    const int count = n.RightOpInfo.Count;
    if (where != Residence::Buffer || count < 0)
        return OpenVector;
    return {1, static_cast<double>(count), static_cast<double>(count), -1};
}

// The count line and the new block of the result.
void open_result(NamingState& n, Residence where)
{
    GEN(" r0=" + n.RightLenText + ";");
    UPDATEAD(n, copied_result(n, where));
}

// A descriptor operand: the target takes its block and count, and nothing
// is moved.
void pseudo_ravel(NamingState& n)
{
    GEN("/*    Generating pseudo ravel, no data movement. */");
    n.RightArrayText = var_name(n.RightOpInfo.Number);
    n.ResultName = var_name(n.TARG);
    GEN(n.ResultName + ".valp= " + n.RightArrayText + ".valp;");
    GEN(n.ResultName + ".maxl= " + n.RightLenText + ";");
    GEN(n.ResultName + ".reall= " + n.RightLenText + ";");
}

// Any other operand of a ravel whose block the bookkeeping does not
// reserve: a constant, a fixed-size array or a scratch buffer (which the
// next value overwrites), or a descriptor whose block the statement may
// write, is copied into a block of the target's own.
void own_block_copy(NamingState& n, Residence where)
{
    GEN(" r0=" + n.RightLenText + ";");
    INCHEAPP(n, 0, n.TARG);
    SETNAMES(n, 0, 2);
    copy_loop(n, where);
}

// The scratch buffer that holds the operand holds its ravel: rank 1,
// the count its one length.
void rerank_buffer(NamingState& n)
{
    const int t = n.TARG - FirstScratchVar;
    n.REGRNK[t] = 1;
    const double count = n.BufferLen[t];
    Expr.Saved.BufferFirstLength[t] = count >= 0 ? count : -1;
    Expr.Saved.BufferMoreLengths[t] = -1;
    if (count < 0 && n.RightOpInfo.Rank > 1)
        GEN("  cad[" + std::to_string(cad_slot::buffer_length(t, 0)) + "] = cad[" +
            std::to_string(cad_slot::buffer_count(t)) + "];");
}

}  // namespace

GenResult PFRAVEL(const GenRequest& request, NamingState& n)
{
    GEN("/*     PFRAVEL Generates the following instructions: */");
    SETNAMES(n, 1, 1);
    const int T = n.TARG;
    const Residence where = residence(T);
    const int node = node_in_hand(n);
    const bool post_update = contains(PostUpdateList, node);
    const bool one_element = (node >= 0 && NodeShape[node] == OneElementShape) || request.RightOpInfo.Count == 1;

    if (where == Residence::Buffer && operand_is(n, T)) {
        rerank_buffer(n);
        return {.TARG = T};
    }
    if (post_update && where == Residence::Descriptor) {
        if (operand_in_descriptor(n) && !block_may_change(n, n.RightOpInfo.Number)) {
            pseudo_ravel(n);
            return {.TARG = T};
        }
        own_block_copy(n, where);
        return {.GenReturn = UPDATEAZ(OpenVector).front(), .TARG = T};
    }
    if (post_update && where == Residence::FixedArray) {
        // A vector is its own ravel.
        if (n.RightOpInfo.Rank == 1 && n.RightOpInfo.IsConstant == 0)
            return {.TARG = real_to_int(request.RightOpRef.VarNumber)};
        copy_loop(n, where);
        return {.GenReturn = UPDATEAZ(OpenVector).front(), .TARG = T};
    }
    if (one_element && where != Residence::Descriptor) {
        store_single_element(n, where);
        if (where == Residence::Buffer)
            UPDATEAZ(SingleElement);
        return {.TARG = T};
    }
    if (where != Residence::FixedArray)
        open_result(n, where);
    copy_loop(n, where);
    return {.GenReturn = UPDATEAZ(copied_result(n, where)).front(), .TARG = T};
}

}  // namespace kav
