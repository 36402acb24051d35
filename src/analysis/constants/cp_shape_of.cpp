// Pass 1's constants for shape-of applications of known shapes.
#include "analysis/constants/cpropagate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

namespace kav {

namespace {


int integer_constant(double first, double length, int shape)
{
    const int k = iNCX('C');
    ConstValue[k] = first;
    ConstType[k] = TypeInt;
    ConstLength[k] = length;
    ConstShape[k] = shape;
    return k;
}

// One one-element constant per distinct length, in order of first
// occurrence, shared by every application of that length.
void vector_lengths(CPropState& cp)
{
    std::vector<int> nodes = cp.ShapeOfRest;
    std::vector<double> lengths = cp.ShapeOfLengths;
    while (!lengths.empty()) {
        const double v = lengths.front();
        const int k = integer_constant(v, 1.0, OneElementShape);
        std::vector<int> rest_nodes;
        std::vector<double> rest_lengths;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (cp_tolerantly_equal(lengths[i], v)) {
                NodeShape[nodes[i]] = OneElementShape;
                NodeValue[nodes[i]] = k;
            } else {
                rest_nodes.push_back(nodes[i]);
                rest_lengths.push_back(lengths[i]);
            }
        }
        nodes = std::move(rest_nodes);
        lengths = std::move(rest_lengths);
    }
}

// The applications of arguments of rank 2 or more; false when there are
// none at all.
bool higher_ranks(CPropState& cp)
{
    std::vector<int> nodes, shapes;
    bool any = false;
    for (std::size_t i = 0; i < cp.ShapeOfNodes.size(); ++i) {
        const int s = cp.ShapeOfArgShapes[i];
        if (ShapeRank[s] < 1 || cp_tolerantly_equal(ShapeRank[s], 1))
            continue;
        any = true;
        if (ShapeMoreLengths[s] >= 0) {
            nodes.push_back(cp.ShapeOfNodes[i]);
            shapes.push_back(s);
        }
    }
    cp.SeedNodes.insert(cp.SeedNodes.end(), nodes.begin(), nodes.end());
    // The constant shares the argument shape's stored lengths of axes 2 on.
    for (int s : REDU(shapes)) {
        const double rank = ShapeRank[s];
        const int k = integer_constant(ShapeFirstLength[s], rank, sHAPE({rank}));
        ConstStep[k] = ShapeMoreLengths[s];
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (shapes[i] == s)
                NodeValue[nodes[i]] = k;
    }
    return any;
}

}  // namespace

bool cp_shape_of_constants(CPropState& cp)
{
    if (cp.NoShapeOfNodes) {
        cp.SeedNodes.insert(cp.SeedNodes.end(), cp.EmptyAppNodes.begin(), cp.EmptyAppNodes.end());
        return true;
    }
    vector_lengths(cp);
    cp.SeedNodes.insert(cp.SeedNodes.end(), cp.EmptyAppNodes.begin(), cp.EmptyAppNodes.end());
    return higher_ranks(cp) || !cp.SeedNodes.empty();
}

}  // namespace kav
