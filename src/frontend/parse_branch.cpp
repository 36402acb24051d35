#include "frontend/parse_branch.h"

#include <string>
#include <string_view>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "frontend/names.h"
#include "frontend/parse_core.h"
#include "frontend/preproc.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace parser {

namespace {

struct Branch {
    int row;
    int fall_through;  // the line after the branch, 0 after the last line
};

// The matrix relates statements, not lines, so both ends go through StmtLineMap; the source is the
// line being parsed.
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
    // Guards the index into LabelLines, which covers the current function's labels only.
    if (label >= static_cast<int>(Scan.Tree.LabelLines.size()))
        ERRMSG("A label not present in the current function.");
    return Scan.Tree.LabelLines[label];
}

// One target of a list: a label's line, or 0.
int read_target()
{
    if (cls(P.ScanPos) == 'N') {
        // Takes the single digit 0. In 05 the 5 is left over, and the callers refuse it because it
        // neither continues nor ends the list.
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
    // For more = {7, 9} three consecutive cells are taken and hold 7, 9, -1. Without further
    // targets BranchList is not written.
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
    // Tells symbol_code outright that a value stands to the left: the condition is one, although
    // ValueToLeft is 0 when it was read as a plain name.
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
    // Drop reverses the sense: dropping 0 elements leaves the target and dropping 1 leaves
    // nothing, so a condition of 0 goes to the target. With the other three functions a nonzero
    // condition does.
    if (f == Prim::Drop) {
        store_targets(b, targets[0], b.fall_through, {});
    } else {
        // C/L1,L2,L3 stores the next line, then L1, and puts L2 and L3 into the list.
        std::vector<int> more(targets.begin() + 1, targets.end());
        store_targets(b, b.fall_through, targets[0], more);
    }
    record_root();
}

// The root of a selection: constant c = index, whose elements say which
// target is taken.
void compare_with(int index, int c)
{
    int values = new_node(NodeKindCode::NumConst);
    int pick = new_apply(OpClassCode::Primitive, code(Prim::Equal));
    NodeLink[values] = NodeValue[values] = c;
    NodeShape[values] = ConstShape[c];
    NodeType[values] = ConstType[c];
    // set_right also redirects the index's LineRoot to the new comparison, which takes the place
    // of the indexing node above it.
    set_left(pick, values);
    set_right(pick, index);
    P.ParseStack = {pick};
    // The walks of the line start at its first leaf: the index's
    // rightmost one.
    int first = pick;
    while (NodeKind[first] == NodeKindCode::Apply && OpRight[op_of(first)] != -1)
        first = OpRight[op_of(first)];
    P.CurItem = first;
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
    // The list node plays the value in front of "[", so open_bracket builds an ordinary indexing
    // node over it. ValueToLeft is set after start_statement because that call clears it.
    P.ParseStack = {-1, list};
    start_statement();
    P.ValueToLeft = 1;
    int indexing = -1;
    // With more than two targets parsing stops at the closing bracket, and the stack must then
    // hold just the mark and the indexing node. Otherwise the expression runs to the end mark and
    // the indexing node is found as the parent of the list node.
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
    const int index = OpRight[op_of(indexing)];
    if (n > 2) {
        // The root compares the positions IO .. IO+n-1 with the index:
        // the branch takes target i when element i is 1 and falls through
        // when none is (the branch's vector test).  The comparison is a
        // primitive every later phase knows, so a constant index folds to
        // the selected target and a variable one is tested at run time.
        int c = iNCX('C');
        // With an origin of 1 and three targets the constant is 1 2 3: an index of 2 compares to 0
        // 1 0 and takes the second target, an index of 5 to 0 0 0 and falls through.
        ConstValue[c] = IndexOrigin;
        ConstLength[c] = n;
        ConstStep[c] = 1;
        ConstIsProgression.set(c);
        ConstType[c] = TypeInt;
        ConstShape[c] = sHAPE({static_cast<double>(n)});
        compare_with(index, c);
    } else if (n == 2 && IndexOrigin != 0) {
        // The branch takes T2 when its condition is not 0: the index is
        // compared with the second position, IO+1.
        int c = iNCX('C');
        // With an origin of 1 the constant is 2: an index of 2 gives 1 and takes T2, an index of 1
        // gives 0 and takes T1.
        ConstValue[c] = IndexOrigin + 1;
        ConstLength[c] = 1;
        ConstType[c] = TypeInt;
        ConstShape[c] = ScalarShape;
        compare_with(index, c);
    } else if (n == 2) {
        // With an origin of 0 the index is itself the condition, 0 for T1 and 1 for T2. It becomes
        // the root, so its link to the indexing node is cut.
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
        // "!" counts from the index origin, so L*!1 is L*0, an exit, with origin 0 and L*1 with
        // origin 1. L+!1 stays L only with origin 0, hence the refusal above.
        bool to_exit = (times && IndexOrigin == 0);
        if (to_exit) {
            // The label's edge must go before the fall-through edge is set below: if the label is
            // on the next line both are the same edge, and clearing it later would lose the
            // fall-through.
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
        // L*0 is 0, so a condition of 0 leaves the function and does not fall through. For ->0*C
        // the target is 0 either way and nothing needs changing.
        if (label) {
            BranchInfo[b.row][0] = 0;
            edge_to(0);
        }
        parse_condition(1);
        return;
    }
    if (c == ',') {
        // The target was settled by branch_statement; the rest is parsed only to become the line's
        // tree.
        parse_condition(d == '#' ? 2 : 1);
        return;
    }
    row(10);
}

}  // namespace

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
            // No mark is needed beneath it, since restricted_format only has record_root read the
            // top.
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
            // Looks ahead on a copy of the position and searches the label rows directly. gET
            // could enter the name or scan a function, although the text may be an ordinary
            // condition that run_tokens reads again from the start.
            int probe = pos;
            std::string name = nAME(P.CurLineClasses, P.CurLineText, probe);
            const Name8 key = make_name8(name);
            // Searches this function's rows only, the latest first. A row without a text row
            // matches names of at most 8 characters; otherwise the characters from the ninth on
            // must agree too.
            for (int r = LSTNX; r > Scan.ScanLocalBase && !select; --r)
                select = LocalKind[r] == LocalKindCode::Label && same_name(LocalNames[r], key) &&
                         (LocalNameText[r] == -1 ? name.size() <= 8
                                                 : name.size() > 8 && NameText[LocalNameText[r]] == make_name8(name.substr(8)));
        } else if (at(pos) == '0') {
            std::string_view text = line_text(P.CurLineText);
            // A leading 0 is ambiguous: (0,L)[I] ends in "]" and is a selection, while (0=X)/L
            // does not and is a condition.
            select = !text.empty() && text.back() == ']';
        }
        if (select) {
            selection(b);
            return;
        }
        // The "(" is entered by hand, with its mark above the bottom one, because ScanPos steps
        // over it. When it closes, BracketStack is back to one entry, which ends run_tokens, and
        // the stack holds the bottom mark and the condition.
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

}  // namespace parser

}  // namespace kav
