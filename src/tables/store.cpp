/*
 * Keeps the compiler's tables as parallel column vectors grouped into lettered classes, and hands
 * out rows and ranges of them. columns.def is read twice: to visit the columns of a class, and to
 * build the Classes array that ties a letter to its counter, capacity and functions. initables
 * must run first, as it sizes the storage and writes the predefined rows. After that the reserving
 * functions advance a counter, grow the storage until it fits and return indexes. Growth may move
 * a vector, so pointers and iterators may not survive a reservation, while indexes do.
 */
#include "tables/store.h"

#include <cmath>
#include <unordered_set>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"

namespace kav {

// Pads with blanks on the right and drops characters beyond the array's size, so long names that
// agree up to there become equal.
Name8 make_name8(std::string_view s)
{
    Name8 n;
    n.fill(' ');
    for (size_t i = 0; i < s.size() && i < n.size(); ++i)
        n[i] = s[i];
    return n;
}

std::string name8_text(const Name8& n)
{
    size_t len = n.size();
    while (len > 0 && n[len - 1] == ' ')
        --len;
    return std::string(n.data(), len);
}

// Rounds down after adding 1e-13, so that a whole number spoiled by rounding is not lost:
// 2.99999999999995 gives 3, 2.9 gives 2 and -0.5 gives -1.
int real_to_int(double x)
{
    // Saturates, so that no real converts out of the int range.
    const double f = std::floor(x + QDCTValue);
    // Must precede the range tests: comparisons with NaN are false, so it would slip through them
    // to a cast with undefined result.
    if (std::isnan(f))
        return 0;
    if (f >= 2147483647.0)
        return 2147483647;
    if (f <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(f);
}

namespace {

const Name8 BlankName = make_name8("");

template <class T, class F>
void extend(std::vector<T>& column, int n, const F& fill)
{
    column.insert(column.end(), n, T(fill));
}

// The operations on a class's columns: growth by n rows of each column's
// fill value, growth by n rows of one value (the bulk rows of the use-def
// table, all of whose columns hold ints), and dropping every row.
struct Grow {
    int n;
    template <class T, class F>
    void operator()(std::vector<T>& column, const F& fill) const { extend(column, n, fill); }
    void operator()(BitVector& column, bool fill) const { column.resize(column.size() + n, fill); }
    void operator()(BitMatrix& m, int) const { m.grow(m.rows() + n, m.cols() + n); }
};

struct GrowFilled {
    int n;
    int value;
    template <class F>
    void operator()(std::vector<int>& column, const F&) const { extend(column, n, value); }
};

struct Clear {
    template <class C, class F>
    void operator()(C& column, const F&) const { column = C(); }
};

// Applies op to each column of the class named by the letter, in the order
// of columns.def, with the column's fill value.
template <char Letter, class Op>
void visit(Op op)
{
// The letter is a template parameter, so branches of other classes are discarded uninstantiated
// and op need accept no more than this class's column types.
#define TABLE(letter, counter, first, capacity, initial, step)
#define COLUMN(letter, type, name, ...) \
    if constexpr (Letter == #letter[0])  \
        op(name, __VA_ARGS__);
#include "tables/columns.def"
#undef COLUMN
#undef TABLE
}

// The classes: letter, counter and its value with no program row,
// capacity, initial capacity, growth step, and the grow and clear
// functions of the columns.
struct TableClass {
    char letter;
    int* counter;
    int first;
    int* capacity;
    int initial;
    int step;
    void (*grow)(int);
    void (*clear)();
};

// Here the TABLE lines yield the rows and the COLUMN lines nothing, so a class added to
// columns.def appears by itself.
constexpr TableClass Classes[] = {
#define TABLE(letter, counter, first, capacity, initial, step)                                        \
    {#letter[0], &counter, first, &capacity, initial, step, [](int n) { visit<#letter[0]>(Grow{n}); }, \
     [] { visit<#letter[0]>(Clear{}); }},
#define COLUMN(letter, type, name, ...)
#include "tables/columns.def"
#undef COLUMN
#undef TABLE
};
static_assert(std::size(Classes) == 14);

constexpr const TableClass* find_class(char letter)
{
    for (const TableClass& c : Classes)
        if (c.letter == letter)
            return &c;
    return nullptr;
}

// ERRMSG must not come back, since callers carry on as if the check had passed: iNCX dereferences
// its class pointer right afterwards.
[[noreturn]] void class_out_of_range()
{
    ERRMSG("COMPILER ERROR: TC OUT OF RANGE");
}

// Columns and recorded capacity must rise together, because the reserving functions compare
// against the capacity alone. The counter does not move.
void grow_class(const TableClass& c, int n)
{
    c.grow(n);
    *c.capacity += n;
}

struct PredefinedConst {
    int type, shape;
    double length, value, step;
};

// NumConstTable rows 0..20; rows 21 to 31 of the initial capacity are free
// rows (integer, scalar shape, length 1, value -1).
const PredefinedConst PredefinedConsts[] = {
    {TypeBool, ScalarShape, 1, 0.0, -1.0},        // FalseConst
    {TypeBool, ScalarShape, 1, 1.0, -1.0},        // TrueConst
    {TypeBool, EmptyVectorShape, 0, -1.0, -1.0},  // EmptyConst
    {TypeInt, ScalarShape, 1, 2.0, -1.0},
    {TypeInt, ScalarShape, 1, -1.0, -1.0},        // MinusOneConst
    {TypeBool, OneElementShape, 1, 0.0, -1.0},
    {TypeInt, OneElementShape, 1, 1.0, -1.0},
    {TypeInt, ScalarShape, 1, 32.0, -1.0},
    {TypeInt, OpenVectorShape, 1, -1.0, -1.0},    // ElidedIndexConst
    {TypeInt, OpenMatrixShape, 1, -1.0, -1.0},
    {TypeInt, OpenRank3Shape, 1, -1.0, -1.0},
    {TypeInt, open_shape_of_rank(4), 1, -1.0, -1.0},
    {TypeInt, open_shape_of_rank(5), 1, -1.0, -1.0},
    {TypeInt, open_shape_of_rank(6), 1, -1.0, -1.0},
    {TypeInt, open_shape_of_rank(7), 1, -1.0, -1.0},
    {TypeInt, ScalarShape, 1, -1.0, -1.0},
    {TypeReal, ScalarShape, 1, -7.23700557e75, -1.0},  // MinnConst
    {TypeReal, ScalarShape, 1, 7.23700557e75, -1.0},   // MaxnConst
    {TypeInt, OneElementShape, 1, 1.0, -1.0},
    {TypeBool, PairShape, 2, 0.0, 1.0},           // BoolPairConst
    {TypeInt, PairShape, 2, 0.0, 1.0},            // IntPairConst
};
static_assert(std::size(PredefinedConsts) == PredefinedConstCount);

struct PredefinedShape {
    double rank, first;
    int more;
};

// ShapeTable rows 0..13, in the order of their names in shapes.h.  Row
// 9's second length is NCVTAIL entry 1, which holds 1.0.
const PredefinedShape PredefinedShapes[] = {
    {0, NoLength, NoLength},         {1, 1, NoLength},
    {1, 0, NoLength},                {1, OpenLength, NoLength},
    {2, OpenLength, OpenLength},     {3, OpenLength, OpenLength},
    {OpenLength, OpenLength, OpenLength},
    {1, 2, NoLength},                {1, 3, NoLength},
    {2, 1, 1},                       {4, OpenLength, OpenLength},
    {5, OpenLength, OpenLength},     {6, OpenLength, OpenLength},
    {7, OpenLength, OpenLength},
};
static_assert(std::size(PredefinedShapes) == PredefinedShapeCount);
// For this class the counter is the last used row: starting at 13, the first iNCX('S') returns 14,
// just past the predefined shapes.
static_assert(find_class('S')->first == PredefinedShapeCount - 1);

struct PredefinedStr {
    char first;
    int length, shape;
};

const PredefinedStr PredefinedStrs[] = {
    {' ', 1, ScalarShape}, {'A', 1, ScalarShape}, {' ', 0, EmptyVectorShape},  // EmptyStrConst
    {'0', 1, ScalarShape}, {'1', 1, ScalarShape}, {' ', 1, OneElementShape},
};
static_assert(std::size(PredefinedStrs) == PredefinedStrConstCount);

struct PredefinedNode {
    NodeKindCode kind;
    int type, shape, link, value;
};

const PredefinedNode PredefinedNodes[] = {
    {NodeKindCode::NumConst, TypeBool, ScalarShape, FalseConst, FalseConst},  // ZeroNode
    {NodeKindCode::NumConst, TypeInt, ScalarShape, TrueConst, TrueConst},     // OneNode
    {NodeKindCode::Var, TypeInt, ScalarShape, OpenScalarVar, -1},             // OpenScalarNode
    {NodeKindCode::Var, TypeInt, OpenVectorShape, ElidedIndexVar, -1},        // ElidedIndexNode
};
static_assert(std::size(PredefinedNodes) == FirstProgramNode);

struct PredefinedVar {
    const char* cname;
    int type, shape, value, vsinasm, stofmt;
};

// The order is fixed, since the names at the right are row numbers. From row 4 on, the C name is
// 'v' and the row number.
const PredefinedVar PredefinedVars[] = {
    {"", TypeInt, OpenVectorShape, ElidedIndexConst, AssignedOnce, StoreScalar},  // ElidedIndexVar
    {"", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},                     // OpenScalarVar
    {"", TypeGeneral, GeneralShape, -1, NotAssigned, StoreUnsupported},           // QuadOutputVar
    {"", TypeInt, GeneralShape, -1, NotAssigned, StoreUnsupported},               // QuoteQuadOutputVar
    // FirstScratchVar + TypeCode
    {"v4", TypeBool, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v5", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v6", TypeReal, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v7", TypeChar, ScalarShape, -1, NotAssigned, StoreScalar},
    // FirstScalarTempVar onwards: integer scalars until code generation types them
    {"v8", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v9", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v10", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v11", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v12", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v13", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v14", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v15", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v16", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
    {"v17", TypeInt, ScalarShape, -1, NotAssigned, StoreScalar},
};
static_assert(std::size(PredefinedVars) == FirstProgramVar);

// Capacities return to 0 because grow_class adds to them; otherwise a second initables would
// record more rows than the columns hold.
void clear_columns()
{
    for (const TableClass& c : Classes) {
        c.clear();
        *c.capacity = 0;
    }
}

// Overwrites rows that growth has already filled with the defaults of columns.def. It indexes
// without checks, so the columns must have been sized first, and it moves no counter.
void make_predefined_rows()
{
    for (int r = 0; r < ConstCapacity; ++r) {
        const PredefinedConst c =
            r < PredefinedConstCount ? PredefinedConsts[r] : PredefinedConst{TypeInt, ScalarShape, 1, -1.0, -1.0};
        ConstType[r] = c.type;
        ConstShape[r] = c.shape;
        ConstLength[r] = c.length;
        ConstValue[r] = c.value;
        ConstStep[r] = c.step;
    }
    for (int r = 0; r < PredefinedStrConstCount; ++r) {
        StrFirstChar[r] = PredefinedStrs[r].first;
        StrLength[r] = PredefinedStrs[r].length;
        StrShape[r] = PredefinedStrs[r].shape;
    }
    for (int r = 0; r < PredefinedShapeCount; ++r) {
        ShapeRank[r] = PredefinedShapes[r].rank;
        ShapeFirstLength[r] = PredefinedShapes[r].first;
        ShapeMoreLengths[r] = PredefinedShapes[r].more;
    }
    for (int r = 0; r < FirstProgramNode; ++r) {
        NodeKind[r] = PredefinedNodes[r].kind;
        NodeType[r] = PredefinedNodes[r].type;
        NodeShape[r] = PredefinedNodes[r].shape;
        NodeLink[r] = PredefinedNodes[r].link;
        NodeValue[r] = PredefinedNodes[r].value;
    }
    for (int r = 0; r < FirstProgramVar; ++r) {
        const PredefinedVar& v = PredefinedVars[r];
        VarCName[r] = make_name8(v.cname);
        VarType[r] = v.type;
        VarShape[r] = v.shape;
        VarValue[r] = v.value;
        VSINASM[r] = v.vsinasm;
        VSTOFMT[r] = v.stofmt;
        VarScopeDepth[r] = 0;
    }
    // Rows of the use-def table that exist before any reservation hold 0
    // in the two count columns.
    for (int r = 0; r < UseDefCapacity; ++r)
        UseDefA[r] = UseDefCountCol[r] = 0;
}

void check_count(int k)
{
    if (k < 0)
        class_out_of_range();
}

}  // namespace

void initables()
{
    clear_columns();
    for (const TableClass& c : Classes) {
        grow_class(c, c.initial);
        *c.counter = c.first;
    }
    make_predefined_rows();

    NCVTAIL.assign(512, 0.0);
    // Entry 1 is the second length of predefined shape row 9. With the top at 1, the next run of
    // reals starts at index 2.
    NCVTAIL[1] = 1.0;
    NcvtailTop = 1.0;
    NcvtailCapacity = 512;
    CharPool.assign(256, ' ');
    // This top is the index of the last character in use, so -1 means empty and the first
    // reservation starts at 0.
    CharPoolTop = -1.0;
    CharPoolCapacity = 256;
    OPool.assign(64, -1);
    OPoolTop = -1.0;
    OPoolCapacity = 64;
    IntPool.assign(512, 0);
    // Unlike the tops above, this one is the next free index, which is why iNCX1 compares it with
    // the capacity differently from iNCX0.
    IntPoolTop = 0;
    IntPoolCapacity = 512;
    BoolPool.clear();
    BoolPoolUsed = 0;
    NodeGraphPool.clear();
    NodeGraphPoolTop = 0;
    ReachBitPool.clear();
    ReachBitPoolTop = 0;
    CodeLines.clear();
    CodeLineCount = 0;
    CodeLineCapacity = 0;

    ScanDepth = {0};
    FunctionNameIndex.clear();
    DeclaredVars.clear();
    ConsFlowList.clear();
    PostUpdateList.clear();
    PostNodeList.clear();
    CopyNeededVars.clear();
    SaveCopyVars.clear();
    MultiCallArgNodes.clear();
    PutNodes.clear();
    ShapeVaryingVars.clear();
    BoolReqList.clear();
    IntReqList.clear();
    AssignedVarList.clear();
    LoopLenText.clear();
    FmtPrecision = 10;
    FuseScalars = 0;
    SemicolonCount = 0;
    SemicolonList1.clear();
    SemicolonList2.clear();
    SemicolonList3.clear();
    SemicolonRef = 0;
    CurrentFnName = "MOX";
}

// Reserves one row and grows the class by a step when needed. The advanced counter comes back,
// except for 'U', whose counter is the next free row and whose old value is therefore the row
// reserved.
int iNCX(char letter)
{
    const TableClass* c = find_class(letter);
    if (c == nullptr)
        class_out_of_range();
    int before = *c->counter;
    switch (letter) {
    // This class counts downwards, so the sign is turned for the size test: with capacity 100, a
    // counter of -100 triggers growth and -99 does not.
    case 'P':
        --*c->counter;
        if (-*c->counter >= *c->capacity)
            grow_class(*c, c->step);
        return *c->counter;
    // Grows early to keep six rows beyond the new one. With capacity 64, a counter of 56 returns
    // row 57 and leaves 58..63; from 57 the class grows although row 58 would fit.
    case 'V':
        ++*c->counter;
        if (before + 7 >= *c->capacity)
            grow_class(*c, c->step);
        return *c->counter;
    case 'U':
        ++*c->counter;
        if (*c->counter >= *c->capacity)
            grow_class(*c, c->step);
        return before;
    // The counter is the last used row and rows end at capacity - 1, so reaching the capacity
    // means the new row does not exist yet.
    default:
        ++*c->counter;
        if (*c->counter >= *c->capacity)
            grow_class(*c, c->step);
        return *c->counter;
    }
}

int put_ints(const std::vector<int>& values)
{
    // Reserve before taking IntPool.begin(), because growth may move the pool. The length is not
    // stored with the values. An empty list reserves nothing and returns the current top.
    const int start = iNCX1(static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), IntPool.begin() + start);
    return start;
}

int put_reals(const std::vector<double>& values)
{
    const int start = iNCX0(static_cast<double>(values.size()), 'Y');
    std::copy(values.begin(), values.end(), NCVTAIL.begin() + start);
    return start;
}

// Reserves k consecutive places and returns the first. Letters other than 'W' and 'O', such as the
// 'Y' of put_reals, select NCVTAIL.
int iNCX0(double k, char letter)
{
    if (k < 0)
        class_out_of_range();
    double* top;
    int* capacity;
    int step;
    switch (letter) {
    case 'W':
        top = &CharPoolTop;
        capacity = &CharPoolCapacity;
        step = 256;
        break;
    case 'O':
        top = &OPoolTop;
        capacity = &OPoolCapacity;
        step = 64;
        break;
    default:
        top = &NcvtailTop;
        capacity = &NcvtailCapacity;
        step = 512;
        break;
    }
    // From an empty pool with top -1, k = 5 gives start 0 and top 4; then k = 3 gives start 5 and
    // top 7. With k = 0 the top stays.
    int start = static_cast<int>(std::floor(*top + 1 + QDCTValue));
    *top = start + k - 1;
    // Top is an index, so being equal to the capacity is already too far. The loop covers requests
    // larger than one step; its fills match those in initables.
    while (*capacity <= *top) {
        switch (letter) {
        case 'W': extend(CharPool, step, ' '); break;
        case 'O': extend(OPool, step, -1); break;
        default: extend(NCVTAIL, step, 0.0); break;
        }
        *capacity += step;
    }
    return start;
}

int iNCX1(int k)
{
    check_count(k);
    int start = IntPoolTop;
    IntPoolTop = start + k;
    // A next-free index may equal the capacity: 512 integers fill the first 512 places exactly,
    // and the 513th brings growth.
    while (IntPoolTop > IntPoolCapacity) {
        extend(IntPool, 512, 0);
        IntPoolCapacity += 512;
    }
    return start;
}

int iNCX2(int k)
{
    check_count(k);
    int start = UseDefCount;
    UseDefCount = start + k;
    while (UseDefCount > UseDefCapacity) {
        // Bulk rows hold 0 in each column, whereas growth through iNCX('U') uses the fill values
        // of columns.def.
        visit<'U'>(GrowFilled{256, 0});
        UseDefCapacity += 256;
    }
    return start;
}

namespace {

// Reserves the k rows after the last used one and lists their numbers: counter 10 and k = 3 give
// 11, 12, 13 and leave the counter at 13. The counter and capacity are references, so the shared
// values change.
std::vector<int> reserve_rows(int k, int& counter, int& capacity, void (*grow)(int))
{
    check_count(k);
    int s = counter;
    counter = s + k;
    while (counter >= capacity) {
        grow(1024);
        capacity += 1024;
    }
    std::vector<int> rows(k);
    for (int i = 0; i < k; ++i)
        rows[i] = s + 1 + i;
    return rows;
}

}  // namespace

std::vector<int> iNCX3(int k)
{
    return reserve_rows(k, NodeCount, NodeCapacity, [](int n) { visit<'N'>(Grow{n}); });
}

std::vector<int> iNCX4(int k)
{
    return reserve_rows(k, OpCount, OpCapacity, [](int n) { visit<'E'>(Grow{n}); });
}

void create_code_lines()
{
    // The cast makes the product a size_t, so it is not computed in int. Lines written before are
    // lost.
    CodeLines.assign(static_cast<size_t>(CodeLineStep) * CodeLineWidth, ' ');
    CodeLineCount = 0;
    CodeLineCapacity = CodeLineStep;
}

// Removes repeats but keeps the order of first appearance, which the set alone would lose: 3 1 3 2
// 1 becomes 3 1 2.
std::vector<int> REDU(const std::vector<int>& x)
{
    std::vector<int> out;
    std::unordered_set<int> seen;
    seen.reserve(x.size());
    for (int v : x)
        if (seen.insert(v).second)
            out.push_back(v);
    return out;
}

}  // namespace kav
