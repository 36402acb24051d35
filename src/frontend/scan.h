// Function scanning and the function order.
//
// Entering a function (eNTER, kind 'F') scans it at once: SCaN fetches its
// text from the workspace store, preprocesses it, parses its header and
// statements, completes its statement flow graph and files the per-line and
// per-node tables in the pools, where later phases find them through the
// FunctionTable's start and count columns.  The statement parser enters
// every function it meets for the first time, so scans nest and the whole
// call graph is scanned depth first from the main function.  SCAN_END then
// fixes FunctionOrder.
//
// The items of one scan live in a ScanState; the scan of a callee runs on
// the live state `Scan` while the caller's is kept aside (ActivationSave).
#pragma once

#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "tables/bits.h"

namespace kav {

// A function's text, one row per line, all rows of one width.
using TextMatrix = std::vector<std::string>;

struct ScanState {
    std::string FnNameArg;            // the name being scanned
    TextMatrix FnText;                // rewritten in place by the preprocessor
    int ScanFnIndex = -1;             // its FunctionTable row
    int ScanLocalBase = -1;           // LSTNX when the scan started
    int LineCount = 0;                // rows of FnText
    int LabelCount = 0;
    TreeBlock Tree;                   // the per-line and per-node tables it files
    int ScanStmtCount = 0;            // flow nodes N: exit, entry, blocks
    BitMatrix StmtFlowMatrix;         // N x N, [from;to]
    BitMatrix DfstTree;               // N x N tree edges of the depth-first walk
    std::vector<int> CallSiteNodes;   // the 'F' node of every call, in text order
    // Working items of the preprocessor and the execute rewriting.
    int TextWidth = 0;
    std::vector<bool> LabelRowMask;
    std::vector<std::string> LabelNameList;  // the function's name, then each label, 16 wide
    int LabelIndex = 0;
};

inline ScanState Scan;

// The order in which the later phases take the functions.
inline std::vector<int> FunctionOrder;

// Scans the function of that name (the name as written).
void SCaN(const std::string& name);

// Fixes FunctionOrder from the call graph and cuts CallGraph to F x F.
void SCAN_END();

// The function order of a call graph (one row and column per function):
// the functions on or above a recursive cycle in depth-first order, then
// the others level by level from the top, those that call nothing last.
std::vector<int> function_order(const BitMatrix& calls);

}  // namespace kav
