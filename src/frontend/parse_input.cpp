/*
 * Reads the first body lines of a main function, which name the items of its nested parameters.
 * VCASSIGN moves the shared parse cursor P over those rows, matches each one to the left or right
 * parameter and collects its variables; then it marks them as assigned once and makes their nodes.
 * Scan.FnText must already be preprocessed, because blank rows are known by their end mark.
 * P.CurLineNo is left on the row after the last assignment.
 */
#include "frontend/parse_input.h"

#include <vector>

#include "base/command.h"
#include "frontend/names.h"
#include "frontend/parse_core.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

using namespace parser;

void VCASSIGN()
{
    MainInputNames.clear();
    MainInputVars.clear();
    MainInputTypes.clear();
    MainInputShapes.clear();
    InputAssignList.clear();
    // The lists are global, so they are emptied above even when no parameter is nested.
    if (!LeftParmNested && !RightParmNested)
        return;
    const char* no_match = "Vector assignment does not match input parameter name.";
    if ((LeftParmNested && FnLeftParam[0] == -1) || (RightParmNested && FnRightParam[0] == -1))
        ERRMSG(no_match);
    const char* form = "Assignment in form (A B C)<-INPUT expected.";
    const char* item_name = "Name in assignment like (A B C)<-INPUT expected.";
    const char* variable = "Variable name in assignment expected.";
    bool need_left = LeftParmNested, need_right = RightParmNested;
    P.CurLineNo = 0;
    while (need_left || need_right) {
        do {
            // Row 0 is the header, so the search begins at row 1; a row whose end mark is in
            // column 0 is blank and is passed over.
            ++P.CurLineNo;
            if (P.CurLineNo >= Scan.LineCount)
                ERRMSG("Empty text for main fn.");
        } while (Scan.FnText[P.CurLineNo][0] == EndMark);
        set_line(P.CurLineNo);
        if (at(0) != '(')
            ERRMSG(form);
        P.ScanPos = 1;
        if (cls(1) != 'A')
            ERRMSG(item_name);
        std::vector<int> items;
        while (true) {
            // nAME moves ScanPos past the name, so the tests below look at what follows it.
            auto [kind, v] = gET(nAME(P.CurLineClasses, P.CurLineText, P.ScanPos));
            if (kind != NameKind::Variable)
                ERRMSG(variable);
            items.push_back(v);
            skip_blanks();
            if (cls(P.ScanPos) == 'A') {
                if (at(P.ScanPos - 1) != ' ')
                    ERRMSG(item_name);
                continue;
            }
            ++P.ScanPos;  // whatever ends the list
            skip_blanks();
            break;
        }
        if (at(P.ScanPos) != '<' || at(P.ScanPos + 1) != '-')
            ERRMSG(form);
        P.ScanPos += 2;
        skip_blanks();
        if (cls(P.ScanPos) != 'A')
            ERRMSG(form);
        auto [kind, parm] = gET(nAME(P.CurLineClasses, P.CurLineText, P.ScanPos));
        if (kind != NameKind::Variable)
            ERRMSG(variable);
        // The lines may come in either order. A second line for a parameter already served matches
        // neither case and ends in the error.
        if (need_left && MainInputNames.empty() && parm == NodeLink[FnLeftParam[0]]) {
            MainInputNames = items;
            need_left = false;
        } else if (need_right && MainInputVars.empty() && parm == NodeLink[FnRightParam[0]]) {
            MainInputVars = items;
            need_right = false;
        } else {
            ERRMSG(no_match);
        }
        for (int v : items)
            VarScopeDepth[v] = 0;
    }
    ++P.CurLineNo;
    if (LeftParmNested) {
        for (int v : MainInputNames)
            VSINASM[v] = AssignedOnce;
        MainInputTypes = pUT(MainInputNames);
        InputAssignList = MainInputTypes;
    }
    if (RightParmNested) {
        for (int v : MainInputVars)
            VSINASM[v] = AssignedOnce;
        MainInputShapes = pUT(MainInputVars);
        InputAssignList.insert(InputAssignList.end(), MainInputShapes.begin(), MainInputShapes.end());
    }
    // The flags add as 0 or 1: with both parameters nested, the header and two assignments make 3,
    // so a fourth row is required.
    if (Scan.LineCount <= 1 + LeftParmNested + RightParmNested)
        ERRMSG("Empty text for main fn.");
}

}  // namespace kav
