// Typed temporaries: the order they are handed out in, the boolean
// fallback, and the new variables made when none is free.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/temps.h"
#include "scan_fixture.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

class Temporaries : public testing::Test {
protected:
    void SetUp() override
    {
        build_temp_type_exclusion();
        fresh_function();
    }
    // Fresh tables and a function of scan depth 2 being generated.
    void fresh_function()
    {
        initables();
        fn_ = iNCX('F');
        FnScanDepth[fn_] = 2;
        start_function_temps(fn_);
        start_source_line_temps();
    }
    int fn_ = -1;
};

struct Request {
    int type;
    int expected;  // the variable handed out
};

// Runs the requests in order, each with its own shape number; what was
// printed.
std::string request_all(const std::vector<Request>& requests)
{
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GETTARG(static_cast<int>(i % 2), requests[i].type), requests[i].expected);
    }
    return testing::internal::GetCapturedStdout();
}

TEST_F(Temporaries, ExclusionRowsAllowEachTypeItsTemporaries)
{
    const char* rows[] = {"0111111111", "1011001110", "1101110001", "1110111111"};
    ASSERT_EQ(TempTypeExclusion.rows(), 4);
    for (int t = 0; t < 4; ++t) {
        std::string bits;
        for (int j = 0; j < 10; ++j)
            bits += TempTypeExclusion.get(t, j) ? '1' : '0';
        EXPECT_EQ(bits, rows[t]) << "type " << t;
    }
}

TEST_F(Temporaries, HandedOutInOrderThenNewVariables)
{
    const struct {
        const char* name;
        std::vector<Request> requests;
        std::string printed;
    } cases[] = {
        {"integers", {{1, 9}, {1, 12}, {1, 13}, {1, 17}, {1, 18}}, "increase LSTVX: 18\n"},
        {"booleans fall back to integers", {{0, 8}, {0, 9}, {1, 12}, {0, 13}, {0, 17}, {0, 18}},
         "increase LSTVX: 18\n"},
        {"characters do not fall back", {{3, 11}, {3, 18}, {3, 19}}, "increase LSTVX: 18\nincrease LSTVX: 19\n"},
        {"reals never take an integer temporary", {{2, 10}, {2, 14}, {2, 15}, {2, 16}, {2, 18}, {1, 9}},
         "increase LSTVX: 18\n"},
        {"types apart", {{2, 10}, {3, 11}, {0, 8}, {1, 9}, {2, 14}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_function();
        EXPECT_EQ(request_all(c.requests), c.printed);
    }
}

TEST_F(Temporaries, TemporaryRecordsTheShapeItHolds)
{
    EXPECT_EQ(GETTARG(0, 0), 8);
    EXPECT_EQ(GETTARG(1, 0), 9);  // in the integer temporary
    EXPECT_EQ(VarShape[8], 0);
    EXPECT_EQ(VarShape[9], 1);
    EXPECT_TRUE(Temps.TempInUse[0]);
    EXPECT_TRUE(Temps.TempInUse[1]);
    EXPECT_FALSE(Temps.TempInUse[2]);
}

TEST_F(Temporaries, ANewSourceLineFreesEveryTemporary)
{
    std::vector<Request> line = {{1, 9}, {0, 8}, {1, 12}, {2, 10}, {3, 11}};
    request_all(line);
    Temps.TempHoldsShape[1] = 1;
    start_source_line_temps();
    EXPECT_EQ(Temps.TempHoldsShape[1], 0);
    request_all(line);
}

// The new variable is a row of its own, local to the function, listed for
// its declaration; it takes no temporary bit.
TEST_F(Temporaries, NewVariableIsARealRowListedForDeclaration)
{
    request_all({{0, 8}, {1, 9}, {1, 12}, {1, 13}, {1, 17}});
    const int before = LSTVX;
    testing::internal::CaptureStdout();
    const int v = GETTARG(3, 0);  // a boolean: no v8, no integer temporary
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "increase LSTVX: " + std::to_string(before + 1) + "\n");
    EXPECT_EQ(v, before + 1);
    EXPECT_EQ(LSTVX, v);
    EXPECT_EQ(name8_text(VarCName[v]), "v" + std::to_string(v));
    EXPECT_EQ(VarType[v], TypeInt);
    EXPECT_EQ(VarShape[v], 3);
    EXPECT_EQ(VarScopeDepth[v], 2);
    EXPECT_EQ(VSTOFMT[v], StoreScalar);
    ASSERT_EQ(Temps.ExtraTemps.size(), 1u);
    EXPECT_EQ(Temps.ExtraTemps[0].var, v);
    EXPECT_EQ(Temps.ExtraTemps[0].type, TypeInt);
    EXPECT_EQ(Temps.TempInUse.count(), 5);
    start_function_temps(fn_);
    EXPECT_TRUE(Temps.ExtraTemps.empty());
}

}  // namespace

// A one-element value keeps the shape of its node when that shape fixes
// every length at 1, so that a 1 x 1 matrix held in a temporary still has
// two axes; any other shape is recorded as the vector of one element.
TEST_F(Temporaries, OneElementShapeKeepsTheAxesOfUnitLengths)
{
    const int unit3 = sHAPE({1, 1, 1});
    const int row = sHAPE({1, 2});
    const struct {
        const char* name;
        int shape;
        int expected;
    } cases[] = {
        {"scalar", ScalarShape, ScalarShape},
        {"vector of one", OneElementShape, OneElementShape},
        {"1 x 1 matrix", UnitMatrixShape, UnitMatrixShape},
        {"1 x 1 x 1", unit3, unit3},
        {"a length not 1", row, OneElementShape},
        {"open lengths", OpenMatrixShape, OneElementShape},
        {"open rank", GeneralShape, OneElementShape},
        {"no shape", NoShape, OneElementShape},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one_element_temp_shape(c.shape), c.expected) << c.name;
}
