// Requirement back-push and change propagation: what of it the joins and
// the shape rules already need.  VARERR reports where a type-shape
// requirement was found, naming variables; ShapeCheckVar is the variable
// whose shapes the parameter-rank check of a call is about to join, named
// by the joins' warnings.
//
// The shape rules push requirements through RequirementPush: SBACKPUSH
// gives a node a required shape, TBACKPUSH a required type, SHAPECHANGE
// hands a variable's new shape to the change propagation.  The pushes are
// reached through requirements(), so that tests can put a recording
// stand-in in their place (RequirementPushScope).
#pragma once

#include <vector>

namespace kav {

inline int ShapeCheckVar = 0;

// The five-line report " *** In fn ...", naming the variables `vars`.
void VARERR(const std::vector<int>& vars);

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

// The pushes in use.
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
