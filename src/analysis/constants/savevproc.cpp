// The saved copies of variables that the generated code needs.
#include <string>

#include "analysis/constants/cpropagate.h"
#include "tables/store.h"

namespace kav {

void SAVEVPROC()
{
    if (CopyNeededVars.empty())
        return;
    CopyNeededVars = REDU(CopyNeededVars);
    SaveCopyVars.assign(CopyNeededVars.size(), 0);
    std::vector<int> declared_copies;
    for (std::size_t k = 0; k < CopyNeededVars.size(); ++k) {
        const int source = CopyNeededVars[k];
        // Membership is taken before anything is appended.
        const bool declared = contains(DeclaredVars, source);
        const int copy = iNCX('V');
        SaveCopyVars[k] = copy;
        // make_name8 pads with blanks and cuts at 8 characters.
        VarCName[copy] = make_name8("v" + std::to_string(copy));
        VarScopeDepth[copy] = VarScopeDepth[source];
        VarType[copy] = VarType[source];
        VarShape[copy] = VarShape[source];
        VarDefFn[copy] = VarDefFn[source];
        VarSaveRef[copy] = VarSaveRef[source];
        if (declared)
            declared_copies.push_back(copy);
    }
    DeclaredVars.insert(DeclaredVars.end(), declared_copies.begin(), declared_copies.end());
}

}  // namespace kav
