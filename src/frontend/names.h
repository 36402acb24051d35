// Names: entry into the name tables, lookup at the point of use, variable
// nodes and the call-site lists.
//
// Names are significant to 16 characters: a table row holds the first 8
// and, for a longer name, a NameTextTable row holds characters 9 to 16.  A
// longer name is refused, so two names never share a row by accident.
// Scope is dynamic: the locals of every function whose scan is still open
// are visible, the innermost first; labels only in their own function.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kav {

inline constexpr int NameSignificance = 16;

// Enters a name: 'V' local variable, 'L' label (LocalVar = Scan.LabelIndex),
// 'G' global variable, anything else a defined function, which is scanned
// at once.  The LocalNameTable row (V, L) or GlobalNameTable row.
int eNTER(char kind, std::string_view name);

// What a name means here: (0, function number), (1, variable number) or
// (2, label index).  A function met for the first time is entered and
// scanned; a name that is nothing yet becomes a global variable.
enum class NameKind : int { Function = 0, Variable = 1, Label = 2 };
std::pair<NameKind, int> gET(std::string_view name);

// The name token at pos of text (classes: the class letters of text);
// pos moves past the name and one blank after it.  Trailing '_'
// characters stay in the text.
std::string nAME(std::string_view classes, std::string_view text, int& pos);

// One new variable node per variable, consecutive rows; also recorded in
// PutNodes (tables/store.h).
std::vector<int> pUT(const std::vector<int>& vars);

// Records the call node `item` as a call site of function k, whose call
// count (this call included) is count.
void ADDCALLSTS(int k, int count, int item);

// The call sites of function k in parse order.
std::vector<int> call_sites(int k);

}  // namespace kav
