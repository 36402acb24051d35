// The table store: every table, pool and the code-line matrix of a run.
//
// Each entity a phase creates (a name, a function, a variable, a constant,
// a shape, a parse-tree node, an operation entry, a branch, a variable use,
// a parameter shape, a call-site cell, a name text) is one row of one of
// fourteen table classes and is known everywhere by its row number.  A
// class is a set of parallel columns with one counter and one capacity;
// rows are handed out by iNCX (one) and iNCX2..iNCX4 (runs), variable-length
// data goes to the value pools (iNCX0, iNCX1).  Rows are never deleted and
// columns only grow, so a row number stays valid for the whole run; keep
// row numbers, never pointers or references into a column.
//
// A class counter (LSTNX, GlobalNameCount, LSTFX, LSTVX, ConstCount,
// StrConstCount, ShapeCount, NodeCount, OpCount, BranchCount,
// CallCellCount, NameTextCount) is the number of the last row in use, -1
// when there is none.  Two differ: UseDefCount counts the rows in use, and
// ParmCount is the last (negative) ParmTable number handed out.
//
// The classes and their columns are listed once, in columns.def, with the
// fill of each column's new rows; this header declares them from that
// list.  Each column has one name; where other parts of the design call it
// otherwise, that name stands in its comment there.
//
// initables gives every column its initial contents and makes the
// predefined rows; every compilation starts from that state.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "tables/bits.h"

namespace kav {

// An 8-character, blank-padded name row.
using Name8 = std::array<char, 8>;
Name8 make_name8(std::string_view s);
// Equality of two name rows, compared as one 64-bit word.
inline bool same_name(const Name8& a, const Name8& b)
{
    unsigned long long x, y;
    static_assert(sizeof x == sizeof a);
    __builtin_memcpy(&x, a.data(), sizeof x);
    __builtin_memcpy(&y, b.data(), sizeof y);
    return x == y;
}
std::string name8_text(const Name8& n);  // without the trailing blanks

// Element type codes.
enum TypeCode : int { TypeBool = 0, TypeInt = 1, TypeReal = 2, TypeChar = 3, TypeGeneral = 4 };

// VSINASM: how often the compilation unit assigns a variable, as the
// parser, data flow and constant flow record it.  Parameters and the main
// function's input items start at AssignedOnce; an indexed assignment
// counts as AssignedAgain.
enum AssignCount : int { AssignedAgain = -1, NotAssigned = 0, AssignedOnce = 1 };

// VSTOFMT: the storage format of a variable in the generated C.
enum StorageFormat : int {
    StoreScalar = 0,            // a plain C scalar
    StoreFixedArray = 1,        // a C array of fixed size
    StoreVectorDescriptor = 2,  // a vector descriptor (STOFM2)
    StoreArrayDescriptor = 3,   // an array descriptor (STOFM3)
    StoreUnsupported = 4,       // not supported: naming the variable stops the run
};

enum class NodeKindCode : char { None = ' ', Var = 'V', NumConst = 'C', StrConst = 'H', Apply = 'F' };
// Link marks the operation entry of a use-link node's root: it stands for an
// incoming indexed assignment and is neither a primitive nor a call.
enum class OpClassCode : char { None = ' ', Primitive = 'P', Defined = 'D', Link = 'L' };
enum class LocalKindCode : char { None = ' ', Var = 'V', Label = 'L' };
enum class GlobalKindCode : char { None = ' ', Function = 'F', Var = 'V' };

// ---------------------------------------------------------------------
// Predefined rows named by their use (initables makes them).  The shape
// rows have their names in analysis/typeshape/shapes.h.
//
// VariableTable rows 0..17.
inline constexpr int ElidedIndexVar = 0;     // the variable an elided index refers to
inline constexpr int OpenScalarVar = 1;      // an integer scalar whose value is open
inline constexpr int QuadOutputVar = 2;      // "[]": stores into 2 and 3 print the value
inline constexpr int QuoteQuadOutputVar = 3; // "[)"
inline constexpr int FirstScratchVar = 4;    // 4 + TypeCode: the scratch buffers
inline constexpr int FirstScalarTempVar = 8; // 8..17 typed scalar temporaries

// Variables 4 to 7: the scratch buffers, one per element type.
inline bool is_scratch_buffer(int v) { return v >= FirstScratchVar && v < FirstScalarTempVar; }
inline constexpr int FirstProgramVar = 18;
// Variables 8 to 17: the typed scalar temporaries.
inline bool is_scalar_temp(int v) { return v >= FirstScalarTempVar && v < FirstProgramVar; }
// NumConstTable rows 0..20.
inline constexpr int FalseConst = 0;         // the boolean scalar 0
inline constexpr int TrueConst = 1;          // the boolean scalar 1
inline constexpr int EmptyConst = 2;         // the empty boolean vector
inline constexpr int MinusOneConst = 4;      // the integer scalar -1
inline constexpr int ZeroVectorConst = 5;    // the one-element boolean vector 0
inline constexpr int OneVectorConst = 6;     // the one-element integer vector 1
inline constexpr int ElidedIndexConst = 8;   // the value of ElidedIndexVar: an open integer vector
// 8..15 are placeholders: the value -1 ("not known") and an open shape;
// 9 is the open matrix, 15 the scalar.
inline constexpr int FirstPlaceholderConst = 8;
inline constexpr int OpenMatrixConst = 9;
inline constexpr int OpenScalarConst = 15;
inline constexpr int LastPlaceholderConst = 15;
inline constexpr int MinnConst = 16;
inline constexpr int MaxnConst = 17;
inline constexpr int BoolPairConst = 19;     // 0 1, boolean
inline constexpr int IntPairConst = 20;      // 0 1, integer
inline constexpr int PredefinedConstCount = 21;
// StrConstTable rows 0..5.
inline constexpr int EmptyStrConst = 2;      // the empty character vector
inline constexpr int PredefinedStrConstCount = 6;
// NodeTable rows 0..3.
inline constexpr int ZeroNode = 0;           // constant node of FalseConst: the literal 0
inline constexpr int OneNode = 1;            // constant node of TrueConst: the literal 1
inline constexpr int OpenScalarNode = 2;     // a scalar variable node whose value is open
inline constexpr int ElidedIndexNode = 3;    // the variable node of ElidedIndexVar
inline constexpr int FirstProgramNode = 4;

// ---------------------------------------------------------------------
// The table classes: each class's counter, its capacity and its columns,
// from their descriptions in columns.def.  The rows of the pair and triple
// columns:
using IntPair = std::array<int, 2>;
using IntTriple = std::array<int, 3>;
using CharTriple = std::array<char, 3>;

#define TABLE(letter, counter, first, capacity, initial, step) \
    inline int counter = first;                                \
    inline int capacity = 0;
#define COLUMN(letter, type, name, ...) inline type name;
#include "tables/columns.def"
#undef COLUMN
#undef TABLE

inline int NodeHighMark = 0;  // NodeCount when data flow has made its link nodes

// Whether node n is a 'V' node naming a VariableTable row.
inline bool names_variable(int n) { return NodeKind[n] == NodeKindCode::Var && NodeLink[n] >= 0; }

// ---------------------------------------------------------------------
// Value pools.  The real tops hold the index of the last entry in use.
inline std::vector<double> NCVTAIL;
inline double NcvtailTop = 1.0;
inline int NcvtailCapacity = 0;
inline std::vector<char> CharPool;
inline double CharPoolTop = -1.0;
inline int CharPoolCapacity = 0;
inline std::vector<int> OPool;
inline double OPoolTop = -1.0;
inline int OPoolCapacity = 0;
inline std::vector<int> IntPool;
inline int IntPoolTop = 0;  // slots in use
inline int IntPoolCapacity = 0;
// Bit pools, appended to directly; the count is the number of bits in use.
inline BitVector BoolPool;
inline int BoolPoolUsed = 0;  // (BoolPoolTop)
inline BitVector NodeGraphPool;
inline int NodeGraphPoolTop = 0;
inline BitVector ReachBitPool;
inline int ReachBitPoolTop = 0;

// The code-line matrix: 72-column blank-padded rows of generated C.  Only
// the emitters of codegen/emit.h write it and hand its rows out.
inline constexpr int CodeLineWidth = 72;
inline constexpr int CodeLineStep = 10240;
inline std::vector<char> CodeLines;
inline int CodeLineCount = 0;
inline int CodeLineCapacity = 0;

// Working lists that later phases find created, empty.
inline std::vector<int> ScanDepth{0};
inline std::vector<int> FunctionNameIndex;
inline std::vector<int> DeclaredVars;
inline std::vector<int> ConsFlowList;
inline std::vector<int> PostUpdateList;
inline std::vector<int> PostNodeList;
inline std::vector<int> CopyNeededVars;
inline std::vector<int> SaveCopyVars;
inline std::vector<int> MultiCallArgNodes;
inline std::vector<int> PutNodes;  // every node made by pUT, in order
inline std::vector<int> ShapeVaryingVars;  // (VariableRankVars) variables whose shape varies; may repeat
inline std::vector<int> BoolReqList;
inline std::vector<int> IntReqList;
inline std::vector<int> AssignedVarList;
inline std::string LoopLenText;
// Type propagation's bookkeeping across functions: which have been
// propagated, how many propagations ran.
inline BitVector FnPropagated;
inline int PropagationCount = 0;
inline int FmtPrecision = 10;
inline int FuseScalars = 0;
// LineRoot of the last index list ';' that the evaluator answered; constant
// propagation reads and writes it too.
inline int SemicolonCount = 0;
// The rest of the ';' group that constant propagation closes and extends
// around the evaluator's index folds.
inline std::vector<int> SemicolonList1;
inline std::vector<int> SemicolonList2;
inline std::vector<int> SemicolonList3;
inline int SemicolonRef = 0;

// ---------------------------------------------------------------------
// Creates every table with its initial contents and predefined rows.
void initables();

// One new row of the class named by the letter (one of "AGFVCHSNEBUPLT");
// the row number, or for P the next negative ParmTable number.
int iNCX(char letter);
// k entries of a pool: 'W' CharPool, 'O' OPool, any other NCVTAIL.
int iNCX0(double k, char letter);
// k IntPool slots, k UseDefTable rows; the first of them.
int iNCX1(int k);
// Reserves IntPool slots (NCVTAIL entries) for the values and stores them
// there; the first of them.
int put_ints(const std::vector<int>& values);
int put_reals(const std::vector<double>& values);
int iNCX2(int k);
// k new NodeTable (OpTable) rows, ascending.
std::vector<int> iNCX3(int k);
std::vector<int> iNCX4(int k);
// Creates the code-line matrix (blank, CodeLineCount 0), as code
// generation does before its first line.  Its rows are taken and written
// by the emitters alone (codegen/emit.h).
void create_code_lines();

// The distinct elements of x in the order of their first occurrence.
std::vector<int> REDU(const std::vector<int>& x);
// Whether x is an element of v.
inline bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// floor(x + QDCT): a real used as a count or a row number (saturated at
// the ends of the int range).
int real_to_int(double x);

// a = b within the comparison tolerance: a == b, or both finite and
// |a - b| <= 1e-13 x max(|a|, |b|).  An infinite difference less the
// infinite bound of an infinity is a NaN, so an infinity equals only itself.
inline bool tolerant_equal(double a, double b)
{
    return a == b || std::fabs(a - b) - 1e-13 * std::max(std::fabs(a), std::fabs(b)) <= 0;
}

}  // namespace kav
