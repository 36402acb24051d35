// The generator state that the code-segment generator resets: once per
// function segment, and once per source line before its code.
//
// The expression builder, the result storage and the primitive generators
// read and change these fields while they emit a statement; FCODEGEN gives
// each segment and each line a clean start (start_segment_state,
// start_statement_state), so that nothing of one statement or function
// leaks into the next.  The state that other modules own (the naming and
// stream texts of codegen/naming.h, the temporaries of codegen/temps.h)
// is reset through their own start functions from here.
#pragma once

#include <string>
#include <vector>

namespace kav {

// Per function segment.
struct SegmentState {
    // The text of a fused stream's loop body, pending until its tail.
    std::vector<int> StreamBodyLineLengths;
    std::string StreamBodyText = " ";
    std::string StreamLoopLenText = " ";
    int StreamBodyPending = 0;
    std::vector<int> IndexGenList;  // state of the bracket-indexing generator
    int GenStoreFlag = 0;           // set by the result store, read by GENM
    std::vector<int> PackedIndexList;
    std::vector<int> StreamStateList;
    // The fusable streams left for the expression builder.
    int GenStreamCount = 0;
    int StreamHeadCount = 0;               // = GenStreamCount
    std::vector<int> StreamAssignNodes;    // second nodes of the two-node assignment streams taken out
    std::vector<int> StreamStartNodes;     // their first nodes
    std::vector<int> InnerAssignValueNodes;
    int BufferDimsInCad = 0;               // scratch-buffer lengths are in cad
    int GenFunction = 0;                   // the function whose segment this is
    std::string GenFnCName;                // the function's C name text (GNAMZ)
    int KeptCountDepth = 0;                // count registers kc[] the nested left lists used

    // The segment's variable lists.
    std::vector<int> ValueParams;       // parameters of format 0 or 1, left first
    std::vector<int> DescriptorParams;  // parameters of format 2 or more, left first
    std::vector<int> SaveCopies;        // the function's copy variables, in SaveCopyVars order
    int ResultVar = -1;
    int RightParamVar = -1;
    int LocalsEnd = 0;                  // the row after the local declarations
    // Per source line: 1 when the walk gives it a label.
    std::vector<char> LineLabelled;
};
inline SegmentState Segment;

// Per source line.
struct StatementState {
    std::vector<int> StmtCompressCounts{0};
    std::vector<int> StmtStreamList;
    std::vector<int> StmtCompressList;
    double StmtBranchValue = -1.0;
    double StmtUpdateValue = -1.0;
    int StmtShapeCheckNode = -1;
    std::vector<int> StmtShapeIntList{-1};
    std::vector<double> StmtShapeRealList{-1.0};
    std::vector<int> StmtListFlag{0};
    std::vector<int> AfterAssignNodes;
    std::string PendingCompareText;  // (FusedComparisonText)
};
inline StatementState Statement;

// A new segment of function fn: the segment state (GenFunction fn), the
// stream pointers and the stored stream nodes, the temporaries of fn.
void start_segment_state(int fn);
// A new source line: the statement state, FuseScalars, the naming flags
// of a statement (the compress and comparison fusion, the stream's resume
// nodes) and the typed temporaries.
void start_statement_state();

}  // namespace kav
