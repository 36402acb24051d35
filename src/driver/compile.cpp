#include "driver/compile.h"

#include <cstdio>

#include "analysis/flow/dataflow.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/params.h"
#include "driver/activation.h"
#include "driver/command.h"
#include "frontend/parse.h"
#include "frontend/names.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

void print_line(const char* text)
{
    std::printf("%s\n", text);
}

}  // namespace

CompileEnd COMPILE(std::string_view lparm, const std::vector<int>& rparm)
{
    initables();

    // Index origin and parameter shapes.
    if (rparm.empty()) {
        print_line("RPARM is empty.");
        stop_run(ExitCompile);
    }
    IndexOrigin = rparm[0];
    MainParmShapes.assign(rparm.begin() + 1, rparm.end());

    // Main function name and type specification.
    size_t blank = lparm.find(' ');
    MainFnName.assign(lparm.substr(0, blank));
    MainTypeSpec.clear();
    if (blank != std::string_view::npos)
        for (char c : lparm.substr(blank + 1))
            if (c != ' ')
                MainTypeSpec.push_back(c);

    QTYPES(MainTypeSpec);
    UndefinedMark = {-1};
    ChkcallsResult = 0;

    // Valence: the specification and the shapes are both given or both not.
    if (MainTypeSpec.empty() != MainParmShapes.empty()) {
        print_line("** MAIN FN VALENCE INCONSISTENCY DUE TO PARAMETER TYPE-SHAPE SPECIF.**");
        print_line("** PLEASE READ USERS MANUAL TO SEE COMPILATION COMMAND. **");
        return CompileEnd::CommandRejected;
    }
    // The name becomes the C file's name and identifiers: at most 8
    // characters, no underline.
    if (MainFnName.find('_') != std::string::npos || MainFnName.size() > 8) {
        print_line("** Main function name must be 8 characters long or less, and not  **");
        print_line("** contain any underline characters or delta Please change name. **");
        return CompileEnd::CommandRejected;
    }

    // Scanning: the main function is function 0, and every function it
    // calls is scanned at its first reference.
    eNTER('F', MainFnName);
    SCAN_END();
    FunctionNameIndex.clear();
    for (int r = 0; r <= GlobalNameCount; ++r)
        if (GlobalKind[r] == GlobalKindCode::Function)
            FunctionNameIndex.push_back(r);

    print_line("start dataflow analysis");
    {
        ActivationSave keep(Flow);
        Flow.FlowFnIndex = 0;
        std::vector<int> args = InputAssignList;
        args.push_back(ElidedIndexNode);
        args.push_back(-1);
        DATAFLOW(args);
    }
    // The variables that get storage: the declared ones and those that
    // constant flow listed, if they are not global.
    std::vector<int> declared = DeclaredVars;
    declared.insert(declared.end(), ConsFlowList.begin(), ConsFlowList.end());
    DeclaredVars.clear();
    for (int v : REDU(declared))
        if (VarScopeDepth[v] != 0)
            DeclaredVars.push_back(v);
    NodeHighMark = NodeCount;
    for (int f = 0; f <= LSTFX; ++f)
        FnToAnalyse.set(f, false);
    FnPropagated = BitVector(LSTFX + 1);
    AssignedVarList.clear();
    IntReqList.clear();
    BoolReqList.clear();

    // Constant propagation comes with its own phase; the globals that
    // nothing initializes are typed general.
    PRETYPE();
    PropagationCount = 0;
    std::printf("the length of #NCVTAIL1 is %d\n", NcvtailCapacity);
    NodeHighMark = 0;
    FnLoopIndex = 0;
    PropagationFnIndex = 0;
    // Type propagation of the main function begins with its parameters.
    TPROPAGATE(0);
    return CompileEnd::Done;
}

}  // namespace kav
