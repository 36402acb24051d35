// The table store: row numbers, growth boundaries, pools and the
// predefined rows that later phases rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

using namespace kav;

namespace {

// initables() runs before each test body, so a test may overwrite counters and rows of the global
// tables (LSTVX = 120, ConstValue[21] = 42.0) and the next test still starts from freshly created
// tables.
class Store : public testing::Test {
protected:
    void SetUp() override { initables(); }
};

// Runs f, which must stop with the out-of-range message; its status.
template <class F>
int stop_status(F f)
{
    testing::internal::CaptureStdout();
    // The -1 survives when f returns without throwing, so a caller that expects 99 fails as well
    // as the message check below.
    int status = -1;
    try {
        f();
    } catch (const RunStop& s) {
        status = s.status;
    }
    // Fetched after the catch, so that capturing ends on both paths and the text printed before
    // the throw is included.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("COMPILER ERROR: TC OUT OF RANGE"), std::string::npos) << out;
    return status;
}

TEST_F(Store, FirstRowOfEachClassAfterCreation)
{
    // The first free row follows the predefined ones: variables 0 to 17 exist, so V gives 18;
    // shapes 0 to 13, so S gives 14; nodes 0 to 3, so N gives 4. P alone runs downwards, from -2.
    const std::pair<char, int> first[] = {{'A', 0},  {'G', 0}, {'F', 0}, {'V', 18}, {'C', 21},
                                          {'H', 6},  {'S', 14}, {'N', 4}, {'E', 0},  {'B', 0},
                                          {'L', 0},  {'T', 0}, {'U', 0}, {'P', -2}};
    for (auto [letter, row] : first)
        EXPECT_EQ(iNCX(letter), row) << letter;
}

TEST_F(Store, CapacitiesAfterCreation)
{
    EXPECT_EQ(LocalNames.size(), 64u);
    EXPECT_EQ(GlobalKind.size(), 64u);
    EXPECT_EQ(FnValence.size(), 8u);
    EXPECT_EQ(CallGraph.rows(), 8);
    EXPECT_EQ(VarCopyA.size(), 128u);
    EXPECT_EQ(ConstIsProgression.size(), 32);
    EXPECT_EQ(StrFlag.size(), 16);
    EXPECT_EQ(ShapeFirstLength.size(), 64u);
    EXPECT_EQ(NodeValue.size(), 1024u);
    EXPECT_EQ(OpMark.size(), 512u);
    EXPECT_EQ(BranchInfo.size(), 64u);
    EXPECT_EQ(UseDefCountCol.size(), 256u);
    EXPECT_EQ(ParmFlag.size(), 16u);
    EXPECT_EQ(CallCells.size(), 64u);
    EXPECT_EQ(NameText.size(), 32u);
}

TEST_F(Store, ConstantClassGrowsBy64AndKeepsRows)
{
    // A marker in a row that exists before growth; it is read again after the column has been
    // enlarged.
    ConstValue[21] = 42.0;
    int row = 0;
    // Hands out rows 21 to 31, which fills the 32 initial rows. Using the last row does not grow
    // the class yet; only the request that yields row 32 does, to 32 + 64 = 96.
    while (row < 31)
        row = iNCX('C');
    EXPECT_EQ(ConstCapacity, 32);
    EXPECT_EQ(iNCX('C'), 32);
    EXPECT_EQ(ConstCapacity, 96);
    EXPECT_EQ(ConstValue.size(), 96u);
    EXPECT_EQ(ConstIsProgression.size(), 96);
    EXPECT_EQ(ConstValue[21], 42.0);
    // Free initial rows hold shape 0; rows added by growth the fill -1.
    EXPECT_EQ(ConstShape[31], 0);
    EXPECT_EQ(ConstShape[32], -1);
    EXPECT_EQ(ConstLength[40], 1.0);
    // Row 95 is the last one added, so the fill reaches the end of the new block.
    EXPECT_EQ(ConstStep[95], -1.0);
}

TEST_F(Store, VariableClassKeepsSixSpareRows)
{
    // The counter holds the last row used. Row 121 leaves the six rows 122 to 127 free, so the
    // capacity stays 128; row 122 would leave five, so that request grows the class to 256.
    LSTVX = 120;
    EXPECT_EQ(iNCX('V'), 121);
    EXPECT_EQ(VariableCapacity, 128);
    EXPECT_EQ(iNCX('V'), 122);
    EXPECT_EQ(VariableCapacity, 256);
    EXPECT_EQ(VarCName.size(), 256u);
    EXPECT_EQ(VarAllocSize[200], 1.0);
    EXPECT_EQ(VarType[255], 1);
}

TEST_F(Store, NinthFunctionGrowsEveryFunctionColumn)
{
    // These marks sit at the edges of the 8 by 8 matrix. Growth widens the rows too, so each bit
    // has to be carried over by row and column; copying the bits as one run would put them
    // elsewhere.
    CallGraph.set(7, 3);
    CallGraph.set(0, 7);
    FnCallCount[7] = 5;
    // Eight requests return 0 to 7 and fill the initial capacity exactly; the ninth, row 8, adds 8
    // rows to every column of the class.
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(iNCX('F'), f);
    EXPECT_EQ(FunctionCapacity, 8);
    EXPECT_EQ(iNCX('F'), 8);
    EXPECT_EQ(FunctionCapacity, 16);
    EXPECT_EQ(FnIntervalExitNodeCount.size(), 16u);
    EXPECT_EQ(CallListEnds.size(), 16u);
    EXPECT_EQ(FnToAnalyse.size(), 16);
    EXPECT_EQ(CallGraph.rows(), 16);
    EXPECT_EQ(CallGraph.cols(), 16);
    EXPECT_TRUE(CallGraph.get(7, 3));
    EXPECT_TRUE(CallGraph.get(0, 7));
    // Exactly two bits in the enlarged matrix: none was lost and none appeared in the new rows or
    // columns.
    EXPECT_EQ(CallGraph.stream().count(), 2);
    EXPECT_EQ(FnCallCount[7], 5);
    EXPECT_EQ(FnParmTypes[12][1], -1);
    EXPECT_EQ(FnParmRankLetters[12][0], ' ');
}

TEST_F(Store, ParmTableNumbersCountDown)
{
    EXPECT_EQ(iNCX('P'), -2);
    EXPECT_EQ(iNCX('P'), -3);
    EXPECT_EQ(iNCX('P'), -4);
    // The marker is stored under a positive index, although iNCX returns negative numbers for this
    // class.
    ParmShapeA[4] = 77;
    int p = 0;
    // Call n returns -(n + 1), so calls 4 to 14 end at -15 with the capacity still 16. The next
    // number, -16, reaches the capacity in magnitude and triggers growth.
    for (int call = 4; call <= 14; ++call)
        p = iNCX('P');
    EXPECT_EQ(p, -15);
    EXPECT_EQ(ParmCapacity, 16);
    EXPECT_EQ(iNCX('P'), -16);  // the fifteenth call
    EXPECT_EQ(ParmCapacity, 32);
    EXPECT_EQ(ParmShapeA.size(), 32u);
    EXPECT_EQ(ParmShapeB.size(), 32);
    EXPECT_EQ(ParmFlag.size(), 32u);
    EXPECT_EQ(ParmShapeA[4], 77);
    // Rows added to this column hold 0, unlike the columns whose growth fill is -1.
    EXPECT_EQ(ParmShapeA[16], 0);
}

TEST_F(Store, UseDefRowsCountFromZero)
{
    EXPECT_EQ(iNCX('U'), 0);
    EXPECT_EQ(UseDefCount, 1);
    // UseDefCount is the number of rows in use, not the last row: iNCX returns the old count and
    // then raises it. From 254 the count becomes 255 and fits; from 255 it becomes 256, equal to
    // the capacity, and the class grows at once.
    UseDefCount = 254;
    EXPECT_EQ(iNCX('U'), 254);
    EXPECT_EQ(UseDefCapacity, 256);
    EXPECT_EQ(iNCX('U'), 255);  // raises the count to the capacity
    EXPECT_EQ(UseDefCapacity, 512);
    EXPECT_EQ(UseDefB[300], -1);  // single rows take the fill -1
    EXPECT_EQ(UseDefA[100], 0);   // initial rows hold 0 in the counts
    EXPECT_EQ(UseDefCountCol[100], 0);
    EXPECT_EQ(UseDefStart[100], -1);
}

TEST_F(Store, PoolReservationsOnTheInitialPools)
{
    EXPECT_EQ(iNCX0(3, 'W'), 0);
    // The top is the last cell in use: three cells from 0 end at 2.
    EXPECT_EQ(CharPoolTop, 2.0);
    EXPECT_EQ(iNCX0(3, 'O'), 0);
    // Cells 0 and 1 of this pool are predefined, so three more start at 2 and end at 4.
    EXPECT_EQ(iNCX0(3, 'Y'), 2);
    EXPECT_EQ(NcvtailTop, 4.0);
    // A reservation of no cells returns the next free one, top + 1 = 5, and leaves the top where
    // it is.
    EXPECT_EQ(iNCX0(0, 'Y'), 5);
    EXPECT_EQ(NcvtailTop, 4.0);
    EXPECT_EQ(NCVTAIL[0], 0.0);
    EXPECT_EQ(NCVTAIL[1], 1.0);
}

TEST_F(Store, CharPoolGrowthBoundaries)
{
    // The last cell needed decides: 250 + 5 = 255 is still inside 256 cells, while 250 + 6 = 256
    // is not and adds 256 more.
    CharPoolTop = 250;
    iNCX0(5, 'W');
    EXPECT_EQ(CharPoolCapacity, 256);
    CharPoolTop = 250;
    iNCX0(6, 'W');
    EXPECT_EQ(CharPoolCapacity, 512);
    EXPECT_EQ(CharPool.size(), 512u);
    EXPECT_EQ(CharPool[511], ' ');
    CharPoolTop = 10;
    // One request may need several steps: 10 + 2000 = 2010 takes the pool from 512 to 2048 cells.
    EXPECT_EQ(iNCX0(2000, 'W'), 11);
    EXPECT_EQ(CharPoolCapacity, 2048);
    EXPECT_EQ(OPool[63], -1);
}

TEST_F(Store, IntPoolGrowthBoundaries)
{
    // This top is the count of cells used, so a reservation starts at the top itself. 500 + 12 =
    // 512 fits exactly; 500 + 13 = 513 adds 512 cells.
    IntPoolTop = 500;
    EXPECT_EQ(iNCX1(12), 500);
    EXPECT_EQ(IntPoolCapacity, 512);
    IntPoolTop = 500;
    iNCX1(13);
    EXPECT_EQ(IntPoolCapacity, 1024);
    EXPECT_EQ(IntPool.size(), 1024u);
}

TEST_F(Store, UseDefBulkRowsAreZeroFilled)
{
    UseDefCount = 250;
    // 250 + 6 fills the 256 rows exactly without growth, whereas iNCX('U') grows as soon as the
    // count reaches the capacity. The next single row starts at 256 and does grow.
    EXPECT_EQ(iNCX2(6), 250);
    EXPECT_EQ(UseDefCapacity, 256);
    EXPECT_EQ(iNCX2(1), 256);
    EXPECT_EQ(UseDefCapacity, 512);
    // Growth through iNCX2 fills with 0; the same column grown through iNCX holds -1 in its new
    // rows.
    EXPECT_EQ(UseDefB[300], 0);
    EXPECT_EQ(UseDefStart[511], 0);
    UseDefCount = 250;
    // 250 + 600 = 850 rows exceed 512, and two steps of 256 give 1024.
    iNCX2(600);
    EXPECT_EQ(UseDefCapacity, 1024);
    EXPECT_EQ(UseDefCountCol.size(), 1024u);
}

TEST_F(Store, NodeAndOpRunsGrowBy1024)
{
    // NodeCount is the last node used, so a run starts one above it. A run ending at 1023 fits
    // 1024 rows; one ending at 1024 needs another 1024.
    NodeCount = 1019;
    EXPECT_EQ(iNCX3(4), (std::vector<int>{1020, 1021, 1022, 1023}));
    EXPECT_EQ(NodeCapacity, 1024);
    NodeCount = 1020;
    EXPECT_EQ(iNCX3(4), (std::vector<int>{1021, 1022, 1023, 1024}));
    EXPECT_EQ(NodeCapacity, 2048);
    EXPECT_EQ(NodeKind[2000], NodeKindCode::None);
    EXPECT_EQ(NodeType[2000], 1);
    iNCX3(3000);
    EXPECT_EQ(NodeCapacity, 4096);  // counter 4024
    EXPECT_EQ(LineRoot.size(), 4096u);
    EXPECT_TRUE(iNCX3(0).empty());

    // The last operation becomes 512, one past the initial 512 rows, so every column goes to 512 +
    // 1024 = 1536.
    OpCount = 511;
    EXPECT_EQ(iNCX4(1), (std::vector<int>{512}));
    for (size_t size : {OpClass.size(), OpCode.size(), OpAxis.size(), OpExtra.size(), OpLeft.size(),
                        OpRight.size(), OpMark.size()})
        EXPECT_EQ(size, 1536u);
}

TEST_F(Store, DistinctElementsInFirstOrder)
{
    EXPECT_EQ(REDU({5, 3, 5, 1, 3, 7}), (std::vector<int>{5, 3, 1, 7}));
    EXPECT_EQ(REDU({2, 2, 2}), (std::vector<int>{2}));
    // Zero and -1 are ordinary elements here, not markers for an empty place.
    EXPECT_EQ(REDU({0, -1, 0, 4}), (std::vector<int>{0, -1, 4}));
    EXPECT_TRUE(REDU({}).empty());
}

TEST_F(Store, UnknownLettersAndNegativeCountsStop)
{
    // A refused negative count must not have moved the node counter back before stopping.
    int before = NodeCount;
    EXPECT_EQ(stop_status([] { iNCX('Z'); }), 99);
    EXPECT_EQ(stop_status([] { iNCX0(-1, 'Y'); }), 99);
    EXPECT_EQ(stop_status([] { iNCX1(-1); }), 99);
    EXPECT_EQ(stop_status([] { iNCX2(-3); }), 99);
    EXPECT_EQ(stop_status([] { iNCX3(-1); }), 99);
    EXPECT_EQ(stop_status([] { iNCX4(-1); }), 99);
    EXPECT_EQ(NodeCount, before);
}

// The rows a column holds; a call graph counts when it is square.
template <class T>
int rows_of(const std::vector<T>& column)
{
    return static_cast<int>(column.size());
}
int rows_of(const BitVector& column)
{
    return column.size();
}
int rows_of(const BitMatrix& m)
{
    // No capacity is -1, so a matrix whose rows and columns grew apart fails the comparison.
    return m.rows() == m.cols() ? m.rows() : -1;
}

int capacity_of(char class_letter)
{
// columns.def is read as a list of TABLE and COLUMN entries. Here each TABLE becomes one test of
// the class letter and COLUMN expands to nothing; both must be defined before the include.
#define TABLE(letter, counter, first, capacity, initial, step) \
    if (class_letter == #letter[0])                             \
        return capacity;
#define COLUMN(letter, type, name, ...)
#include "tables/columns.def"
#undef COLUMN
#undef TABLE
    return -1;
}

// Every column of every class holds its class's capacity of rows.
void expect_columns_at_capacity()
{
#define TABLE(letter, counter, first, capacity, initial, step)
// The opposite expansion: TABLE is empty and each COLUMN becomes a check, so a column added to
// columns.def is checked without touching this test.
#define COLUMN(letter, type, name, ...) EXPECT_EQ(rows_of(name), capacity_of(#letter[0])) << #name;
#include "tables/columns.def"
#undef COLUMN
#undef TABLE
}

TEST_F(Store, EveryColumnGrowsAndIsCreatedWithItsClass)
{
    expect_columns_at_capacity();
    for (char letter : std::string("AGTVCHSNEBUPLF")) {
        SCOPED_TRACE(letter);
        const int before = capacity_of(letter);
        // Ends only when the capacity changes, so a class that stopped growing would hang here
        // rather than fail.
        while (capacity_of(letter) == before)
            iNCX(letter);
    }
    expect_columns_at_capacity();
    iNCX2(600);
    iNCX3(3000);
    iNCX4(2000);
    expect_columns_at_capacity();
    EXPECT_EQ(UseDefCapacity, 1024);  // 256 + 256 by iNCX, 512 more by iNCX2
    // Creation also has to bring the enlarged columns back to their initial size.
    initables();
    expect_columns_at_capacity();
    EXPECT_EQ(NodeCapacity, 1024);
}

struct ConstRow {
    int type, shape;
    double length, value, step;
};

TEST_F(Store, PredefinedNumericConstants)
{
    // Rows 0 to 20 are predefined; the last entry is row 21, the first free one, with the contents
    // a free row has after creation.
    const ConstRow rows[] = {
        {0, 0, 1, 0, -1},  {0, 0, 1, 1, -1},  {0, 2, 0, -1, -1}, {1, 0, 1, 2, -1},  {1, 0, 1, -1, -1},
        {0, 1, 1, 0, -1},  {1, 1, 1, 1, -1},  {1, 0, 1, 32, -1}, {1, 3, 1, -1, -1}, {1, 4, 1, -1, -1},
        {1, 5, 1, -1, -1}, {1, 10, 1, -1, -1}, {1, 11, 1, -1, -1}, {1, 12, 1, -1, -1}, {1, 13, 1, -1, -1},
        {1, 0, 1, -1, -1}, {2, 0, 1, -0x1.fffffff74c084p+251, -1}, {2, 0, 1, 0x1.fffffff74c084p+251, -1},
        {1, 1, 1, 1, -1},  {0, 7, 2, 0, 1},   {1, 7, 2, 0, 1},   {1, 0, 1, -1, -1}};
    for (int r = 0; r < 22; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ConstType[r], rows[r].type);
        EXPECT_EQ(ConstShape[r], rows[r].shape);
        EXPECT_EQ(ConstLength[r], rows[r].length);
        EXPECT_EQ(ConstValue[r], rows[r].value);
        EXPECT_EQ(ConstStep[r], rows[r].step);
        EXPECT_FALSE(ConstIsProgression[r]);
    }
    // Ties the hexadecimal spelling in the table to its decimal form; both comparisons are exact,
    // without tolerance.
    EXPECT_EQ(ConstValue[16], -7.23700557e75);
}

TEST_F(Store, PredefinedCharacterConstantsShapesNodesAndVariables)
{
    EXPECT_EQ(std::string(StrFirstChar.begin(), StrFirstChar.end()), " A 01           ");
    EXPECT_EQ(StrLength, (std::vector<int>{1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(StrShape, (std::vector<int>{0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StrOffset[0], -1);

    const double ranks[] = {0, 1, 1, 1, 2, 3, -2, 1, 1, 2, 4, 5, 6, 7};
    const double firsts[] = {-1, 1, 0, -2, -2, -2, -2, 2, 3, 1, -2, -2, -2, -2};
    const int mores[] = {-1, -1, -1, -1, -2, -2, -2, -1, -1, 1, -2, -2, -2, -2};
    for (int s = 0; s < 14; ++s) {
        EXPECT_EQ(ShapeRank[s], ranks[s]) << s;
        EXPECT_EQ(ShapeFirstLength[s], firsts[s]) << s;
        EXPECT_EQ(ShapeMoreLengths[s], mores[s]) << s;
    }
    // Shape 9 has rank 2 and first length 1; its further length is found through an index into
    // NCVTAIL, cell 1, which holds 1. It is thus a 1 by 1 matrix.
    EXPECT_EQ(NCVTAIL[ShapeMoreLengths[9]], 1.0);
    EXPECT_EQ(ShapeRank[14], -1.0);

    std::string kinds;
    for (int n = 0; n < 4; ++n)
        kinds += static_cast<char>(NodeKind[n]);
    EXPECT_EQ(kinds, "CCVV");
    EXPECT_EQ((std::vector<int>(NodeShape.begin(), NodeShape.begin() + 4)), (std::vector<int>{0, 0, 0, 3}));
    EXPECT_EQ((std::vector<int>(NodeLink.begin(), NodeLink.begin() + 4)), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ((std::vector<int>(NodeValue.begin(), NodeValue.begin() + 4)), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ((std::vector<int>(NodeType.begin(), NodeType.begin() + 4)), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(LineRoot[0], -1);

    const char* cnames[] = {"", "", "", "", "v4", "v5", "v6", "v7", "v8", "v9",
                            "v10", "v11", "v12", "v13", "v14", "v15", "v16", "v17"};
    const int types[] = {1, 1, 4, 1, 0, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int shapes[] = {3, 0, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v = 0; v < 18; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(name8_text(VarCName[v]), cnames[v]);
        EXPECT_EQ(VarType[v], types[v]);
        EXPECT_EQ(VarShape[v], shapes[v]);
        EXPECT_EQ(VarScopeDepth[v], 0);
        EXPECT_EQ(VSTOFMT[v], v == 2 || v == 3 ? 4 : 0);
        EXPECT_EQ(VSINASM[v], v == 0 ? 1 : 0);
        EXPECT_EQ(VarValue[v], v == 0 ? 8 : -1);
    }
    // Row 18 is the first free variable; its depth -1 sets it apart from the predefined rows,
    // which have 0.
    EXPECT_EQ(VarScopeDepth[18], -1);
    EXPECT_EQ(CurrentFnName, "MOX");
    EXPECT_EQ(ScanDepth, (std::vector<int>{0}));
    EXPECT_EQ(FmtPrecision, 10);
}

TEST_F(Store, CreationResetsAnEarlierRun)
{
    // Dirties one example of each sort of state: a counter, a free row, a predefined row, a pool
    // top and a list.
    iNCX('N');
    NodeKind[4] = NodeKindCode::Apply;
    ShapeRank[0] = 5;
    iNCX1(100);
    DeclaredVars.push_back(3);
    initables();
    EXPECT_EQ(NodeCount, 3);
    EXPECT_EQ(NodeKind[4], NodeKindCode::None);
    EXPECT_EQ(ShapeRank[0], 0);
    EXPECT_EQ(IntPoolTop, 0);
    EXPECT_TRUE(DeclaredVars.empty());
}

}  // namespace

namespace {

TEST(RealToInt, FuzzAndRange)
{
    // The argument is the double just below 3; a plain floor would give 2. The next line shows
    // rounding towards minus infinity, since truncation would give 0 for -0.5.
    EXPECT_EQ(real_to_int(2.9999999999999996), 3);
    EXPECT_EQ(real_to_int(-0.5), -1);
    EXPECT_EQ(real_to_int(7.0), 7);
    // Values beyond the int range are held at its ends, and a NaN gives 0; a plain cast would be
    // undefined for all three.
    EXPECT_EQ(real_to_int(1e300), 2147483647);
    EXPECT_EQ(real_to_int(-1e300), -2147483647 - 1);
    EXPECT_EQ(real_to_int(std::nan("")), 0);
}

}  // namespace
