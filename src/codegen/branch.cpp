#include "codegen/branch.h"

#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "codegen/cad.h"
#include "codegen/emit.h"
#include "codegen/exprlist.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "codegen/output.h"
#include "codegen/segment.h"
#include "codegen/services/numbers.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The branch being compiled: its row's targets and the line it stands on.
struct Branch {
    int line;       // GenLine
    int otherwise;  // L0: the line when no condition holds; -1 unconditional
    int first;      // L1
    int list;       // the OPool start of the further targets, -1 none
};

// Target i (1 the first); -1 when the branch has none at that position.
int target(const Branch& b, int i)
{
    if (i == 1)
        return b.first;
    if (b.list == -1)
        return -1;
    for (int k = 0; k < i - 1; ++k)
        if (OPool[b.list + k] < 0)
            return -1;
    return OPool[b.list + i - 2];
}

std::string goto_line(std::string_view indent, int L)
{
    return std::string(indent) + "goto " + line_label(branch_target_line(L)) + ";";
}

// Control reaches line L: nothing when it is the next line.
void transfer(const Branch& b, int L)
{
    if (L == b.line + 1)
        return;
    if (L < 0)
        GEN("  msline(); /* by BRANCh */");
    else
        GEN(goto_line("  ", L));
}

void fall_through(const Branch& b)
{
    if (b.otherwise != -1 && b.otherwise != b.line + 1)
        GEN(goto_line("   ", b.otherwise));
}

void scalar_test(const Branch& b, const std::string& value)
{
    GEN("   if (" + value + "!=0)");
    GEN(goto_line("   ", b.first));
    fall_through(b);
}

// Element i (0 the first) of numeric constant c.
double constant_element(int c, int i)
{
    if (i == 0)
        return ConstValue[c];
    if (ConstIsProgression[c])
        return ConstValue[c] + i * ConstStep[c];
    return NCVTAIL[real_to_int(ConstStep[c]) + i - 1];
}

// A condition known to be constant c: the first element 1 selects its
// target, none selects the otherwise line.
void constant_condition(const Branch& b, int c)
{
    if (c == EmptyConst)
        return;
    const int n = real_to_int(ConstLength[c]);
    int selected = b.otherwise;
    for (int i = 0; i < n; ++i)
        if (tolerant_equal(constant_element(c, i), 1.0)) {
            selected = target(b, i + 1);
            if (selected < 0)
                ERROR("ERROR: COMPILER ERROR IN BRANCH TARGETS.");
            break;
        }
    transfer(b, selected);
}

// The element count of a condition of shape s, -1 when it is open.
int shape_count(int s)
{
    if (s < 0)
        return -1;
    const int rank = real_to_int(ShapeRank[s]);
    if (rank < 0)
        return -1;
    if (rank == 0)
        return 1;
    double count = ShapeFirstLength[s];
    if (count < 0)
        return -1;
    for (int r = 1; r < rank; ++r) {
        if (ShapeMoreLengths[s] < 0 || NCVTAIL[ShapeMoreLengths[s] + r - 1] < 0)
            return -1;
        count *= NCVTAIL[ShapeMoreLengths[s] + r - 1];
    }
    return count > IntCountLimit ? -1 : real_to_int(count);
}

// The C text of the element count of the condition held in variable k
// (a descriptor, a fixed-size array or a scratch buffer).
std::string count_text(int k)
{
    if (k >= FirstScratchVar && k < FirstScalarTempVar)
        return cad_slot::var_count_text(k);
    if (VSTOFMT[k] == StoreFixedArray)
        return std::to_string(real_to_int(VarAllocSize[k]));
    return var_name(k) + ".reall";
}

bool single_element(int s)
{
    return s == 0 || s == 1 || (s > 1 && ShapeRank[s] == 1.0 && ShapeFirstLength[s] == 1.0);
}

// A packed boolean condition in array `name`, of `count` elements (-1
// open: its count is the C text `open_count`).  With one target the
// branch is taken when any element is 1; with several, target i is taken
// when element i is the first 1.  No word past the count is read.
void vector_test(const Branch& b, const std::string& name, int count, const std::string& open_count)
{
    const std::string count_c = count >= 0 ? std::to_string(count) : open_count;
    if (b.list == -1) {
        if (count >= 0 && count <= 32) {
            if (count > 0) {
                GEN("t=" + name + "[0];");
                GEN("   if (t!=0)");
                GEN(goto_line("   ", b.first));
            }
        } else {
            GENV(1, "(" + count_c + "+31)>>5");
            GEN("   if (" + name + "[v1]!=0)");
            GEN(goto_line("   ", b.first));
        }
        fall_through(b);
        return;
    }
    const int past = count >= 0 ? -1 : NEXTLB();
    for (int i = 1;; ++i) {
        const int L = target(b, i);
        if (L < 0 || (count >= 0 && i > count))
            break;
        const int word = (i - 1) / 32;
        if ((i - 1) % 32 == 0) {
            if (past >= 0)
                GEN("  if (" + count_c + "<=" + std::to_string(32 * word) + ") goto " + label_name(past) + ";");
            GEN("t=" + name + "[" + std::to_string(word) + "];");
        } else {
            GEN(" t=(unsigned)t<<1;");
        }
        GEN("if (t<0)");
        GEN(goto_line("   ", L));
    }
    if (past >= 0)
        GENNOP(past);
    fall_through(b);
}

// The condition held in variable k, named as the statement's target.
void held_condition(const Branch& b, int node, int k)
{
    SETNAMES(Naming, 0, 2);
    const int s = NodeShape[node];
    if (single_element(s))
        scalar_test(b, Naming.ResultName + "[0]");
    else
        vector_test(b, Naming.ResultName, shape_count(s), count_text(k));
}

bool is_scalar_residence(int k)
{
    return (k >= FirstScalarTempVar && k < FirstProgramVar) || (k >= FirstProgramVar && VSTOFMT[k] == StoreScalar);
}

// A condition that is a variable without a known value.
void variable_condition(const Branch& b, int node)
{
    const int v = NodeLink[node];
    if (is_scalar_residence(v)) {
        scalar_test(b, var_name(v));
        return;
    }
    Naming.TARG = v;
    Naming.ExprNodes = {node};
    held_condition(b, node, v);
}

}  // namespace

void BRANCh(int row)
{
    const int g = GenLine;
    const Branch b{g, BranchInfo[row][0], BranchInfo[row][1], BranchList[row]};
    const int node = Loaded.Tree.LineRootNode[g];
    if (b.otherwise == -1) {
        if (node != -1)
            TREELIST({node}, {first_node_of(node)});
        transfer(b, b.first);
        return;
    }
    if (node == -1) {
        transfer(b, b.otherwise);
        return;
    }
    if (NodeKind[node] == NodeKindCode::Var && NodeLink[node] >= 0) {
        if (NodeValue[node] >= 0)
            constant_condition(b, NodeValue[node]);
        else
            variable_condition(b, node);
        return;
    }
    OutputNode = node;
    const std::vector<double> w = TREELIST({node}, {first_node_of(node)});
    const int k = w.size() > 1 ? real_to_int(w[1]) : -1;
    Statement.StmtBranchValue = k;
    if (k >= FirstScalarTempVar && k < FirstProgramVar) {
        scalar_test(b, var_name(k));
        return;
    }
    if (!w.empty() && w[0] >= 0) {
        constant_condition(b, real_to_int(w[0]));
        return;
    }
    if (is_scalar_residence(k)) {
        scalar_test(b, var_name(k));
        return;
    }
    held_condition(b, node, k);
}

}  // namespace kav
