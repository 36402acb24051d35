// Per-activation working state of re-entrant phases.
#include <gtest/gtest.h>

#include <vector>

#include "base/activation.h"
#include "tables/diagnostics.h"

using namespace kav;

namespace {

struct ToyState {
    int line = 0;
    int pos = 0;
    std::vector<int> stack;
};

ToyState Toy;
std::vector<int> shared_results;  // not part of the state

// A phase that re-enters itself once per level, the way scanning a
// function re-enters the scan for a function it meets.
void toy_phase(int depth)
{
    Toy.line = depth * 10;
    Toy.stack.push_back(depth);
    Toy.pos = 1;
    if (depth < 3) {
        ActivationSave keep(Toy);
        toy_phase(depth + 1);
    }
    // The caller's activation goes on where it stopped.
    EXPECT_EQ(Toy.line, depth * 10);
    EXPECT_EQ(Toy.pos, 1);
    EXPECT_EQ(Toy.stack.back(), depth);
    shared_results.push_back(depth);
}

TEST(Activation, NestedActivationsResumeTheCallersState)
{
    Toy = ToyState{};
    shared_results.clear();
    toy_phase(0);
    // What the nested activations wrote outside the state stays.
    EXPECT_EQ(shared_results, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(Toy.stack, (std::vector<int>{0}));
}

TEST(Activation, NestedCallStartsFromTheCallersValues)
{
    Toy = ToyState{7, 8, {1, 2}};
    {
        ActivationSave keep(Toy);
        EXPECT_EQ(Toy.line, 7);
        EXPECT_EQ(Toy.stack.size(), 2u);
        Toy = ToyState{};
        Toy.stack.assign(1000, 5);
    }
    EXPECT_EQ(Toy.line, 7);
    EXPECT_EQ(Toy.pos, 8);
    EXPECT_EQ(Toy.stack, (std::vector<int>{1, 2}));
}

TEST(Activation, AStopUnwindsThroughTheGuard)
{
    Toy = ToyState{1, 1, {}};
    try {
        ActivationSave keep(Toy);
        Toy.line = 99;
        throw RunStop{99};
    } catch (const RunStop&) {
    }
    EXPECT_EQ(Toy.line, 1);
}

}  // namespace
