/*
 * Turns the type letters and shape numbers of the compile command into entries of the variable and
 * node tables. PARMASG is the entry for parameters: it takes the shapes off the front of
 * MainParmShapes through gETSHAPE, left before right, keeps them in MainParmShapesRead, and writes
 * type and shape together through give. PRETYPE handles global variables still marked NotAssigned,
 * and give_items changes that mark, so the order of the two passes decides what PRETYPE lists.
 */
#include "analysis/typeshape/params.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "frontend/parse.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

int type_of(char letter)
{
    // The position of the letter in TypeLetters is itself the type code, so reordering that string
    // changes every type read here.
    const std::size_t p = TypeLetters.find(letter);
    if (p == std::string_view::npos)
        ERRMSG("Specification error in input arguments.");
    return static_cast<int>(p);
}

void give(int var, int node, int type, int shape)
{
    VarType[var] = type;
    NodeType[node] = type;
    VarShape[var] = shape;
    NodeShape[node] = shape;
}

void give_items(const std::vector<int>& vars, const std::vector<int>& nodes, const std::string& letters,
                const std::vector<int>& shapes, const char* mismatch)
{
    // All four lists run in parallel; checking their sizes first means a mismatch stops before any
    // table entry is written.
    if (vars.size() != letters.size() || vars.size() != shapes.size() || nodes.size() != vars.size())
        ERRMSG(mismatch);
    for (std::size_t i = 0; i < vars.size(); ++i) {
        give(vars[i], nodes[i], type_of(letters[i]), shapes[i]);
        // Marked as assigned so that a later PRETYPE does not retype the item as general.
        VSINASM[vars[i]] = AssignedOnce;
    }
}

}  // namespace

int gETSHAPE(const char* incomplete)
{
    std::vector<int>& spec = MainParmShapes;
    if (spec.empty())
        ERRMSG(incomplete);
    const int r = spec.front();
    if (r > MaxRank)
        ERRMSG("PARAMETER RANK MORE THAN 7 NOT IMPLEMENTED.");
    // Reading consumes the list: from 2 5 0 1 7 the first call takes 2 5 0 and leaves 1 7 for the
    // next.
    spec.erase(spec.begin());
    if (r < 0)
        ERRMSG("SPECIFICATION ERROR: PARAMETER RANK MUST BE >= 0.");
    if (r == 0)
        return ScalarShape;
    if (static_cast<int>(spec.size()) < r)
        ERRMSG(incomplete);
    const std::vector<int> L(spec.begin(), spec.begin() + r);
    spec.erase(spec.begin(), spec.begin() + r);
    auto known = [](int x) { return x > 0; };
    if (std::all_of(L.begin(), L.end(), known))
        return sHAPE(std::vector<double>(L.begin(), L.end()));
    const bool first_known = known(L[0]);
    const bool rest_known = std::all_of(L.begin() + 1, L.end(), known);
    const bool rest_open = std::none_of(L.begin() + 1, L.end(), known);
    if (r == 1)
        return OpenVectorShape;
    // No length worth keeping: for rank 2 or 3 all are open; from rank 4 on the first and at least
    // one other are open, so 4 0 5 5 0 keeps only its rank.
    if (!first_known && (r <= 3 ? rest_open : !rest_known))
        return cHECKSHPRK(r);
    const std::vector<int> rest(L.begin() + 1, L.end());
    // From rank 4 on, a known first length is kept alone: 4 5 6 7 0 keeps 5 and opens the rest.
    if (r >= 4 && first_known)
        return aSHAPE(1, r, L[0], OpenLength);
    // The later lengths are kept all together or not at all: 3 0 5 6 stores 5 6 behind an open
    // first length, while 3 5 0 6 keeps 5 and drops the 6.
    return aSHAPE(1, r, first_known ? L[0] : OpenLength,
                  rest_known ? put_reals(std::vector<double>(rest.begin(), rest.end())) : OpenLength);
}

void PARMASG(int k)
{
    const bool has_right = FnRightParam[k] != -1;
    const bool has_left = FnLeftParam[k] != -1;
    int right_type = 0, left_type = 0;
    // The right type is the last letter and the left type the first, so a single letter serves
    // both.
    if (has_right && !RightParmNested)
        right_type = type_of(MainTypeSpec.empty() ? ' ' : MainTypeSpec.back());
    if (has_left && !LeftParmNested)
        left_type = type_of(MainTypeSpec.empty() ? ' ' : MainTypeSpec.front());

    MainShapes& kept = MainParmShapesRead;
    // Reading empties MainParmShapes, so it happens once and later calls reuse the kept shapes.
    // Without any specification a plain parameter gets shape -1.
    if (!kept.read && !MainParmShapes.empty()) {
        kept.read = true;
        const char* left_incomplete = "One of left parameter's shape specification is incomplete.";
        const char* right_incomplete = "One of right parameter's shape specification is incomplete.";
        if (has_left) {
            if (LeftParmNested)
                for (int i = 0; i < LeftParmCount; ++i)
                    kept.left_items.push_back(gETSHAPE(left_incomplete));
            else
                kept.left = gETSHAPE(left_incomplete);
            if (MainParmShapes.empty())
                ERRMSG("Right parameter's shape specification is missing.");
        }
        if (RightParmNested) {
            for (int i = 0; i < RightParmCount; ++i)
                kept.right_items.push_back(gETSHAPE(right_incomplete));
        } else if (has_right) {
            // The right shape must use up what is left: 2 3 4 passes because rank 2 equals the two
            // numbers after it.
            if (MainParmShapes.front() != static_cast<int>(MainParmShapes.size()) - 1)
                ERRMSG("Right argument dimension specification in error.");
            kept.right = gETSHAPE("Right argument dimension specification in error.");
        }
    }

    if (RightParmNested) {
        // MainInputShapes serves here as the list of node numbers, not of shapes; the shapes come
        // from kept.right_items.
        give_items(MainInputVars, MainInputShapes, RightParmSpec, kept.right_items,
                   "Number of vars in right arg. mismatched type/shape spec.");
    } else if (has_right) {
        give(NodeLink[FnRightParam[k]], FnRightParam[k], right_type, kept.right);
    }
    if (!has_left)
        return;
    if (LeftParmNested)
        give_items(MainInputNames, MainInputTypes, LeftParmSpec, kept.left_items,
                   "Number of vars in left arg. mismatched type/shape spec.");
    else
        give(NodeLink[FnLeftParam[k]], FnLeftParam[k], left_type, kept.left);
}

void PRETYPE()
{
    std::vector<int> listed;
    for (int v = FirstProgramVar; v <= LSTVX; ++v)
        if (VarScopeDepth[v] == 0 && VSINASM[v] == NotAssigned)
            listed.push_back(v);
    if (listed.empty())
        return;
    std::printf("THE FOLLOWING GLOBAL VARS NOT INITIALIZED NOR SPECIFIED BY ACCESS:\n");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        std::printf("%d ", listed[i]);
        // Lines are broken after each 20 numbers only when more than 20 are listed.
        if (listed.size() > 20 && (i + 1) % 20 == 0)
            std::printf("\n");
    }
    std::printf("\n");
    for (int g = 0; g <= GlobalNameCount; ++g)
        if (GlobalKind[g] == GlobalKindCode::Var && contains(listed, GlobalObject[g]))
            std::printf("%.8s\n", GlobalNames[g].data());
    std::printf("\n");
    for (int v : listed) {
        VarType[v] = TypeGeneral;
        VarShape[v] = iNCX('P');
    }
}

}  // namespace kav
