// The evaluation cycle: the definitions of single-assignment variables
// whose operands have become known are evaluated whole, bottom-up.
#include "analysis/constants/cpropagate.h"

#include "analysis/constants/evaluate.h"
#include "analysis/typeshape/shapes.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_unvalued_application(int n) { return NodeKind[n] == NodeKindCode::Apply && NodeValue[n] == -1; }

// Codes that give the empty vector whatever the left operand, when the
// right is the empty vector: drop and the compressions (take gives fill
// elements).
bool empty_right_code(int c) { return c == Prim::Drop || c == Prim::Compress || c == Prim::CompressFirst; }

// A left operand whose value is computed before the fold above it resumes.
struct Frame {
    int target;
    int fold_fn;
    int num_flag;
    int row;
};

// The evaluation of one definition, with an explicit stack of the folds
// that wait for their left operand.
class Evaluation {
public:
    Evaluation(CPropState& cp, int assignment) : cp_(cp), target_(assignment), node_(assignment) {}

    // Whether the whole definition gave a constant.
    bool run()
    {
        for (;;) {
            if (!descend())
                return false;
            switch (ascend()) {
            case Outcome::Failed:
                return false;
            case Outcome::Done:
                return true;
            case Outcome::LeftFirst:
                break;
            }
        }
    }

private:
    enum class Outcome { Failed, Done, LeftFirst };

    CPropState& cp_;
    int target_;
    int node_;
    std::vector<Frame> stack_;
    int fold_fn_ = -1;
    int row_ = -1, flag_ = 1;            // the value computed last: the right operand
    int left_row_ = -1, left_flag_ = 1;  // the left operand of the pending fold

    bool descend()
    {
        do
            node_ = OpRight[NodeLink[node_]];
        while (is_unvalued_application(node_));
        if (NodeValue[node_] == -1)
            return false;
        row_ = NodeValue[node_];
        flag_ = cp_numeric_flag(node_);
        return true;
    }

    Outcome ascend()
    {
        for (;;) {
            if (node_ == target_) {
                if (stack_.empty())
                    return Outcome::Done;
                left_row_ = row_;
                left_flag_ = flag_;
                const Frame f = stack_.back();
                stack_.pop_back();
                target_ = f.target;
                fold_fn_ = f.fold_fn;
                flag_ = f.num_flag;
                row_ = f.row;
                if (!fold_dyadic())
                    return Outcome::Failed;
                continue;
            }
            node_ = LineRoot[node_];
            const int op = NodeLink[node_];
            const int c = OpCode[op];
            if (OpClass[op] == OpClassCode::Defined || c == Prim::IndexSep || c == Prim::Roll || c == Prim::Deal)
                return Outcome::Failed;
            if (OpLeft[op] == -1) {
                FoldNode = node_;
                if (!record(COMPUTE1(c, {flag_, row_})))
                    return Outcome::Failed;
                continue;
            }
            fold_fn_ = c;
            if (c == Prim::Assign) {
                pass_through(op);
                continue;
            }
            const int left = OpLeft[op];
            node_ = left;
            if (is_unvalued_application(left)) {
                stack_.push_back({target_, fold_fn_, flag_, row_});
                target_ = left;
                return Outcome::LeftFirst;
            }
            const bool folded = left_operand(left) ? fold_dyadic() : empty_rule(left);
            if (!folded)
                return Outcome::Failed;
        }
    }

    void pass_through(int op)
    {
        const int r = OpRight[op];
        for (int n : {node_, OpLeft[op]}) {
            NodeValue[n] = NodeValue[r];
            NodeShape[n] = NodeShape[r];
            NodeType[n] = NodeType[r];
        }
    }

    // The left operand's value into left_row_; false when it has none.
    bool left_operand(int left)
    {
        if (NodeValue[left] != -1) {
            left_row_ = NodeValue[left];
            left_flag_ = cp_numeric_flag(left);
            return true;
        }
        if (!names_variable(left) || !contains(cp_.ValuedVarList, NodeLink[left]))
            return false;
        const int v = NodeLink[left];
        NodeValue[left] = VarValue[v];
        NodeType[left] = VarType[v];
        NodeShape[left] = VarShape[v];
        left_row_ = VarValue[v];
        left_flag_ = VarType[v] <= TypeReal ? 1 : 0;
        return true;
    }

    // A left operand without a value still gives the empty vector over an
    // empty right operand, for the codes that need nothing of it.
    bool empty_rule(int left)
    {
        const bool empties =
            empty_right_code(fold_fn_) || (cp_empty_dyadic_code(fold_fn_) && cp_small_shape(NodeShape[left]));
        if (row_ != EmptyConst || !empties)
            return false;
        node_ = LineRoot[left];
        return record({cp_numeric_flag(left), EmptyConst});
    }

    // Folds the application above node_ (its left operand).
    bool fold_dyadic()
    {
        const int app = LineRoot[node_];
        FoldNode = app;
        const FoldAnswer pair = COMPUTE2(fold_fn_, {left_flag_, flag_, left_row_, row_});
        node_ = app;
        return record(pair);
    }

    bool record(const FoldAnswer& pair)
    {
        cp_.FoldPair = pair;
        cp_.FoldResult = pair[1];
        NodeValue[node_] = pair[1];
        if (pair[1] < 0)
            return false;
        cp_take_constant(node_, pair);
        row_ = pair[1];
        flag_ = pair[0];
        return true;
    }
};

}  // namespace

bool cp_evaluation_cycle(CPropState& cp)
{
    std::vector<int> candidates;
    for (int v : cp.UnvaluedVars)
        if (contains(cp.ValuedVarList, VarCopyB[v]) && !contains(cp.ValuedVarList, v))
            candidates.push_back(v);
    if (candidates.empty())
        return false;
    std::vector<int> evaluated;
    for (int v : candidates) {
        const int def = VarCopyA[v];
        if (!Evaluation(cp, def).run())
            continue;
        VarValue[v] = NodeValue[def];
        VarType[v] = NodeType[def];
        VarShape[v] = NodeShape[def];
        evaluated.push_back(v);
    }
    cp.ValuedVarList = evaluated;
    if (evaluated.empty())
        return false;
    cp_select_seeds(cp);
    return true;
}

}  // namespace kav
