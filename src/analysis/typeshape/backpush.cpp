#include "analysis/typeshape/backpush.h"

#include <cstdio>
#include <string>

#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

std::string up_to_blank(const std::string& s) { return s.substr(0, s.find(' ')); }

// The pushes of the analysis: the routines of this module.
class AnalysisPushes final : public RequirementPush {
public:
    int SBACKPUSH(int node, int shape) override { return kav::SBACKPUSH(node, shape); }
    int TBACKPUSH(int node, int type) override { return kav::TBACKPUSH(node, type); }
    void SHAPECHANGE(int var, int shape, int node) override { kav::SHAPECHANGE(var, shape, node); }
};

AnalysisPushes Analysis;
RequirementPush* Current = &Analysis;

}  // namespace

void VARERR(const std::vector<int>& vars)
{
    std::string names;
    for (int v : vars)
        names.append(VarCName[v].begin(), VarCName[v].end());
    const int change_line = ReportChangeLine == -1 ? ReportWalkedLine : ReportChangeLine;
    std::printf(" *** In fn ");
    print_line80(up_to_blank(CurrentFnName));
    print_line80(" at line " + std::to_string(ReportWalkedLine));
    std::printf(" variable ");
    print_line80(up_to_blank(names));
    print_line80(" (excluding comments, * or in");
    print_line80("another line but due to a var. type-shape change in line " + std::to_string(change_line) + ")");
}

RequirementPush& requirements()
{
    return *Current;
}

RequirementPushScope::RequirementPushScope(RequirementPush& stand_in) : saved_(Current)
{
    Current = &stand_in;
}

RequirementPushScope::~RequirementPushScope()
{
    Current = saved_;
}

}  // namespace kav
