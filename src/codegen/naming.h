// Operand descriptors and operand naming: what the generators know of an
// operand at compile time, and the C texts by which they address it.
//
// CONVERT turns a three-value operand reference (constant, variable, type)
// into a five-field OperandInfo.  SETNAMES, called before a generator
// writes the loop of a node, names the node's target and then, as its
// request code says, its left and right operand: it leaves the C texts of
// the generator interface in Naming and appends the pointer lines that
// bind typed element pointers to array descriptors (storage formats 2 and
// 3).  Inside a fused stream of scalar operations the element pointers of
// one stream are numbered so that every operand of the one loop has its
// own pointer; only the pointers of ElementPointers, which every generated
// file declares, are ever named, and a stream that would need another one
// stops the run.
//
// Reads the node, operation, variable, constant and shape tables,
// FuseScalars and LoopLenText (tables/store.h).  Leaves the texts and
// counters of Naming and Stream, lines in CodeLines and, through GETTARG,
// possibly a typed temporary or a new variable.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

// An operand reference as the callers hold it; every field is read as an
// integer by floor(x + 1e-13).
struct OperandRef {
    double ConstNumber = -1;  // constant row (numeric, or character for type 3); < 0 none
    double VarNumber = -1;    // 4..7 scratch buffers, 8..17 typed temporaries, 18.. others
    double ElemType = -1;     // TypeCode
};

// The descriptor of one operand; -1 where nothing is known, a negative
// Rank or Count is open at compile time.
struct OperandInfo {
    int Type = -1;        // TypeCode, as the reference gives it
    int Rank = -1;
    int IsConstant = -1;  // 1 constant, 0 variable
    int Number = -1;      // the constant or variable number
    int Count = -1;       // element count
};

// The descriptor of ref: a scratch buffer's rank and count as the naming
// state n holds them (the global one for the first form).  Changes nothing.
OperandInfo CONVERT(const OperandRef& ref);
struct NamingState;
OperandInfo CONVERT(const NamingState& n, const OperandRef& ref);

// ---- the element pointers of generated files --------------------------
// Every pointer that SETNAMES may name, with the element type whose digit
// it carries: p<t> the result, lo<t> the left and ro<t> the right operand,
// further digits the number within a fused stream.  Booleans and integers
// are int *, reals double *, characters char *; the file head declares
// each of them.
struct ElementPointer {
    std::string_view name;
    int type;  // TypeCode
};
inline constexpr std::array<ElementPointer, 39> ElementPointers = {{
    {"p0", 0},   {"p1", 1},   {"lo0", 0},  {"lo1", 1},  {"ro0", 0},  {"ro1", 1},  {"p10", 1},  {"p11", 1},
    {"p12", 1},  {"lo10", 1}, {"lo11", 1}, {"lo12", 1}, {"lo13", 1}, {"ro10", 1}, {"ro11", 1}, {"ro12", 1},
    {"ro13", 1}, {"p2", 2},   {"lo2", 2},  {"ro2", 2},  {"p20", 2},  {"p21", 2},  {"p22", 2},  {"lo20", 2},
    {"lo21", 2}, {"lo22", 2}, {"lo23", 2}, {"lo24", 2}, {"lo25", 2}, {"ro20", 2}, {"ro21", 2}, {"ro22", 2},
    {"ro23", 2}, {"ro24", 2}, {"ro25", 2}, {"p3", 3},   {"lo3", 3},  {"ro3", 3},  {"ro30", 3},
}};
bool pointer_declared(std::string_view name);

enum class PointerSide { Result, Left, Right };  // p, lo, ro
// The name the next pointer of this side and type would take in the
// current fused stream (Stream's counters); for the stream former, which
// ends a stream before a side and type run out of declared pointers.
std::string next_stream_pointer(PointerSide side, int type);
bool further_pointer_exists(PointerSide side, int type);

// ---- the naming state --------------------------------------------------
// The generator interface of the node being compiled.  The expression-list
// generator sets the node, its target and operands and the flags; SETNAMES
// sets the texts; the generators read the texts and may overwrite them.
// One live instance; a nested expression list keeps the caller's with
// ActivationSave.
struct NamingState {
    // The node and its target.
    int TARG = 0;                     // 0 none yet, 4..7 scratch buffer of type TARG - 4, 8.. a variable
    std::vector<int> ExprNodes;       // the node(s) compiled; the first decides
    std::vector<int> ExprLeftNodes;   // (LeftOpNodes) OpLeft of their entries
    OperandInfo LeftOpInfo, RightOpInfo, ThirdOpInfo;
    int LeftOpTypes = -1, RightOpTypes = -1;
    int TargetTypes = -1;

    // Flags.  The statement ones are reset by start_statement_naming.
    int KeepResultNames = 0;  // (KeepTargetNames) leave the target texts as they are
    int StreamBreak = 0;      // (FirstInList) the node does not take its stream's pending element
    int LeftPending = 0;      // the node's left operand is a pending text too
    int CompressOperands = 0; // (LeftLenFromLoop, StmtCompressFlag, FusedCompare) set by the
                              // compress generator while it has its operands named
    std::vector<int> PendingCompare{0};  // [0] (CompressFusion): the comparison's boolean
                                         // result is not named as a target

    // BufferState: per scratch buffer, indexed by TypeCode.
    std::array<double, 4> REGRNK{};           // rank of the value held
    std::array<double, 4> BufferLen{};        // its element count, negative when open
    std::array<double, 4> PriorBufferRank{};  // (TargetBufferRank, SavedBufferRank) REGRNK
                                              // before the node, when its right operand is a buffer
    int PriorBufferRankNode = -1;             // the node whose naming set PriorBufferRank

    // The target texts.
    bool TargetIsScalar = false;
    double TargetRank = 0.0;
    std::string ResultName;       // name of the target or of its element pointer
    std::string ResultStoreText;  // ResultName then " = " or "[v1] = "
    std::string ResultPtrName;    // " p<t><n>": the last numbered result pointer

    // The operand texts, one set per side.
    int LRANK = -1, RRANK = -1;
    int LeftLen = -1, RightLen = -1;
    std::string LeftLenText, RightLenText;      // C text of the element count
    std::string LeftArrayText, RightArrayText;  // base text: pointer, array, or whole value
    std::string LeftPtrName, RightPtrName;      // the declared object: v<N>, c<K> or h<K>
    std::string LeftElemText, RightElemText;    // C text of the current element
    bool LeftIsChar = false, RightIsChar = false;

    // An operand that the result overwrites, copied before its generator
    // names it: naming that side then reads the copy.  Set by the copy,
    // taken by the namer, dropped at the end of each operation.  Named
    // is the namer's: a copy of a side named in this operation moves the
    // side's pointer itself, and leaves that to the namer otherwise.
    struct CopiedOperand {
        bool Pending = false;
        bool Descriptor = false;    // the namer moves the side's pointer to the copy
        bool KeptBlockOnly = false;  // the copy exists only when the target kept its block
        std::string Copy;           // the C pointer to the copy
        bool Named = false;         // SETNAMES has named the side in this operation
        std::string CountText;      // a buffer's open count, kept apart from its slot; else empty
    };
    std::array<CopiedOperand, 2> CopiedOperands;  // [0] right, [1] left

    // The last heap reservation of a variable's block: the node in hand
    // then and the variable.  new_v tells at run time only whether that
    // reservation took a new block, so a copy of the variable in the same
    // node may depend on it; any other copy must not.  Set by INCHEAPP,
    // dropped at the end of each operation.
    struct Reservation {
        int Node = -1;
        int Var = -1;
    };
    Reservation LastReservation;
};
inline NamingState Naming;

// The node of the operation in hand, -1 when none.
inline int node_in_hand(const NamingState& n) { return n.ExprNodes.empty() ? -1 : n.ExprNodes.front(); }
inline int node_in_hand() { return node_in_hand(Naming); }

// The numbered pointers of one fused stream and the stream's embedded
// assignments; the stream former resets the counters at the start of each
// fused stream and builds the two lists.
struct StreamNaming {
    std::array<int, 4> ResultPtrNumber{-1, -1, -1, -1};  // per TypeCode, the last opened; -1 none
    std::array<int, 4> LeftPtrNumber{-1, -1, -1, -1};    // per TypeCode, the next suffix; -1 none
    std::array<int, 4> RightPtrNumber{-1, -1, -1, -1};
    std::vector<int> StoredStreamNodes;   // (StreamStoredNodes) the node just before each
                                          // embedded assignment that computes the value it
                                          // stores, which the loop stores
    std::vector<int> StoredOperandNodes;  // (StreamResumeNodes) the parent of each whose right
                                          // operand is the assigned value
    std::vector<int> StoredLeftNodes;     // the parent of each whose left operand is the assigned
                                          // value; its right operand is the stream's pending one
    // The descriptors that the stream's loop stores into, with the result
    // pointer and element type of each, in the order their blocks were
    // reserved (each for the count r0 held at its turn).
    struct DescriptorStore {
        std::string Target;
        std::string Pointer;
        int Type;
    };
    std::vector<DescriptorStore> DescriptorStores;
};
inline StreamNaming Stream;

// Inside a fused stream: `node` reads back, as its operand on `side`, a
// value that an inner assignment of the stream stores in the loop.  It
// reads it through that assignment's result pointer, unwidened: the loop
// writes the value at every element.
bool reads_stored_value(int node, PointerSide side);

// Per function (the function-segment generator): the first and the last
// node of each fusable stream.
inline std::vector<int> StreamHeadNodes;
inline std::vector<int> StreamTailNodes;
// Per run (the declarations): the progression constants that the file
// head declares as arrays c<k>; every other progression is named by its
// progression text.
inline std::vector<int> MaterializedProgressions;  // (DeclaredConstTables)

// The array of an operand for a routine that reads its elements: a
// progression constant that has only its element text gets its table
// c<k>, which the file then declares; any other operand keeps `array`.
std::string operand_array(const OperandInfo& info, const std::string& array);

// Per statement, before its expression list: no pending comparison, no
// compress, no stored operands.
void start_statement_naming();
// At the start of each fused stream: no numbered pointer opened yet.
void start_stream_naming();

// An operand node known to hold one element: a scalar, a one-element
// vector or the 1 x 1 matrix.  Its own shape decides, not the node's
// result: a membership of one element searches every element of its
// right operand, an index-of of one element every element of its left.
// SETNAMES reads such an operand at its first element.
bool one_element_shape(int s);

// Names, in the naming state n of the operation in hand, the target of
// the node and, by the request code, its operands:
//   0 target, left, right    1 target, LeftElemText one blank, right
//   2 target only            3 target, left        4 target, right
// L = 0 emits the pointer line of a descriptor target; any other value
// only names it (the generator binds the pointer itself).  A variable of
// storage format 4 (or an unknown one) stops with "VSTOFMT=4".
void SETNAMES(NamingState& n, int L, int R);

}  // namespace kav
