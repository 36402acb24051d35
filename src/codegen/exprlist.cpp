// TREELIST: the entry of an expression list and its step loop.
#include "codegen/exprlist.h"

#include <string>

#include "codegen/exprwalk.h"
#include "codegen/naming.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

// ExprNodes must not be empty here; set_current_node replaces the whole list with one node, so
// front() is valid after it.
int current_node() { return Naming.ExprNodes.front(); }
void set_current_node(int n) { Naming.ExprNodes = {n}; }
int left_node() { return Naming.ExprLeftNodes.empty() ? -1 : Naming.ExprLeftNodes.front(); }

// Test this before following NodeLink into the Op tables: for an Apply node the link is an
// operation index, but for a variable leaf it is the variable's number.
bool is_apply(int n) { return NodeKind[n] == NodeKindCode::Apply; }
bool is_quad_output(int v) { return v == QuadOutputVar || v == QuoteQuadOutputVar; }

// The size test comes before the lookup, so a number beyond the table answers false instead of
// reading past VarValue.
bool known_everywhere(int v)
{
    return v >= FirstProgramVar && v < static_cast<int>(VarValue.size()) && VarValue[v] != -1;
}

// Takes an operation index, as NodeLink gives it for an Apply node, not the node itself.
bool primitive_assignment(int e) { return OpClass[e] == OpClassCode::Primitive && OpCode[e] == Prim::Assign; }

int known_operation_value(int n)
{
    const int k = NodeValue[n];
    // A placeholder row counts as no known value, except on a character node, where the row number
    // is returned as it stands.
    if (k >= FirstPlaceholderConst && k <= LastPlaceholderConst && NodeType[n] != TypeChar)
        return -1;
    return k;
}

// A constant row of 0 or more wins over the variable; -1 there means the value lies in the
// variable, as buffer_of reads it.
std::vector<double> operand_reference(int constant, int var, int type)
{
    return {static_cast<double>(constant), static_cast<double>(var), static_cast<double>(type)};
}

int held_value_type(int constant, int var, int value_type)
{
    // A boolean value held in an integer program variable yields TypeInt, while constants, made
    // temporaries and variables below FirstProgramVar keep value_type.
    return constant < 0 && var >= FirstProgramVar && !made_temp(var) ? VarType[var] : value_type;
}

void walk_seam(std::string_view routine)
{
    ERROR("TREELIST: " + std::string(routine) + " not yet implemented");
}

ListWalk::ListWalk(int top, int first) : L(top)
{
    // The reset overwrites shared state in place, so nested_list holds a ListActivationSave around
    // its call of TREELIST.
    e = ExprListSaved{};
    u = ExprListUnsaved{};
    NamingState& n = Naming;
    n.TARG = 0;
    n.ExprNodes = {first};
    n.ExprLeftNodes.clear();
    n.LeftOpInfo = n.RightOpInfo = n.ThirdOpInfo = OperandInfo{};
    n.LeftOpTypes = n.RightOpTypes = n.TargetTypes = -1;
    // A -1 marks a scratch buffer with no recorded rank or count.
    n.REGRNK.fill(-1);
    n.BufferLen.fill(-1);
    n.LeftArrayText.clear();
    n.RightArrayText.clear();
    n.RightLenText.clear();
    n.RightElemText.clear();
    // The list's first node takes no pending value of a stream that an
    // enclosing list has open.
    n.StreamBreak = 1;
    // A list nested inside a fused stream names its pointers in the same
    // loop as the stream: numbering them afresh would bind one pointer to
    // two operands of that loop.
    if (FuseScalars == 0) {
        Stream.LeftPtrNumber.fill(-1);
        Stream.RightPtrNumber.fill(-1);
        Stream.ResultPtrNumber.fill(-1);
    }
}

std::vector<double> ListWalk::run(WalkStep from)
{
    // Each step names its successor, so a step must return Done, directly or through later steps,
    // for the loop to end.
    for (WalkStep s = from; s != WalkStep::Done;)
        s = step(s);
    return e.ListResult;
}

WalkStep ListWalk::step(WalkStep s)
{
    switch (s) {
    case WalkStep::Classify: return classify();
    case WalkStep::KnownValue: return known_value();
    case WalkStep::Climb: return climb();
    case WalkStep::Finished: return finished();
    case WalkStep::Operation: return analyse_operation();
    case WalkStep::MonadicSetup: return monadic_setup();
    case WalkStep::DyadicEntry: return dyadic_entry();
    case WalkStep::IndexList: return index_list();
    case WalkStep::OperandPrep: return operand_prep();
    case WalkStep::StoreRightOperand: return store_right_operand();
    case WalkStep::StoreRightOpRef: return store_right_op_ref();
    case WalkStep::QuadOutput: return quad_output();
    case WalkStep::EmptyResult: return empty_result();
    case WalkStep::MonadicDispatch: return monadic_dispatch();
    case WalkStep::Transpose: return transpose();
    case WalkStep::ShapeFamily: return shape_family();
    case WalkStep::DyadicDispatch: return dyadic_dispatch();
    // Reached from DyadicDispatch for scalar functions; it continues at BufferStore when a
    // comparison or logical result was built in a scratch buffer instead of its target.
    case WalkStep::DyadicScalar: return dyadic_scalar();
    case WalkStep::ScalarFunction: return scalar_function();
    case WalkStep::BufferStore: return buffer_store();
    case WalkStep::IndexedValue: return indexed_value();
    case WalkStep::LeftOperand: return left_operand();
    case WalkStep::IndexedAssignment: return indexed_assignment();
    // Returns to Operation for each part until the current node is L, then goes to ListBuilt.
    case WalkStep::IndexPart: return index_part();
    case WalkStep::DefinedCall: return defined_call();
    case WalkStep::EndOfOperation: return end_of_operation();
    case WalkStep::AfterStore: return after_store();
    case WalkStep::HandOver: return hand_over();
    case WalkStep::EndOfList: return end_of_list();
    case WalkStep::ListBuilt: return list_built();
    case WalkStep::Done: break;
    }
    return WalkStep::Done;
}

std::vector<double> TREELIST(const std::vector<int>& top, const std::vector<int>& first)
{
    // Only the first element of each vector is read, so neither may be empty.
    ListWalk walk(top.front(), first.front());
    return walk.run();
}

}  // namespace kav
