// COMPILE, the compiler's main sequence.
//
// Called once by the start-up with the compile command (LPARM's characters,
// RPARM's integers).  It creates the tables, takes the command apart,
// checks it, and runs the phases in their fixed order, one step function
// each, numbered as the steps of the sequence.  The two checks of the
// command end it early (CompileEnd::CommandRejected: no C file, exit
// status 99); every other failure stops the run inside the phase that
// finds it.  compile_steps runs the sequence only as far as a given step,
// so that tests start a phase from the state the steps before it leave.
#pragma once

#include <string_view>
#include <vector>

namespace kav {

enum class CompileEnd { Done, CommandRejected };

// The steps after the command's checks, by their number in the sequence.
enum class CompileStep : int {
    ScanProgram = 8,
    FixFunctionOrder = 9,
    IndexFunctionNames = 10,
    AnnounceDataflow = 11,
    AnalyseDataflow = 12,
    KeepDeclaredVars = 13,
    MarkDataflowNodes = 14,
    ClearAnalysisMarks = 15,
    PropagateConstants = 16,
    ResetPropagationCount = 17,
    ReportNcvtail1 = 18,
    PropagateMain = 19,
    ClearPostUpdates = 20,
    ReportNcvtail2 = 21,
    AnalyseFunctions = 22,
    PropagateShapeConstants = 23,
    KeepAnalysisVars = 24,
    ReportFrontEnd = 25,
    GenerateCode = 26,
    Last = GenerateCode,
};

CompileEnd COMPILE(std::string_view lparm, const std::vector<int>& rparm);

// Steps 1 to 7 (the command), then the steps up to `last`.
CompileEnd compile_steps(std::string_view lparm, const std::vector<int>& rparm, CompileStep last);

// The steps, in their order.
void create_tables();                                   // 1
void take_index_origin(const std::vector<int>& rparm);  // 2: stops on an empty RPARM
void split_lparm(std::string_view lparm);               // 3
void read_type_spec();                                  // 4
void set_handover_marks();                              // 5
bool valence_consistent();                              // 6: false after its two lines
bool main_name_acceptable();                            // 7: false after its two lines
void scan_program();                                    // 8
void fix_function_order();                              // 9
void index_function_names();                            // 10
void announce_dataflow();                               // 11
void analyse_dataflow();                                // 12
void keep_declared_vars();                              // 13
void mark_dataflow_nodes();                             // 14
void clear_analysis_marks();                            // 15
void propagate_constants();                             // 16
void reset_propagation_count();                         // 17
void report_ncvtail1();                                 // 18
void propagate_main();                                  // 19
void clear_post_updates();                              // 20
void report_ncvtail2();                                 // 21
void analyse_functions();                               // 22: the type-shape loop
void propagate_shape_constants();                       // 23
void keep_analysis_vars();                              // 24
void report_front_end();                                // 25: the two FRONT END lines
void generate_code();                                   // 26: the back end

}  // namespace kav
