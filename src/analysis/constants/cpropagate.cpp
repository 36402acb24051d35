// The order of the phases of constant propagation.
#include "analysis/constants/cpropagate.h"

#include <algorithm>
#include <cmath>

#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

namespace kav {

void cp_pass0(CPropState& cp)
{
    cp_cycle_start(cp);
    cp_walk(cp);
    while (cp_evaluation_cycle(cp)) {
        cp_seed(cp);
        cp_walk(cp);
    }
}

int cp_numeric_flag(int n) { return NodeType[n] <= TypeReal ? 1 : 0; }

int cp_constant_shape(const std::array<int, 2>& pair) { return pair[0] == 1 ? ConstShape[pair[1]] : StrShape[pair[1]]; }
int cp_constant_type(const std::array<int, 2>& pair) { return pair[0] == 1 ? ConstType[pair[1]] : TypeChar; }

void cp_take_constant(int n, const std::array<int, 2>& pair)
{
    NodeType[n] = cp_constant_type(pair);
    NodeShape[n] = cp_constant_shape(pair);
}

bool cp_empty_dyadic_code(int code) { return (code >= 12 && code <= 21) || (code >= 45 && code <= 54); }
bool cp_small_shape(int shape)
{
    return shape == ScalarShape || shape == OneElementShape || shape == EmptyVectorShape;
}

bool cp_tolerantly_equal(double a, double b)
{
    return std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace kav
