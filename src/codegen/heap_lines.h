// Heap blocks of results in the generated program.
//
// INCHEAPP emits the one line that gives a descriptor variable storage
// for r0 elements of its type, after its caller has loaded r0: mode 0 the
// INCHEAPP3 form, which binds the variable at once; any other mode the
// INCHEAPPH form, which leaves the block in cad0 and points the result
// pointer of the type at it, the variable being bound after the elements
// are computed.  Both leave new_v at run time.  CLEANSLATE clears every
// word of a packed boolean result so that its generator can or bits in.
//
// Reads VarType and ResultStoreText (codegen/naming.h); leaves lines in
// CodeLines.
#pragma once

namespace kav {

void INCHEAPP(int mode, int var);
void CLEANSLATE();

}  // namespace kav
