/*
 * Builds the parse tree of each body line in one left-to-right scan, using a stack to get
 * right-to-left evaluation. run_tokens picks a handler by the character's class letter; a value is
 * pushed, while a function takes the value on its left at once and waits on the stack until
 * end_segment gives it a right operand. ParseStack, BracketStack, SemicolonCounts and ValueToLeft,
 * all in the shared state P, must agree with one another between tokens. PaRSE resets that state
 * per function and parse_line prepares it per line, handing lines that start with "->" to
 * branch_statement, which calls back into run_tokens.
 */
#include "frontend/parse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "frontend/names.h"
#include "frontend/parse_branch.h"
#include "frontend/parse_core.h"
#include "frontend/preproc.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace parser {

// Outside the row the answer is EndMark, so look-ahead such as ScanPos + 2 needs no bounds test of
// its own.
char at(int pos)
{
    const std::string& t = P.CurLineText;
    return pos >= 0 && pos < static_cast<int>(t.size()) ? t[pos] : EndMark;
}

// Outside the row the class is 'X'; with the EndMark from at() this leads run_tokens to its
// end-of-statement case, not to the unknown-class error.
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

// Works on a copy of the row, because axis_code may alter it. The classes are derived from that
// copy and must stay in step with it, index for index.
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

// Needs a non-empty stack, as top does: back() on an empty vector is undefined.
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

// CurItem follows the node made, because record_root stores it as the line's last node.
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
    // The node and its operation entry are tied through NodeLink; the operands are filled in later
    // by set_left and set_right.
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

// Links both ways: the operation entry gets the operand, and the operand's LineRoot gets the
// function node above it. selection relies on this to get from its list node to the indexing node.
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

// Setting ValueToLeft makes the next function symbol dyadic and a second value in a row an error.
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
    // In A+B the stack holds A when + arrives: A is popped into the left operand and + takes its
    // place, to be joined with B by end_segment.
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
    // Raised before ADDCALLSTS, whose count includes the present call: after two earlier calls it
    // is passed 3.
    ++FnCallCount[f];
    ADDCALLSTS(f, FnCallCount[f], node);
    Scan.CallSiteNodes.push_back(node);
}

// ---- segments --------------------------------------------------------

int mark_position()
{
    // Searches from the top down, so the innermost open segment is found.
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
    // ValueToLeft is 0 either when nothing follows the mark or when the last item is a function
    // still waiting; the item count tells the two apart.
    if (!P.ValueToLeft) {
        if (items == 0)
            return false;
        row(15);  // a function without its right operand
    }
    if (items > 1) {
        // For A+B*C the stack is -1, +, *, C, with the left operands already set. Going down from
        // the top, * takes C, then + takes *, and + remains as the root.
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
    // Empty parentheses are an error here, unlike an empty index position, which semicolon and
    // close_index fill with an elided index.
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
        // The minus sign is rewritten in the working copy as '_' of class 'M', the class with
        // which run_tokens also starts a number, so that nUMBER reads a signed value.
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
    // A whole-number axis gives k counted from 0: with an origin of 1, [2] gives k = 1. If none
    // fits, k stays -1 and the value is tried as a fractional axis.
    for (int d = 0; d <= MaxAxisOffset; ++d)
        if (x == io + d)
            k = d;
    if (k < 0) {
        // Rounds a fractional axis up to a position counted from 0: with an origin of 1 and a
        // small tolerance, [0.5] gives 0 and [1.5] gives 1. The value is clamped before the cast
        // because converting a double outside the range of int is undefined.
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
        // Without a left value only "$" has an axis form; a "," sent here by monadic_use_code ends
        // in this error.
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

// A reduction or scan: ScanPos on its "/" or "\".  The DerivedCode.  A
// bracketed axis that is the index origin gives the first-axis form; any
// later one the last-axis form, with the axis (minus the origin) left in
// `axis` for the analyses that know the operand's rank.
int operator_code(int f, int& axis)
{
    const bool reduction = at(P.ScanPos) == '/';
    ++P.ScanPos;
    bool first_axis = false;
    // A '.' after the slash asks for the first axis, but a bracket that follows decides anew.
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
        // With an origin of 1, [1] gives 0, the first axis, and [3] gives 2, which goes to `axis`.
        // Subtracting the tolerance keeps a value a hair above a whole number from being rounded
        // up to the next axis.
        const double a = std::ceil(ConstValue[c] - QDCTValue - IndexOrigin);
        if (a < 0)
            ERRMSG("Axis specification wrong, may due to []IO=1.");
        first_axis = a == 0;
        if (!first_axis)
            axis = static_cast<int>(std::min(a, 100.0));  // any axis beyond every rank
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
    // Two values side by side are legal only in the main function's nested result, whose remaining
    // names CKNSTRET reads itself.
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
        // Valence 1 wants no value to its left and valence 2 wants one, so valence - 1 must equal
        // ValueToLeft. A dyadic function written with only a right operand is refused here.
        if (valence - 1 != P.ValueToLeft)
            row(18);
        apply(n);
        return Outcome::End;
    }
    // A function without arguments but with a result is a value, and is pushed like a variable.
    if (FnResultNode[f] != -1) {
        if (P.ValueToLeft)
            row(22);
        push_value(n);
        return Outcome::End;
    }
    // With neither arguments nor result the call must be the whole statement. This test sees only
    // what touches the call: a function symbol to its left leaves ValueToLeft at 0 and is caught
    // by the class loop below.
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
    // nAME moves ScanPos past the name before gET is called. gET may run a nested PaRSE while this
    // line's state is kept aside, so parsing resumes after the name.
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
    // Without a letter behind it "[]" is a variable in its own right; with one, the next two
    // letters select the system name.
    if (cls(P.ScanPos + 2) != 'A') {
        P.ScanPos += 2;
        return variable_operand(QuadOutputVar);
    }
    std::string two{at(P.ScanPos + 2), at(P.ScanPos + 3)};
    if (two != "AV" && two != "CR")
        ERRMSG("SYSTEM VARIABLE NOT YET IMPLEMENTED.");
    // A third letter makes a different name: []AVX must not be read as []AV followed by X.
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
    // []CR acts as a monadic function: its node waits on the stack for a right operand, which
    // end_segment supplies.
    int n = new_apply(OpClassCode::Primitive, code(Prim::FunctionText));
    skip_blanks();
    push(n);
    P.ValueToLeft = 0;
    return Outcome::End;
}

// ---- functions --------------------------------------------------------

// The OpCode of the symbol c, read as f, without a value to its left;
// ScanPos is past the symbol.
int monadic_use_code(char c, int f, int& axis)
{
    const char next = at(P.ScanPos);
    // Tested first, because before a slash f is the operand of a reduction or scan, where a
    // dyadic-only symbol is legal although it is not as a monadic function.
    if (next == '/' || next == '\\')
        return operator_code(f, axis);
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
    // f:g is an inner product. get_pfx leaves ScanPos on the last character of g, hence the
    // further step after it.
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
    // get_pfx needs ScanPos still on the symbol, since it looks at the character behind it; the
    // step past the symbol must come afterwards.
    int f = get_pfx(c);
    if (is_monadic_only(f) && P.ValueToLeft)
        row(18);
    ++P.ScanPos;  // past the symbol
    int axis = -1;
    // The code is settled before apply, which clears ValueToLeft. `axis` stays -1 unless
    // operator_code finds a bracketed axis later than the first.
    const int op = P.ValueToLeft ? dyadic_use_code(c, f) : monadic_use_code(c, f, axis);
    const int n = new_apply(OpClassCode::Primitive, op);
    OpAxis[op_of(n)] = axis;
    apply(n);
}

void outer_product()
{
    if (!P.ValueToLeft)
        row(21);
    if (at(P.ScanPos + 1) != ':')
        StopLine();
    // ScanPos now stands on the operand function; the value already on the stack becomes the left
    // operand in apply.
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
    // Indexing binds to the nearest value only: in A+B[I] it takes B off the stack while + goes on
    // waiting below. The mark pushed above the new node opens the first index position.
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
    // The ";" node holds the position before it as its left operand and will get the rest of the
    // list as its right one. The mark of the finished position stays beneath the node, and a new
    // mark opens the next position.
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
    // For A[I;J] the stack above the statement's mark is index, -1, ";", -1, J and closings is 2:
    // the first round gives J to ";", the second gives ";" to the indexing node. For A[I;] the
    // elided index goes straight to ";" and one round remains; for A[] none does.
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
    // The bottom "/" matches neither opener, so one closer too many fails here and the bottom
    // entry is not popped.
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
            // The call left no value, so the close_segment at the end mark has to be bypassed; the
            // call node is already on top for record_root.
            if (o == Outcome::Closed)
                return Outcome::End;  // a niladic call alone on its line
            break;
        }
        case 'N':
            number_operand();
            break;
        case 'M':
            // A class 'M' character starts a number unless '.' follows; then get_pfx reads it as a
            // function symbol.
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
    // The "/" keeps back() valid while no bracket is open. ParseStack is left to the caller, and a
    // caller that starts with a value on it must set ValueToLeft after this call, not before.
    P.BracketStack.assign(1, '/');
    P.SemicolonCounts.clear();
    P.ValueToLeft = 0;
}

void record_root()
{
    Scan.Tree.LineRootNode[P.CurLineNo] = top();
    Scan.Tree.LineLastNode[P.CurLineNo] = P.CurItem;
}

Outcome parse_line()
{
    // A row holding only its end mark gets no nodes and no root.
    if (Scan.FnText[P.CurLineNo][0] == EndMark)
        return Outcome::End;
    set_line(P.CurLineNo);
    // The bottom mark of the statement; close_segment removes it at the end, which leaves the root
    // alone on the stack.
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

}  // namespace parser

using namespace parser;

int get_pfx(char c)
{
    bool two = false;
    // ValueToLeft takes part in reading the symbol, so it must be up to date here. Callers still
    // have to step past the symbol's last character.
    int code = symbol_code(c, at(P.ScanPos + 1), P.ValueToLeft != 0, two);
    if (code < 0)
        StopLine();
    if (two)
        ++P.ScanPos;
    return code;
}

void WARNING(const std::string& message)
{
    // The message is passed through %s, so percent signs in it print as they are; in the literals
    // below each %% prints one.
    std::printf("%s\n", message.c_str());
    // Cuts the name at its first blank; with no blank, find returns npos and substr keeps the
    // whole name.
    std::string name = CurrentFnName.substr(0, CurrentFnName.find(' '));
    std::printf("%%%%%%  in ");
    print_folded(name);
    std::printf("\n line ");
    print_folded(std::to_string(P.CurLineNo));
    std::printf("\n %%%%%%\n");
}

// In R<-(A B C) this is called with B, the stack being -1, the assignment, -1, A. A result of 0
// means that the line is not of this form and leaves the error to the caller. Once the form is
// recognised, the names up to ")" are collected here and a wrong item stops the run.
int CKNSTRET(int var)
{
    // Only the last line of the main function qualifies, so PaRSE can stop at a nested result
    // without skipping a line.
    if (Scan.ScanFnIndex != 0 || Scan.LineCount != P.CurLineNo + 1)
        return 0;
    // ScanChar is still '(' when only names have been read since the parenthesis, because the name
    // case of run_tokens does not set it.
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
    // Counts the items: 2 for the pair known so far and one more per further name, so (A B C) ends
    // with 3, the length of NestedResultSpec.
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
