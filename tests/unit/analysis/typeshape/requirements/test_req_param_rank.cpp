// SREQCHECK: the parameter of a called function against the shape of the
// argument a call gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// SUB is monadic, DUO dyadic; MAIN calls both with Y.
const Workspace Calls = {
    {"MAIN", {"Z<-MAIN X", "Y<-X", "Z<-SUB Y", "Z<-Y DUO Z"}},
    {"SUB", {"R<-SUB A", "R<-A"}},
    {"DUO", {"R<-L DUO A", "R<-L+A"}},
};

// Shapes made in the test, named by what they hold.
enum Made : int {
    VectorOf4 = -100,   // 1 4
    VectorOf5 = -101,   // 1 5
    OpenVectorCopy = -102,  // the contents of row 3 in a row of its own
    Matrix3By4 = -103,  // 2 3 4
    Symbolic = -104,    // a symbolic shape (no row)
    Rank3Of3x1xOpen = -105,  // 3 3 1 open
    Rank3Of2x1xOpen = -106,  // 3 2 1 open
    Rank3Of1x1x1 = -107,     // 3 1 1 1
};

struct Case {
    const char* name;
    int side;          // 0 the right parameter, 1 the left (of DUO)
    int old_shape;     // the parameter node's
    int new_shape;     // the argument node's
    int want;          // the result
    int want_parameter;  // the parameter node's shape afterwards (-1 any)
    std::vector<double> want_row = {};  // its contents, when given
    std::string warning = {};  // a text the join's warning holds
    bool stops = false;
    bool equal = false;  // the two shapes are the same: nothing is joined
    bool through_calls = false;  // PARAMETER_CHECK, the calls' entry, not SREQCHECK
};

class ParameterRank : public testing::Test {
protected:
    int made(int s)
    {
        switch (s) {
        case VectorOf4: return shape_row(1, 4, {});
        case VectorOf5: return shape_row(1, 5, {});
        case OpenVectorCopy: return shape_row(1, OpenLength, {});
        case Matrix3By4: return shape_row(2, 3, {4});
        case Symbolic: return iNCX('P');
        case Rank3Of3x1xOpen: return shape_row(3, 3, {1, OpenLength});
        case Rank3Of2x1xOpen: return shape_row(3, 2, {1, OpenLength});
        case Rank3Of1x1x1: return shape_row(3, 1, {1, 1});
        default: return s;
        }
    }

    void check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        auto [status, out] = compile_workspace(Calls, "MAIN I", {1, 1, 3});
        ASSERT_EQ(status, -1) << out;
        CurrentFnName = "MAIN    ";
        // The right parameter of DUO is kept a matrix: a check of the wrong
        // side stops.
        const int fn = c.side == 0 ? function_named("SUB") : function_named("DUO");
        NodeShape[FnRightParam[function_named("DUO")]] = OpenMatrixShape;
        const int parameter = c.side == 0 ? FnRightParam[fn] : FnLeftParam[fn];
        const int argument = nodes_of(variable_named("Y"))[1];
        const int old_shape = made(c.old_shape);
        const int new_shape = made(c.new_shape);
        NodeShape[parameter] = old_shape;
        NodeShape[argument] = new_shape;
        ShapeCheckVar = 77;

        int result = -1;
        auto [stop, printed] = run_captured([&] { 
            result = c.through_calls ? PARAMETER_CHECK(argument, fn, c.side) : SREQCHECK(argument, fn, c.side);
        });
        if (c.stops) {
            EXPECT_EQ(stop, ExitCompile);
            const std::string name = c.side == 0 ? "SUB     " : "DUO     ";
            EXPECT_EQ(printed, framed("Function " + name + "'s PARAMETER CHANGES RANK."));
            EXPECT_EQ(NodeShape[parameter], old_shape);
            return;
        }
        EXPECT_EQ(stop, -1) << printed;
        EXPECT_EQ(result, c.want);
        EXPECT_EQ(NodeShape[argument], new_shape);
        const int want_parameter = c.want_parameter == c.old_shape ? old_shape : c.want_parameter;
        if (c.want_parameter != -1) {  // -1: a row of its own, checked by contents
            EXPECT_EQ(NodeShape[parameter], want_parameter);
        }
        if (!c.want_row.empty()) {
            EXPECT_EQ(row_of(NodeShape[parameter]), c.want_row);
        }
        if (c.warning.empty()) {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_NE(printed.find(c.warning), std::string::npos) << printed;
            // The warning names the parameter's variable.
            EXPECT_NE(printed.find(" variable A"), std::string::npos) << printed;
        }
        // The joins name the parameter's variable; an equal shape joins nothing.
        EXPECT_EQ(ShapeCheckVar, c.equal ? 77 : NodeLink[parameter]);
    }
};

TEST_F(ParameterRank, DecidesByTheRanks)
{
    const Case cases[] = {
        {"same_shape_number", 0, OpenVectorShape, OpenVectorShape, 0, OpenVectorShape, {}, {}, false, true},
        // Shapes compare by content.
        {"same_contents", 0, OpenVectorShape, OpenVectorCopy, 0, OpenVectorShape, {}, {}, false, true},
        // A scalar given to a vector parameter leaves it a vector ...
        {"scalar_for_a_vector", 0, OpenVectorShape, ScalarShape, 0, OpenVectorShape},
        // ... whose fixed length opens, since the scalar has none.
        {"scalar_for_a_fixed_vector", 0, VectorOf5, ScalarShape, 1, OpenVectorShape, {},
         "a scalar & a vector are 'OR'ed to a vector"},
        // A scalar parameter widens to the vector, with the join's warning.
        {"vector_for_a_scalar", 0, ScalarShape, VectorOf5, 1, OpenVectorShape, {},
         "a scalar & a vector are 'OR'ed to a vector"},
        // A vector of another length: the lengths open.
        {"vector_for_a_vector", 0, VectorOf5, VectorOf4, 1, OpenVectorShape},
        // ... which an open vector already is: nothing changes.
        {"vector_for_the_open_vector", 0, OpenVectorShape, VectorOf4, 0, OpenVectorShape},
        // A symbolic argument reads as of open rank: the vector parameter
        // takes the general shape.
        {"symbolic_for_a_vector", 0, VectorOf5, Symbolic, 1, GeneralShape},
        // Any other rank joins a vector parameter, and a scalar one.
        {"matrix_for_a_vector", 0, OpenVectorShape, OpenMatrixShape, 1, GeneralShape},
        {"matrix_for_a_scalar", 0, ScalarShape, OpenMatrixShape, 1, GeneralShape},
        // Every other change of rank stops.
        {"matrix_for_a_matrix", 0, OpenMatrixShape, Matrix3By4, 0, 0, {}, {}, true},
        {"scalar_for_a_matrix", 0, OpenMatrixShape, ScalarShape, 0, 0, {}, {}, true},
        {"vector_for_open_rank", 0, GeneralShape, OpenVectorShape, 0, 0, {}, {}, true},
        // The left parameter of a dyadic function (its right one is a
        // matrix, which a vector could not join).
        {"left_parameter", 1, VectorOf5, VectorOf4, 1, OpenVectorShape, {1, OpenLength, -1}},
        {"left_parameter_stops", 1, OpenRank3Shape, ScalarShape, 0, 0, {}, {}, true},
    };
    for (const Case& c : cases)
        check(c);
}

// The calls' entry sends a parameter of fixed rank above 2, which has no
// rank letter, to a join of its own; every other parameter to SREQCHECK.
TEST_F(ParameterRank, JoinsAParameterOfRankAboveTwo)
{
    const double open = OpenLength, joined = JoinedOpenLengths;
    const Case cases[] = {
        // A scalar is passed with lengths 1: the lengths that are not 1 open.
        {"scalar_opens_the_lengths_not_1", 0, Rank3Of3x1xOpen, ScalarShape, 1, -1, {3, open, joined}, {}, false,
         false, true},
        {"scalar_for_lengths_1", 0, Rank3Of1x1x1, ScalarShape, 0, Rank3Of1x1x1, {}, {}, false, false, true},
        // Another first length of the same rank opens it; the further
        // lengths, the same, stay.
        {"rank_3_for_rank_3", 0, Rank3Of3x1xOpen, Rank3Of2x1xOpen, 1, -1, {3, open, 1, open}, {}, false, false,
         true},
        // Any other rank stops.
        {"matrix_for_rank_3", 0, Rank3Of3x1xOpen, Matrix3By4, 0, 0, {}, {}, true, false, true},
        // A vector parameter still goes through SREQCHECK.
        {"vector_through_the_calls", 0, VectorOf5, ScalarShape, 1, OpenVectorShape, {},
         "a scalar & a vector are 'OR'ed to a vector", false, false, true},
    };
    for (const Case& c : cases)
        check(c);
}

}  // namespace
