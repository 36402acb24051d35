// The walk of one expression list: one activation of TREELIST.
//
// The walk is a loop over steps; each step works on the current node
// (Naming.ExprNodes) and the record, and names the step that follows.
// Five states carry the node loop: classification of a node reached from
// below, a known value, the constant climb, the operation (analysis and
// target selection, then the operation's set-up), and the finished node
// (the parent step).  An operation ends in the end-of-operation step,
// which either ends the list or makes the parent the current node with
// the value as its right operand.
//
// A left operand or an index that is itself an expression is compiled by
// a nested list: a fresh activation on the subtree, started at the bottom
// of its right spine, with the caller's saved fields kept around it and
// one bit pushed on IndexListStack.  Every list ends with QCOMB's
// hand-over of a pending fused value.
//
// The steps read and write the record through the walk's own references
// to it, bound when the walk is made.  The record is one live instance
// that a nested list's guard copies and puts back by value, so the
// references name the live fields at every step: the caller's again once
// a nested list is over.
//
// An operation with its target chosen goes to the generator of its code
// through the generator table (codegen/generators.h); a generator not
// built yet stops the run there, a dyadic code through ERROR with its
// spelling, a monadic one with the stop line.
#pragma once

#include <string_view>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/naming.h"

namespace kav {

// An operand reference as the stores take it: constant, variable, type.
inline std::vector<double> as_vector(const OperandRef& r) { return {r.ConstNumber, r.VarNumber, r.ElemType}; }

enum class WalkStep {
    Classify,           // a node reached from below: leaf, known value or operation
    KnownValue,         // an operation node whose value is known
    Climb,              // the constant climb through known parents
    Finished,           // the parent step of a finished operand
    Operation,          // operation analysis and target selection
    MonadicSetup,       // the set-up of an operation with its target chosen
    DyadicEntry,        // a dyadic operation or an assignment
    IndexList,          // a ';' node of an index list
    OperandPrep,        // both operands in hand
    StoreRightOperand,  // an assignment's value into TARG
    StoreRightOpRef,    // RightOpRef into TARG
    QuadOutput,         // an assignment to the quad prints its value
    EmptyResult,        // an operation whose result is the empty vector
    MonadicDispatch,    // the generator of a monadic primitive
    Transpose,          // a monadic transpose, absorbed by an inner product above it
    ShapeFamily,        // the shape of an array, or a length or the rank of it
    DyadicDispatch,     // the generator of a dyadic primitive
    DyadicScalar,       // a dyadic scalar function
    ScalarFunction,     // the element loop of a scalar function, or its fusion
    BufferStore,        // a value built in a scratch buffer goes to SavedTARG
    IndexedValue,       // A[I] or the first element as a value
    LeftOperand,        // a left operand that is an expression
    IndexedAssignment,  // A[I]<-value
    IndexPart,          // one part of a ';' list supplied
    DefinedCall,        // the call of a defined function
    EndOfOperation,
    AfterStore,         // the end of an operation past its purge
    HandOver,           // a value ready without code moves to the parent
    EndOfList,
    ListBuilt,          // the end of the list with ListResult already built
    Done,
};

// One activation: its entry sets the record; its private flags live here,
// beside its references to the record.
struct ListWalk {
    int L;                      // the root at which the walk stops
    int IsAssignNode = 0;       // the operation in hand is a primitive assignment
    int IndexListNode = 0;      // the operation in hand is a ';' node
    int IndexedTargetFlag = 0;  // the value goes to an indexed assignment
    int ParentStoreNeeded = 1;  // 0: the target is the parent assignment's variable
    int QuadTargetReplaced = 0; // rule Q replaced a quad target: print at the end
    int LeftOperandDone = 0;    // the node just finished is its parent's left operand
    int LeftIsIndexing = 0;     // the dyadic operation whose left leaf is taken is A[I]

    // The record the steps work on, bound once when the walk is made.
    ExprListSaved& e = Expr.Saved;      // the fields kept around a nested list
    ExprListUnsaved& u = Expr.Unsaved;  // the fields set at every entry
    int& targ = Naming.TARG;            // TARG: where the operation in hand puts its result

    // TREELIST's entry: the record at its entry values, ExprNodes = first.
    ListWalk(int top, int first);
    // Runs the steps from `from` to the end; ListResult.
    std::vector<double> run(WalkStep from = WalkStep::Classify);
    WalkStep step(WalkStep s);

    // ---- the node loop (exprwalk_climb.cpp) ----
    WalkStep classify();
    WalkStep variable_leaf(int n);
    WalkStep known_value();
    WalkStep climb();
    WalkStep finished();
    // ---- operations (exprwalk_target.cpp) ----
    WalkStep analyse_operation();
    void select_target();
    void apply_quad_rule();
    // ---- set-up and stores (exprwalk_ops.cpp) ----
    WalkStep monadic_setup();
    WalkStep dyadic_entry();
    WalkStep index_list();
    WalkStep operand_prep();
    WalkStep store_right_operand();
    WalkStep store_right_op_ref();
    // The right operand's fields as CONVERT takes them; and RightOpRef
    // and RightOpInfo set from them.
    OperandRef right_operand_ref() const;
    void describe_right_operand();
    WalkStep quad_output();
    WalkStep empty_result();
    void protect_right_operand();
    void check_target(bool dyadic);
    WalkStep scalar_function();
    WalkStep buffer_store();
    WalkStep indexed_value();
    // ---- the dispatch to the generators (exprdispatch*.cpp) ----
    WalkStep monadic_dispatch();
    WalkStep transpose();
    WalkStep shape_family();
    WalkStep dyadic_dispatch();
    WalkStep dyadic_scalar();
    // ---- the call of a defined function (calls.cpp) ----
    WalkStep defined_call();
    // ---- left operands, nested lists and indices (exprnested.cpp) ----
    WalkStep left_operand();
    WalkStep nested_left_list();
    WalkStep indexed_assignment();
    void hold_assigned_value();
    WalkStep index_part();
    // ---- the end of an operation and of the list (exprwalk_end.cpp) ----
    WalkStep end_of_operation();
    WalkStep after_store();
    WalkStep hand_over();
    WalkStep end_of_list();
    WalkStep list_built();
};

// ---- shared by the steps ----
// The node in hand and its left operand node.
int current_node();
void set_current_node(int n);
int left_node();
// Node n is a function application; variable v is one of the two quad
// output variables.
bool is_apply(int n);
bool is_quad_output(int v);
// Variable v is a program variable that holds one constant everywhere:
// it has no C variable, and the code names the constant wherever v is
// read, so nothing is stored into it.
bool known_everywhere(int v);
// Operation entry e is a primitive assignment.
bool primitive_assignment(int e);
// The known value of operation node n: NodeValue, taken as none (-1) when
// it is a placeholder row and n is not of character type.
int known_operation_value(int n);
// The operand reference (constant row, variable, type) as the store and
// the output take it.
std::vector<double> operand_reference(int constant, int var, int type);
// The element type in which a value of type `value_type` is read when it
// is the constant `constant` or lies in variable `var`: a program variable
// holds its elements in its own type, which the analysis joined over all
// its assignments, so an assigned value of a lower type lies there
// converted.  A temporary holds the value in the value's own type.
int held_value_type(int constant, int var, int value_type);
// The operands of the function at node n (the right one alone when
// monadic) whose boolean value lies in a variable of a wider type, as an
// embedded assignment (X<-B>1) into an integer X leaves it: every
// function but the arithmetic and relational scalar ones reads the value
// as the booleans its node gives, so such an operand is stored first, one
// element into a typed temporary, more packed into a boolean place, and
// named there.  `outer`: the places of an outer product, which are never
// its target.
void pack_wider_booleans(int n, bool dyadic, bool outer);
// A step that later work supplies: "TREELIST: <routine> not yet
// implemented" through ERROR.
[[noreturn]] void walk_seam(std::string_view routine);
// Compiles the assignments inside the subtree of node r whose value is
// dropped, and the parts of it whose value is not known (searchas.cpp).
void SEARCHAS(const std::vector<int>& r);
// The first node a list for the subtree of n compiles: the bottom of n's
// right spine, or the last operation on it that has no right operand.
int spine_start(int n);
// A nested list from `first` up to `top`, the caller's saved fields kept
// and `index_list` pushed on IndexListStack while it runs; its ListResult
// taken as integers, at least seven fields.
std::vector<int> nested_list(int top, int first, int index_list);
// The indexed assignment into variable a[0] of the value in the right
// operand fields, at the index of the third operand fields.
void GENINDEXA(const std::vector<int>& a);

}  // namespace kav
