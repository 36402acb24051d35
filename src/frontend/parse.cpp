#include "frontend/parse.h"

#include <cmath>
#include <cstdio>

#include "analysis/typeshape/shapes.h"
#include "driver/command.h"
#include "frontend/names.h"
#include "frontend/preproc.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr char EndMark = '"';

ParseState& P = Parse;

char at(int pos)
{
    const std::string& t = P.CurLineText;
    return pos >= 0 && pos < static_cast<int>(t.size()) ? t[pos] : EndMark;
}

char cls(int pos)
{
    const std::string& k = P.CurLineClasses;
    return pos >= 0 && pos < static_cast<int>(k.size()) ? k[pos] : 'X';
}

[[noreturn]] void row(int k)
{
    ERRMSG(ErrorMessages(k));
}

[[noreturn]] void row2(int k)
{
    ERRMSG(ErrorMessages2(k));
}

void set_line(int line)
{
    P.CurLineText = Scan.FnText[line];
    P.CurLineClasses = classes_of(P.CurLineText);
}

void skip_blanks()
{
    while (at(P.ScanPos) == ' ')
        ++P.ScanPos;
}

int top()
{
    return P.ParseStack.back();
}

int pop()
{
    int n = P.ParseStack.back();
    P.ParseStack.pop_back();
    return n;
}

void push(int n)
{
    P.ParseStack.push_back(n);
}

int new_node(NodeKindCode kind)
{
    int n = iNCX('N');
    NodeKind[n] = kind;
    P.CurItem = n;
    return n;
}

// A new function-application node with its operation entry.
int new_apply(OpClassCode op_class, int code)
{
    int n = new_node(NodeKindCode::Apply);
    int e = iNCX('E');
    NodeLink[n] = e;
    OpClass[e] = op_class;
    OpCode[e] = code;
    return n;
}

int op_of(int node)
{
    return NodeLink[node];
}

void set_left(int fnode, int operand)
{
    OpLeft[op_of(fnode)] = operand;
    LineRoot[operand] = fnode;
}

void set_right(int fnode, int operand)
{
    OpRight[op_of(fnode)] = operand;
    LineRoot[operand] = fnode;
}

void push_value(int n)
{
    push(n);
    P.CurItem = n;
    P.ValueToLeft = 1;
}

// A function applied: with a value to its left that value is its left
// operand; it then waits for its right operand.
void apply(int fnode)
{
    if (P.ValueToLeft) {
        int left = pop();
        set_left(fnode, left);
    }
    push(fnode);
    P.ValueToLeft = 0;
}

int variable_node(int var)
{
    int n = new_node(NodeKindCode::Var);
    NodeLink[n] = var;
    return n;
}

// The empty position of an index list: predefined variable 0.
int elided_index()
{
    int n = new_node(NodeKindCode::Var);
    NodeLink[n] = ElidedIndexVar;
    NodeValue[n] = ElidedIndexConst;
    NodeShape[n] = OpenVectorShape;
    return n;
}

void record_call(int node, int f)
{
    CallGraph.set(Scan.ScanFnIndex, f);
    ++FnCallCount[f];
    ADDCALLSTS(f, FnCallCount[f], node);
    Scan.CallSiteNodes.push_back(node);
}

enum class Outcome { End, Closed, NestedResult };
enum class Until { End, Paren, Bracket };

// ---- segments --------------------------------------------------------

int mark_position()
{
    for (int i = static_cast<int>(P.ParseStack.size()) - 1; i >= 0; --i)
        if (P.ParseStack[i] == -1)
            return i;
    return -1;
}

// Ends the segment above the nearest mark: each waiting function takes the
// item above it as its right operand, and the leftmost function stands for
// the whole segment.  Returns false for an empty segment.  The mark stays.
bool end_segment()
{
    std::vector<int>& st = P.ParseStack;
    const int mark = mark_position();
    const int items = static_cast<int>(st.size()) - mark - 1;
    if (!P.ValueToLeft) {
        if (items == 0)
            return false;
        row(15);  // a function without its right operand
    }
    if (items > 1) {
        for (int i = static_cast<int>(st.size()) - 2; i > mark; --i)
            set_right(st[i], st[i + 1]);
        int root = st[mark + 1];
        st.resize(mark + 1);
        st.push_back(root);
    }
    return true;
}

// Ends a parenthesis or the statement: its result replaces the mark.
void close_segment()
{
    if (!end_segment())
        row(13);
    int result = pop();
    pop();  // the mark
    push(result);
}

// ---- axes -----------------------------------------------------------------

[[noreturn]] void axis_restriction()
{
    ERRMSG("COMPILER RESTRICTION ON , AXIS AND FORMAT. PREMATURE EXIT|.");
}


// The axis form of ",", "/", "\" or "$" at "[": its code.
int axis_code(char symbol, bool dyadic)
{
    ++P.ScanPos;  // past "["
    if (at(P.ScanPos) == '-') {
        P.CurLineText[P.ScanPos] = '_';
        P.CurLineClasses[P.ScanPos] = 'M';
    } else if (cls(P.ScanPos) != 'N' && cls(P.ScanPos) != 'M') {
        axis_restriction();
    }
    int c = nUMBER();
    if (!tolerant_equal(ConstLength[c], 1))
        axis_restriction();
    const double x = ConstValue[c];
    const int io = IndexOrigin;
    int k = -1, j = -1;
    bool laminate = false;
    for (int d = 0; d <= MaxAxisOffset; ++d)
        if (x == io + d)
            k = d;
    if (k < 0) {
        const double axis = std::ceil(x - io - QDCTValue);
        j = axis < -1 ? -1 : axis > 7 ? 7 : static_cast<int>(axis);  // only -1..7 matter
        if (j >= 0 && j <= MaxLaminatePosition && symbol == ',')
            laminate = true;
        else if (j < 0)
            ERRMSG("Axis specification wrong, may due to []IO=1.");
        else
            axis_restriction();
    }
    if (at(P.ScanPos) != ']')
        row(17);
    ++P.ScanPos;
    if (!dyadic) {
        if (symbol != '$' || laminate)
            row(13);
        return reverse_axis_code(k);
    }
    if (laminate)
        return laminate_code(j);
    switch (symbol) {
    case ',': return catenate_axis_code(k);
    case '/': return compress_axis_code(k);
    case '\\': return expand_axis_code(k);
    default: return rotate_axis_code(k);
    }
}

// A reduction or scan: ScanPos on its "/" or "\".  The DerivedCode.
int operator_code(int f)
{
    const bool reduction = at(P.ScanPos) == '/';
    ++P.ScanPos;
    bool first_axis = false;
    if (at(P.ScanPos) == '.') {
        first_axis = true;
        ++P.ScanPos;
    }
    if (at(P.ScanPos) == '[') {
        ++P.ScanPos;
        if (cls(P.ScanPos) != 'N')
            StopLine();
        int c = nUMBER();
        if (!tolerant_equal(ConstLength[c], 1))
            ERRMSG("Compiler expect a single number inside /[..]");
        double a = std::ceil(ConstValue[c] - QDCTValue);
        first_axis = tolerant_equal(a, IndexOrigin);
        if (!first_axis)
            WARNING("Due to compiler restriction,/ or \\ treated as along last axis.");
        if (at(P.ScanPos) != ']')
            ERRMSG("Compiler expect a RIGHT BRACKET in /[..]");
        ++P.ScanPos;
    }
    const OperatorKind kind = reduction ? (first_axis ? OperatorKind::ReduceFirst : OperatorKind::ReduceLast)
                                        : (first_axis ? OperatorKind::ScanFirst : OperatorKind::ScanLast);
    return derived_code(kind, dyadic_code(f));
}

// ---- operands ---------------------------------------------------------

Outcome variable_operand(int var)
{
    if (!P.ValueToLeft) {
        push_value(variable_node(var));
        return Outcome::End;
    }
    if (CKNSTRET(var))
        return Outcome::NestedResult;
    row(22);
}

void number_operand()
{
    if (P.ValueToLeft)
        row(22);
    int n = new_node(NodeKindCode::NumConst);
    int c = nUMBER();
    NodeLink[n] = NodeValue[n] = c;
    NodeShape[n] = ConstShape[c];
    NodeType[n] = ConstType[c];
    push_value(n);
}

void string_operand(int row_of_text)
{
    if (P.ValueToLeft)
        row(22);
    skip_blanks();
    if (at(P.ScanPos) == '#')
        row(32);  // the count of a reshape must be numeric
    int n = new_node(NodeKindCode::StrConst);
    NodeLink[n] = NodeValue[n] = row_of_text;
    NodeShape[n] = StrShape[row_of_text];
    NodeType[n] = TypeChar;
    push_value(n);
}

// A call of a defined function; Outcome::Closed when a niladic call
// without result ends the statement there.
Outcome defined_call(int f)
{
    int n = new_apply(OpClassCode::Defined, f);
    record_call(n, f);
    int valence = FnValence[f];
    if (valence == 1 || valence == 2) {
        if (valence - 1 != P.ValueToLeft)
            row(18);
        apply(n);
        return Outcome::End;
    }
    if (FnResultNode[f] != -1) {
        if (P.ValueToLeft)
            row(22);
        push_value(n);
        return Outcome::End;
    }
    if (P.ValueToLeft || at(P.ScanPos) != EndMark)
        row(19);
    std::string_view text = line_text(P.CurLineText);
    for (size_t i = 0; i < text.size(); ++i)
        if (cls(static_cast<int>(i)) != 'A' && cls(static_cast<int>(i)) != 'N' && cls(static_cast<int>(i)) != 'M')
            row(31);
    push(n);
    return Outcome::Closed;
}

Outcome name_operand()
{
    std::string name = nAME(P.CurLineClasses, P.CurLineText, P.ScanPos);
    auto [kind, number] = gET(name);  // may scan another function
    switch (kind) {
    case NameKind::Variable: return variable_operand(number);
    case NameKind::Label: StopLine();
    case NameKind::Function: break;
    }
    return defined_call(number);
}

// "[)" and "[]..." at "[".
Outcome system_name()
{
    if (at(P.ScanPos + 1) == ')') {
        P.ScanPos += 2;
        return variable_operand(QuoteQuadOutputVar);
    }
    if (cls(P.ScanPos + 2) != 'A') {
        P.ScanPos += 2;
        return variable_operand(QuadOutputVar);
    }
    std::string two{at(P.ScanPos + 2), at(P.ScanPos + 3)};
    if (two != "AV" && two != "CR")
        ERRMSG("SYSTEM VARIABLE NOT YET IMPLEMENTED.");
    if (cls(P.ScanPos + 4) == 'A')
        ERRMSG("NO SUCH SYSTEM VARIABLE HANDLED BY THE COMPILER.");
    P.ScanPos += 4;
    if (two == "AV") {
        if (P.ValueToLeft)
            row(22);
        string_operand(INSQDAV());
        return Outcome::End;
    }
    if (P.ValueToLeft)
        row(22);
    int n = new_apply(OpClassCode::Primitive, code(Prim::FunctionText));
    skip_blanks();
    push(n);
    P.ValueToLeft = 0;
    return Outcome::End;
}

// ---- functions --------------------------------------------------------

// The OpCode of the symbol c, read as f, without a value to its left;
// ScanPos is past the symbol.
int monadic_use_code(char c, int f)
{
    const char next = at(P.ScanPos);
    if (next == '/' || next == '\\')
        return operator_code(f);
    if (is_dyadic_only(f)) {
        if (f != Prim::Take)
            StopLine();
        return code(Prim::MonadicTake);
    }
    if ((c == ',' || c == '$') && next == '[')
        return axis_code(c, false);
    return f;
}

// The same with a value to its left.
int dyadic_use_code(char c, int f)
{
    const char next = at(P.ScanPos);
    if (is_product_operand(f) && next == ':') {
        ++P.ScanPos;
        int g = get_pfx(at(P.ScanPos));
        if (!is_product_operand(g))
            StopLine();
        ++P.ScanPos;
        return inner_product_code(dyadic_code(f), dyadic_code(g));
    }
    if ((c == ',' || c == '/' || c == '\\' || c == '$') && next == '[')
        return axis_code(c, true);
    return plain_dyadic_code(f);
}

void function_symbol(char c)
{
    int f = get_pfx(c);
    if (is_monadic_only(f) && P.ValueToLeft)
        row(18);
    ++P.ScanPos;  // past the symbol
    const int op = P.ValueToLeft ? dyadic_use_code(c, f) : monadic_use_code(c, f);
    apply(new_apply(OpClassCode::Primitive, op));
}

void outer_product()
{
    if (!P.ValueToLeft)
        row(21);
    if (at(P.ScanPos + 1) != ':')
        StopLine();
    P.ScanPos += 2;
    int g = get_pfx(at(P.ScanPos));
    if (!is_product_operand(g))
        row(24);
    int n = new_apply(OpClassCode::Primitive, outer_product_code(dyadic_code(g)));
    ++P.ScanPos;
    apply(n);
}

// ---- brackets ---------------------------------------------------------

void open_paren()
{
    if (P.ValueToLeft)
        row(52);
    P.BracketStack += '(';
    ++P.ScanPos;
    push(-1);
}

void open_bracket()
{
    P.BracketStack += '[';
    P.SemicolonCounts.push_back(0);
    if (!P.ValueToLeft)
        StopLine();
    int n = new_apply(OpClassCode::Primitive, code(Prim::Index));
    set_left(n, pop());
    push(n);
    push(-1);
    P.ValueToLeft = 0;
    ++P.ScanPos;
}

void semicolon()
{
    if (P.BracketStack.back() != '[')
        row(21);
    ++P.SemicolonCounts.back();
    int result = end_segment() ? pop() : elided_index();
    int s = new_apply(OpClassCode::Primitive, code(Prim::IndexSep));
    set_left(s, result);
    push(s);
    push(-1);
    P.ValueToLeft = 0;
    ++P.ScanPos;
}

// "]": the last index position ends, and the pending ";" nodes and the
// indexing node take their right operands from the innermost outward.
void close_index()
{
    std::vector<int>& st = P.ParseStack;
    int closings = P.SemicolonCounts.back() + 1;
    if (!end_segment()) {
        int e = elided_index();
        set_right(st[st.size() - 2], e);
        pop();  // the mark
        --closings;
    }
    for (int i = 0; i < closings; ++i) {
        int value = pop();
        pop();  // its mark
        set_right(top(), value);
    }
    P.SemicolonCounts.pop_back();
    P.ValueToLeft = 1;
}

void close_bracket(char c)
{
    if (P.BracketStack.back() != (c == ')' ? '(' : '['))
        row(20);
    P.BracketStack.pop_back();
    ++P.ScanPos;
    if (c == ')') {
        close_segment();
        P.ValueToLeft = 1;
    } else {
        close_index();
    }
}

// The token loop: runs until the end mark, or until the outermost
// parenthesis or bracket opened by the caller closes.
Outcome run_tokens(Until until)
{
    while (true) {
        const char c = at(P.ScanPos);
        const char k = cls(P.ScanPos);
        switch (k) {
        case 'A': {
            Outcome o = name_operand();
            if (o == Outcome::NestedResult)
                return o;
            if (o == Outcome::Closed)
                return Outcome::End;  // a niladic call alone on its line
            break;
        }
        case 'N':
            number_operand();
            break;
        case 'M':
            if (at(P.ScanPos + 1) == '.') {
                P.ScanChar = c;
                function_symbol(c);
            } else {
                number_operand();
            }
            break;
        case 'P':
            P.ScanChar = c;
            outer_product();
            break;
        case 'C': {
            int s = sTRING();
            string_operand(s);
            break;
        }
        case 'F':
            P.ScanChar = c;
            function_symbol(c);
            break;
        case 'D':
            P.ScanChar = c;
            if (c == '(') {
                open_paren();
            } else if ((at(P.ScanPos + 1) == ']' && !(P.ValueToLeft && cls(P.ScanPos + 2) != 'A')) ||
                       at(P.ScanPos + 1) == ')') {
                // A system name; "[]" after a value is an empty index list.
                if (system_name() == Outcome::NestedResult)
                    return Outcome::NestedResult;
            } else {
                open_bracket();
            }
            break;
        case 'T':
            P.ScanChar = c;
            close_bracket(c);
            if (P.BracketStack.size() == 1 &&
                ((until == Until::Paren && c == ')') || (until == Until::Bracket && c == ']')))
                return Outcome::Closed;
            break;
        case 'E':
            P.ScanChar = c;
            semicolon();
            break;
        case 'X':
            P.ScanChar = c;
            if (c == ' ') {
                ++P.ScanPos;
            } else if (c == EndMark) {
                if (P.BracketStack.size() != 1)
                    row(20);
                close_segment();
                return Outcome::End;
            } else {
                row(13);
            }
            break;
        default:
            row(2);
        }
    }
}

void start_statement()
{
    P.BracketStack.assign(1, '/');
    P.SemicolonCounts.clear();
    P.ValueToLeft = 0;
}

void record_root()
{
    Scan.Tree.LineRootNode[P.CurLineNo] = top();
    Scan.Tree.LineLastNode[P.CurLineNo] = P.CurItem;
}

// ---- branches ---------------------------------------------------------

struct Branch {
    int row;
    int fall_through;  // the line after the branch, 0 after the last line
};

void edge_to(int line)
{
    Scan.StmtFlowMatrix.set(Scan.Tree.StmtLineMap[P.CurLineNo], Scan.Tree.StmtLineMap[line]);
}

void clear_edge_to(int line)
{
    Scan.StmtFlowMatrix.set(Scan.Tree.StmtLineMap[P.CurLineNo], Scan.Tree.StmtLineMap[line], false);
}

int label_line(int label)
{
    if (label >= static_cast<int>(Scan.Tree.LabelLines.size()))
        ERRMSG("A label not present in the current function.");
    return Scan.Tree.LabelLines[label];
}

// One target of a list: a label's line, or 0.
int read_target()
{
    if (cls(P.ScanPos) == 'N') {
        if (at(P.ScanPos) != '0')
            row(10);
        ++P.ScanPos;
        return 0;
    }
    if (cls(P.ScanPos) != 'A')
        row(13);
    std::string name = nAME(P.CurLineClasses, P.CurLineText, P.ScanPos);
    auto [kind, number] = gET(name);
    if (kind != NameKind::Label)
        StopLine();
    return label_line(number);
}

bool comment_or_end()
{
    if (at(P.ScanPos) == '/' && at(P.ScanPos + 1) == '/')
        return true;
    return at(P.ScanPos) == EndMark;
}

// Stores the targets in the branch row: the first two in BranchInfo, the
// rest in OPool, ended by -1; sets the edges to all of them.
void store_targets(const Branch& b, int first, int second, const std::vector<int>& more)
{
    BranchInfo[b.row][0] = first;
    BranchInfo[b.row][1] = second;
    edge_to(first);
    edge_to(second);
    if (!more.empty()) {
        int start = iNCX0(static_cast<double>(more.size()) + 1, 'O');
        BranchList[b.row] = start;
        for (size_t i = 0; i < more.size(); ++i) {
            OPool[start + i] = more[i];
            edge_to(more[i]);
        }
        OPool[start + more.size()] = -1;
    }
}

// After "->C f": the target list of the restricted formats.
void restricted_format(const Branch& b)
{
    bool two = false;
    int f = symbol_code(at(P.ScanPos), at(P.ScanPos + 1), true, two);
    if (f < 0)
        StopLine();
    if (f != Prim::Compress && f != Prim::Shape && f != Prim::Take && f != Prim::Drop)
        row(28);
    P.ScanPos += two ? 2 : 1;
    std::vector<int> targets{read_target()};
    while (at(P.ScanPos) == ',') {
        if (f != Prim::Compress)
            row(28);
        ++P.ScanPos;
        targets.push_back(read_target());
    }
    if (!comment_or_end())
        row(13);
    if (f == Prim::Drop) {
        store_targets(b, targets[0], b.fall_through, {});
    } else {
        std::vector<int> more(targets.begin() + 1, targets.end());
        store_targets(b, b.fall_through, targets[0], more);
    }
    record_root();
}

// "->(T1,...,Tn)[I]".
void selection(const Branch& b)
{
    ++P.ScanPos;  // past "("
    std::vector<int> targets{read_target()};
    while (at(P.ScanPos) == ',') {
        ++P.ScanPos;
        targets.push_back(read_target());
    }
    if (at(P.ScanPos) != ')')
        row(13);
    ++P.ScanPos;
    if (at(P.ScanPos) != '[')
        row(16);
    const int n = static_cast<int>(targets.size());
    int list = iNCX('N');  // stands for the target list; it has no kind
    P.ParseStack = {-1, list};
    start_statement();
    P.ValueToLeft = 1;
    int indexing = -1;
    if (n > 2) {
        run_tokens(Until::Bracket);
        indexing = top();
        if (!comment_or_end())
            row(30);
        if (P.ParseStack.size() != 2)
            row2(0);
        int index = OpRight[op_of(indexing)];
        if (NodeKind[index] == NodeKindCode::Apply && OpCode[op_of(index)] == Prim::IndexSep)
            row(29);  // a multidimensional index
    } else {
        run_tokens(Until::End);
        indexing = LineRoot[list];
    }
    if (n == 2) {
        store_targets(b, targets[0], targets[1], {});
    } else {
        std::vector<int> more(targets.begin() + 1, targets.end());
        store_targets(b, b.fall_through, targets[0], more);
        if (n == 1)
            BranchInfo[b.row][1] = targets[0];
    }
    if (n > 2) {
        // The root picks the position of the index among 1..n, with the
        // code of the monadic drop used dyadically.
        int c = iNCX('C');
        ConstValue[c] = IndexOrigin;
        ConstLength[c] = n;
        ConstStep[c] = 1;
        ConstIsProgression.set(c);
        ConstType[c] = TypeInt;
        ConstShape[c] = sHAPE({static_cast<double>(n)});
        int pick = new_apply(OpClassCode::Primitive, code(Prim::MonadicDrop));
        int values = new_node(NodeKindCode::NumConst);
        NodeLink[values] = NodeValue[values] = c;
        NodeShape[values] = ConstShape[c];
        NodeType[values] = ConstType[c];
        set_left(pick, values);
        set_right(pick, indexing);
        P.ParseStack = {pick};
        P.CurItem = pick;
    } else if (n == 2) {
        int index = OpRight[op_of(indexing)];
        LineRoot[index] = -1;
        P.ParseStack = {index};
    }
    record_root();
}

// The tail after "->0" or "->L".
void branch_tail(const Branch& b, int target, bool label)
{
    if (comment_or_end())
        return;  // unconditional: no tree
    const char c = at(P.ScanPos);
    const char d = at(P.ScanPos + 1);
    auto parse_condition = [&](int skip) {
        P.ScanPos += skip;
        P.ParseStack = {-1};
        start_statement();
        if (run_tokens(Until::End) == Outcome::End)
            record_root();
    };
    if ((c == '*' && d == '!') || (c == '+' && d == '!')) {
        bool times = c == '*';
        if (!times && IndexOrigin == 1)
            row(10);
        bool to_exit = (times && IndexOrigin == 0);
        if (to_exit) {
            if (label)
                clear_edge_to(target);
            BranchInfo[b.row][1] = 0;
            edge_to(0);
        }
        BranchInfo[b.row][0] = b.fall_through;
        edge_to(b.fall_through);
        parse_condition(2);
        return;
    }
    if (c == '*') {
        if (label) {
            BranchInfo[b.row][0] = 0;
            edge_to(0);
        }
        parse_condition(1);
        return;
    }
    if (c == ',') {
        parse_condition(d == '#' ? 2 : 1);
        return;
    }
    row(10);
}

void branch_statement()
{
    Branch b{iNCX('B'), P.CurLineNo == Scan.LineCount - 1 ? 0 : P.CurLineNo + 1};
    Scan.Tree.LineBranchRow[P.CurLineNo] = b.row;
    P.ValueToLeft = 0;
    P.ScanPos = 2;
    const char c = at(P.ScanPos);
    const char k = cls(P.ScanPos);
    if (k == 'N') {
        if (c != '0')
            row(10);
        BranchInfo[b.row][1] = 0;
        edge_to(0);
        ++P.ScanPos;
        branch_tail(b, 0, false);
        return;
    }
    if (k == 'A') {
        std::string name = nAME(P.CurLineClasses, P.CurLineText, P.ScanPos);
        auto [kind, number] = gET(name);
        if (kind == NameKind::Label) {
            int t = label_line(number);
            BranchInfo[b.row][1] = t;
            edge_to(t);
            branch_tail(b, t, true);
            return;
        }
        if (at(P.ScanPos) == EndMark)
            StopLine();
        int named;
        if (kind == NameKind::Variable) {
            named = variable_node(number);
        } else {
            named = new_apply(OpClassCode::Defined, number);
            record_call(named, number);
        }
        if (at(P.ScanPos) == '[') {
            int indexing = new_apply(OpClassCode::Primitive, code(Prim::Index));
            set_left(indexing, named);
            ++P.ScanPos;
            int index;
            if (cls(P.ScanPos) == 'A') {
                auto [ik, inum] = gET(nAME(P.CurLineClasses, P.CurLineText, P.ScanPos));
                if (ik != NameKind::Variable)
                    row(28);
                index = variable_node(inum);
            } else if (cls(P.ScanPos) == 'N') {
                index = new_node(NodeKindCode::NumConst);
                int cst = nUMBER();
                NodeLink[index] = NodeValue[index] = cst;
                NodeShape[index] = ConstShape[cst];
                NodeType[index] = ConstType[cst];
            } else {
                row(28);
            }
            if (at(P.ScanPos) != ']')
                row(28);
            ++P.ScanPos;
            set_right(indexing, index);
            P.CurItem = indexing;
            P.ParseStack = {indexing};
        } else {
            P.ParseStack = {named};
        }
        restricted_format(b);
        return;
    }
    if (c == '(') {
        // A selection names labels (or 0 in an indexed statement).
        int pos = P.ScanPos + 1;
        bool select = false;
        if (cls(pos) == 'A') {
            int probe = pos;
            std::string name = nAME(P.CurLineClasses, P.CurLineText, probe);
            const Name8 key = make_name8(name);
            for (int r = LSTNX; r > Scan.ScanLocalBase && !select; --r)
                select = LocalKind[r] == LocalKindCode::Label && same_name(LocalNames[r], key) &&
                         (LocalNameText[r] == -1 ? name.size() <= 8
                                                 : name.size() > 8 && NameText[LocalNameText[r]] == make_name8(name.substr(8)));
        } else if (at(pos) == '0') {
            std::string_view text = line_text(P.CurLineText);
            select = !text.empty() && text.back() == ']';
        }
        if (select) {
            selection(b);
            return;
        }
        P.BracketStack.assign("/(", 2);
        P.SemicolonCounts.clear();
        P.ParseStack = {-1, -1};
        ++P.ScanPos;
        run_tokens(Until::Paren);
        if (P.ParseStack.size() != 2 || P.ParseStack[0] != -1)
            row2(0);
        int condition = top();
        P.ParseStack = {condition};
        restricted_format(b);
        return;
    }
    if (c == '[')
        row(11);
    row(10);
}

Outcome parse_line()
{
    if (Scan.FnText[P.CurLineNo][0] == EndMark)
        return Outcome::End;
    set_line(P.CurLineNo);
    P.ParseStack = {-1};
    P.ScanPos = 0;
    if (P.CurLineText.compare(0, 2, "->") == 0) {
        branch_statement();
        return Outcome::End;
    }
    start_statement();
    Outcome o = run_tokens(Until::End);
    if (o == Outcome::NestedResult)
        return o;
    record_root();
    return Outcome::End;
}

}  // namespace

int get_pfx(char c)
{
    bool two = false;
    int code = symbol_code(c, at(P.ScanPos + 1), P.ValueToLeft != 0, two);
    if (code < 0)
        StopLine();
    if (two)
        ++P.ScanPos;
    return code;
}

void WARNING(const std::string& message)
{
    std::printf("%s\n", message.c_str());
    std::string name = CurrentFnName.substr(0, CurrentFnName.find(' '));
    std::printf("%%%%%%  in ");
    print_folded(name);
    std::printf("\n line ");
    print_folded(std::to_string(P.CurLineNo));
    std::printf("\n %%%%%%\n");
}

int CKNSTRET(int var)
{
    if (Scan.ScanFnIndex != 0 || Scan.LineCount != P.CurLineNo + 1)
        return 0;
    if (FnResultNode[0] < 0 || P.ScanChar != '(' || P.ParseStack.size() < 2)
        return 0;
    const int result_var = NodeLink[FnResultNode[0]];
    const int first_entry = P.ParseStack[1];
    if (first_entry < 0 || NodeKind[first_entry] != NodeKindCode::Apply)
        return 0;
    const int e = op_of(first_entry);
    if (OpClass[e] != OpClassCode::Primitive || OpCode[e] != Prim::Assign || OpLeft[e] < 0 ||
        NodeKind[OpLeft[e]] != NodeKindCode::Var || NodeLink[OpLeft[e]] != result_var)
        return 0;
    const int first_item = top();
    auto wrong = [] { ERRMSG("Error in specify return a nested result."); };
    if (first_item < 0 || !names_variable(first_item))
        wrong();
    NestedResultCount = 1;
    NestedResultFlag = 2;
    NestedResultSpec = {NodeLink[first_item], var};
    VarScopeDepth[NodeLink[first_item]] = 0;
    VarScopeDepth[var] = 0;
    VarType[result_var] = TypeGeneral;
    VarShape[result_var] = GeneralShape;
    while (true) {
        const char c = at(P.ScanPos);
        if (cls(P.ScanPos) == 'A') {
            auto [kind, item] = gET(nAME(P.CurLineClasses, P.CurLineText, P.ScanPos));
            if (kind != NameKind::Variable)
                wrong();
            NestedResultSpec.push_back(item);
            VarScopeDepth[item] = 0;
            ++NestedResultFlag;
        } else if (c == ')') {
            P.ScanChar = ')';
            return 1;
        } else if (c == ' ') {
            skip_blanks();
            if (cls(P.ScanPos) != 'A')
                wrong();
        } else {
            wrong();
        }
    }
}

void VCASSIGN()
{
    MainInputNames.clear();
    MainInputVars.clear();
    MainInputTypes.clear();
    MainInputShapes.clear();
    InputAssignList.clear();
    if (!LeftParmNested && !RightParmNested)
        return;
    const char* no_match = "Vector assignment does not match input parameter name.";
    if ((LeftParmNested && FnLeftParam[0] == -1) || (RightParmNested && FnRightParam[0] == -1))
        ERRMSG(no_match);
    const char* form = "Assignment in form (A B C)<-INPUT expected.";
    const char* item_name = "Name in assignment like (A B C)<-INPUT expected.";
    const char* variable = "Variable name in assignment expected.";
    bool need_left = LeftParmNested, need_right = RightParmNested;
    P.CurLineNo = 0;
    while (need_left || need_right) {
        do {
            ++P.CurLineNo;
            if (P.CurLineNo >= Scan.LineCount)
                ERRMSG("Empty text for main fn.");
        } while (Scan.FnText[P.CurLineNo][0] == EndMark);
        set_line(P.CurLineNo);
        if (at(0) != '(')
            ERRMSG(form);
        P.ScanPos = 1;
        if (cls(1) != 'A')
            ERRMSG(item_name);
        std::vector<int> items;
        while (true) {
            auto [kind, v] = gET(nAME(P.CurLineClasses, P.CurLineText, P.ScanPos));
            if (kind != NameKind::Variable)
                ERRMSG(variable);
            items.push_back(v);
            skip_blanks();
            if (cls(P.ScanPos) == 'A') {
                if (at(P.ScanPos - 1) != ' ')
                    ERRMSG(item_name);
                continue;
            }
            ++P.ScanPos;  // whatever ends the list
            skip_blanks();
            break;
        }
        if (at(P.ScanPos) != '<' || at(P.ScanPos + 1) != '-')
            ERRMSG(form);
        P.ScanPos += 2;
        skip_blanks();
        if (cls(P.ScanPos) != 'A')
            ERRMSG(form);
        auto [kind, parm] = gET(nAME(P.CurLineClasses, P.CurLineText, P.ScanPos));
        if (kind != NameKind::Variable)
            ERRMSG(variable);
        if (need_left && MainInputNames.empty() && parm == NodeLink[FnLeftParam[0]]) {
            MainInputNames = items;
            need_left = false;
        } else if (need_right && MainInputVars.empty() && parm == NodeLink[FnRightParam[0]]) {
            MainInputVars = items;
            need_right = false;
        } else {
            ERRMSG(no_match);
        }
        for (int v : items)
            VarScopeDepth[v] = 0;
    }
    ++P.CurLineNo;
    if (LeftParmNested) {
        for (int v : MainInputNames)
            VSINASM[v] = AssignedOnce;
        MainInputTypes = pUT(MainInputNames);
        InputAssignList = MainInputTypes;
    }
    if (RightParmNested) {
        for (int v : MainInputVars)
            VSINASM[v] = AssignedOnce;
        MainInputShapes = pUT(MainInputVars);
        InputAssignList.insert(InputAssignList.end(), MainInputShapes.begin(), MainInputShapes.end());
    }
    if (Scan.LineCount <= 1 + LeftParmNested + RightParmNested)
        ERRMSG("Empty text for main fn.");
}

void PaRSE()
{
    P = ParseState{};
    P.CurLineNo = 1;
    if (Scan.ScanFnIndex == 0)
        VCASSIGN();
    while (P.CurLineNo < Scan.LineCount) {
        if (parse_line() == Outcome::NestedResult)
            return;
        ++P.CurLineNo;
    }
}

}  // namespace kav
