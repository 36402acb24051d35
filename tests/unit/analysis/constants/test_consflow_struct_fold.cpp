// Structural primitives folded by constant flow, as the parse dump shows
// the line (index origin 1).  Every value is worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "analysis/constants/evaluate.h"
#include "consflow_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

struct DumpCase {
    const char* line;
    const char* dump;  // the line's tree after constant flow
};

const DumpCase StructuralFolds[] = {
    {"Z<-5#1 2", "0(Z,29({5},{1 2})={1 2 1 2 1})={1 2 1 2 1}"},
    {"Z<-2 2 2>.1 0 1", "0(Z,10({2 2 2},{1 0 1})={5})={5}"},
    {"Z<-2 2 2<.5", "0(Z,11({2 2 2},{5})={1 0 1})={1 0 1}"},
    {"Z<-3?1 2 3", "0(Z,9({3},{1 2 3})={1})={1}"},
    {"Z<-(10 20 30)[3 1]", "0(Z,1({10 20 30},{3 1})={30 10})={30 10}"},
    {"Z<-!3", "0(Z,32({3})={1 2 3})={1 2 3}"},
    {"Z<-<3 1 2", "0(Z,24({3 1 2})={2 3 1})={2 3 1}"},
    {"Z<-$1 2 3", "0(Z,34({1 2 3})={3 2 1})={3 2 1}"},
    // A chain: iota, reshape, shape.
    {"Z<-#2 3#!6", "0(Z,28(29({2 3},32({6})={1 2 3 4 5 6})={1 2 3 4 5 6})={2 3})={2 3}"},
    // (1 / 10) x (6 -7, -2 4).
    {"Z<-#.2 2#4 7 2 6", "0(Z,42(29({2 2},{4 7 2 6})={4 7 2 6})={0.6 -0.7 -0.2 0.4})={0.6 -0.7 -0.2 0.4}"},
    // Outside the vector: the generated program reports it.
    {"Z<-(10 20 30)[4]", "0(Z,1({10 20 30},{4}))"},
};

TEST(ConsFlowStructuralFold, OfTheLine)
{
    for (const DumpCase& c : StructuralFolds) {
        SCOPED_TRACE(c.line);
        auto [status, out] = run_main({c.line});
        ASSERT_EQ(status, -1) << out;
        EXPECT_EQ(line_tree(0, FirstStatementLine), c.dump);
    }
}

}  // namespace
