// The function header: result, arguments and locals of a scanned function.
#include <array>
#include <cstdio>

#include "analysis/flow/function_store.h"
#include "base/command.h"
#include "frontend/names.h"
#include "frontend/parse.h"
#include "frontend/preproc.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// Cuts or pads to a fixed width, so two names compare equal when their significant characters do.
// The result is never empty, which lets an empty entry in header_names mean a part that was not
// given.
std::string first16(const std::string& name)
{
    std::string key = name.substr(0, NameSignificance);
    key.resize(NameSignificance, ' ');
    return key;
}

// Whether a row whose 8-character name equals the name's key holds it.
bool row_matches(int text_row, const std::string& name)
{
    // Row -1 marks a name without characters past the eighth. ABCDEFGH and ABCDEFGHI share one
    // key, and this test tells them apart.
    if (text_row == -1)
        return name.size() <= 8;
    return name.size() > 8 && NameText[text_row] == make_name8(name.substr(8));
}

int variable_node(int var)
{
    int n = iNCX('N');
    NodeKind[n] = NodeKindCode::Var;
    NodeLink[n] = var;
    return n;
}

}  // namespace

// Returns the variable that a name entered in the current header hides, or nothing. Local rows up
// to ScanLocalBase come before the globals, and the first matching row decides: if it is not a
// variable, the result is empty and the search does not go on.
std::vector<int> SHADOW(const std::string& name)
{
    const Name8 key = make_name8(name);
    if (Scan.ScanLocalBase != -1) {
        for (int r = 0; r <= Scan.ScanLocalBase; ++r) {
            if (LocalNames[r] != key || !row_matches(LocalNameText[r], name))
                continue;
            if (LocalKind[r] == LocalKindCode::Var)
                return {LocalVar[r]};
            return {};
        }
    }
    for (int r = 0; r <= GlobalNameCount; ++r) {
        if (GlobalNames[r] != key || !row_matches(GlobalNameText[r], name))
            continue;
        if (GlobalKind[r] == GlobalKindCode::Var)
            return {GlobalObject[r]};
        return {};
    }
    return {};
}

// header := [result "<-"] [left] name [right] { ";" local | ";" "[]" sysname }
void FNHEaD()
{
    const int f = Scan.ScanFnIndex;
    const std::string& h = Scan.FnText[0];
    const std::string k = classes_of(h);
    const std::string& fname = Scan.FnNameArg;
    int i = 0;
    std::array<std::string, 3> header_names;  // result, left, right
    std::vector<int> shadows;
    // Makes a new local variable for the name and notes the one it hides. SHADOW stops at
    // ScanLocalBase, so it does not take the new row for the hidden one as long as that row lies
    // above the base.
    auto enter = [&](const std::string& name) {
        int var = LocalVar[eNTER('V', name)];
        std::vector<int> s = SHADOW(name);
        shadows.insert(shadows.end(), s.begin(), s.end());
        return var;
    };
    // Positions past the end read as class X or as a blank, so the lookahead below needs no bounds
    // checks.
    auto cls = [&](int pos) { return pos < static_cast<int>(k.size()) ? k[pos] : 'X'; };
    auto chr = [&](int pos) { return pos < static_cast<int>(h.size()) ? h[pos] : ' '; };

    if (cls(i) != 'A')
        ERRMSG(ErrorMessages(1));
    std::string n1 = nAME(k, h, i);
    int base = 0;
    // A first name other than the function's is the result if "<-" follows, else the left
    // argument. In "Z<-A FN B" Z is the result, A the left and B the right argument, giving
    // valence 2; "FN B" skips this block and gives valence 1.
    if (n1 != fname) {
        int v1 = enter(n1);
        std::string left_name;
        int left_var = -1;
        if (chr(i) == '<' && chr(i + 1) == '-') {
            FnResultNode[f] = variable_node(v1);
            VarDefFn[v1] = f;
            header_names[0] = first16(n1);
            i += 2;
            if (cls(i) != 'A')
                ERRMSG(ErrorMessages(3));
            std::string n2 = nAME(k, h, i);
            if (n2 != fname) {
                print_line80(n2);
                left_name = n2;
                left_var = enter(n2);
            }
        } else {
            left_name = n1;
            left_var = v1;
        }
        if (left_var != -1) {
            if (f == 0 && LeftParmNested == 0 && RightParmNested == 0 && MainTypeSpec.size() != 2)
                ERRMSG("COMPILE specification missed the left arg. of the main fn.");
            FnLeftParam[f] = variable_node(left_var);
            VarDefFn[left_var] = f;
            header_names[1] = first16(left_name);
            if (nAME(k, h, i) != fname)
                ERRMSG(ErrorMessages(4));
            base = 1;
        }
    }
    if (cls(i) == 'A') {
        int node = iNCX('N');
        FnRightParam[f] = node;
        std::string n4 = nAME(k, h, i);
        int v4 = enter(n4);
        NodeKind[node] = NodeKindCode::Var;
        NodeLink[node] = v4;
        VarDefFn[v4] = f;
        FnValence[f] = base + 1;
        header_names[2] = first16(n4);
    } else if (base == 1) {
        // A left argument without a right one is an error.
        ERRMSG(ErrorMessages(3));
    }
    // Must follow the entry of the arguments: LSTVX is then the last variable in use, and the
    // locals take the numbers after it.
    FnFirstLocal[f] = LSTVX + 1;

    int locals = 0;
    // The header ends at a double quote. If it is missing, the blank read past the end is not a
    // semicolon, so the loop stops with an error.
    while (chr(i) != '"') {
        if (chr(i) != ';')
            ERRMSG(ErrorMessages(0));
        ++i;
        if (cls(i) == 'A') {
            std::string local = nAME(k, h, i);
            std::string key = first16(local);
            bool repeats = false;
            // A local that repeats the result or an argument is skipped, since it already has its
            // variable.
            for (const std::string& hn : header_names)
                repeats = repeats || (!hn.empty() && hn == key);
            if (!repeats) {
                enter(local);
                ++locals;
            }
            continue;
        }
        // A localised system variable: "[]" and its name, not entered.
        if (chr(i) != '[' || chr(i + 1) != ']' || cls(i + 2) != 'A')
            ERRMSG(ErrorMessages(3));
        print_line80("*** System variable localization ignored in fn " + fname + ". ***");
        i += 2;
        // Called only to move past the name; the result is not needed.
        nAME(k, h, i);
    }

    // The locals form one run of variables: with LSTVX at 9 before them, two locals are 10 and 11.
    // A function without locals gets first local -1.
    FnLocalCount[f] = locals;
    if (locals == 0)
        FnFirstLocal[f] = -1;
    else
        for (int v = FnFirstLocal[f]; v < FnFirstLocal[f] + locals; ++v)
            VarDefFn[v] = f;
    store_list_slot(f, shadows);
}

}  // namespace kav
