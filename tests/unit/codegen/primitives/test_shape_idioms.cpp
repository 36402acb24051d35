// The lines of the shape idioms, row by row: the first or last length of
// X by its residence (a constant, a scratch buffer, a variable whose
// length is known or open), the drop of a matrix's shape, the rank of X,
// the new constant row that holds a known value (row 6, the vector 1,
// keeps its value), the temporary and its mark for a run-time length,
// and the stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/shape_idioms.h"
#include "codegen/temps.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Take = "/* TAKRHO generates the following instructions: */";
const std::string Drop = "/* DRPRHO generates the following instructions: */";
const std::string Rank = "/*     GENRORO Generates the following code */";

constexpr int IntBuffer = FirstScratchVar + TypeInt;

// X as the dispatch leaves it: constant row c or variable v, of type t.
// Its shape row is made with it, after the tables are fresh.
using MakeX = std::function<std::pair<int, int>()>;
using MakeShape = std::function<int()>;

MakeShape shape(double rank, double first, std::vector<double> more = {})
{
    return [=] { return make_shape(rank, first, more); };
}
MakeShape predefined(int s)
{
    return [=] { return s; };
}
const MakeShape Matrix3By4 = shape(2, 3, {4});

MakeX constant(MakeShape s)
{
    return [=] { return std::pair{make_number(1, TypeInt, 12, s()), -1}; };
}
MakeX variable(int format, MakeShape s)
{
    return [=] { return std::pair{-1, make_variable(TypeInt, format, s())}; };
}
// The integer buffer holding a value of the rank, first length and
// further lengths given (negative: not recorded).
MakeX buffer(double rank, double first, std::vector<double> more, double count)
{
    return [=] {
        const int t = TypeInt;
        Naming.REGRNK[t] = rank;
        Naming.BufferLen[t] = count;
        Expr.Saved.BufferFirstLength[t] = first;
        Expr.Saved.BufferMoreLengths[t] = more.empty() ? -1 : put_reals(more);
        return std::pair{-1, IntBuffer};
    };
}

struct Outcome {
    CallOutcome call;
    GenResult result;
};

// N^.#X (take), N!.#X (drop) or ##X (rank), into an integer scalar.
Outcome idiom(Gen g, double count, const MakeX& x, int type = TypeInt)
{
    fresh_binding_state();
    const auto [c, v] = x();
    const int z = make_variable(TypeInt, StoreScalar, OneElementShape);
    compile_node(TypeInt, OneElementShape);
    Expr.Saved.ExprOpCodes = code(g == Gen::PFDRPRHO ? Prim::Drop : g == Gen::PFTAKRHO ? Prim::Take : Prim::Shape);
    set_right(c, v, type);
    Expr.Saved.RightOpRef = {static_cast<double>(c), static_cast<double>(v), static_cast<double>(type)};
    Naming.TARG = z;
    GenRequest request = request_in_hand(Naming);
    request.LeftValues = {count};
    Outcome out;
    out.call = outcome_of([&] {
        out.result = g == Gen::PFTAKRHO ? PFTAKRHO(request, kav::Naming) : g == Gen::PFDRPRHO ? PFDRPRHO(request, kav::Naming) : GENRORO(request, kav::Naming);
    });
    return out;
}

// A known length: the lines, and a one-element integer row of its own
// holding it.
void expect_known(const Outcome& out, const Lines& lines, double v, const char* what)
{
    ASSERT_FALSE(out.call.stopped) << what << out.call.output;
    EXPECT_EQ(out.call.lines, lines) << what;
    const int row = out.result.RightOpConst;
    ASSERT_GT(row, OneVectorConst) << what;
    EXPECT_EQ(ConstValue[row], v) << what;
    EXPECT_EQ(ConstType[row], TypeInt) << what;
    EXPECT_EQ(ConstShape[row], OneElementShape) << what;
    EXPECT_FALSE(out.result.TARG.has_value()) << what;
    // Row 6 is still the vector 1.
    EXPECT_EQ(CCVAL1(OneVectorConst), "1") << what;
}

// A run-time length: the descriptor line into an integer temporary,
// marked as holding a shape.
void expect_run_time(const Outcome& out, const std::string& line_after_target, const char* what)
{
    ASSERT_FALSE(out.call.stopped) << what << out.call.output;
    ASSERT_TRUE(out.result.TARG.has_value()) << what;
    const int T = *out.result.TARG;
    EXPECT_EQ(out.result.RightOpConst, -1) << what;
    EXPECT_EQ(out.call.lines.back(), "  v" + std::to_string(T) + "= " + line_after_target) << what;
    ASSERT_GE(T, FirstScalarTempVar);
    ASSERT_LT(T, FirstProgramVar);
    EXPECT_EQ(Temps.TempHoldsShape[T - FirstScalarTempVar], 1) << what;
    EXPECT_EQ(VarType[T], TypeInt) << what;
}

// An idiom of a known length: its count, X, the lines and the length.
struct KnownRow {
    const char* what;
    double count;
    MakeX x;
    Lines lines;
    double v;
};

TEST(TakeOfAShape, KnownLengths)
{
    const KnownRow rows[] = {
        {"first of a constant 3 4", 1, constant(Matrix3By4), {Take, "  c6=3;"}, 3},
        {"last of a constant 3 4", -1, constant(Matrix3By4), {Take, "  c6=4;"}, 4},
        {"first of a buffer 3 4", 1, buffer(2, 3, {4}, 12), {Take, "  c6=3;"}, 3},
        {"last of a buffer 3 4", -1, buffer(2, 3, {4}, 12), {Take, "  c6=4;"}, 4},
        // A variable's known first length is written twice.
        {"first of a variable vector of 5", 1, variable(StoreFixedArray, shape(1, 5)),
         {Take, "  c6= 5;", "  c6=5;"}, 5},
        {"last of a variable vector of 5 is its first", -1, variable(StoreFixedArray, shape(1, 5)),
         {Take, "  c6= 5;", "  c6=5;"}, 5},
        {"last of a variable 3 4", -1, variable(StoreFixedArray, Matrix3By4), {Take, "  c6=4;"}, 4},
    };
    for (const auto& row : rows)
        expect_known(idiom(Gen::PFTAKRHO, row.count, row.x), row.lines, row.v, row.what);
}

TEST(TakeOfAShape, OpenLengthsAreReadAtRunTime)
{
    const struct {
        const char* what;
        double count;
        MakeX x;
        std::string line;
    } rows[] = {
        {"first of a vector", 1, variable(StoreVectorDescriptor, predefined(OpenVectorShape)), "v18.reall;"},
        {"last of a vector", -1, variable(StoreVectorDescriptor, predefined(OpenVectorShape)), "v18.reall;"},
        {"first of a matrix", 1, variable(StoreArrayDescriptor, predefined(OpenMatrixShape)), "v18.dims[0];"},
        {"last of a rank-3 array", -1, variable(StoreArrayDescriptor, predefined(OpenRank3Shape)), "v18.dims[2];"},
        {"a vector of open count in the integer buffer", 1, buffer(1, -1, {}, -1), "cad[21];"},
    };
    for (const auto& row : rows)
        expect_run_time(idiom(Gen::PFTAKRHO, row.count, row.x), row.line, row.what);
}

TEST(DropOfAShape, ByCountAndResidence)
{
    const KnownRow known[] = {
        {"1 of a constant 3 4: the last", 1, constant(Matrix3By4), {Drop, "  c6=4;"}, 4},
        {"-1 of a constant 3 4: the first", -1, constant(Matrix3By4), {Drop, "  c6=3;"}, 3},
        {"1 of a buffer 3 4", 1, buffer(2, 3, {4}, 12), {Drop, "  c6=4;"}, 4},
        // A fixed-size array has no descriptor: its known length is used.
        {"1 of a variable 3 4", 1, variable(StoreFixedArray, Matrix3By4), {Drop, "  c6=4;"}, 4},
        {"-1 of a variable 3 4", -1, variable(StoreFixedArray, Matrix3By4), {Drop, "  c6=3;"}, 3},
    };
    for (const auto& row : known)
        expect_known(idiom(Gen::PFDRPRHO, row.count, row.x), row.lines, row.v, row.what);
    expect_run_time(idiom(Gen::PFDRPRHO, 1, variable(StoreArrayDescriptor, predefined(OpenMatrixShape))), "v18.dims[1];",
                    "1 of an open matrix");
    expect_run_time(idiom(Gen::PFDRPRHO, -1, variable(StoreArrayDescriptor, predefined(OpenMatrixShape))), "v18.dims[0];",
                    "-1 of an open matrix");
}

TEST(RankOfARank, ByResidence)
{
    const struct {
        const char* what;
        MakeX x;
        int type;
        double rank;
    } rows[] = {
        {"a variable matrix", variable(StoreArrayDescriptor, predefined(OpenMatrixShape)), TypeInt, 2},
        {"a character vector", [] { return std::pair{make_character('a', 3, make_shape(1, 3)), -1}; }, TypeChar, 1},
        {"a rank-3 value in the integer buffer", buffer(3, -1, {}, -1), TypeInt, 3},
        {"a one-element vector", constant(predefined(OneElementShape)), TypeInt, 1},
        {"a scalar", constant(predefined(ScalarShape)), TypeInt, 0},
    };
    for (const auto& row : rows) {
        const Outcome out = idiom(Gen::GENRORO, 0, row.x, row.type);
        expect_known(out, {Rank, "  c6=" + real_text(row.rank) + ";"}, row.rank, row.what);
    }
}

// The stops, each through the code-generation error with its message.
TEST(ShapeIdioms, Stops)
{
    const MakeX typed_temporary = [] {
        VarShape[9] = OneElementShape;
        VSTOFMT[9] = StoreScalar;
        VarType[9] = TypeInt;
        return std::pair{-1, 9};
    };
    const MakeX loop_counter = [] { return std::pair{-1, 2}; };
    const struct {
        const char* what;
        Gen g;
        double count;
        MakeX x;
        const char* message;
    } rows[] = {
        {"take of a typed temporary", Gen::PFTAKRHO, 1, typed_temporary, "unknown REGRNK"},
        {"drop of a typed temporary", Gen::PFDRPRHO, 1, typed_temporary, "unknown REGRNK"},
        {"rank of a typed temporary", Gen::GENRORO, 0, typed_temporary, "unknown REGRNK"},
        {"take of variable 2", Gen::PFTAKRHO, 1, loop_counter, "INTERNAL ERROR: Illegal residence number in GENRHO"},
        {"rank of variable 2", Gen::GENRORO, 0, loop_counter, "COMPILATION ERROR: ILLEGAL ARG FOR GENRORO."},
        {"first of a buffer matrix not recorded", Gen::PFTAKRHO, 1, buffer(2, -1, {}, -1),
         "I am not sure why you are here"},
        {"last of a buffer matrix not recorded", Gen::PFTAKRHO, -1, buffer(2, 3, {}, -1),
         "I am not sure why you are here"},
        {"drop 1 of a buffer matrix not recorded", Gen::PFDRPRHO, 1, buffer(2, 3, {}, -1),
         "I am not sure why you are here"},
        {"rank of an open rank", Gen::GENRORO, 0, variable(StoreArrayDescriptor, predefined(GeneralShape)), "VSTOFMT=4"},
    };
    for (const auto& row : rows) {
        const Outcome out = idiom(row.g, row.count, row.x);
        EXPECT_TRUE(out.call.stopped) << row.what;
        EXPECT_NE(out.call.output.find("\n" + std::string(row.message) + "\n"), std::string::npos)
            << row.what << out.call.output;
    }
}

// No typed temporary free: a new variable takes the length, reported as
// "increase LSTVX: <n>", and no mark changes.
TEST(TakeOfAShape, NoFreeTemporaryMakesAVariable)
{
    fresh_binding_state();
    const int x = make_variable(TypeInt, StoreArrayDescriptor, OpenMatrixShape);
    const int z = make_variable(TypeInt, StoreScalar, OneElementShape);
    compile_node(TypeInt, OneElementShape);
    Expr.Saved.ExprOpCodes = code(Prim::Take);
    set_right(-1, x, TypeInt);
    Expr.Saved.RightOpRef = {-1, static_cast<double>(x), TypeInt};
    Naming.TARG = z;
    for (int j = 0; j < ScalarTempCount; ++j)
        Temps.TempInUse.set(j);
    GenRequest request = request_in_hand(Naming);
    request.LeftValues = {1};
    GenResult result;
    const CallOutcome out = outcome_of([&] { result = PFTAKRHO(request, kav::Naming); });
    ASSERT_FALSE(out.stopped) << out.output;
    ASSERT_TRUE(result.TARG.has_value());
    const int T = *result.TARG;
    EXPECT_GE(T, FirstProgramVar);
    EXPECT_EQ(out.output, "increase LSTVX: " + std::to_string(T) + "\n");
    EXPECT_EQ(out.lines.back(), "  v" + std::to_string(T) + "= v" + std::to_string(x) + ".dims[0];");
    for (int j = 0; j < ScalarTempCount; ++j)
        EXPECT_EQ(Temps.TempHoldsShape[j], 0);
}

// Two known idioms of one statement keep their own rows: 2 and 5 of a
// constant 2 5 stand side by side, and row 6 is still 1.
TEST(ShapeIdioms, TwoKnownLengthsKeepTheirOwnRows)
{
    fresh_binding_state();
    const int x = make_number(1, TypeInt, 10, make_shape(2, 2, {5}));
    const int z = make_variable(TypeInt, StoreScalar, OneElementShape);
    compile_node(TypeInt, OneElementShape);
    Expr.Saved.ExprOpCodes = code(Prim::Take);
    set_right(x, -1, TypeInt);
    Expr.Saved.RightOpRef = {static_cast<double>(x), -1, TypeInt};
    Naming.TARG = z;
    GenRequest request = request_in_hand(Naming);
    request.LeftValues = {1};
    const int first = PFTAKRHO(request, kav::Naming).RightOpConst;
    request.LeftValues = {-1};
    const int last = PFTAKRHO(request, kav::Naming).RightOpConst;
    ASSERT_NE(first, last);
    EXPECT_EQ(CCVAL1(first), "2");
    EXPECT_EQ(CCVAL1(last), "5");
    EXPECT_EQ(CCVAL1(OneVectorConst), "1");
}

}  // namespace
