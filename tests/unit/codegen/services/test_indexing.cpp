// The index list of A[I;J;...] axis by axis: the element and count texts
// IDXNAMES gives each kind of index (with the pointer line of a
// descriptor and the integer copy of a boolean or real index), the rows
// and flags GETINDEX leaves and the extents it writes, and the index
// check.  A is the matrix v18 in a descriptor unless a case says other;
// source line 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/services/indexing.h"
#include "result_binding_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

std::string row(const std::string& text) { return index_row(text); }
// The node in hand, as the reports name it.
std::string node() { return std::to_string(Naming.ExprNodes.front()); }

struct IndexingFixture : testing::Test {
    void SetUp() override
    {
        fresh_binding_state();
        IndexOrigin = 1;
        tables = IndexTables{};
    }
    void TearDown() override { IndexOrigin = 0; }

    IndexTables tables;  // the index list of the test's one operation

    // A of the given rank: a descriptor variable unless `a` names one.
    void indexed(int rank, int a = -1, const OperandInfo* info = nullptr)
    {
        if (a < 0)
            a = descriptor(TypeInt, rank >= 2 ? OpenMatrixShape : OpenVectorShape);
        Naming.LeftOpInfo = info != nullptr ? *info : operand(-1, a, TypeInt);
        Naming.LRANK = rank;
        Naming.LeftPtrName = var_name(a);
        Naming.LeftLenText = var_name(a) + ".reall";
    }
    // The index of axis 0 (constant row c or variable v), and the
    // variables and constant rows of the further axes.
    void indices(int c, int v, int type, std::vector<double> vars = {}, std::vector<double> consts = {})
    {
        Expr.Saved.ThirdOpConst = c;
        Expr.Saved.ThirdOpVar = v;
        Naming.ThirdOpInfo = operand(c, v, type);
        Expr.Saved.IndexPart1 = vars;
        Expr.Saved.IndexPart2 = consts;
    }
};

// ---- IDXNAMES ----------------------------------------------------------------

TEST_F(IndexingFixture, NamesOfEachKindOfIndex)
{
    struct Row {
        const char* what;
        std::function<void()> make;  // sets ThirdOpInfo
        int j;
        const char* name;
        const char* count;
        Lines lines;
    };
    const auto var = [](int type, int format, int shape) {
        return [=] {
            const int v = make_variable(type, format, shape);
            Naming.ThirdOpInfo = operand(-1, v, type);
        };
    };
    // The constant is made after the fresh state, as the variables are.
    const auto constant = [](std::function<int()> c) { return [=] { Naming.ThirdOpInfo = operand(c(), -1, TypeInt); }; };
    const Row rows[] = {
        {"a descriptor at position 1", var(TypeInt, StoreVectorDescriptor, OpenVectorShape), 1, "id1[u1]",
         "v18.reall", {"id1 = (int *) v18.valp;"}},
        {"a descriptor of a known count still reads its reall", var(TypeInt, StoreVectorDescriptor, TripleShape), 0,
         "id0[u0]", "v18.reall", {"id0 = (int *) v18.valp;"}},
        {"a fixed-size array", var(TypeInt, StoreFixedArray, TripleShape), 2, "v18[u2]", "3", {}},
        {"a C scalar", var(TypeInt, StoreScalar, ScalarShape), 0, "v18", "1", {}},
        {"a one-element descriptor: its element 0, no pointer", var(TypeInt, StoreVectorDescriptor, OneElementShape),
         0, "((int *)v18.valp)[0]", "v18.reall", {}},
        {"the progression 3 5 7", constant([] { return make_progression(3, 2, TypeInt, 3); }), 0, "(3+2*u0)", "3", {}},
        {"the progression 10 7 4", constant([] { return make_progression(10, -3, TypeInt, 3); }), 1, "(10-3*u1)", "3", {}},
        {"the progression 1 1 1 keeps its factor", constant([] { return make_progression(1, 0, TypeInt, 3); }), 0, "(1+0*u0)", "3",
         {}},
        {"a scalar constant", constant([] { return make_number(4, TypeInt); }), 0, "4", "1", {}},
        {"a constant table", constant([] { return make_number(4, TypeInt, 3, TripleShape); }), 0, "c{V}[u0]", "3", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_binding_state();
        r.make();
        tables.IndexVectorCount = r.j;
        IDXNAMES(Naming, tables);
        EXPECT_EQ(tables.IndexNameText, with_var(r.name, Naming.ThirdOpInfo.Number));
        EXPECT_EQ(tables.IndexLenText, r.count);
        EXPECT_EQ(code_lines(), r.lines);
    }
}

// The integer scratch buffer: its count is read from its cad slot when
// it is open, written when known.
TEST_F(IndexingFixture, IndexInTheIntegerBuffer)
{
    for (const auto& [count, text] : {std::pair{-1.0, "cad[21]"}, std::pair{5.0, "5"}}) {
        fresh_binding_state();
        Naming.REGRNK[TypeInt] = 1;
        Naming.BufferLen[TypeInt] = count;
        Naming.ThirdOpInfo = operand(-1, FirstScratchVar + TypeInt, TypeInt);
        IDXNAMES(Naming, tables);
        EXPECT_EQ(tables.IndexNameText, "v5[u0]");
        EXPECT_EQ(tables.IndexLenText, text);
    }
}

// A boolean index is copied into the integer vector temporary first;
// the names are the copy's, through its pointer line.
TEST_F(IndexingFixture, BooleanIndexIsConvertedFirst)
{
    make_array_temps();
    const int b = descriptor(TypeBool, OpenVectorShape);
    indices(-1, b, TypeBool);
    IDXNAMES(Naming, tables);
    const Lines lines = code_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "id0 = (int *) v" + std::to_string(FirstTempVar) + ".valp;");
    EXPECT_EQ(tables.IndexNameText, "id0[u0]");
    EXPECT_EQ(tables.IndexLenText, var_name(FirstTempVar) + ".reall");
    EXPECT_EQ(Naming.ThirdOpInfo.Type, TypeInt);
    EXPECT_EQ(Naming.ThirdOpInfo.Number, FirstTempVar);
}

// The boolean pair constant becomes its integer twin, with no code.
TEST_F(IndexingFixture, BooleanPairBecomesItsIntegerTwin)
{
    indices(BoolPairConst, -1, TypeBool);
    IDXNAMES(Naming, tables);
    EXPECT_EQ(code_lines(), Lines{});
    EXPECT_EQ(Naming.ThirdOpInfo.Number, IntPairConst);
    EXPECT_EQ(tables.IndexNameText, "c20[u0]");
}

// A real index in the real buffer: each element checked to be whole
// (else the domain error) and to fit an int (else the index error), then
// copied into the integer temporary.
TEST_F(IndexingFixture, RealIndexIsCheckedAndConverted)
{
    make_array_temps();
    indexed(1);
    Naming.REGRNK[TypeReal] = 1;
    Naming.BufferLen[TypeReal] = -1;
    indices(-1, FirstScratchVar + TypeReal, TypeReal);
    IDXNAMES(Naming, tables);
    const Lines lines = code_lines();
    const Lines check{
        "  for (v1=0; v1<cad[31]; v1++)",
        "  {if (fabs(v6[v1]-rint(v6[v1]))>1e-13*max(1,fabs(v6[v1])))",
        "  DOMSG(" + node() + ",3);",
        "  if (fabs(v6[v1])>=2147483648.0)",
        "  IDMSG(" + node() + ",3);",
        "  }",
    };
    ASSERT_GE(lines.size(), check.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(check.size())), check);
    EXPECT_EQ(lines.back(), "id0 = (int *) v" + std::to_string(FirstTempVar) + ".valp;");
    EXPECT_EQ(Naming.ThirdOpInfo.Type, TypeInt);
}

TEST_F(IndexingFixture, Stops)
{
    const struct {
        const char* what;
        std::function<void()> make;
        const char* stop;
    } rows[] = {
        {"a boolean elided index", [] { Naming.ThirdOpInfo = {TypeBool, 1, 0, 0, -1}; },
         "one KAV line is missing. (stop at mox58, line 547).\n"},
        {"an index of storage format 4",
         [] { Naming.ThirdOpInfo = operand(-1, make_variable(TypeInt, StoreUnsupported, OpenVectorShape), TypeInt); },
         "one KAV line is missing. (stop at mox58, line 201).\n"},
        {"a character index",
         [] { Naming.ThirdOpInfo = operand(-1, make_variable(TypeChar, StoreVectorDescriptor, OpenVectorShape), TypeChar); },
         "one KAV line is missing. (stop at mox271, line 38).\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_binding_state();
        r.make();
        const CallOutcome got = outcome_of([this] { IDXNAMES(Naming, tables); });
        EXPECT_TRUE(got.stopped);
        EXPECT_EQ(got.output, r.stop);
    }
}

// ---- GETINDEX ----------------------------------------------------------------

// A[3;V] in origin 1, V the integer vector v19 of open count.
TEST_F(IndexingFixture, WorkedExample)
{
    indexed(2);
    const int v = descriptor(TypeInt, OpenVectorShape);
    indices(make_number(3, TypeInt), -1, TypeInt, {double(v)}, {-1});
    EXPECT_EQ(GETINDEX(Naming, tables), 1);
    EXPECT_EQ(code_lines(), (Lines{"id0 = (int *) v19.valp;", "  cad[2]= v19.reall       ;"}));
    const IndexTables& t = tables;
    EXPECT_EQ(t.IndexAxisText[0], "(3-1)           ");
    EXPECT_EQ(t.IndexVectorText[0], "id0[u0]-1       ");
    EXPECT_EQ(t.IndexLengthText[0], "v19.reall       ");
    EXPECT_EQ(t.IndexUnitVectorFlags, std::vector<int>{0});
    EXPECT_EQ(t.IndexResultRank, 1);
    EXPECT_EQ(t.IndexScalarCount, 1);
    EXPECT_EQ(t.IndexVectorCount, 1);
    EXPECT_TRUE(t.IndexAxisFlags[0]);
    EXPECT_FALSE(t.IndexAxisFlags[1]);
    EXPECT_TRUE(Expr.Saved.IndexPart1.empty());
}

// Every row, the flags and the extent lines, over the index kinds.
TEST_F(IndexingFixture, RowsByIndexKind)
{
    struct Row {
        const char* what;
        int origin;
        std::function<void()> make;
        int loops;
        Lines lines;
        std::vector<std::string> axis, vector, length;
        std::vector<int> unit;
        int result_rank;
    };
    const auto one = [](double x) { return make_number(x, TypeInt); };
    const Row rows[] = {
        {"A[1;2]: every index single", 1,
         [&] { indices(one(1), -1, TypeInt, {-1}, {double(one(2))}); }, 0, {},
         {row("(1-1)"), row("(2-1)")}, {}, {}, {}, 0},
        {"A[1;2] in origin 0", 0,
         [&] { indices(one(1), -1, TypeInt, {-1}, {double(one(2))}); }, 0, {}, {row("1"), row("2")}, {}, {}, {}, 0},
        {"A[,2;1]: a one-element vector keeps an axis of 1", 1,
         [&] { indices(make_number(2, TypeInt, 1, OneElementShape), -1, TypeInt, {-1}, {double(one(1))}); }, 0,
         {"  cad[2]= 1;"}, {row("(2-1)"), row("(1-1)")}, {}, {}, {1}, 1},
        {"A[3 5 7;1]: a known count copied with its blanks", 1,
         [&] { indices(make_progression(3, 2, TypeInt, 3), -1, TypeInt, {-1}, {double(one(1))}); }, 1,
         {"  cad[2]= 3               ;"}, {row("(1-1)")}, {row("(3+2*u0)-1")}, {row("3")}, {0}, 1},
        {"A[3 5 7;1] in origin 0: no -1", 0,
         [&] { indices(make_progression(3, 2, TypeInt, 3), -1, TypeInt, {-1}, {double(one(1))}); }, 1,
         {"  cad[2]= 3               ;"}, {row("1")}, {row("(3+2*u0)")}, {row("3")}, {0}, 1},
        {"a text longer than a row stays whole", 1,
         [&] { indices(make_progression(100000, 50001, TypeInt, 3), -1, TypeInt, {-1}, {double(one(1))}); }, 1,
         {"  cad[2]= 3               ;"}, {row("(1-1)")}, {"(100000+50001*u0)-1"}, {row("3")}, {0}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        IndexOrigin = r.origin;
        indexed(2);
        r.make();
        EXPECT_EQ(GETINDEX(Naming, tables), r.loops);
        EXPECT_EQ(code_lines(), r.lines);
        const IndexTables& t = tables;
        for (size_t k = 0; k < r.axis.size(); ++k)
            EXPECT_EQ(t.IndexAxisText[k], r.axis[k]);
        for (size_t k = 0; k < r.vector.size(); ++k) {
            EXPECT_EQ(t.IndexVectorText[k], r.vector[k]);
            EXPECT_EQ(t.IndexLengthText[k], r.length[k]);
        }
        EXPECT_EQ(t.IndexVectorText[r.vector.size()], "");
        EXPECT_EQ(t.IndexUnitVectorFlags, r.unit);
        EXPECT_EQ(t.IndexResultRank, r.result_rank);
        EXPECT_EQ(t.IndexScalarCount, 2 - r.loops);
    }
}

// An elided index takes the length of its axis: from the length slots of
// the buffer holding A (cad[10t+12+k]), from the digits when the buffer's
// lengths are known, from a descriptor's dims.
TEST_F(IndexingFixture, ElidedAxisLengths)
{
    const int buffer = FirstScratchVar + TypeInt;
    const struct {
        const char* what;
        std::function<void()> make_a;
        const char* length;
    } rows[] = {
        {"a buffer of open lengths",
         [&] {
             Naming.REGRNK[TypeInt] = 3;
             Naming.BufferLen[TypeInt] = -1;
             indexed(3, buffer);
         },
         "cad[23]"},
        {"a buffer of known lengths 2 3 4",
         [&] {
             Naming.REGRNK[TypeInt] = 3;
             Naming.BufferLen[TypeInt] = 24;
             Expr.Saved.BufferFirstLength[TypeInt] = 2;
             Expr.Saved.BufferMoreLengths[TypeInt] = put_reals({3, 4});
             indexed(3, buffer);
         },
         "3"},
        {"a descriptor", [&] { indexed(3, descriptor(TypeInt, OpenRank3Shape)); }, "v18.dims[1]"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        r.make_a();
        const auto one = [](double x) { return double(make_number(x, TypeInt)); };
        // A[2;;1]: the parts run in axis order, the elided one is variable 0.
        indices(static_cast<int>(one(2)), -1, TypeInt, {0, -1}, {-1, one(1)});
        EXPECT_EQ(GETINDEX(Naming, tables), 1);
        EXPECT_TRUE(tables.IndexAxisElided[1]);
        EXPECT_EQ(tables.IndexLengthText[0], row(r.length));
        EXPECT_EQ(tables.IndexVectorText[0], row("v0[u0]-1"));
        EXPECT_EQ(code_lines(), Lines{"  cad[2]= " + row(r.length) + ";"});
    }
}

// An index matrix adds its two axes to the result; one flag.
TEST_F(IndexingFixture, IndexArrayAddsItsRank)
{
    indexed(1);
    const int b = descriptor(TypeInt, OpenMatrixShape);
    indices(-1, b, TypeInt);
    EXPECT_EQ(GETINDEX(Naming, tables), 1);
    EXPECT_EQ(tables.IndexResultRank, 2);
    EXPECT_EQ(tables.IndexUnitVectorFlags, std::vector<int>{0});
}

// ---- the index check ------------------------------------------------------

// One guard and one report for every index: below 0 or not below the
// axis length.  A constant inside a known length needs none; one outside
// it keeps its guard.
TEST_F(IndexingFixture, IndexCheck)
{
    index_check("id0[u0]-1       ", "v18.reall");
    EXPECT_EQ(code_lines(), (Lines{"  if (id0[u0]-1       <0 || v18.reall<=id0[u0]-1       )", "  IDMSG(" + node() + ",3);"}));
    const struct {
        double value;
        bool checked;
    } rows[] = {{1, false}, {3, false}, {0, true}, {4, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        SetUp();
        const int a = make_variable(TypeInt, StoreFixedArray, TripleShape);
        const OperandInfo info = operand(-1, a, TypeInt);
        indexed(1, a, &info);
        Naming.LeftLenText = "3";
        indices(make_number(r.value, TypeInt), -1, TypeInt);
        GETINDEX(Naming, tables);
        single_index_check(Naming, tables, 0);
        EXPECT_EQ(code_lines().size(), r.checked ? 2u : 0u);
    }
}

}  // namespace
