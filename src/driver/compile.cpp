#include "driver/compile.h"

#include <cstdio>
#include <utility>

#include "analysis/constants/cpropagate.h"
#include "analysis/flow/dataflow.h"
#include "analysis/typeshape/callcheck.h"
#include "analysis/typeshape/callprep.h"
#include "analysis/typeshape/params.h"
#include "analysis/typeshape/propagate.h"
#include "analysis/typeshape/tanalysis.h"
#include "base/command.h"
#include "codegen/driver.h"
#include "frontend/names.h"
#include "frontend/parse.h"
#include "frontend/scan.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

void print_line(const char* text)
{
    std::printf("%s\n", text);
}

// The steps after the command's checks, in their order.
constexpr std::pair<CompileStep, void (*)()> ProgramSteps[] = {
    {CompileStep::ScanProgram, scan_program},
    {CompileStep::FixFunctionOrder, fix_function_order},
    {CompileStep::IndexFunctionNames, index_function_names},
    {CompileStep::AnnounceDataflow, announce_dataflow},
    {CompileStep::AnalyseDataflow, analyse_dataflow},
    {CompileStep::KeepDeclaredVars, keep_declared_vars},
    {CompileStep::MarkDataflowNodes, mark_dataflow_nodes},
    {CompileStep::ClearAnalysisMarks, clear_analysis_marks},
    {CompileStep::PropagateConstants, propagate_constants},
    {CompileStep::ResetPropagationCount, reset_propagation_count},
    {CompileStep::ReportNcvtail1, report_ncvtail1},
    {CompileStep::PropagateMain, propagate_main},
    {CompileStep::ClearPostUpdates, clear_post_updates},
    {CompileStep::ReportNcvtail2, report_ncvtail2},
    {CompileStep::AnalyseFunctions, analyse_functions},
    {CompileStep::PropagateShapeConstants, propagate_shape_constants},
    {CompileStep::KeepAnalysisVars, keep_analysis_vars},
    {CompileStep::ReportFrontEnd, report_front_end},
    {CompileStep::GenerateCode, generate_code},
};

// The clock reading (ms) at the start of the sequence, for the front
// end's time line.
int FrontEndStartMs = 0;

}  // namespace

// 1. Every table with its initial contents.
void create_tables()
{
    initables();
}

// 2. The index origin and the parameter shapes.
void take_index_origin(const std::vector<int>& rparm)
{
    if (rparm.empty()) {
        print_line("RPARM is empty.");
        stop_run(ExitCompile);
    }
    IndexOrigin = rparm[0];
    MainParmShapes.assign(rparm.begin() + 1, rparm.end());
}

// 3. The main function's name and its type specification.
void split_lparm(std::string_view lparm)
{
    size_t blank = lparm.find(' ');
    MainFnName.assign(lparm.substr(0, blank));
    MainTypeSpec.clear();
    if (blank != std::string_view::npos)
        for (char c : lparm.substr(blank + 1))
            if (c != ' ')
                MainTypeSpec.push_back(c);
}

// 4.
void read_type_spec()
{
    QTYPES(MainTypeSpec);
}

// 5.
void set_handover_marks()
{
    UndefinedMark = {-1};
    ChkcallsResult = 0;
}

// 6. The specification and the shapes are both given or both not.
bool valence_consistent()
{
    if (MainTypeSpec.empty() == MainParmShapes.empty())
        return true;
    print_line("** MAIN FN VALENCE INCONSISTENCY DUE TO PARAMETER TYPE-SHAPE SPECIF.**");
    print_line("** PLEASE READ USERS MANUAL TO SEE COMPILATION COMMAND. **");
    return false;
}

// 7. The name becomes the C file's name and identifiers: at most 8
// characters, no underline.
bool main_name_acceptable()
{
    if (MainFnName.find('_') == std::string::npos && MainFnName.size() <= 8)
        return true;
    print_line("** Main function name must be 8 characters long or less, and not  **");
    print_line("** contain any underline characters or delta Please change name. **");
    return false;
}

// 8. The main function is function 0, and every function it calls is
// scanned at its first reference.
void scan_program()
{
    eNTER('F', MainFnName);
}

// 9.
void fix_function_order()
{
    SCAN_END();
}

// 10. Per function number, its row of the global-name table.
void index_function_names()
{
    FunctionNameIndex.clear();
    for (int r = 0; r <= GlobalNameCount; ++r)
        if (GlobalKind[r] == GlobalKindCode::Function)
            FunctionNameIndex.push_back(r);
}

// 11.
void announce_dataflow()
{
    print_line("start dataflow analysis");
}

// 12. Data flow of the main function, which reaches every called one.
void analyse_dataflow()
{
    std::vector<int> args = InputAssignList;
    args.push_back(ElidedIndexNode);
    args.push_back(-1);
    DATAFLOW(0, args);
}

// 13. The variables that get storage: the declared ones and those that
// constant flow listed, if they are not global.
void keep_declared_vars()
{
    std::vector<int> declared = DeclaredVars;
    declared.insert(declared.end(), ConsFlowList.begin(), ConsFlowList.end());
    DeclaredVars.clear();
    for (int v : REDU(declared))
        if (VarScopeDepth[v] != 0)
            DeclaredVars.push_back(v);
}

// 14.
void mark_dataflow_nodes()
{
    NodeHighMark = NodeCount;
}

// 15. No function analysed or propagated yet, no requirement listed.
void clear_analysis_marks()
{
    for (int f = 0; f <= LSTFX; ++f)
        FnToAnalyse.set(f, false);
    FnPropagated = BitVector(LSTFX + 1);
    AssignedVarList.clear();
    IntReqList.clear();
    BoolReqList.clear();
}

// 16. The constants of single-assignment variables reach every
// reference; then the globals that nothing initializes are typed general.
void propagate_constants()
{
    CPROPAGATE(0);
    PRETYPE();
}

// 17.
void reset_propagation_count()
{
    PropagationCount = 0;
}

// 18.
void report_ncvtail1()
{
    std::printf("the length of #NCVTAIL1 is %d\n", NcvtailCapacity);
}

// 19. Type propagation of the main function begins with its parameters.
void propagate_main()
{
    NodeHighMark = 0;
    TPROPAGATE(0, 0);
}

// 20. The ravels recorded for code generation are those of the analysis
// loop only.
void clear_post_updates()
{
    PostUpdateList.clear();
}

// 21.
void report_ncvtail2()
{
    std::printf("the length of #NCVTAIL2 is %d\n", NcvtailCapacity);
}

// 22. The type-shape loop: every function in FunctionOrder is analysed
// once; before each function after the first, its call sites are checked
// against its parameters, and it is propagated again when they differ.
// A niladic function has no parameters to check.
void analyse_functions()
{
    for (int i = 0;;) {
        TANALYSIS(FunctionOrder[i]);
        if (++i > LSTFX)
            return;
        const int f = FunctionOrder[i];
        if (FnValence[f] == 0 || CHKCALLS(f))
            continue;
        TPROPAGATE(1, f);
    }
}

// 23. The constants that the shapes now determine are propagated, and
// the functions they change are analysed again.
void propagate_shape_constants()
{
    CPROPAGATE(1);
}

// 24. Each function's analysis variables, as code generation declares
// them: their own columns, so that the constant-flow columns keep their
// meaning.
void keep_analysis_vars()
{
    for (int f = 0; f <= LSTFX; ++f) {
        FnAnalysisVarStart[f] = FnAnalysisValueA[f];
        FnAnalysisVarCount[f] = FnAnalysisValueB[f];
    }
}

// 25. The time since the sequence began, in seconds.
void report_front_end()
{
    print_line("********************  FRONT END PHASE COMPLETED  ********************");
    std::printf("  FRONT-END COMPILATION TIME WAS %.3f SECONDS\n", (apl_sec() - FrontEndStartMs) / 1000.0);
}

// 26. The C file named after the main function.
void generate_code()
{
    CODEGEN(MainFnName);
}

CompileEnd compile_steps(std::string_view lparm, const std::vector<int>& rparm, CompileStep last)
{
    FrontEndStartMs = apl_sec();
    create_tables();
    take_index_origin(rparm);
    split_lparm(lparm);
    read_type_spec();
    set_handover_marks();
    if (!valence_consistent() || !main_name_acceptable())
        return CompileEnd::CommandRejected;
    for (const auto& [step, run] : ProgramSteps)
        if (step <= last)
            run();
    return CompileEnd::Done;
}

CompileEnd COMPILE(std::string_view lparm, const std::vector<int>& rparm)
{
    return compile_steps(lparm, rparm, CompileStep::Last);
}

}  // namespace kav
