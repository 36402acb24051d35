// The order of the phases of constant propagation.
#include "analysis/constants/cpropagate.h"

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

}  // namespace kav
