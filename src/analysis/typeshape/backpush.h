// Requirement back-push and change propagation.
//
// When a primitive needs an operand of a certain shape or type, SBACKPUSH
// and TBACKPUSH push the requirement down the operand's expression to the
// variables and constants that feed it.  When a variable thereby (or by an
// assignment, or by constant folding) takes another shape or type,
// SHAPECHANGE and TYPECHANGE make every place that took the old one
// follow: its uses, the calls of a function whose result it is, the
// expressions above them (re-walked upward by SHAPEWALK and TYPEWALK,
// rewalks.h) and the parameters of the functions they are passed to
// (TPROPAGATE, propagate.h).  The use-site copies (COPYV, GLBCOPY,
// COPYLS2N), the shape comparisons (COMPARE, CHECKV0), the parameter rank
// check (SREQCHECK), the requirement lists (CHKBILIST, ADD1LIST,
// CHECKTYP), the node shape replacement (REPLACe) and the reports (VARERR,
// the main-parameter type report) complete the subsystem.  A requirement
// that cannot hold stops the run through ERRMSG.
//
// Reads and writes the node, variable, operation, shape and parameter
// tables; keeps no state between calls beyond the shared values below.
// Every routine that re-enters another keeps its own working lists per
// activation.  The sources are backpush.cpp and requirements/*.cpp.
#pragma once

#include <vector>

namespace kav {

// ---- shared values ---------------------------------------------------------

// The variable whose shapes the joins are about to join, named by their
// warnings (JoinWarnVar).
inline int ShapeCheckVar = 0;
// 0 before and during the type-shape analysis loop, 1 in the second
// constant propagation pass: only pass 0 drops known constants on a change.
inline int PropagationPass = 0;
// Set to 1 by the type back-push when it lowers a variable's type; the
// statement walk clears it per statement.
inline int VarTypeLowered = 0;
// The node of the shape change in progress, -1 when none: the shape
// re-walk ends its climbs there (ShapeWalkStopNode).
inline int ShapeChangeNode = -1;
// The shape re-walk's working values that COPYLS2N reads as they stand:
// the node it stands at, the node it ends at, the variable it hands on.
inline int WalkCurrentNode = -1;
inline int WalkStopNode = -1;
inline int WalkChangeVar = -1;
// Constant propagation pass 1: variables whose new shape the re-walk found
// incompatible, and their defining functions, for a renewed analysis.
inline std::vector<int> ChangedShapeVars;
inline std::vector<int> ReanalyseFnList;
// The lines VARERR names: the statement row being walked (line 2) and the
// row at which the outermost change propagation in progress began (line 5,
// -1 when none is in progress: line 2's value is printed).  Outside any
// walk both print 0.
inline int ReportWalkedLine = 0;
inline int ReportChangeLine = -1;

// ---- reports -----------------------------------------------------------------

// The five-line report " *** In fn ...", naming the variables `vars`.
void VARERR(const std::vector<int>& vars);
// The main-function parameter type report: stops the run when one of `vars`
// is a main parameter or a nested input item that would take type `type`.
void MAINPARMCHECK(const std::vector<int>& vars, int type);

// ---- shapes --------------------------------------------------------------------

// Node `node` must take shape `shape`: 1 when it does (or already did); 0 on
// a contradiction, which changes nothing and leaves the report to the
// caller; impossible requirements that the push itself reports stop the run.
int SBACKPUSH(int node, int shape);
// Every node, variable and shape row of symbolic shape `old_shape` takes
// `new_shape`.
void REPLACe(int new_shape, int old_shape);
// One bit per pair: 1 when a[i] and b[i] describe the same shape (by content).
std::vector<int> COMPARE(const std::vector<int>& a, const std::vector<int>& b);
// Whether the shapes agree in rank with variable `var`'s shape: one bit per
// shape, or the single 0.
std::vector<int> CHECKV0(const std::vector<int>& shapes, int var);
// Variable `var` takes shape `shape`, given by the evaluation of `node`.
void SHAPECHANGE(int var, int shape, int node);
// The parameter of function `fn` on `side` (0 right, 1 left) against the
// argument node: 1 when the parameter node's shape changed.
int SREQCHECK(int node, int fn, int side);
// Whether a call checks the argument against that parameter: the
// parameter has a rank letter (rank 0, 1 or 2 when first given), or a
// fixed rank above 2, which no letter names but whose lengths the
// function's code fixes just the same.
bool CHECKS_PARAMETER(int fn, int side);
// SREQCHECK, or for a parameter of fixed rank above 2 the join with an
// argument of that rank or a scalar (passed with lengths 1); another
// rank stops the run.  1 when the parameter node's shape changed.
int PARAMETER_CHECK(int node, int fn, int side);

// ---- use-site copies -----------------------------------------------------------

// The use node takes its variable's shape, type and constant; 1 when the
// variable's shape is known.
int COPYV(int node);
// The use node takes the join of the definitions of use-def row `row`.
void GLBCOPY(int node, int row);
// Sets WalkChangeVar from the application the shape re-walk stands at.
void COPYLS2N();

// ---- types -----------------------------------------------------------------------

// Records that `node` is required to be boolean (type 0) or integer (1).
void CHKBILIST(int node, int type);
// Records the variable assigned the value of application `node` directly.
void ADD1LIST(int node);
// The type `type` when `node` may take it; a conflict stops the run.
int CHECKTYP(int node, int type);
// Node `node` must be of at most type `type`: 1 on every return.
int TBACKPUSH(int node, int type);
// Node `node` (of the variables `vars`, or a parameter node when `vars` is
// empty) has taken type `type`.
void TYPECHANGE(const std::vector<int>& vars, int type, int node);

// ---- the pushes the shape rules call ---------------------------------------
// The shape rules reach SBACKPUSH, TBACKPUSH and SHAPECHANGE through this
// interface, so that their tests can put a recording stand-in in place.
class RequirementPush {
public:
    virtual ~RequirementPush() = default;
    // Pushes shape `shape` onto `node`; the first flag of the result (1 on
    // every return; a requirement that cannot hold stops the run).
    virtual int SBACKPUSH(int node, int shape) = 0;
    // Pushes type `type` onto `node`; 1 on every return.
    virtual int TBACKPUSH(int node, int type) = 0;
    // Variable `var` takes shape `shape`, given by the evaluation of `node`.
    virtual void SHAPECHANGE(int var, int shape, int node) = 0;
};

// The pushes in use: the analysis's own (the routines above), unless a
// scope has put a stand-in in their place.
RequirementPush& requirements();

// Puts `stand_in` in place of the pushes for the life of the scope.
class RequirementPushScope {
public:
    explicit RequirementPushScope(RequirementPush& stand_in);
    ~RequirementPushScope();
    RequirementPushScope(const RequirementPushScope&) = delete;
    RequirementPushScope& operator=(const RequirementPushScope&) = delete;

private:
    RequirementPush* saved_;
};

}  // namespace kav
