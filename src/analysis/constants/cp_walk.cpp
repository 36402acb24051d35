// The upward propagation walk.
#include "analysis/constants/cpropagate.h"

#include <algorithm>
#include <cmath>

#include "analysis/constants/evaluate.h"
#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis/typeshape/shapes.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// Right-operand codes for which an empty right operand empties the result
// whatever the left operand is: index, drop and the compressions.  Take is
// not among them: n take of an empty vector has |n| fill elements.
bool empty_right_code(int c)
{
    return c == Prim::Index || c == Prim::Drop || c == Prim::Compress || c == Prim::CompressFirst;
}
int value_length(int n)
{
    const int r = NodeValue[n];
    return cp_numeric_flag(n) == 1 ? real_to_int(ConstLength[r]) : StrLength[r];
}

// The shape that reshape by numeric constant c gives, or -1 when its values
// are no valid lengths or more than the rank limit.
int reshape_shape(int c)
{
    std::vector<double> lengths;
    if (real_to_int(ConstLength[c]) > MaxRank || !constant_values(c, lengths))
        return -1;
    for (double x : lengths)
        if (x < 0 || x != std::floor(x))
            return -1;
    return sHAPE(lengths);
}

// The state of one climb.
class Climb {
public:
    explicit Climb(CPropState& cp) : cp_(cp) {}

    void run(int seed)
    {
        node_ = seed;
        // A seed of a variable without a constant has nothing to carry.
        if (NodeValue[node_] < 0)
            return;
        while (step()) {
        }
    }

private:
    CPropState& cp_;
    int node_ = -1;

    // One level up; false when the step of the walk ends.
    bool step()
    {
        const int parent = LineRoot[node_];
        if (parent == -1)
            return false;
        const int op = NodeLink[parent];
        const int c = OpCode[op];
        const bool primitive = OpClass[op] == OpClassCode::Primitive;
        // An assignment's value is its right operand's; its target, X or
        // X[I], only names where the value goes.
        if (primitive && c == Prim::Assign)
            return node_ == OpRight[op] && pass_through(parent);
        if (NodeValue[parent] == -1 || !primitive || c == Prim::Roll || c == Prim::Deal)
            return false;
        if (OpLeft[op] == -1) {
            FoldNode = parent;
            return store(parent, COMPUTE1(c, {cp_numeric_flag(node_), NodeValue[node_]}));
        }
        const int left = OpLeft[op];
        if (NodeValue[left] < 0)
            return unvalued_left(parent, c, left);
        if (node_ == left) {
            node_ = OpRight[op];
            if (NodeValue[node_] < 0) {
                return c == Prim::Reshape && reshape_by_constant(parent, left);
            }
        }
        FoldNode = parent;
        return store(parent, COMPUTE2(c, {cp_numeric_flag(left), cp_numeric_flag(node_), NodeValue[left], NodeValue[node_]}));
    }

    bool pass_through(int assignment)
    {
        NodeValue[assignment] = NodeValue[node_];
        NodeShape[assignment] = NodeShape[node_];
        NodeType[assignment] = NodeType[node_];
        cp_.FoldResult = NodeValue[assignment];
        cp_.FoldPair = {cp_numeric_flag(node_), cp_.FoldResult};
        node_ = assignment;
        cp_bind(cp_, assignment);
        return record();
    }

    bool unvalued_left(int parent, int c, int left)
    {
        if (NodeValue[node_] == EmptyConst) {
            if (empty_right_code(c) || (cp_small_shape(NodeShape[left]) && cp_empty_dyadic_code(c)))
                return make_empty(parent, cp_numeric_flag(parent));
            return stop();
        }
        if (value_length(node_) != 0 || c != Prim::Index)
            return stop();
        // Indexing by an empty constant: the empty vector of the indexed
        // array's own kind.
        return store(parent, {NodeType[left] == TypeChar ? 0 : 1, EmptyConst});
    }

    bool make_empty(int parent, int flag) { return store(parent, {flag, EmptyConst}); }

    // Reshape of an unvalued operand by constant `left`: the single 0 gives
    // the empty vector and the climb goes on; other lengths give the parent
    // its shape, and no value.
    bool reshape_by_constant(int parent, int left)
    {
        if (cp_numeric_flag(left) != 1)
            return false;
        const int c = NodeValue[left];
        if (real_to_int(ConstLength[c]) == 1 && ConstValue[c] == 0)
            return make_empty(parent, cp_numeric_flag(parent));
        const int s = reshape_shape(c);
        if (s < 0)
            return false;
        NodeShape[parent] = s;
        if (PropagationPass != 0)
            front_of_changed(parent);
        return false;
    }

    bool store(int parent, const FoldAnswer& pair)
    {
        cp_.FoldPair = pair;
        cp_.FoldResult = pair[1];
        NodeValue[parent] = pair[1];
        node_ = parent;
        return record();
    }

    // The node just valued takes the type and shape of its constant.
    bool record()
    {
        if (cp_.FoldResult < 0)
            return false;
        cp_take_constant(node_, cp_.FoldPair);
        if (PropagationPass != 0)
            front_of_changed(node_);
        return true;
    }

    // n replaces its operands on ChangedNodes and stands at its front.
    void front_of_changed(int n)
    {
        const int op = NodeLink[n];
        std::vector<int>& changed = cp_.ChangedNodes;
        std::erase_if(changed, [&](int m) { return m == OpLeft[op] || m == OpRight[op]; });
        changed.insert(changed.begin(), n);
    }

    bool stop()
    {
        if (cp_.Pass != 0)
            cp_.ChangedNodes.push_back(node_);
        return false;
    }
};

// Closes the ';' group that the evaluator left pending.
void close_semicolon_group()
{
    if (SemicolonCount == 0)
        return;
    SemicolonList1.push_back(SemicolonCount);
    SemicolonRef = iNCX0(0, 'W');
    SemicolonList2.push_back(SemicolonRef);
    SemicolonList3.push_back(0);
    SemicolonCount = 0;
}

}  // namespace

bool cp_walk(CPropState& cp)
{
    std::vector<int> assignments, others;
    for (int s : cp.SeedNodes) {
        const int parent = LineRoot[s];
        if (parent == -1)
            continue;
        const int op = NodeLink[parent];
        if (OpClass[op] != OpClassCode::Primitive)
            continue;
        (OpCode[op] == Prim::Assign ? assignments : others).push_back(s);
    }
    cp.WalkList = std::move(assignments);
    cp.WalkList.insert(cp.WalkList.end(), others.begin(), others.end());
    if (cp.WalkList.empty())
        return false;
    // Binding appends to the list while it is walked.
    for (std::size_t k = 0; k < cp.WalkList.size(); ++k) {
        close_semicolon_group();
        Climb(cp).run(cp.WalkList[k]);
    }
    return true;
}

}  // namespace kav
