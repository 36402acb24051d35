// The order of the phases of constant propagation.
#include "analysis/constants/cpropagate.h"

#include <algorithm>
#include <cmath>

#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

namespace kav {

void CPROPAGATE(int pass)
{
    CPropState cp;
    cp_entry(cp, pass);
    if (pass == 0)
        cp_pass0(cp);
    else
        cp_pass1(cp);
}

namespace {

// Walks and evaluation cycles in turn until a cycle values nothing.
void evaluation_cycles(CPropState& cp)
{
    // The cycle leaves SeedNodes as the references of what it valued, so cp_seed can follow at
    // once; the first walks of pass 1 need cp_select_seeds before it.
    while (cp_evaluation_cycle(cp)) {
        cp_seed(cp);
        cp_walk(cp);
    }
}

}  // namespace

void cp_pass0(CPropState& cp)
{
    cp_cycle_start(cp);
    cp_walk(cp);
    evaluation_cycles(cp);
}

void cp_pass1(CPropState& cp)
{
    SAVEVPROC();
    cp_seed_empty_vectors(cp);
    if (cp_shape_of_constants(cp)) {
        cp.FirstCycle = true;
        cp_walk(cp);
        // The references of the variables valued so far, still in pass 1's
        // first cycles.
        if (!cp.ValuedVarList.empty()) {
            cp_select_seeds(cp);
            cp_seed(cp);
            cp_walk(cp);
        }
        if (cp_valued_definitions(cp)) {
            cp_cycle_start(cp);
            cp_walk(cp);
            evaluation_cycles(cp);
        }
    }
    cp_rewalk_folded(cp);
    cp_reanalyse();
}

int cp_numeric_flag(int n) { return NodeType[n] <= TypeReal ? 1 : 0; }

// The first entry picks the table and the second is the row in it: {1, 7} reads ConstShape[7],
// while {0, 7} reads StrShape[7] and has type TypeChar.
int cp_constant_shape(const std::array<int, 2>& pair) { return pair[0] == 1 ? ConstShape[pair[1]] : StrShape[pair[1]]; }
int cp_constant_type(const std::array<int, 2>& pair) { return pair[0] == 1 ? ConstType[pair[1]] : TypeChar; }

// Sets type and shape only; the caller must store the value row itself.
void cp_take_constant(int n, const std::array<int, 2>& pair)
{
    NodeType[n] = cp_constant_type(pair);
    NodeShape[n] = cp_constant_shape(pair);
}

// Both ranges include their ends: 12, 21, 45 and 54 pass, while 22 and 44 do not. It tests the
// code alone, so the operands' shapes must be checked separately, the left one with
// cp_small_shape.
bool cp_empty_dyadic_code(int code) { return (code >= 12 && code <= 21) || (code >= 45 && code <= 54); }
bool cp_small_shape(int shape)
{
    return shape == ScalarShape || shape == OneElementShape || shape == EmptyVectorShape;
}

bool cp_tolerantly_equal(double a, double b) { return tolerant_equal(a, b); }

}  // namespace kav
