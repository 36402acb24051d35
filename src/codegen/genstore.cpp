#include "codegen/genstore.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "codegen/bookkeeping.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/output.h"
#include "codegen/services/numbers.h"
#include "codegen/services/target_kind.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// The working values of one store.
struct Store {
    int T = -1;                 // the target
    OperandRef ref;
    int ST = -1, N = -1, TT = -1;  // source type and count, target type
    int K = -1;                 // the source's constant or variable number
    int rank = -1;              // the source rank
    bool constant = false;
    // A scalar variable or a one-element constant: the value itself, with
    // no element to pick and no count to check.
    bool single = false;
    // A boolean source held as bits of words.
    bool packed = false;
    bool NeedsElementLoop = false;
    std::string SourceName, SourceElementText, CountText;
    std::string ElementZeroText;  // the source's first element
    std::string TargetName, TargetStoreText, CopySourceText, CopyTargetText;
};

std::string c_type(int t) { return std::string(CTypeNames[t]); }

// The storage format of variable v; format 4, or one that is not known,
// stops the run.
int storage_format(int v)
{
    const int f = VSTOFMT[v];
    if (f < StoreScalar || f > StoreArrayDescriptor)
        ERROR("VSTOFMT=4");
    return f;
}

// ---- the source ----------------------------------------------------------

// An array named `name`: element v1 and element 0 by index, or, packed,
// the first bit of word 0.
void array_source(Store& s, const std::string& name)
{
    s.SourceName = name;
    s.SourceElementText = name + "[v1]";
    s.ElementZeroText = s.packed ? "((unsigned int) " + name + "[0] >> 31)" : name + "[0]";
    s.CopySourceText = s.ST != TypeBool ? "(char *) " + name : name;
}

void constant_source(Store& s)
{
    const int k = s.K;
    if (s.N == 1) {
        s.single = true;
        s.SourceName = s.SourceElementText = s.ElementZeroText = s.ST == TypeChar ? HHVAL1(k) : CCVAL1(k);
        s.CountText = "1";
        return;
    }
    s.packed = s.ST == TypeBool;
    if (s.ST == TypeChar && StrFlag[k]) {
        s.SourceElementText = s.ElementZeroText = HHVAL1(k);
        s.NeedsElementLoop = true;
    } else if (s.ST == TypeChar) {
        array_source(s, char_const_name(k));
    } else if (ConstIsProgression[k] && s.ST != TypeBool) {
        s.SourceElementText = progression_text(k);
        s.ElementZeroText = CCVAL1(k);
        s.NeedsElementLoop = true;
    } else {
        array_source(s, num_const_name(k));
    }
}

// A descriptor source is read through its typed pointer wherever an
// element is named: in an element loop, and for a scalar target.
void descriptor_source(Store& s, bool by_element)
{
    const std::string v = var_name(s.K);
    if (!by_element) {
        s.SourceName = v;
        s.SourceElementText = v + ".valp";
        s.CountText = v + ".reall";
        s.CopySourceText = v + ".valp";
        return;
    }
    const std::string pointer = " ro" + num(s.ST);
    GEN(pointer + "= (" + c_type(s.ST) + " *) " + v + ".valp;");
    array_source(s, pointer);
    s.CountText = v + ".reall";
}

void variable_source(Store& s, bool into_scalar)
{
    const int v = s.K;
    s.packed = s.ST == TypeBool;
    if (v < FirstScalarTempVar) {
        array_source(s, var_name(v));
        if (s.N < 0)
            s.CountText = cad_slot::buffer_count_text(s.ST);
        return;
    }
    switch (storage_format(v)) {
    case StoreScalar:
        s.packed = false;
        s.single = true;
        s.SourceName = s.SourceElementText = s.ElementZeroText = var_name(v);
        break;
    case StoreFixedArray: array_source(s, var_name(v)); break;
    default: descriptor_source(s, s.NeedsElementLoop || into_scalar); break;
    }
}

// The result of the function just called, where the calling convention
// leaves it: a C scalar in fret<l>, a fixed-size array in the scratch
// buffer of its type, any other array behind fret<l>p with its count in
// cad[1].  A scalar target takes element 0 through the pointer itself.
void call_result_source(Store& s, bool into_scalar)
{
    const std::string fret = std::string("fret") + "iifc"[s.ST];
    s.packed = s.ST == TypeBool;
    switch (storage_format(s.K)) {
    case StoreScalar:
        s.packed = false;
        s.single = true;
        s.SourceName = s.SourceElementText = s.ElementZeroText = fret;
        break;
    case StoreFixedArray:
        Expr.Unsaved.ResultInBuffer = 1;
        array_source(s, var_name(FirstScratchVar + s.ST));
        break;
    default:
        s.CountText = "cad[1]";
        if (s.NeedsElementLoop && !into_scalar) {
            const std::string pointer = " ro" + num(s.ST);
            GEN(pointer + " = " + fret + "p;");
            array_source(s, pointer);
        } else {
            array_source(s, fret + "p");
        }
        break;
    }
}

// The source of the lengths that GENM copies for a call result: the
// lengths of the fixed-size result variable when the result came in a
// scratch buffer, else those the callee left in cad.
double call_result_dims(const Store& s) { return Expr.Unsaved.ResultInBuffer != 0 ? s.K : 0; }

// Steps 5 to 8: the count, the choice of the element loop, the texts.
void source_texts(Store& s, bool into_scalar)
{
    s.CountText = num(s.N);
    s.NeedsElementLoop = s.TT != s.ST || s.CountText.size() == 1 || s.ST == TypeBool;
    // A fused stream's value is its pending element: the loop count is the
    // stream's, and no source is named.
    if (FuseScalars != 0) {
        s.CountText = s.SourceElementText = Segment.StreamLoopLenText;
        return;
    }
    if (s.constant) {
        constant_source(s);
        return;
    }
    if (Expr.Saved.SourceIsCallResult != 0)
        call_result_source(s, into_scalar);
    else
        variable_source(s, into_scalar);
}

// The element as the target holds it: a real into an integer is rounded
// to a whole number within 1e-13 before C cuts it.
std::string converted(const Store& s, const std::string& element)
{
    return s.ST == TypeReal && s.TT == TypeInt ? "rtoi(" + element + ")" : element;
}

// ---- the targets ---------------------------------------------------------

enum class Next { Return, Emit };

// The elements a scratch buffer's file-level array holds (its capacity
// at the start of a run), and the global that holds its capacity as the
// buffer grows.
struct Capacity {
    int elements;
    const char* global;
};
Capacity buffer_capacity(int t)
{
    switch (t) {
    case TypeBool: return {BoolScratchWords * 32, "bvbfcap"};
    case TypeInt: return {ScratchLength, "ivbfcap"};
    case TypeReal: return {ScratchLength, "evbfcap"};
    default: return {ScratchLength, "cvbfcap"};
    }
}

void check_buffer_capacity(const Store& s, int t)
{
    ensure_scratch_capacity(t, s.N, s.CountText);
}

Next buffer_target(Store& s)
{
    const int t = s.T - FirstScratchVar;
    // A variable source that is this buffer is in place; a constant's
    // variable number is no source and may name the buffer still.
    if (!s.constant && s.T == real_to_int(s.ref.VarNumber))
        return Next::Return;
    // A fixed-size result is in this buffer already.
    if (Expr.Unsaved.ResultInBuffer != 0 && t == s.ST)
        return Next::Return;
    check_buffer_capacity(s, t);
    Naming.REGRNK[t] = s.rank;
    Naming.TargetRank = s.rank;
    Expr.Saved.BufferFirstLength[t] = -1;
    Expr.Saved.BufferMoreLengths[t] = -1;
    Naming.BufferLen[t] = s.N;
    GEN(cad_slot::buffer_count_text(t) + "= " + s.CountText + ";");
    if (Naming.TargetRank != 1) {
        DimsTargetVar = s.T;
        // A constant's lengths come from the constant tables.
        if (s.constant)
            GENMC(1, 0, s.K);
        else
            GENM(1, 0, s.rank, Expr.Saved.SourceIsCallResult != 0 ? call_result_dims(s) : s.K, 0);
    }
    s.TargetStoreText = s.TargetName + "[v1] = ";
    return Next::Emit;
}

// Shape and rank of a variable target.
void variable_target_rank(const Store& s, bool scalar)
{
    Naming.TargetRank = ShapeRank[VarShape[s.T]];
    Naming.TargetIsScalar = scalar;
}

// A parameter that is no global of the caller is a C parameter of the
// callee: the argument goes into the call's argument list as it is, not
// stored into the parameter.
bool argument_list_parameter(const Store& s)
{
    return Expr.Unsaved.StoringCallArgument != 0 && !contains(DeclaredVars, s.T);
}

// The argument reaches its parameter in a temporary of the parameter's
// type; the predefined empty vector is taken as it is.
bool needs_conversion(const Store& s) { return s.TT != s.ST && !(s.constant && s.K == EmptyConst); }

Next converted_argument(Store& s);

Next store_into_scalar(Store& s)
{
    variable_target_rank(s, true);
    // C converts the value to the parameter's type.
    if (argument_list_parameter(s))
        return Next::Return;
    if (!s.single && s.N != 1) {
        GEN("  if (" + s.CountText + "!=1)");
        GENLE();
    }
    s.TargetStoreText = s.TargetName + " = ";
    GEN("  " + s.TargetStoreText + converted(s, s.single ? s.SourceElementText : s.ElementZeroText) + ";");
    return Next::Return;
}

// The element count of a fixed-size array of shape `shape`.
double fixed_length(int shape)
{
    double length = ShapeFirstLength[shape];
    const int rank = real_to_int(ShapeRank[shape]);
    if (rank > 1) {
        for (int i = 0; i < rank - 1; ++i)
            length *= NCVTAIL[ShapeMoreLengths[shape] + i];
        length = std::floor(length + 1e-13);
    }
    return length;
}

Next fixed_target(Store& s)
{
    variable_target_rank(s, false);
    // The callee takes a pointer to elements of its parameter's type: an
    // argument of another type goes converted.
    if (argument_list_parameter(s))
        return needs_conversion(s) ? converted_argument(s) : Next::Return;
    s.TargetStoreText = s.TargetName + "[v1] = ";
    s.CopyTargetText = s.TT != TypeChar ? "(char *) " + s.TargetName : s.TargetName;
    const double length = fixed_length(VarShape[s.T]);
    if (tolerant_equal(s.N, length))
        return length == 0 ? Next::Return : Next::Emit;
    if (s.N >= 0)
        ERROR("LENGTH ERROR IN ASSIGNMENT.");
    GEN("  if (" + s.CountText + "!=" + num(static_cast<long long>(length)) + ")");
    GENLE();
    return Next::Emit;
}

// A fused store into a descriptor: a result pointer of its own, numbered
// within the stream.
void fused_target_pointer(Store& s)
{
    ++Stream.ResultPtrNumber[s.TT];
    const std::string pointer = "p" + num(s.TT) + num(Stream.ResultPtrNumber[s.TT]);
    if (!pointer_declared(pointer))
        ERROR("element pointer " + pointer + " is not declared");
    Naming.ResultPtrName = "   " + pointer;
    GEN(Naming.ResultPtrName + " = (" + c_type(s.TT) + " *) " + s.TargetName + ".valp; ");
    Stream.DescriptorStores.push_back({s.TargetName, pointer, s.TT});
    s.TargetStoreText = Naming.ResultPtrName + "[v1]=";
}

// The block of descriptor `var` for r0 elements, and how the elements
// reach it: through its typed pointer, or by one copy.
Next descriptor_block(Store& s, int var)
{
    INCHEAPP(Naming, 0, var);
    if (s.N == 0)
        return Next::Return;
    if (FuseScalars != 0) {
        fused_target_pointer(s);
        return Next::Emit;
    }
    if (s.NeedsElementLoop) {
        const std::string pointer = " p" + num(s.TT);
        GEN(pointer + " = (" + c_type(s.TT) + " *) " + s.TargetName + ".valp; ");
        s.TargetName = pointer;
        s.TargetStoreText = pointer + "[v1] = ";
    } else {
        s.CopyTargetText = s.TargetName + ".valp";
    }
    return Next::Emit;
}

// ---- call arguments of descriptor parameters ------------------------------

// The operand of the call that the argument became.
void set_call_operand(int left, int var, int type)
{
    ExprListSaved& e = Expr.Saved;
    if (left != 0) {
        e.LeftOpConst = -1;
        e.LeftOpVar = var;
        Naming.LeftOpTypes = type;
    } else {
        e.RightOpConst = -1;
        e.RightOpVar = var;
        Naming.RightOpTypes = type;
    }
}

// The axis lengths of an argument of an array-descriptor parameter, where
// the callee takes them: lshp[1...] or rshp[1...].  The callee reads as
// many as its parameter has axes, so an axis that the argument lacks (a
// scalar or a vector passed where the parameter also takes arrays of
// higher rank) counts 1.  A constant's lengths are known.
void argument_lengths(const Store& s, int left)
{
    const int rank = std::max(s.rank, 0);
    const int shape = VarShape[s.T];
    const int axes = std::max(rank, shape < 0 ? 0 : real_to_int(ShapeRank[shape]));
    const auto axis_line = [&](int i, double length) {
        GEN(std::string("  ") + (left != 0 ? "l" : "r") + "shp[" + num(i + 1) + "]= " +
            num(static_cast<long long>(length)) + ";");
    };
    if (s.constant) {
        const int known = s.ST == TypeChar ? StrShape[s.K] : ConstShape[s.K];
        for (int i = 0; i < rank; ++i)
            axis_line(i, i == 0 ? ShapeFirstLength[known] : NCVTAIL[ShapeMoreLengths[known] + i - 1]);
    } else {
        GENM(left != 0 ? 3 : 4, 0, s.rank, s.K, 0);
    }
    for (int i = rank; i < axes; ++i)
        axis_line(i, 1);
}

// A boolean descriptor holds packed words, the first element in the top
// bit: one boolean value goes by the address of an integer temporary that
// holds it as such a word.
void packed_word_argument(const std::string& value, int left)
{
    Expr.Unsaved.ArgumentIsScalar = 1;
    const int t = GETTARG(1, TypeInt);
    GEN("  if (" + value + "!" + "= 0) " + var_name(t) + "= lf1; else " + var_name(t) + "= 0;");
    set_call_operand(left, t, TypeInt);
}

// A one-element constant is passed by the address of a typed temporary
// of the parameter's type; a boolean one as its packed word.
void one_element_argument(const Store& s, int left)
{
    Expr.Unsaved.ArgumentIsScalar = 1;
    if (s.TT == TypeBool) {
        const int t = GETTARG(1, TypeInt);
        GEN(var_name(t) + "= " + (ConstValue[s.K] != 0 ? "lf1" : "0") + ";");
        set_call_operand(left, t, TypeInt);
        return;
    }
    const int t = GETTARG(1, s.TT);
    GEN(var_name(t) + "= " + s.SourceElementText + ";");
    set_call_operand(left, t, s.TT);
}

// The count (and lengths) of the argument where the callee takes them;
// an argument of another type is converted into the array temporary of
// the parameter's type and side.
Next call_argument(Store& s, int format)
{
    const int left = Expr.Saved.ArgumentIsLeft;
    if (format == StoreArrayDescriptor)
        argument_lengths(s, left);
    GEN(std::string(left != 0 ? "l" : "r") + "shp[0]=" + s.CountText + ";");
    if (s.constant && s.N == 1) {
        one_element_argument(s, left);
        return Next::Return;
    }
    // A C scalar goes by its address.
    Expr.Unsaved.ArgumentIsScalar = !s.constant && s.K >= FirstScalarTempVar && VSTOFMT[s.K] == StoreScalar;
    if (Expr.Unsaved.ArgumentIsScalar != 0 && s.TT == TypeBool && s.ST == TypeBool) {
        packed_word_argument(s.SourceElementText, left);
        return Next::Return;
    }
    return needs_conversion(s) ? converted_argument(s) : Next::Return;
}

// An argument of another type than its parameter's is converted into the
// array temporary of the parameter's type and side, which the call then
// passes.  The parameter's type is the join of its arguments' types, so
// the conversion goes towards integer or real.
Next converted_argument(Store& s)
{
    const int left = Expr.Saved.ArgumentIsLeft;
    if (s.TT != TypeInt && s.TT != TypeReal)
        ERROR("GENSTORE: argument of type " + num(s.ST) + " for a parameter of type " + num(s.TT));
    GEN("   r0=" + s.CountText + ";");
    const int A = array_temp(s.TT == TypeReal ? RealVectorTemp : IntVectorTemp) + left;
    set_call_operand(left, A, s.TT);
    Expr.Unsaved.ArgumentIsScalar = 0;
    s.TargetName = var_name(A);
    return descriptor_block(s, A);
}

Next descriptor_target(Store& s, int format)
{
    variable_target_rank(s, false);
    if (Expr.Unsaved.StoringCallArgument != 0)
        return call_argument(s, format);
    if (format == StoreArrayDescriptor) {
        DimsTargetVar = s.T;
        if (s.constant)
            GENMC(2, 0, s.K);
        else
            GENM(2, 0, s.rank, Expr.Saved.SourceIsCallResult != 0 ? call_result_dims(s) : s.K, 0);
    }
    GEN("   r0=" + s.CountText + ";");
    return descriptor_block(s, s.T);
}

Next target_handling(Store& s)
{
    if (is_scratch_buffer(s.T))
        return buffer_target(s);
    switch (const int format = storage_format(s.T)) {
    case StoreScalar: return store_into_scalar(s);
    case StoreFixedArray: return fixed_target(s);
    default: return descriptor_target(s, format);
    }
}

// ---- the move --------------------------------------------------------------

// Bits into integers or reals, by the runtime's unpacking.
void unpack(const Store& s)
{
    GEN("r1= " + s.CountText + ">>5;");
    GEN("v1=0;");
    GEN("boolcv" + std::string(s.TT == TypeReal ? "d" : "i") + "(" + s.TargetName + ", " + s.SourceName + ", 0, " +
        s.CountText + ");");
}

// "r1=(31+COUNT)>>5;": the words of COUNT bits.
void word_count(const Store& s) { GEN("r1=(31+" + s.CountText + ")>>5;"); }

// Bits into bits, word by word.
void copy_words(const Store& s)
{
    word_count(s);
    GENV(1, "r1");
    GEN("  " + s.TargetStoreText + s.SourceElementText + ";");
}

// One value into a boolean: the whole first word, its first bit set when
// the value is not 0.
void pack_one(const Store& s)
{
    const std::string a = s.TargetName + "[0]";
    const std::string value = s.single ? s.SourceElementText : s.ElementZeroText;
    GEN("  if (" + value + "!" + "= 0) " + a + "= lf1; else " + a + "= 0;");
}

// Values into bits: the words cleared, then the bit of every element that
// is not 0 set, the first element in the most significant bit.
void pack_elements(const Store& s)
{
    word_count(s);
    GENV(1, "r1");
    GEN("  " + s.TargetStoreText + "0;");
    GENV(1, s.CountText);
    GEN("  if (" + s.SourceElementText + "!= 0) " + s.TargetName + "[v1>>5] |= lfb >> (v1&31);");
}

void element_loop(const Store& s)
{
    GENV(1, s.CountText);
    GEN("  " + s.TargetStoreText + converted(s, s.SourceElementText) + ";");
}

void block_copy(const Store& s)
{
    const std::string shift = s.ST == TypeReal ? "<<3" : s.ST == TypeChar ? " " : "<<2";
    GEN("   memcpy(" + s.CopyTargetText + ", " + s.CopySourceText + ", " + s.CountText + shift + ");");
}

// The fused store: the stream's last pending statement becomes the
// assignment of its value to the target's element; the stream's loop,
// emitted at its tail, holds it.
void splice(const Store& s)
{
    std::vector<int>& lengths = Segment.StreamBodyLineLengths;
    if (lengths.empty())
        StopLine();
    std::string& body = Segment.StreamBodyText;
    const size_t len = std::min<size_t>(static_cast<size_t>(std::max(lengths.back(), 0)), body.size());
    std::string last = body.substr(body.size() - len);
    const size_t lead = std::min(last.find_first_not_of(' '), last.size());
    last = s.TargetStoreText + last.substr(lead);
    body.resize(body.size() - len);
    body += last;
    lengths.back() = static_cast<int>(s.TargetStoreText.size() + len - lead);
}

void emission(const Store& s)
{
    if (s.N == 0)
        return;
    if (FuseScalars != 0) {
        splice(s);
        return;
    }
    if (s.ST == TypeBool && s.TT != TypeBool && s.packed)
        unpack(s);
    else if (s.ST == TypeBool && s.TT == TypeBool && s.packed && s.N != 1)
        copy_words(s);
    else if (s.TT == TypeBool && (s.single || s.N == 1))
        pack_one(s);
    else if (s.TT == TypeBool)
        pack_elements(s);
    else if (s.NeedsElementLoop)
        element_loop(s);
    else
        block_copy(s);
}

// A one-element result that has no target yet (target 0) goes into a
// typed temporary of its node's type, as SETNAMES names one for a
// generator; the temporary becomes the target, which the walk hands on.
int result_temporary(const std::vector<double>& ref)
{
    const int node = node_in_hand();
    const OperandInfo source = CONVERT({ref.at(0), ref.at(1), ref.size() > 2 ? ref[2] : -1.0});
    int type = node >= 0 ? NodeType[node] : source.Type;
    if (type < TypeBool || type > TypeChar)
        type = source.Type;
    if (node >= 0)
        Naming.TARG = GETTARG(one_element_temp_shape(NodeShape[node]), type);
    else
        Naming.TARG = GETTARG(source.Rank == 0 ? ScalarShape : OneElementShape, type);
    return Naming.TARG;
}

}  // namespace

void ensure_scratch_capacity(int type, int count, const std::string& count_text)
{
    const Capacity cap = buffer_capacity(type);
    if (count >= 0 && count <= cap.elements)
        return;
    const std::string n = count >= 0 ? num(count) : count_text;
    GEN("  if (" + n + " > " + cap.global + ") a_sgrow(" + num(type) + ", " + n + ");");
}

std::string progression_text(int k)
{
    const double step = ConstStep[k];
    return CCVAL1(k) + (step < 0 ? "-" : "+") + c_number_text(std::fabs(step)) + "*v1";
}

void GENSTORE(NamingState& n, const std::vector<int>& given_targets, const std::vector<double>& ref)
{
    std::vector<int> targets = given_targets;
    if (targets.at(0) == 0)
        targets[0] = result_temporary(ref);
    Store s;
    s.T = targets.at(0);
    s.ref = {ref.at(0), ref.at(1), ref.size() > 2 ? ref[2] : -1.0};
    // 1. A variable stored into itself.
    if (s.ref.ConstNumber < 0 && s.T == real_to_int(s.ref.VarNumber) && Expr.Saved.SourceIsCallResult == 0)
        return;
    // 2. The source's descriptor; the store's target.
    n.TargetIsScalar = false;
    const OperandInfo info = CONVERT(s.ref);
    s.ST = info.Type;
    s.rank = info.Rank;
    s.constant = info.IsConstant == 1;
    s.K = info.Number;
    s.N = info.Count;
    Expr.Saved.PlannedTARG = targets;
    // 3. Quad output.
    if (s.T == QuadOutputVar || s.T == QuoteQuadOutputVar) {
        GENOUTPT(s.ref);
        return;
    }
    // 4. The target type.
    Expr.Unsaved.ResultInBuffer = 0;
    s.TT = is_scratch_buffer(s.T) ? s.T - FirstScratchVar : VarType[s.T];
    Expr.Unsaved.ttyp = s.TT;
    StoreTargets = targets;
    StoreTargetTypes = {s.TT};
    // 5 to 8. The source texts.
    n.RRANK = s.rank;
    const bool into_scalar = scalar_not_buffer(s.T);
    source_texts(s, into_scalar);
    // 9. The target's names.
    s.TargetName = var_name(s.T);
    s.CopyTargetText = s.TT != TypeChar ? "(char *) " + s.TargetName : s.TargetName;
    // 10, 11.
    if (target_handling(s) == Next::Emit)
        emission(s);
}

}  // namespace kav
