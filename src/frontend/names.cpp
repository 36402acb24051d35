/*
 * Cuts names out of the source text, enters them in the local and global tables and looks them up.
 * A row holds the first eight characters as its key and points to a second row for the rest of a
 * longer name. Lookup tries locals, then globals, and enters a name it does not find, so a mere
 * query can add rows. Entering a function also scans it at once, so a lookup during one scan can
 * start another.
 */
#include "frontend/names.h"

#include "base/activation.h"
#include "base/workspace.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

void check_length(std::string_view name)
{
    if (name.size() > NameSignificance)
        ERRMSG("NAME LONGER THAN 16 CHARACTERS: " + std::string(name));
}

// Characters 9 to 16 of a long name, in a new NameTextTable row.
int long_part_row(std::string_view name)
{
    int t = iNCX('T');
    NameText[t] = make_name8(name.substr(8));
    return t;
}

// Whether a row whose 8-character name equals the key holds this name.
bool long_part_matches(int text_row, std::string_view name)
{
    if (text_row == -1)
        return name.size() <= 8;
    return name.size() > 8 && NameText[text_row] == make_name8(name.substr(8));
}

}  // namespace

// Adds a new row without checking for an existing one and returns the row, not the variable. Kinds
// V and L go to the local table, G makes a global variable, and any other kind a function.
int eNTER(char kind, std::string_view name)
{
    check_length(name);
    const Name8 key = make_name8(name);
    if (kind == 'V' || kind == 'L') {
        int a = iNCX('A');
        LocalNames[a] = key;
        if (name.size() > 8)
            LocalNameText[a] = long_part_row(name);
        if (kind == 'L') {
            LocalKind[a] = LocalKindCode::Label;
            LocalVar[a] = Scan.LabelIndex;
            return a;
        }
        LocalKind[a] = LocalKindCode::Var;
        int v = iNCX('V');
        LocalVar[a] = v;
        VarScopeDepth[v] = ScanDepth[0];
        VarCName[v] = key;
        return a;
    }
    int r = iNCX('G');
    GlobalNames[r] = key;
    if (name.size() > 8)
        GlobalNameText[r] = long_part_row(name);
    if (kind == 'G') {
        GlobalKind[r] = GlobalKindCode::Var;
        int v = iNCX('V');
        GlobalObject[r] = v;
        VarScopeDepth[v] = 0;
        VarCName[v] = key;
        return r;
    }
    GlobalKind[r] = GlobalKindCode::Function;
    GlobalObject[r] = iNCX('F');
    {
        // The row is complete before the scan starts, so a function that names itself is found by
        // gET and not scanned again. Scan is saved because the caller may be in the middle of
        // scanning another function.
        ActivationSave keep(Scan);
        SCaN(std::string(name));
    }
    return r;
}

std::pair<NameKind, int> gET(std::string_view name)
{
    check_length(name);
    const Name8 key = make_name8(name);
    // The innermost local first; labels only of the function being scanned.
    for (int r = LSTNX; r >= 0; --r) {
        if (!same_name(LocalNames[r], key) || !long_part_matches(LocalNameText[r], name))
            continue;
        if (LocalKind[r] == LocalKindCode::Var)
            return {NameKind::Variable, LocalVar[r]};
        // A label from an outer function is passed over and the search continues with the rows
        // below it.
        if (LocalKind[r] == LocalKindCode::Label && r > Scan.ScanLocalBase)
            return {NameKind::Label, LocalVar[r]};
    }
    // Among matching global rows the earliest wins.
    for (int r = 0; r <= GlobalNameCount; ++r) {
        if (!same_name(GlobalNames[r], key) || !long_part_matches(GlobalNameText[r], name))
            continue;
        if (GlobalKind[r] == GlobalKindCode::Function)
            return {NameKind::Function, GlobalObject[r]};
        return {NameKind::Variable, GlobalObject[r]};
    }
    std::array<int, 3> shape;
    // An unknown name becomes a function if query_len reports a length of 0 or more, otherwise a
    // global variable.
    if (query_len(name, shape) >= 0) {
        int r = eNTER('F', name);
        return {NameKind::Function, GlobalObject[r]};
    }
    int r = eNTER('G', name);
    return {NameKind::Variable, GlobalObject[r]};
}

std::string nAME(std::string_view classes, std::string_view text, int& pos)
{
    int end = pos;
    while (end < static_cast<int>(classes.size()) && std::string_view("ABNM").find(classes[end]) != std::string_view::npos)
        ++end;
    // Trailing underscores are given back to the text: "AB_" yields AB and leaves pos on the
    // underscore. One blank directly after the name is skipped.
    int k = end;
    while (k > pos && text[k - 1] == '_')
        --k;
    std::string name(text.substr(pos, k - pos));
    pos = k;
    if (pos < static_cast<int>(text.size()) && text[pos] == ' ')
        ++pos;
    return name;
}

// Makes one node per entry, repeats included, and also records each in the shared PutNodes.
std::vector<int> pUT(const std::vector<int>& vars)
{
    std::vector<int> nodes;
    nodes.reserve(vars.size());
    for (int v : vars) {
        int n = iNCX('N');
        NodeKind[n] = NodeKindCode::Var;
        NodeLink[n] = v;
        nodes.push_back(n);
        PutNodes.push_back(n);
    }
    return nodes;
}

// Appends to a linked list whose first and last cells are in CallListEnds[k]. The count includes
// the new item, so a value below 2 starts the list afresh. call_sites walks to -1, so a new cell's
// link must already be -1.
void ADDCALLSTS(int k, int count, int item)
{
    int c = iNCX('L');
    if (count < 2) {
        CallListEnds[k] = {c, c};
    } else {
        CallCells[CallListEnds[k][1]][1] = c;
        CallListEnds[k][1] = c;
    }
    CallCells[c][0] = item;
}

std::vector<int> call_sites(int k)
{
    std::vector<int> items;
    for (int c = CallListEnds[k][0]; c != -1; c = CallCells[c][1])
        items.push_back(CallCells[c][0]);
    return items;
}

}  // namespace kav
