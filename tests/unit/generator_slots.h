// A scoped change of the generator table: a test replaces slots (with a
// recorder, or with nullptr to stop the dispatch at that routine's seam)
// through a guard, and every slot is put back as the guard found it when
// the guard goes, also when the test fails or a stop unwinds half-way.
// Guards nest: an inner one restores what the outer one had set.
#pragma once

#include <cstddef>

#include "codegen/generators.h"

namespace kavtest {

class GeneratorSlotGuard {
public:
    GeneratorSlotGuard() : kept(kav::GeneratorSlots) {}
    ~GeneratorSlotGuard() { kav::GeneratorSlots = kept; }
    GeneratorSlotGuard(const GeneratorSlotGuard&) = delete;
    GeneratorSlotGuard& operator=(const GeneratorSlotGuard&) = delete;

    using Slots = decltype(kav::GeneratorSlots);

    // Slot g calls `entry` until the guard goes.
    void set(kav::Gen g, Slots::value_type entry) { kav::GeneratorSlots[static_cast<std::size_t>(g)] = entry; }

private:
    Slots kept;
};

}  // namespace kavtest
