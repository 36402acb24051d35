// Shape rules of the structural primitives.
//
// The statement walkers give every application node a shape number.  For
// a structural primitive one rule of this module computes it from the
// walker's current-application context (Tw): the result node, its code, its
// operation entry, its operand nodes and their shape numbers.  A rule reads
// the context and the tables, may add constants, shape rows, NCVTAIL slots
// and synthesized application nodes (cINT, cINT0, vINT), may push
// requirements onto its operands (backpush.h), and returns one shape number
// or a list of them (-1: no shape could be found).  Compile-time conflicts
// stop the run through ERRMSG; notices that let the compilation go on are
// printed as lines.
//
// Reads: the shape, node, operation, constant tables and NCVTAIL, through
// read_shape (shapes.h) for every shape row, never for a negative shape
// number.  Leaves: new rows that stay for the run.  A length that is open
// stays open (-2); nodes are made only for lengths that refer to real
// program nodes (n >= 4), and no later phase computes a node-reference
// length, so a rule never depends on one being evaluated.
#pragma once

#include <vector>

namespace kav {

// The current-application context.  TwLeftNode is OpLeft (-1 when
// monadic), TwRightNode OpRight (the only operand of a monadic
// application); TwLeftShape and TwRightShape their shape numbers, which a
// rule may overwrite.  TwTypeChanged is set when a type push retypes
// nodes; RuleShapeResult holds a rule's answer for the walker.  ShapeWork
// is the walkers' and rules' work space: the catenate rule leaves the two
// operand ranks there.
struct ShapeWalkContext {
    int TwResultNode = -1;
    int TwPrimitive = -1;
    int TwBaseCode = -1;     // the code of the function: TwPrimitive mod 100 (100 stays 100)
    int TwOperatorKind = 0;  // floor(TwPrimitive / 100): 0 plain, 1..5, above 5 inner
    int TwOpEntry = -1;
    int TwLeftNode = -1;
    int TwRightNode = -1;
    int TwLeftShape = -1;
    int TwRightShape = -1;
    int TwTypeChanged = 0;
    std::vector<int> RuleShapeResult;
    std::vector<double> ShapeWork;
};
inline ShapeWalkContext Tw;

// Sets the whole context for the primitive application `node`.
void set_walk_context(int node);

// ---- choosing the rule ---------------------------------------------------

enum class ShapeRuleKind {
    Reshape,           // rESHAPE                     (F, 29)
    TakeDrop,          // tAKEDROP                    (F, 3 and 4)
    CompressExpand,    // cOMPREXP(code)              (F, the other codes)
    Ravel,             // rAVEL                       (V, 30)
    WalkerVector,      // a vector result the walker sets (V, the others)
    LeftShape,         // the result is TwLeftShape   (L)
    FunctionText,      // "GENERAL !. NOT IMPLEMENTED" (Z)
    Catenate,          // cATENATE(axis code)         (G, 31 and 66..71)
    Laminate,          // lAMINATE(position)          (G, 82..88)
    MonadicTranspose,  // mTRANSPOSE                  (G, 36)
    DyadicTranspose,   // dTRANSPOSE                  (G, 37)
    OuterProduct,      // oUTERPROD                   (O, and outer products)
    InnerProduct,      // iNNERPROD                   (I, and inner products)
    WalkerFormat,      // handled by the walker       (Y)
    Domino,            // dOMINO(flag)                (D)
    WalkerScalar,      // a scalar result, TREEWALK's (S)
    RightShape,        // the result is TwRightShape  (R, and scans)
    Reduction,         // rEDUCTION                   (reductions)
};

// Which walker asks: SHAPEWALK has no S case (S codes take the default R).
enum class ShapeWalker { Treewalk, Shapewalk };

struct ShapeRuleChoice {
    ShapeRuleKind kind;
    int argument = 0;  // the axis code, position, PrimCode or flag the rule takes
    bool left_check = false;  // the F-family check comes first
};

// The rule for the OpCode `code` (a PrimCode or a DerivedCode).
ShapeRuleChoice choose_shape_rule(int code, ShapeWalker walker);

// ---- synthesized constants and nodes ------------------------------------

// A numeric constant holding exactly these integer values (n >= 1): for
// one value the first scalar constant equal to it (type and shape not
// compared), else a new row.
int cINT(const std::vector<double>& values);
// A constant of `count` values stored at consecutive NCVTAIL positions
// from positions[0] on.
int cINT0(const std::vector<int>& positions, double count);
// A new primitive application node: NodeShape `shape`, OpCode `code`,
// operands `left` (-1 none) and `right`.  Hung into no statement tree.
int vINT(int code, int shape, int left, int right);

// ---- what several rules share ---------------------------------------------

// The values of constant c: its first value, then the progression or the
// NCVTAIL slots from ConstStep on.  False when they are not where the row
// says (a stored run that leaves the pool).
bool constant_values(int c, std::vector<double>& values);
// Stops with the rank restriction when `rank` exceeds 7.
void check_rank_limit(int rank);

// ---- the rules -------------------------------------------------------------

int rESHAPE();                           // reshape
std::vector<int> tAKEDROP();             // take and drop
std::vector<int> cATENATE(int axis);     // catenate along an axis code 0..6
int rAVEL();                             // ravel
int mTRANSPOSE();                        // monadic transpose
std::vector<int> dTRANSPOSE();           // dyadic transpose
std::vector<int> oUTERPROD();            // outer product, encode
std::vector<int> iNNERPROD();            // inner product, decode
int rEDUCTION();                         // reductions
int lAMINATE(int position);              // laminate; the new axis 0..6
int cOMPREXP(int code);                  // compress and expand
int dOMINO(int monadic);                 // matrix inverse (1) and divide (0)
void ROTATECK(int amounts, int array);   // rotate amounts against the array
int ADJUST(int left, int right);         // 1: the result takes the left shape

}  // namespace kav
