#include "codegen/segment.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "analysis/flow/function_store.h"
#include "base/command.h"
#include "codegen/bookkeeping.h"
#include "codegen/branch.h"
#include "codegen/calls.h"
#include "codegen/cnames.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/genstate.h"
#include "codegen/handover.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/output.h"
#include "codegen/storage.h"
#include "codegen/temps.h"
#include "codegen/writer.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// ---- names ---------------------------------------------------------------

// The name text before any change for C: the 8-character name row, its
// continuation up to its first blank, one blank; characters outside
// printable ASCII become letters, and then the first blank '_'.
std::string plain_name_text(int row)
{
    std::string text(GlobalNames[row].begin(), GlobalNames[row].end());
    if (GlobalNameText[row] != -1) {
        const Name8& more = NameText[GlobalNameText[row]];
        text.append(more.begin(), std::find(more.begin(), more.end(), ' '));
    }
    text += ' ';
    constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyzDE";
    bool replaced = false;
    for (char& c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) {
            c = Letters[u % Letters.size()];
            replaced = true;
        }
    }
    if (replaced)
        text[text.find(' ')] = '_';
    return text;
}

// The identifier of a name text: up to its first blank.
std::string_view identifier(std::string_view text) { return text.substr(0, text.find(' ')); }

// One more '_' after the identifier: in place of its first blank, or at
// the end when there is none.
void add_underline(std::string& text)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        text += '_';
    else
        text[blank] = '_';
}

// ---- the segment's parameters ------------------------------------------

// A parameter of the header: its variable and whether it arrives as a
// plain C value or array (storage format 0 or 1).  A small parameter that
// is a file-level variable is not in the header.
struct HeaderParam {
    int var;
    bool small;
    bool in_header;
};

bool params_skipped(int f) { return f == 0 && MainArgNested != 0; }

// Left before right.
std::vector<HeaderParam> header_params(int f)
{
    std::vector<HeaderParam> out;
    if (params_skipped(f))
        return out;
    for (int node : {FnLeftParam[f], FnRightParam[f]}) {
        if (node == -1)
            continue;
        const int v = NodeLink[node];
        const bool small = VSTOFMT[v] == StoreScalar || VSTOFMT[v] == StoreFixedArray;
        out.push_back({v, small, !(small && contains(DeclaredVars, v))});
    }
    return out;
}

// A fixed-size array parameter of a called function arrives as a pointer
// to the caller's elements (its variable, a constant, a scratch buffer)
// and is copied into an array of the callee's own at entry: the callee may
// assign its parameter, and writes its scratch buffers while it reads the
// argument.  main() alone calls MAIN, unless MAIN can call itself, with
// arrays that nothing else reads or writes.
bool copied_at_entry(int f, const HeaderParam& p)
{
    return p.in_header && VSTOFMT[p.var] == StoreFixedArray && (f != 0 || can_reach(0, 0));
}

std::string header_param_name(int f, const HeaderParam& p)
{
    return p.small && !copied_at_entry(f, p) ? var_name(p.var) : parameter_pointer_name(p.var);
}

// The promoted C type of a parameter as a prototype gives it.
std::string prototype_type(const HeaderParam& p)
{
    const int t = VarType[p.var];
    if (p.small && VSTOFMT[p.var] == StoreScalar)
        return t == TypeReal ? "double" : "int";
    return t == TypeReal ? "double *" : t == TypeChar ? "char *" : "int *";
}

// ---- entry code --------------------------------------------------------

bool descriptor_format(int v) { return VSTOFMT[v] != StoreScalar && VSTOFMT[v] != StoreFixedArray; }
bool marked_at_entry(int v) { return descriptor_format(v) && VSTOFMT[v] != StoreUnsupported; }

void no_value_line(int v) { GEN("   " + var_name(v) + ".maxl = -1;"); }

void no_value_lines3(int n)
{
    GEN("   " + var_name(n) + ".maxl= -1; " + var_name(n + 1) + ".maxl= -1; " + var_name(n + 2) + ".maxl= -1;");
}

std::vector<int> run_of(int first, int count)
{
    std::vector<int> out;
    for (int k = 0; k < count; ++k)
        out.push_back(first + k);
    return out;
}

bool is_array_temp(int v) { return FirstTempVar >= 0 && v >= FirstTempVar && v < FirstTempVar + ArrayTempCount; }

// ---- the lines of the segment ------------------------------------------

void emit_segment_comment(const std::string& name)
{
    const std::string comment = "/*              CODE SEGMENT FOR FUNCTION " + name + "     */ ";
    print_line80(comment);
    GEN(comment);
}

// The segment's own registers (codegen/registers.def), its copies of the
// file head's work registers among them; the count registers come after
// the body (declare_extra_temps).
void emit_temporaries()
{
    for (DeclLine line : declaration_lines(RegisterHome::EverySegment))
        if (line != DeclLine::SegmentCounts)
            GEN(declaration_line(line));
}

// The segment's locals, in declaration order, less the file-level
// variables and main()'s argument variables.
std::vector<int> segment_locals(int f)
{
    std::vector<int> all = Segment.SaveCopies;
    if (Segment.ResultVar != -1)
        all.push_back(Segment.ResultVar);
    for (int v : run_of(FnFirstLocal[f], FnLocalCount[f]))
        all.push_back(v);
    for (int v : run_of(FnAnalysisVarStart[f], FnAnalysisVarCount[f]))
        all.push_back(v);
    all.insert(all.end(), Segment.DescriptorParams.begin(), Segment.DescriptorParams.end());
    std::vector<int> out;
    for (int v : REDU(all))
        if (!contains(DeclaredVars, v) && !contains(MainArgVars, v))
            out.push_back(v);
    return out;
}

bool is_assignment(int node)
{
    return NodeKind[node] == NodeKindCode::Apply && OpClass[NodeLink[node]] == OpClassCode::Primitive &&
           OpCode[NodeLink[node]] == 0;
}

}  // namespace

// The fusable streams that the expression builder fuses: the two-node
// assignment streams and the scalar-headed ones are taken out, and a
// stream that ends in an assignment ends before it.
void build_stream_tables(int f)
{
    Segment.GenStreamCount = Segment.StreamHeadCount = 0;
    Segment.StreamAssignNodes.clear();
    Segment.StreamStartNodes.clear();
    StreamHeadNodes.clear();
    StreamTailNodes.clear();
    if (FnStreamNodeCount[f] == 0)
        return;
    StreamBlock& s = Loaded.Streams;
    std::vector<int> starts, lengths;
    for (int k = 0; k < s.count(); ++k) {
        const int start = s.StreamStarts[k], length = s.StreamLengths[k];
        if (length == 2 && is_assignment(s.StreamNodeList[start + 1])) {
            Segment.StreamStartNodes.push_back(s.StreamNodeList[start]);
            Segment.StreamAssignNodes.push_back(s.StreamNodeList[start + 1]);
            continue;
        }
        starts.push_back(start);
        lengths.push_back(length);
    }
    std::vector<int> kept_starts, kept_lengths;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int head_shape = NodeShape[s.StreamNodeList[starts[k]]];
        if (head_shape == 0 || head_shape == 1)
            continue;
        kept_starts.push_back(starts[k]);
        kept_lengths.push_back(lengths[k]);
    }
    const int count = static_cast<int>(kept_starts.size());
    Segment.GenStreamCount = Segment.StreamHeadCount = FnStreamCount[f] = count;
    for (int k = 0; k < count; ++k) {
        const int start = kept_starts[k];
        int& length = kept_lengths[k];
        StreamHeadNodes.push_back(s.StreamNodeList[start]);
        StreamTailNodes.push_back(s.StreamNodeList[start + length - 1]);
        if (length >= 2 && is_assignment(StreamTailNodes.back())) {
            StreamTailNodes.back() = s.StreamNodeList[start + length - 2];
            --length;
        }
    }
    s.StreamStarts = std::move(kept_starts);
    s.StreamLengths = std::move(kept_lengths);
}

namespace {

// The declarations of the variables that GETTARG made during the body,
// and of the count registers of its nested left lists (only in a segment
// that has them), where the segment's locals end.
void declare_extra_temps()
{
    std::vector<std::string> lines;
    for (const ExtraTemp& e : Temps.ExtraTemps)
        lines.push_back("   " + std::string(CTypeNames[e.type]) + " " + var_name(e.var) + ";");
    if (Segment.KeptCountDepth > 0)
        lines.push_back(declaration_line(DeclLine::SegmentCounts,
                                         [](std::string_view) { return std::to_string(Segment.KeptCountDepth); }));
    if (!lines.empty())
        insert_code_lines(Segment.LocalsEnd, lines);
}

// ---- the walk ----------------------------------------------------------

struct WalkLine {
    int line;
    bool labelled;
};

const TreeBlock& tree() { return Loaded.Tree; }
int stmt_count() { return tree().nodes(); }
bool holds_statement(int L) { return tree().StmtLineMap[L] != stmt_count(); }
bool starts_statement(int L) { return L >= 1 && contains(tree().FlowNodeFirstLine, L); }

bool reachable(int n)
{
    const BitMatrix& m = Loaded.Matrices.StmtFlowMatrix;
    if (n < 0 || n >= m.cols())
        return false;
    for (int i = 0; i < m.rows(); ++i)
        if (m.get(i, n))
            return true;
    return false;
}

// The lines the walk visits, in order, and which of them get a label.
// The first line that holds a statement is always compiled; a later
// statement that no statement can be followed by is left out with all
// its lines; a line that holds no statement is never tested.
std::vector<WalkLine> plan_walk()
{
    std::vector<WalkLine> out;
    const int size = tree().rows();
    bool first = true;
    for (int L = 1; L < size; ++L) {
        bool label = false;
        if (starts_statement(L) && holds_statement(L)) {
            if (!first) {
                while (L < size && holds_statement(L) && !reachable(tree().StmtLineMap[L])) {
                    const int n = tree().StmtLineMap[L];
                    while (L < size && tree().StmtLineMap[L] == n)
                        ++L;
                }
                if (L >= size)
                    break;
            }
            label = holds_statement(L);
            first = false;
        }
        out.push_back({L, label});
    }
    return out;
}

OperandRef operand_ref(const std::vector<double>& w)
{
    OperandRef r;
    if (w.size() > 0)
        r.ConstNumber = w[0];
    if (w.size() > 1)
        r.VarNumber = w[1];
    if (w.size() > 2)
        r.ElemType = w[2];
    return r;
}

// Whether the value of a statement whose top node is `top` is not shown:
// an assignment, or a call of a function without result.
bool value_kept(int top)
{
    const int e = NodeLink[top];
    if (OpClass[e] == OpClassCode::Primitive)
        return OpCode[e] == 0;
    return OpClass[e] == OpClassCode::Defined && FnResultNode[OpCode[e]] == -1;
}

void statement_code(int L)
{
    const TreeBlock& t = tree();
    if (!holds_statement(L))
        return;
    if (t.LineBranchRow[L] != -1) {
        BRANCh(t.LineBranchRow[L]);
        return;
    }
    const int top = t.LineRootNode[L];
    if (top == -1)
        return;
    if (NodeKind[top] != NodeKindCode::Apply) {
        GENOUTPT({static_cast<double>(NodeValue[top]), static_cast<double>(NodeLink[top]),
                  static_cast<double>(NodeType[top])});
        return;
    }
    const std::vector<double> w = TREELIST({top}, {first_node_of(top)});
    if (!value_kept(top))
        GENOUTPT(operand_ref(w));
}

}  // namespace

// ---- names ---------------------------------------------------------------

std::string GNAMZ(int row)
{
    std::string text = plain_name_text(row);
    if (!reserved_c_name(identifier(text)))
        return text;
    // The C names of every function: a plain one stands; a reserved one
    // takes underlines until it is neither reserved nor another's name.
    // Reserved names are settled in row order, so every caller sees the
    // same text.
    std::vector<std::string> taken;
    std::vector<int> reserved_rows;
    for (int r = 0; r <= GlobalNameCount; ++r) {
        if (GlobalKind[r] != GlobalKindCode::Function)
            continue;
        const std::string other = plain_name_text(r);
        if (reserved_c_name(identifier(other)))
            reserved_rows.push_back(r);
        else
            taken.emplace_back(identifier(other));
    }
    if (!contains(reserved_rows, row))
        reserved_rows.push_back(row);  // a row that names no function
    for (int r : reserved_rows) {
        std::string t = r == row ? text : plain_name_text(r);
        do
            add_underline(t);
        while (reserved_c_name(identifier(t)) ||
               std::find(taken.begin(), taken.end(), identifier(t)) != taken.end());
        if (r == row)
            return t;
        taken.emplace_back(identifier(t));
    }
    return text;
}

std::string segment_prototype(int f)
{
    std::string types;
    for (const HeaderParam& p : header_params(f))
        if (p.in_header)
            types += (types.empty() ? "" : ", ") + prototype_type(p);
    return "void " + GNAMZ(FunctionNameIndex[f]) + "(" + (types.empty() ? "void" : types) + ");";
}

int first_node_of(int top)
{
    int node = top;
    while (NodeKind[node] == NodeKindCode::Apply) {
        const int right = OpRight[NodeLink[node]];
        if (right == -1)
            break;
        node = right;
    }
    return node;
}

// ---- entry code --------------------------------------------------------

void ZEROLGTH(int f)
{
    // A result known everywhere is handed over as its constant: the
    // function declares no variable for it.
    const int R = Segment.ResultVar;
    if (R != -1 && VarValue[R] == -1 && marked_at_entry(R) && !(f == 0 && NestedResultFlag != 0))
        no_value_line(R);
    if (f == 0) {
        no_value_lines3(array_temp(IntVectorTemp));
        no_value_lines3(array_temp(RealMatrixTemp));
        for (int v = FirstProgramVar; v <= LSTVX; ++v)
            if (VarScopeDepth[v] == 0 && marked_at_entry(v) && VarShape[v] > 0 && !contains(MainArgVars, v) &&
                !is_array_temp(v))
                no_value_line(v);
    }
    for (int v : run_of(FnFirstLocal[f], FnLocalCount[f]))
        if (!contains(MainArgVars, v) && marked_at_entry(v))
            no_value_line(v);
    for (int v : run_of(FnAnalysisVarStart[f], FnAnalysisVarCount[f]))
        if (marked_at_entry(v))
            no_value_line(v);
    for (int v : Segment.SaveCopies)
        if (marked_at_entry(v))
            no_value_line(v);
}

void INCHEAP2V(int var)
{
    const std::string v = var_name(var);
    GEN(v + ".reall= " + v + ".maxl= r0;");
    GEN(" inchp" + std::to_string(VarType[var]) + "; " + v + ".valp= &heap[r15]; /* by INCHEAP2V */");
}

void PASSPARM0(int f, const std::vector<int>& params)
{
    const bool main_fn = f == 0;
    for (size_t k = 0; k < params.size(); ++k) {
        const int x = params[k];
        const std::string side = x == Segment.RightParamVar ? "r" : "l";
        const std::string v = var_name(x);
        const int type = VarType[x];
        GEN("r0= " + side + "shp[0];");
        if (VSTOFMT[x] != StoreVectorDescriptor) {
            DimsTargetVar = x;
            GENM(2, 0, ShapeRank[VarShape[x]], side == "l" ? 2 : 3, 0);
        }
        if (main_fn) {
            GEN("if (initf == 1) ");
            GEN("  {" + v + ".valp= " + side + "op;");
            GEN("  " + v + ".reall= " + v + ".maxl= r0;");
            // The first call takes main()'s blocks until the last
            // descriptor parameter is bound.
            if (k + 1 == params.size())
                GEN("  initf= 0;");
            GEN("  } else {");
        }
        INCHEAP2V(x);
        const std::string pointer = "ro" + std::to_string(type);
        GEN(pointer + "= (" + std::string(CTypeNames[type]) + " *) " + v + ".valp;");
        if (type == TypeBool)
            GEN("r0=(r0+31)>>5;");
        GENF0(-1);
        GEN(pointer + "[v1]= " + parameter_pointer_name(x) + "[v1];" + (main_fn ? "}" : ""));
    }
}

// ---- the walk ----------------------------------------------------------

int branch_target_line(int L)
{
    if (L < 0)
        return L;
    const int size = static_cast<int>(Segment.LineLabelled.size());
    for (int line = L; line >= 1 && line < size; ++line)
        if (Segment.LineLabelled[line])
            return line;
    return 0;
}

void emit_statement_lines()
{
    const std::vector<WalkLine> walk = plan_walk();
    Segment.LineLabelled.assign(tree().rows(), 0);
    for (const WalkLine& w : walk)
        Segment.LineLabelled[w.line] = w.labelled;
    for (const WalkLine& w : walk) {
        GenLine = w.line;
        if (w.labelled)
            GEN(line_label(w.line) + ":");
        const std::string comment = "/******************   LINE " + std::to_string(w.line) + "   ******************/";
        dispchar("LINE", comment.data(), static_cast<int>(comment.size()));
        GEN(comment);
        start_statement_state();
        statement_code(w.line);
    }
    GenLine = tree().rows();
}

// ---- the segment -------------------------------------------------------

void FCODEGEN(int f)
{
    if (!FnToAnalyse[f])
        return;
    start_segment_state(f);
    start_segment_lines();
    Loaded.Streams = StreamBlock{};
    Loaded.LiveSets = LiveSetBlock{};
    const std::string name = GNAMZ(FunctionNameIndex[f]);
    CurrentFnName = name;
    Segment.GenFnCName = name;
    emit_segment_comment(name);
    RETRIEVE(3, f);
    if (FnResultNode[f] != -1)
        Segment.ResultVar = NodeLink[FnResultNode[f]];
    for (int v : SaveCopyVars)
        if (VarDefFn[v] == f)
            Segment.SaveCopies.push_back(v);

    std::string header = "void " + name + "(";
    std::vector<int> declared_values, copied;
    for (const HeaderParam& p : header_params(f)) {
        (p.small ? Segment.ValueParams : Segment.DescriptorParams).push_back(p.var);
        if (p.in_header) {
            header += (header.back() == '(' ? "" : ",") + header_param_name(f, p);
            if (copied_at_entry(f, p))
                copied.push_back(p.var);
            else if (p.small)
                declared_values.push_back(p.var);
        }
        if (FnRightParam[f] != -1 && p.var == NodeLink[FnRightParam[f]])
            Segment.RightParamVar = p.var;
    }
    GEN(header + ")");
    if (!declared_values.empty())
        DATASEG_PARAMS(declared_values);
    if (!copied.empty())
        DATASEG0(copied);
    if (!Segment.DescriptorParams.empty())
        DATASEG0(Segment.DescriptorParams);
    emit_temporaries();
    if (!copied.empty())
        DATASEG(copied);
    const std::vector<int> locals = segment_locals(f);
    if (!locals.empty())
        DATASEG(locals);
    Segment.LocalsEnd = CodeLineCount;
    for (int v : copied)
        GEN("  memcpy(" + var_name(v) + ", " + parameter_pointer_name(v) + ", sizeof " + var_name(v) + ");");
    ZEROLGTH(f);
    if (!params_skipped(f))
        PASSPARM0(f, Segment.DescriptorParams);
    build_stream_tables(f);
    GenLine = 1;
    GEN("new_v=0;");
    emit_statement_lines();
    GEN("lj0:;");
    RESULT_HANDOVER(f);
    end_segment_lines();
    declare_extra_temps();
}

}  // namespace kav
