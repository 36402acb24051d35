// The array evaluator's folds inside constant flow: whole statements of
// constants fold to the values worked out by hand, as the parse dump
// shows them (a folded node prints "=" and its constant), and a fold feeds
// the next one.  Matrices are made by laminating vectors.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "consflow_fixture.h"
#include "driver/compile.h"

using namespace kav;
using namespace kavtest;

namespace {

struct FlowCase {
    const char* line;
    int origin;
    const char* dump;  // the line's tree after constant flow
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.line << " in origin " << c.origin; }

const FlowCase Cases[] = {
    {"Z<-3^.5 6", 1, "0(Z,3({3},{5 6})={5 6 0})={5 6 0}"},
    // 1 2 3 / 4 5 6 / 7 8 9 less its first row and column.
    {"Z<-1 1!.(1 2 3,[0.5]4 5 6),[1]7 8 9", 1,
     "0(Z,4({1 1},66(82({1 2 3},{4 5 6})={1 2 3 4 5 6},{7 8 9})={1 2 3 4 5 6 7 8 9})={5 6 8 9})={5 6 8 9}"},
    {"Z<-5 6 7!7 5 9", 1, "0(Z,33({5 6 7},{7 5 9})={3 1 4})={3 1 4}"},
    {"Z<-5 6 7!7 5 9", 0, "0(Z,33({5 6 7},{7 5 9})={2 0 3})={2 0 3}"},
    {"Z<-2$1 2 3 4 5", 1, "0(Z,35({2},{1 2 3 4 5})={3 4 5 1 2})={3 4 5 1 2}"},
    {"Z<-1 0&.1 2 3,[-0.5]4 5 6", 0,
     "0(Z,37({1 0},82({1 2 3},{4 5 6})={1 2 3 4 5 6})={1 4 2 5 3 6})={1 4 2 5 3 6}"},
    // 1 2 / 3 4 and 5 6 / 7 8 laminated at positions 0, 1 and 2.
    {"Z<-(1 2,[0.5]3 4),[0.5]5 6,[0.5]7 8", 1,
     "0(Z,82(82({1 2},{3 4})={1 2 3 4},82({5 6},{7 8})={5 6 7 8})={1 2 3 4 5 6 7 8})={1 2 3 4 5 6 7 8}"},
    {"Z<-(1 2,[0.5]3 4),[1.5]5 6,[0.5]7 8", 1,
     "0(Z,83(82({1 2},{3 4})={1 2 3 4},82({5 6},{7 8})={5 6 7 8})={1 2 5 6 3 4 7 8})={1 2 5 6 3 4 7 8}"},
    {"Z<-(1 2,[0.5]3 4),[2.5]5 6,[0.5]7 8", 1,
     "0(Z,84(82({1 2},{3 4})={1 2 3 4},82({5 6},{7 8})={5 6 7 8})={1 5 2 6 3 7 4 8})={1 5 2 6 3 7 4 8}"},
    {"Z<-'AB','CD'", 1, "0(Z,31('AB','CD')='ABCD')='ABCD'"},
    {"Z<-1 0 1/'ABC'", 1, "0(Z,5({1 0 1},'ABC')='AC')='AC'"},
    // Left to run time: a non-boolean mask, a character count.
    {"Z<-2 0 1/5 6 7", 1, "0(Z,5({2 0 1},{5 6 7}))"},
    {"Z<-'1'^.5 6", 1, "0(Z,3('1',{5 6}))"},
};

class ArrayFlow : public testing::TestWithParam<FlowCase> {};

TEST_P(ArrayFlow, FoldsTheLine)
{
    const FlowCase& c = GetParam();
    fresh_tables();
    add_workspace_function("MAIN", {"MAIN", c.line});
    auto [status, out] =
        run_captured([&] { compile_steps("MAIN", {c.origin}, CompileStep::AnalyseDataflow); });
    ASSERT_EQ(status, -1) << out;
    EXPECT_EQ(line_tree(0, 1), c.dump);
}

INSTANTIATE_TEST_SUITE_P(Fold, ArrayFlow, testing::ValuesIn(Cases));

}  // namespace
