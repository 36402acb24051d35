// The dispatch of monadic primitives: the routine each code reaches and
// the preparation around it, the transpose absorbed by an inner product,
// and the shape primitive under a take, a drop or another shape.
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "codegen/exprwalk.h"
#include "exprlist_fixture.h"
#include "generator_recorder.h"
#include "tables/primitives.h"

namespace {

using namespace kav;
using namespace kavtest;

// A an integer vector of open length; B and C boolean, X real, I integer
// vectors; N an integer scalar; M an integer matrix.
const Workspace Monadic = {
    {"MAIN",
     {"R<-MAIN A", "B<-A>2", "C<-B", "X<-A%2", "N<-+/A", "X<-!N", "I<-A+1", "M<-A.:*A", ",A", "<A", "~B", "$B",
      "$A", "-B", "-A", "+A", "*/A", "+\\A", "|.A", "$.A", "#.M", "+/.A", "R<-X+I"}},
};
enum MonadicLine {
    IotaLine = 5,
    RavelLine = 8,
    GradeLine,
    NotLine,
    ReverseBoolLine,
    ReverseIntLine,
    NegateBoolLine,
    NegateIntLine,
    IdentityLine,
    TimesReduceLine,
    ScanLine,
    FormatLine,
    ReverseFirstLine,
    InverseLine,
    PlusReduceFirstLine,
};

class MonadicDispatch : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = analysed(Monadic, "MAIN I", {1, 1, -1});
        ASSERT_EQ(status, -1) << out;
        a = variable_named("A"), b = variable_named("B"), c = variable_named("C"), x = variable_named("X");
        i = variable_named("I"), n = variable_named("N"), m = variable_named("M");
        ASSERT_EQ(VarType[x], TypeReal);
        ASSERT_EQ(VarType[c], TypeBool);
        ASSERT_EQ(VarType[i], TypeInt);
        for (int v : {a, b, c, x, i})
            VSTOFMT[v] = StoreVectorDescriptor;
        VSTOFMT[m] = StoreArrayDescriptor;
        // The line's monadic primitive is made format here.
        OpCode[NodeLink[operation_of(FormatLine)]] = code(Prim::Format);
    }
    std::vector<double> var(int v) const { return {-1, double(v), double(VarType[v])}; }
    // Line L's operation into `targ` of `right`, from the monadic dispatch
    // to its end.
    std::pair<int, std::string> dispatch(int L, int targ, const std::vector<double>& right)
    {
        ListWalk w = standing_at(operation_of(L), targ, right);
        Expr.Unsaved.KeepTemps = 1;
        Naming.LeftOpTypes = -1;
        HandedValues.clear();
        GenCalls.clear();
        lines_at_start = CodeLineCount;
        return run_captured([&] { w.run(WalkStep::MonadicDispatch); });
    }
    RecordedWalk recorded;
    RecordedGenerators generators;
    int a = -1, b = -1, c = -1, x = -1, i = -1, n = -1, m = -1, lines_at_start = 0;
};

// One row per code or family: the routines in order, the target list the
// first is handed, TARG and SavedTARG at its call, whether the result's
// shape was set up before it, what went to the store, and TARG at the end.
TEST_F(MonadicDispatch, EachCodeReachesItsRoutine)
{
    using enum Gen;
    const std::vector<double> int_buffer = {-1, 5, TypeInt};
    constexpr int Same = -9;  // TARG at the end is the target given
    const struct {
        const char* what;
        int line;
        int targ;
        std::vector<double> right;
        GenResult answer;
        std::vector<Gen> routines;
        int requested;  // the request's TARG; every request names the code in hand
        int targ_at_call, saved_at_call;
        bool bookkeeping_first;
        Refs handed;
        int targ_after;
    } cases[] = {
        {"ravel: its answer is the target", RavelLine, i, var(a), {.TARG = 40}, {PFRAVEL}, i, i, -1, false, {}, 40},
        {"iota into a real variable through the integer buffer", IotaLine, x, var(n), {}, {PFIOTA}, 5, x, -1,
         false, {{x, int_buffer}}, Same},
        {"iota into an integer variable in place", IotaLine, i, var(n), {}, {PFIOTA}, i, i, -1, false, {}, Same},
        {"grade into a real variable through the integer buffer", GradeLine, x, var(a), {}, {PFGRADE}, 5, 5, x,
         false, {{x, int_buffer}}, x},
        {"grade into an integer variable", GradeLine, i, var(a), {}, {PFGRADE}, i, i, -1, false, {}, Same},
        {"grade of one element keeps a real target", GradeLine, x, {OneVectorConst, -1, TypeInt}, {}, {PFGRADE},
         x, x, -1, false, {}, Same},
        {"not into a real variable through the boolean buffer", NotLine, x, var(b), {}, {PFLOGIC}, 4, 4, x,
         true, {{x, {-1, 4, TypeBool}}}, x},
        {"not into a boolean variable", NotLine, c, var(b), {}, {PFLOGIC}, c, c, -1, true, {}, Same},
        {"reverse of booleans: the generator gives the shape", ReverseBoolLine, c, var(b), {}, {PFREVERS}, c, c, -1,
         false, {}, Same},
        {"reverse of integers", ReverseIntLine, i, var(a), {}, {PFREVERS}, i, i, -1, false, {}, Same},
        {"first-axis reverse", ReverseFirstLine, i, var(a), {}, {PFREVERS}, i, i, -1, false, {}, Same},
        {"negation of booleans reads an integer copy", NegateBoolLine, i, var(b), {}, {PFSCALAR}, i, i, -1, true,
         {{5, var(b)}}, Same},
        {"negation of integers", NegateIntLine, i, var(a), {}, {PFSCALAR}, i, i, -1, true, {}, Same},
        {"identity is a store", IdentityLine, i, var(a), {}, {}, 0, 0, 0, false, {{i, var(a)}}, Same},
        {"times-reduction", TimesReduceLine, n, var(a), {}, {PFREDUCT}, n, n, -1, false, {}, Same},
        {"scan", ScanLine, i, var(a), {}, {GENSCAN}, i, i, -1, false, {}, Same},
        {"format", FormatLine, i, var(a), {}, {PFFORMAT}, i, i, -1, false, {}, Same},
        {"matrix inverse", InverseLine, m, var(m), {}, {PFINVERT}, m, m, -1, false, {}, Same},
    };
    for (const auto& t : cases) {
        RecordedGenerators::clear();
        if (!t.routines.empty())
            RecordedGenerators::answer(t.routines.front(), t.answer);
        const auto [status, out] = dispatch(t.line, t.targ, t.right);
        EXPECT_EQ(status, -1) << t.what << out;
        EXPECT_EQ(HandedValues, t.handed) << t.what;
        EXPECT_EQ(Naming.TARG, t.targ_after == Same ? t.targ : t.targ_after) << t.what;
        ASSERT_EQ(RecordedGenerators::routines(), t.routines) << t.what;
        if (GenCalls.empty())
            continue;
        const GenCall& g = GenCalls.front();
        EXPECT_EQ(g.request.Code, g.codes) << t.what;
        EXPECT_EQ(g.request.TARG, t.requested) << t.what;
        EXPECT_EQ(g.targ, t.targ_at_call) << t.what;
        EXPECT_EQ(g.saved_targ, t.saved_at_call) << t.what;
        EXPECT_EQ(g.lines > lines_at_start, t.bookkeeping_first) << t.what;
    }
}

// A node of a fused stream is computed in the stream's one loop: there the
// identity is a scalar function like the others, not a store, so the next
// node finds its value pending (| + B .:- 1 2).
TEST_F(MonadicDispatch, InsideAFusedStreamTheIdentityIsAScalarFunction)
{
    RecordedGenerators::clear();
    ListWalk w = standing_at(operation_of(IdentityLine), i, var(a));
    Expr.Unsaved.KeepTemps = 1;
    Naming.LeftOpTypes = -1;
    HandedValues.clear();
    FuseScalars = 1;  // a later node of an open stream
    const auto [status, out] = run_captured([&] { w.run(WalkStep::MonadicDispatch); });
    FuseScalars = 0;
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(RecordedGenerators::routines(), std::vector<Gen>{Gen::PFSCALAR});
    EXPECT_EQ(HandedValues, Refs{});
}

// Grade and not of one element build nothing in a buffer, so nothing is
// stored from one afterwards, whatever an earlier operation of the list
// left in TargetKept and SavedTARG (here a grade into the real Y of
// X<-<1^.Y<-<A).
TEST_F(MonadicDispatch, OneElementFindsNoBufferOfAnEarlierOperation)
{
    const struct {
        const char* what;
        int line;
        int targ;
        std::vector<double> right;
        Gen routine;
    } cases[] = {
        {"grade", GradeLine, x, {OneVectorConst, -1, TypeInt}, Gen::PFGRADE},
        {"not", NotLine, c, {FalseConst, -1, TypeBool}, Gen::PFLOGIC},
    };
    for (const auto& t : cases) {
        ListWalk w = standing_at(operation_of(t.line), t.targ, t.right);
        Expr.Unsaved.KeepTemps = 1;
        Naming.LeftOpTypes = -1;
        Expr.Unsaved.TargetKept = 0;
        SavedTARG = i;
        HandedValues.clear();
        GenCalls.clear();
        const auto [status, out] = run_captured([&] { w.run(WalkStep::MonadicDispatch); });
        EXPECT_EQ(status, -1) << t.what << out;
        ASSERT_EQ(RecordedGenerators::routines(), std::vector<Gen>{t.routine}) << t.what;
        EXPECT_EQ(GenCalls[0].targ, t.targ) << t.what;
        EXPECT_EQ(HandedValues, Refs{}) << t.what;
        EXPECT_EQ(Naming.TARG, t.targ) << t.what;
    }
}

// The quad-CR's answer is the target; its operand goes as integers.
TEST_F(MonadicDispatch, FunctionTextTakesItsAnswerAsTheTarget)
{
    OpCode[NodeLink[operation_of(RavelLine)]] = code(Prim::FunctionText);
    RecordedGenerators::answer(Gen::PFQDCR, {.TARG = 41});
    const auto [status, out] = dispatch(RavelLine, i, var(a));
    EXPECT_EQ(status, -1) << out;
    ASSERT_EQ(RecordedGenerators::routines(), std::vector<Gen>{Gen::PFQDCR});
    EXPECT_EQ(GenCalls[0].request.TARG, i);
    EXPECT_EQ(ref_of(GenCalls[0].request.RightOpRef), (std::vector<double>{-1, static_cast<double>(a), TypeInt}));
    EXPECT_EQ(Naming.TARG, 41);
}

// The first element is the element at the index origin.
TEST_F(MonadicDispatch, FirstIsIndexing)
{
    OpCode[NodeLink[operation_of(RavelLine)]] = code(Prim::MonadicTake);
    const auto [status, out] = dispatch(RavelLine, n, var(a));
    EXPECT_EQ(status, -1) << out;
    ASSERT_EQ(RecordedGenerators::routines(), std::vector<Gen>{Gen::GENINDEXV});
    EXPECT_EQ(GenCalls[0].request.TARG, n);
    EXPECT_EQ(GenCalls[0].request.LeftOpInfo.Number, a);  // the indexed array
}

// The sum of an empty vector is the boolean 0 without code, along either
// axis; any other reduction of it, or a sum of elements, is generated,
// and the reduction leaves the right operand's description as it found it.
TEST_F(MonadicDispatch, ThePlusReductionOfAnEmptyVector)
{
    const int plus_last = derived_code(OperatorKind::ReduceLast, code(Prim::Plus));
    const int times_last = derived_code(OperatorKind::ReduceLast, code(Prim::Times));
    const int plus_first = derived_code(OperatorKind::ReduceFirst, code(Prim::Plus));
    ASSERT_EQ(OpCode[NodeLink[operation_of(PlusReduceFirstLine)]], plus_first);
    const struct {
        const char* what;
        int line;
        int code;
        int operand_shape;
        bool generated;
    } cases[] = {
        {"plus, last axis, empty", TimesReduceLine, plus_last, EmptyVectorShape, false},
        {"plus, first axis, empty", PlusReduceFirstLine, plus_first, EmptyVectorShape, false},
        {"times, empty", TimesReduceLine, times_last, EmptyVectorShape, true},
        {"plus of an open vector", TimesReduceLine, plus_last, OpenVectorShape, true},
    };
    RecordedGenerators::effect(Gen::PFREDUCT, [] { Naming.RightOpInfo = OperandInfo{}; });
    for (const auto& t : cases) {
        const int op = operation_of(t.line);
        const int operand = OpRight[NodeLink[op]];
        const int kept_code = OpCode[NodeLink[op]], kept_shape = NodeShape[operand];
        OpCode[NodeLink[op]] = t.code;
        NodeShape[operand] = t.operand_shape;
        const auto [status, out] = dispatch(t.line, n, var(a));
        OpCode[NodeLink[op]] = kept_code;
        NodeShape[operand] = kept_shape;
        EXPECT_EQ(status, -1) << t.what << out;
        EXPECT_TRUE(HandedValues.empty()) << t.what;
        if (t.generated) {
            EXPECT_EQ(RecordedGenerators::routines(), std::vector<Gen>{Gen::PFREDUCT}) << t.what;
            EXPECT_EQ(Naming.RightOpInfo.Number, a) << t.what;
            continue;
        }
        EXPECT_TRUE(GenCalls.empty()) << t.what;
        EXPECT_EQ(Expr.Saved.RightOpConst, FalseConst) << t.what;
        EXPECT_EQ(Naming.RightOpTypes, TypeBool) << t.what;
    }
}

// A monadic code that no step takes ends in the stop line.
TEST_F(MonadicDispatch, AnUnknownCodeStops)
{
    for (int code : {code(Prim::DyadicFormat), code(Prim::MatrixDivide), code(Prim::Catenate)}) {
        OpCode[NodeLink[operation_of(NegateIntLine)]] = code;
        const auto [status, out] = dispatch(NegateIntLine, i, var(a));
        EXPECT_EQ(status, 99) << code;
        EXPECT_EQ(out, "one KAV line is missing. (stop at mox271, line 38).\n") << code;
        EXPECT_TRUE(GenCalls.empty()) << code;
    }
}

// A transpose of a matrix that is an inner product's right operand is
// read transposed by the product; of a vector, as the left operand, under
// another primitive, a defined function or an assignment it is generated.
const Workspace Transposes = {
    {"MAIN",
     {"R<-MAIN A", "M<-A.:*A", "P<-M+:*&.M", "Q<-A+:*&.A", "S<-(&.M)+:*M", "T<-M.:*&.M", "U<-F &.M", "V<-&.M",
      "R<-Q"}},
    {"F", {"R<-F Y", "R<-Y"}},
};

TEST(Transpose, AbsorbedOnlyForAMatrixUnderAnInnerProduct)
{
    auto [status, out] = analysed(Transposes, "MAIN I", {1, 1, -1});
    ASSERT_EQ(status, -1) << out;
    RecordedWalk recorded;
    RecordedGenerators generators;
    using enum Gen;
    const int inner = inner_product_code(code(Prim::Plus), code(Prim::Times));
    const struct {
        const char* what;
        int line;
        std::vector<Gen> routines;
        int transposed_at_product;
    } cases[] = {
        {"a matrix, right operand of +:*", 2, {PFINNERP}, 1},
        {"a vector, right operand of +:*", 3, {PFTRANSP, PFINNERP}, 0},
        {"the left operand of +:*", 4, {PFTRANSP, PFINNERP}, 0},
        {"under an outer product", 5, {PFTRANSP, PFOUTERP}, 0},
        {"an argument of a defined function", 6, {PFTRANSP}, -1},
        {"under an assignment", 7, {PFTRANSP}, -1},
    };
    for (const auto& t : cases) {
        GenCalls.clear();
        std::tie(status, out) = walk_line(t.line);
        EXPECT_EQ(status, -1) << t.what << out;
        ASSERT_EQ(RecordedGenerators::routines(), t.routines) << t.what;
        if (t.transposed_at_product < 0)
            continue;
        const GenCall& product = GenCalls.back();
        EXPECT_EQ(product.transposed, t.transposed_at_product) << t.what;
        EXPECT_EQ(Expr.Saved.RightHeldTransposed, 0) << t.what;
        if (t.routines.back() == PFINNERP) {
            EXPECT_EQ(product.codes, inner) << t.what;
            EXPECT_EQ(product.request.Code, inner) << t.what;
        }
    }
}

// The index generator fills the target it is handed: the integer buffer
// for a real variable, which the dispatch then stores into the variable.
TEST_F(MonadicDispatch, IotaFillsTheBufferHandedForARealVariable)
{
    RecordedGenerators::clear();
    RecordedGenerators::effect(Gen::PFIOTA, [] { Naming.TARG = GenCalls.back().request.TARG; });
    const auto [status, out] = dispatch(IotaLine, x, var(n));
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(HandedValues, (Refs{{x, {-1, 5, TypeInt}}}));
    EXPECT_EQ(Naming.TARG, x);
}

// The shape of an array under a take or a drop of one length, or under
// another shape, gives that length or the rank directly; otherwise the
// shape vector is built, through the integer buffer for a real target.
const Workspace Shapes = {
    {"MAIN",
     {"R<-MAIN A", "M<-A.:*A", "X<-A%2", "K<-+/A", "N<-1^.#M", "N<-_1^.#M", "N<-1!.#M", "N<-_1!.#M", "I<-2^.#M",
      "N<-##M", "X<-#M", "I<-#M", "N<-K^.#M", "N<-(J<-1)^.#M", "J<-K",
      "R<-X+I+N+J"}},
};

class ShapeFamily : public testing::Test {
protected:
    void SetUp() override
    {
        auto [status, out] = analysed(Shapes, "MAIN I", {1, 1, -1});
        ASSERT_EQ(status, -1) << out;
        m = variable_named("M"), x = variable_named("X"), i = variable_named("I"), nv = variable_named("N");
        j = variable_named("J");
    }
    RecordedWalk recorded;
    RecordedGenerators generators;
    int m = -1, x = -1, i = -1, nv = -1, j = -1;
};

TEST_F(ShapeFamily, ALengthOrTheRankIsProducedDirectly)
{
    using enum Gen;
    constexpr int Held = 9;  // the typed temporary the length generators answer
    const struct {
        const char* what;
        int line;
        Gen routine;
        std::vector<double> count;
    } cases[] = {
        {"1 take of the shape", 4, PFTAKRHO, {1}},
        {"-1 take of the shape", 5, PFTAKRHO, {-1}},
        {"1 drop of the shape", 6, PFDRPRHO, {1}},
        {"-1 drop of the shape", 7, PFDRPRHO, {-1}},
    };
    for (const auto& t : cases) {
        RecordedGenerators::clear();
        RecordedGenerators::answer(t.routine, {.TARG = Held});
        HandedValues.clear();
        const auto [status, out] = walk_line(t.line);
        EXPECT_EQ(status, -1) << t.what << out;
        ASSERT_EQ(RecordedGenerators::routines(), std::vector<Gen>{t.routine}) << t.what;
        EXPECT_EQ(GenCalls[0].request.LeftValues, t.count) << t.what;
        EXPECT_EQ(GenCalls[0].node, right_of(t.line, 1)) << t.what;  // the take or drop
        EXPECT_EQ(GenCalls[0].codes, OpCode[NodeLink[right_of(t.line, 1)]]) << t.what;
        EXPECT_EQ(HandedValues, (Refs{{nv, {-1, Held, TypeInt}}})) << t.what;
        EXPECT_EQ(Expr.Saved.ThirdOpVar, Held) << t.what;
    }
    // A constant row answered: the value is that constant.
    RecordedGenerators::clear();
    RecordedGenerators::answer(PFTAKRHO, {.RightOpConst = OneVectorConst});
    HandedValues.clear();
    auto [status, out] = walk_line(4);
    EXPECT_EQ(status, -1) << out;
    EXPECT_EQ(HandedValues, (Refs{{nv, {OneVectorConst, -1, TypeInt}}}));
    EXPECT_EQ(Expr.Saved.ThirdOpConst, OneVectorConst);

    // The shape of the shape: the rank in the constant row GENRORO
    // answers, no target.
    const int RankRow = iNCX('C');
    ConstValue[RankRow] = 2;
    ConstType[RankRow] = TypeInt;
    ConstLength[RankRow] = 1;
    ConstShape[RankRow] = OneElementShape;
    RecordedGenerators::clear();
    RecordedGenerators::answer(GENRORO, {.RightOpConst = RankRow});
    HandedValues.clear();
    std::tie(status, out) = walk_line(9);
    EXPECT_EQ(status, -1) << out;
    ASSERT_EQ(RecordedGenerators::routines(), std::vector<Gen>{GENRORO});
    EXPECT_EQ(GenCalls[0].node, right_of(9, 1));  // the outer shape
    ASSERT_EQ(HandedValues.size(), 1u);
    EXPECT_EQ(HandedValues[0].target, nv);
    EXPECT_EQ(HandedValues[0].ref[0], RankRow);
    EXPECT_EQ(HandedValues[0].ref[2], TypeInt);
}

TEST_F(ShapeFamily, TheWholeShapeIsBuiltOtherwise)
{
    using enum Gen;
    const struct {
        const char* what;
        int line;
        std::vector<Gen> routines;
        bool through_buffer;
    } cases[] = {
        {"2 take of the shape", 8, {GENRHO, PFTAKE}, false},
        {"into a real variable through the integer buffer", 10, {GENRHO}, true},
        {"into an integer variable", 11, {GENRHO}, false},
    };
    for (const auto& t : cases) {
        RecordedGenerators::clear();
        // The shape fills the target it is handed, the integer buffer for
        // a real variable.
        RecordedGenerators::effect(GENRHO, [] { Naming.TARG = GenCalls.back().request.TARG; });
        HandedValues.clear();
        const auto [status, out] = walk_line(t.line);
        EXPECT_EQ(status, -1) << t.what << out;
        ASSERT_EQ(RecordedGenerators::routines(), t.routines) << t.what;
        EXPECT_EQ(GenCalls[0].request.TARG == 5, t.through_buffer) << t.what;
        EXPECT_EQ(HandedValues, (t.through_buffer ? Refs{{x, {-1, 5, TypeInt}}} : Refs{})) << t.what;
        EXPECT_EQ(ref_of(GenCalls[0].request.RightOpRef), (std::vector<double>{-1, static_cast<double>(m), TypeInt}))
            << t.what;
    }
}

// A count without a value stops; a count folded from an expression with
// an assignment has the assignment compiled before the length.
TEST_F(ShapeFamily, TheCountOfATakeOfAShape)
{
    auto [status, out] = walk_line(12);
    EXPECT_EQ(status, 99);
    EXPECT_EQ(out, walk_error("INTERNAL ERROR: Path not supported in TREELIST"));
    EXPECT_TRUE(GenCalls.empty());

    std::size_t stored_before = 99;
    RecordedGenerators::answer(Gen::PFTAKRHO, {.TARG = 9});
    RecordedGenerators::effect(Gen::PFTAKRHO, [&] { stored_before = HandedValues.size(); });
    HandedValues.clear();
    std::tie(status, out) = walk_line(13);
    EXPECT_EQ(status, -1) << out;
    ASSERT_EQ(RecordedGenerators::routines(), std::vector<Gen>{Gen::PFTAKRHO});
    EXPECT_EQ(GenCalls[0].request.LeftValues, std::vector<double>{1});
    EXPECT_EQ(stored_before, 1u);
    ASSERT_EQ(HandedValues.size(), 2u);
    EXPECT_EQ(HandedValues[0].target, j);
    EXPECT_EQ(HandedValues[1], (Handed{nv, {-1, 9, TypeInt}}));
}

}  // namespace
