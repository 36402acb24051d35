// Constant propagation: carries the constant of every single-assignment
// variable (VSINASM 1) to all its references, in every function, and
// evaluates the definitions that thereby become computable.  It runs twice
// per compilation: pass 0 after the data-flow phase, pass 1 after the
// type-shape loop.
//
// Built so far: the set-up of a call and the start of a cycle (the lists
// every phase of the call works on, the reset of constants that only a
// single-assignment variable may carry, the seeding of the references of
// newly valued variables), the upward walk, the evaluation cycle, the
// binding of a constant passed through an assignment, the valued
// definitions after a pass-1 walk, and SAVEVPROC, the saved copies of
// variables that pass 1 makes for code generation.
//
// Reads VSINASM, VarCopyA and VarValue of constant flow, the node columns
// and CopyNeededVars of the type-shape analysis; writes VarValue, VarType,
// VarShape and the type, shape and value of the seeded nodes; leaves the
// saved copies in SaveCopyVars and DeclaredVars for code generation.
#pragma once

#include <array>
#include <vector>

namespace kav {

// The work lists of one propagation call.  Each call owns its own, so a
// nested type propagation never sees or changes them.
struct CPropState {
    int Pass = 0;                       // the call's own copy of its argument; cleared at each cycle start
    bool FirstCycle = false;            // the walk was started from the pass-1 prologue
    std::vector<int> AllNodes;          // 0 .. NodeCount
    std::vector<int> VarRefNodes;       // the 'V' nodes among them, ascending
    std::vector<int> AllVariables;      // 0 .. LSTVX at entry
    std::vector<int> UnvaluedVars;      // VSINASM 1 and no constant at entry
    std::vector<int> ValuedVarList;     // the work list of valued variables
    std::vector<int> NewlyValuedVars;   // ValuedVarList without its 0s
    std::vector<int> NewlyValuedDefs;   // VarCopyA of each of them
    std::vector<int> SeedNodes;         // the nodes the next walk starts from
    std::vector<int> SeedVars;          // NodeLink of each seed
    // The walk.
    std::vector<int> WalkList;          // visited in order; binding appends to it
    std::vector<int> ChangedNodes;      // pass 1: nodes whose value or shape changed
    std::array<int, 2> FoldPair{1, -1}; // [numeric flag, row] of the last fold or pass-through
    int FoldResult = -1;                // its row
    // The pass-1 prologue and the lists it leaves for the epilogue.
    std::vector<int> AppNodes;            // the 'F' nodes
    std::vector<int> EmptyAppNodes;       // applications given the empty vector
    std::vector<int> ShapeOfNodes;        // unvalued shape-of applications of a known first length
    std::vector<int> ShapeOfArgShapes;    // their arguments' shapes
    std::vector<int> ShapeOfRest;         // the vector ones that need a constant of their own
    std::vector<double> ShapeOfLengths;   // their lengths
    bool NoShapeOfNodes = true;
    std::vector<int> ReshapeOperandNodes; // unvalued operands of reshapes
    std::vector<int> ScalarOperandNodes;  // unvalued operands of scalar-like applications
};

// One propagation call: CPROPAGATE(0) after the data-flow phase,
// CPROPAGATE(1) after the type-shape loop.
void CPROPAGATE(int pass);

// Pass 1 after the entry steps: the saved copies, the prologue's seeds, the
// first walks, the valued definitions and then cycles as in pass 0; at its
// end the re-walks above folded operands and the re-analysis, which run
// also when there was nothing to walk.
void cp_pass1(CPropState& cp);

// Pass 0 after the entry steps: cycle start and walk, then evaluation
// cycles, each followed by the seeding of what it valued and a walk,
// until a cycle values nothing.  A walk with nothing to walk ends only
// that walk: the cycle after it still runs.
void cp_pass0(CPropState& cp);

// Whether v is assigned exactly once, so that its one constant may stand
// for it everywhere.  The output variables 0..3 never are: each
// assignment to the quad prints its value.
bool cp_single_assignment(int v);

// The entry steps of a call: the pass in cp.Pass and PropagationPass, the
// lists above, VarValue -1 for every variable not assigned exactly once,
// ValuedVarList = 0 then the valued single-assignment variables, the ';'
// group cleared, SeedNodes = 0.
void cp_entry(CPropState& cp, int pass);

// The start of a cycle: the newly valued variables take the type and shape
// of their assignment nodes, the call's pass copy becomes 0, and their
// references are selected and seeded.
void cp_cycle_start(CPropState& cp);

// The upward walk from SeedNodes: each known value climbs through its
// parents, passing through assignments (cp_bind) and re-folding parents
// that already hold a value; empty vectors and reshapes by a constant give
// their parents a value or a shape.  In pass 1 the nodes it changes go on
// ChangedNodes.  False when no seed hangs under a primitive application,
// so that there was nothing to walk.
bool cp_walk(CPropState& cp);

// The evaluation cycle (pass 0, and pass 1 after its first cycles): the
// unvalued single-assignment variables whose definition reads a valued
// variable are evaluated whole; those that give a constant take it and
// replace ValuedVarList, and SeedNodes becomes their references.  False
// when the cycles end: no candidate, or none evaluated.
bool cp_evaluation_cycle(CPropState& cp);

// The walk has passed FoldPair through the assignment node: a
// single-assignment target variable takes the constant, its references
// hold it, and those under an unvalued parent join WalkList.  In pass 1 a
// constant that differs from the analysed value, shape or type goes into
// the analysis through SHAPECHANGE and TYPECHANGE.
void cp_bind(CPropState& cp, int assignment);

// After a pass-1 walk: the single-assignment variables whose defining
// assignment now stores a value take it, and become ValuedVarList.  False
// when there are none, and the walks of the pass are over.
bool cp_valued_definitions(CPropState& cp);

// SeedNodes becomes the references of the members of ValuedVarList.
void cp_select_seeds(CPropState& cp);

// Each seed node takes the type, shape and value of its variable; the walk
// that follows starts outside the pass-1 prologue.
void cp_seed(CPropState& cp);

// The re-walks after the walks of pass 1: folded scalar and one-element
// operands of scalar-like applications, reshapes whose operand folded and
// whose known shape parts changed go on ChangedNodes, which the shape
// re-walk starts from; a folded exponent of 0 or more over a boolean or
// integer base has the types above it derived again.
void cp_rewalk_folded(CPropState& cp);

// The end of pass 1: each function of ReanalyseFnList (ReanalyseFns), a
// negative entry standing for the main function, once and in ascending
// order, is propagated again with its own parameters' types and shapes as
// the call arguments and analysed to a fixed point.
void cp_reanalyse();
// That order.
std::vector<int> cp_reanalysis_order(const std::vector<int>& fns);

// The first half of the pass-1 prologue: variables and applications of
// empty shape, and drops of at least as many elements as their vector
// has, become the empty vector (the variables' references and the
// variables start ChangedNodes and ValuedVarList); shape-of applications
// of vectors of length 0 and 1 take rows 5 and 6, and SeedNodes becomes
// every shape-of application of a vector.  Empties ReanalyseFnList.
void cp_seed_empty_vectors(CPropState& cp);

// The second half of the prologue: one integer constant per distinct
// length of the vectors left in ShapeOfRest, one per distinct argument
// shape of rank 2 or more with stored lengths (sharing those lengths);
// SeedNodes takes the empty applications and those of higher rank.  False
// when the walks of pass 1 are to be skipped.
bool cp_shape_of_constants(CPropState& cp);

// ---- what the phases share ----------------------------------------------

// 1 when node n's value is a NumConstTable row (NodeType at most real).
int cp_numeric_flag(int n);
// The shape and type of the constant of a [numeric flag, row] pair.
int cp_constant_shape(const std::array<int, 2>& pair);
int cp_constant_type(const std::array<int, 2>& pair);
// Node n takes the type and shape of the constant of the pair.
void cp_take_constant(int n, const std::array<int, 2>& pair);
// The scalar dyadic codes that give the empty vector when the right
// operand is empty and the left has at most one element (cp_small_shape).
bool cp_empty_dyadic_code(int code);
bool cp_small_shape(int shape);
// a = b within the comparison tolerance (tolerant_equal).
bool cp_tolerantly_equal(double a, double b);

// ---- saved copies ----------------------------------------------------------

// The saved copies: one new variable row per distinct member of
// CopyNeededVars (which becomes distinct), named v<row>, with the scope,
// type, shape, defining function and save reference of its source; the
// copies of declared variables are appended to DeclaredVars.
void SAVEVPROC();

}  // namespace kav
