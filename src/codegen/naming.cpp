#include "codegen/naming.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/services/numbers.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_type(int t) { return t >= TypeBool && t <= TypeChar; }

// ---- CONVERT ---------------------------------------------------------

int row_rank(int s) { return s < 0 ? -1 : real_to_int(ShapeRank[s]); }

// The element count of an array of shape s: the first length for a rank of
// at most 1, else the first length times the further ones, multiplied from
// the last.  -1 when a length is not recorded, is negative, or the product
// leaves the int range.
int array_count(int s)
{
    if (ShapeRank[s] <= 1.0)
        return real_to_int(ShapeFirstLength[s]);
    const double f = real_to_int(ShapeFirstLength[s]);
    const int m = ShapeMoreLengths[s];
    if (f < 0 || m < 0)
        return -1;
    double product = 1.0;
    for (int k = real_to_int(ShapeRank[s]) - 2; k >= 0; --k) {
        const double length = NCVTAIL[m + k];
        if (length < 0)
            return -1;
        product *= length;
    }
    const double count = std::floor(f * product + QDCTValue);
    return count > IntCountLimit ? -1 : static_cast<int>(count);
}

// ---- pointer names -----------------------------------------------------

std::string pointer_prefix(PointerSide side)
{
    switch (side) {
    case PointerSide::Result: return "p";
    case PointerSide::Left: return "lo";
    case PointerSide::Right: return "ro";
    }
    return "";
}

// The pointer name, when the generated file declares it; else the run
// stops naming it.
std::string declared(std::string name)
{
    if (!pointer_declared(name))
        ERROR("element pointer " + name + " is not declared");
    return name;
}

// "P = (ctype *) vN.valp; ": binds pointer P to descriptor vN's elements.
void emit_pointer_line(const std::string& pointer, int type, int var)
{
    GEN(pointer + " = (" + std::string(CTypeNames[type]) + " *) " + var_name(var) + ".valp; ");
}

bool in(const std::vector<int>& list, int node) { return contains(list, node); }


int node_shape(int node) { return node < 0 ? -1 : NodeShape[node]; }
int node_type(int node) { return node < 0 ? -1 : NodeType[node]; }

// A pointer of an element type that has none stops the run, before any
// per-type table is indexed with it.
void check_pointer_type(PointerSide side, int type)
{
    if (!is_type(type))
        declared(pointer_prefix(side) + std::to_string(type));
}

[[noreturn]] void unsupported_format() { ERROR("VSTOFMT=4"); }

// ---- target naming -----------------------------------------------------

// Within a fused stream the element of a stream node stays an expression
// text that the next node takes over.  A node of no stream (an outer
// product in a left operand's list, say) computes a value of its own even
// while the stream around it is fused.
bool result_pending(const NamingState& n)
{
    const int node = node_in_hand(n);
    return n.KeepResultNames != 0 || (!n.PendingCompare.empty() && n.PendingCompare.front() == 1) ||
           (FuseScalars != 0 && in(Loaded.Streams.StreamNodeList, node) && !in(StreamTailNodes, node) &&
            !in(Stream.StoredStreamNodes, node));
}

// A pending result keeps its texts; only the type and the scalar flag
// follow the target.
void refresh_pending_target(NamingState& n)
{
    if (n.TARG >= FirstScalarTempVar) {
        n.TargetTypes = VarType[n.TARG];
        n.TargetIsScalar = VSTOFMT[n.TARG] == StoreScalar;
        return;
    }
    n.TargetIsScalar = false;
    n.TargetTypes = is_scratch_buffer(n.TARG) ? n.TARG - FirstScratchVar : node_type(node_in_hand(n));
}

// No target yet: a typed temporary for the node's element.
void name_new_temporary(NamingState& n)
{
    const int node = node_in_hand(n);
    n.TargetIsScalar = true;
    n.TargetTypes = node_type(node);
    n.TARG = GETTARG(one_element_temp_shape(node_shape(node)), n.TargetTypes);
    n.ResultName = var_name(n.TARG);
    n.ResultStoreText = n.ResultName + " = ";
}

// The target's type is its buffer's even when the node's shape is open,
// which leaves the buffer state as it is.
void name_buffer_target(NamingState& n, int R)
{
    const int b = n.TARG - FirstScratchVar;
    n.ResultName = var_name(n.TARG);
    n.ResultStoreText = n.ResultName + "[v1] = ";
    n.TargetTypes = b;
    const int shape = node_shape(node_in_hand(n));
    if (shape < 0)
        return;
    n.PriorBufferRank.fill(0.0);
    n.PriorBufferRankNode = node_in_hand(n);
    if (R != 2 && n.RightOpInfo.IsConstant == 0 && is_scratch_buffer(n.RightOpInfo.Number))
        n.PriorBufferRank[b] = n.REGRNK[b];
    n.REGRNK[b] = ShapeRank[shape];
    n.TargetRank = ShapeRank[shape];
}

void name_descriptor_target(NamingState& n, int L, int t)
{
    check_pointer_type(PointerSide::Result, t);
    const bool stored = FuseScalars != 0 && in(Stream.StoredStreamNodes, node_in_hand(n));
    if (L == 0 && stored) {
        // A value of the stream that an embedded assignment stores: a
        // pointer of its own, numbered within the stream.
        const std::string pointer = declared("p" + std::to_string(t) + std::to_string(Stream.ResultPtrNumber[t] + 1));
        ++Stream.ResultPtrNumber[t];
        n.ResultPtrName = " " + pointer;
        emit_pointer_line(n.ResultPtrName, t, n.TARG);
        n.ResultName = n.ResultPtrName;
        Stream.DescriptorStores.push_back({var_name(n.TARG), pointer, t});
    } else {
        const std::string pointer = declared("p" + std::to_string(t));
        if (L == 0)
            emit_pointer_line(pointer, t, n.TARG);
        n.ResultName = " " + pointer;
    }
    n.ResultStoreText = n.ResultName + "[v1] = ";
}

void name_variable_target(NamingState& n, int L)
{
    const int v = n.TARG;
    n.TargetTypes = VarType[v];
    n.TargetRank = VarShape[v] < 0 ? -1.0 : ShapeRank[VarShape[v]];
    n.ResultName = var_name(v);
    n.TargetIsScalar = VSTOFMT[v] == StoreScalar;
    switch (VSTOFMT[v]) {
    case StoreScalar: n.ResultStoreText = n.ResultName + " = "; break;
    case StoreFixedArray: n.ResultStoreText = n.ResultName + "[v1] = "; break;
    case StoreVectorDescriptor:
    case StoreArrayDescriptor: name_descriptor_target(n, L, n.TargetTypes); break;
    default: unsupported_format();
    }
}

void name_target(NamingState& n, int L, int R)
{
    if (result_pending(n)) {
        refresh_pending_target(n);
        return;
    }
    n.TargetIsScalar = false;
    n.TargetRank = 0.0;
    if (n.TARG == 0)
        name_new_temporary(n);
    else if (is_scratch_buffer(n.TARG))
        name_buffer_target(n, R);
    else if (n.TARG >= FirstScalarTempVar)
        name_variable_target(n, L);
}

// ---- operand naming ----------------------------------------------------

// The names of one side, so that both sides are named by one procedure.
struct Side {
    NamingState& n;
    PointerSide side;
    const OperandInfo& info;
    int type;
    int& rank;
    int& len;
    std::string& len_text;
    std::string& array;
    std::string& ptr_name;
    std::string& elem;
    bool& is_char;
    std::array<int, 4>& counter;
    std::string_view singleton_index;  // of a descriptor pointer
    bool singleton;
};

Side left_side(NamingState& n)
{
    const int left_node = n.ExprLeftNodes.empty() ? -1 : n.ExprLeftNodes.front();
    const int s = node_shape(left_node);
    return {n, PointerSide::Left, n.LeftOpInfo, n.LeftOpTypes, n.LRANK, n.LeftLen,
            n.LeftLenText, n.LeftArrayText, n.LeftPtrName, n.LeftElemText, n.LeftIsChar,
            Stream.LeftPtrNumber, "[0 ]", one_element_shape(s)};
}

Side right_side(NamingState& n)
{
    const int node = node_in_hand(n);
    const int right_node = node >= 0 && NodeKind[node] == NodeKindCode::Apply ? OpRight[NodeLink[node]] : -1;
    const int s = node_shape(right_node);
    return {n, PointerSide::Right, n.RightOpInfo, n.RightOpTypes, n.RRANK, n.RightLen,
            n.RightLenText, n.RightArrayText, n.RightPtrName, n.RightElemText, n.RightIsChar,
            Stream.RightPtrNumber, "[0] ", one_element_shape(s)};
}

void name_constant(Side& s)
{
    const int c = s.info.Number;
    const bool chars = s.type == TypeChar;
    if (s.len == 1) {
        s.array = chars ? HHVAL1(c) : CCVAL1(c);
        s.elem = s.array;
    } else if (chars && StrFlag[c]) {
        // Every element is the first character.
        s.elem = HHVAL1(c);
        if (s.side == PointerSide::Left)
            s.array = s.elem;
    } else if ((s.type == TypeInt || s.type == TypeReal) && ConstIsProgression[c] &&
               !in(MaterializedProgressions, c)) {
        // No array holds it: a generator that needs one names its table
        // (operand_array), never the texts of the operation before.
        s.array.clear();
        s.ptr_name.clear();
        s.elem = LCS1Q(c);
    } else {
        s.array = chars ? char_const_name(c) : num_const_name(c);
        s.ptr_name = s.array;
        s.elem = s.array + "[v1]";
    }
}

}  // namespace

std::string operand_array(const OperandInfo& info, const std::string& array)
{
    if (!array.empty() || info.IsConstant != 1 || info.Number < 0 || !ConstIsProgression[info.Number] ||
        (info.Type != TypeInt && info.Type != TypeReal))
        return array;
    return num_const_name(info.Number);
}

namespace {

void name_buffer(Side& s, int v)
{
    s.array = var_name(v);
    s.ptr_name = s.array;
    s.elem = s.array + (s.singleton ? "[0] " : "[v1]");
    if (s.len < 0 && is_type(s.type))
        s.len_text = cad_slot::buffer_count_text(s.type);
}

// The result pointer through which the stream's loop stores variable v.
std::string stored_value_pointer(int v, int type)
{
    const std::vector<StreamNaming::DescriptorStore>& stores = Stream.DescriptorStores;
    for (auto d = stores.rbegin(); d != stores.rend(); ++d)
        if (d->Target == var_name(v))
            return d->Pointer;
    return declared("p" + std::to_string(type) + std::to_string(Stream.ResultPtrNumber[type]));
}

// The element pointer of a descriptor operand: bound by a pointer line,
// numbered within a fused stream.
void name_descriptor(Side& s, int v)
{
    check_pointer_type(s.side, s.type);
    const std::string t = std::to_string(s.type);
    if (s.side == PointerSide::Right && s.n.CompressOperands != 0) {
        s.array = declared("ro" + t + "0");
        emit_pointer_line(s.array, s.type, v);
    } else if (reads_stored_value(node_in_hand(s.n), s.side)) {
        // The value an embedded assignment of the stream just stored, read
        // back through that assignment's result pointer: the last one
        // opened for the variable (a node that stores a value of its own
        // has opened its pointer since).
        s.array = stored_value_pointer(v, s.type);
    } else {
        s.array = declared(next_stream_pointer(s.side, s.type));
        if (FuseScalars != 0)
            ++s.counter[s.type];
        emit_pointer_line(s.array, s.type, v);
    }
    s.elem = s.array + std::string(s.singleton ? s.singleton_index : "[v1]");
    s.len_text = var_name(v) + ".reall";
}

// The copy record of the side.
NamingState::CopiedOperand& copy_record(const Side& s)
{
    return s.n.CopiedOperands[s.side == PointerSide::Left ? 1 : 0];
}

// A variable operand copied before it was named is read from its copy:
// a descriptor's pointer is moved to the copy (when the copy depends on
// the target's keeping its block, only then); a buffer or fixed array is
// read from the copy by name.
void read_from_copy(Side& s)
{
    NamingState::CopiedOperand& c = copy_record(s);
    if (!c.Pending)
        return;
    c.Pending = false;
    if (c.Descriptor) {
        GEN(std::string(c.KeptBlockOnly ? "if (new_v==0) " : "") + s.array + "= " + c.Copy + ";");
        return;
    }
    if (s.elem.starts_with(s.array))
        s.elem = c.Copy + s.elem.substr(s.array.size());
    s.array = c.Copy;
    if (!c.CountText.empty())
        s.len_text = c.CountText;
}

void name_operand(Side s)
{
    copy_record(s).Named = true;
    s.rank = s.info.Rank;
    s.len = s.info.Count;
    // An operand known to hold one element is read at its first element,
    // whatever the shape row its node was given.
    s.singleton = s.singleton || s.len == 1;
    s.len_text = std::to_string(s.len);
    s.is_char = s.type == TypeChar;
    const int v = s.info.Number;
    if (s.info.IsConstant == 1) {
        name_constant(s);
        return;
    }
    if (v < FirstScalarTempVar) {
        name_buffer(s, v);
        read_from_copy(s);
        return;
    }
    s.array = var_name(v);
    s.ptr_name = s.array;
    switch (VSTOFMT[v]) {
    case StoreScalar: s.elem = s.array; break;
    case StoreFixedArray: s.elem = s.array + "[v1]"; break;
    case StoreVectorDescriptor:
    case StoreArrayDescriptor: name_descriptor(s, v); break;
    default: unsupported_format();
    }
    read_from_copy(s);
}

void name_left(NamingState& n)
{
    if (n.CompressOperands != 0) {
        n.LeftLenText = LoopLenText;
        return;
    }
    name_operand(left_side(n));
}

// Inside a fused stream the right element of most nodes is the pending
// element text of the stream, which the scalar-function generator puts in.
void name_right(NamingState& n)
{
    const int node = node_in_hand(n);
    if (FuseScalars != 0 && n.StreamBreak == 0 && !in(Stream.StoredOperandNodes, node) &&
        !in(StreamHeadNodes, node))
        return;
    name_operand(right_side(n));
}

}  // namespace

bool one_element_shape(int s) { return s == ScalarShape || s == OneElementShape || s == UnitMatrixShape; }

OperandInfo CONVERT(const OperandRef& ref) { return CONVERT(Naming, ref); }

OperandInfo CONVERT(const NamingState& n, const OperandRef& ref)
{
    OperandInfo d;
    d.Type = real_to_int(ref.ElemType);
    const int c = real_to_int(ref.ConstNumber);
    d.IsConstant = c >= 0 ? 1 : 0;
    if (c >= 0) {
        d.Number = c;
        if (d.Type == TypeChar) {
            d.Count = StrLength[c];
            d.Rank = row_rank(StrShape[c]);
        } else {
            d.Count = real_to_int(ConstLength[c]);
            d.Rank = row_rank(ConstShape[c]);
        }
        return d;
    }
    const int v = real_to_int(ref.VarNumber);
    d.Number = v;
    if (is_scratch_buffer(v)) {
        // The buffer state of the operand's type: the buffer of type t is
        // variable 4 + t.
        if (is_type(d.Type)) {
            d.Rank = real_to_int(n.REGRNK[d.Type]);
            d.Count = real_to_int(n.BufferLen[d.Type]);
        }
        return d;
    }
    if (v <= 0 || VarShape[v] < 0)
        return d;
    const int s = VarShape[v];
    d.Rank = row_rank(s);
    d.Count = VSTOFMT[v] == StoreScalar ? 1 : array_count(s);
    return d;
}

bool pointer_declared(std::string_view name)
{
    return std::any_of(ElementPointers.begin(), ElementPointers.end(),
                       [&](const ElementPointer& p) { return p.name == name; });
}

std::string next_stream_pointer(PointerSide side, int type)
{
    const std::string base = pointer_prefix(side) + std::to_string(type);
    if (!is_type(type))
        return base;
    if (side == PointerSide::Result)
        return base + std::to_string(Stream.ResultPtrNumber[type] + 1);
    const int next = (side == PointerSide::Left ? Stream.LeftPtrNumber : Stream.RightPtrNumber)[type];
    return FuseScalars != 0 && next >= 0 ? base + std::to_string(next) : base;
}

bool further_pointer_exists(PointerSide side, int type)
{
    return is_type(type) && pointer_declared(next_stream_pointer(side, type));
}

bool reads_stored_value(int node, PointerSide side)
{
    if (FuseScalars == 0 || node < 0 || side == PointerSide::Result)
        return false;
    const bool left = side == PointerSide::Left;
    if (!in(left ? Stream.StoredLeftNodes : Stream.StoredOperandNodes, node))
        return false;
    // A leaf or a value computed before the loop is stored before it.
    const int assignment = left ? OpLeft[NodeLink[node]] : OpRight[NodeLink[node]];
    return assignment >= 0 && NodeKind[assignment] == NodeKindCode::Apply &&
           in(Stream.StoredStreamNodes, OpRight[NodeLink[assignment]]);
}

void start_statement_naming()
{
    Naming.PendingCompare = {0};
    Naming.CompressOperands = 0;
    Naming.CopiedOperands = {};
    Naming.LastReservation = {};
    Stream.StoredOperandNodes.clear();
    Stream.StoredLeftNodes.clear();
}

void start_stream_naming()
{
    Stream.DescriptorStores.clear();
    Stream.ResultPtrNumber.fill(-1);
    Stream.LeftPtrNumber.fill(-1);
    Stream.RightPtrNumber.fill(-1);
}

void SETNAMES(NamingState& n, int L, int R)
{
    name_target(n, L, R);
    switch (R) {
    case 1:
        n.LeftElemText = " ";
        name_right(n);
        return;
    case 2: return;
    case 4: name_right(n); return;
    case 3: name_left(n); return;
    default:
        name_left(n);
        name_right(n);
        return;
    }
}

}  // namespace kav
