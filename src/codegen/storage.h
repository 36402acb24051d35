// Storage formats and variable declarations.
//
// Every variable that has storage in the generated C is a plain scalar
// (format 0), a fixed-size C array (1), a vector descriptor STOFM2 (2),
// an array descriptor STOFM3 (3), or unsupported (4).  One rule decides
// the format from the variable's shape; DISPLACE applies it to every
// program variable before any line is emitted, DATASEG applies it again
// and writes v<N> declarations, DATASEG0A writes the g<N> declarations of
// main()'s argument variables, and DATASEG0 the p<N> pointers of the
// parameters a function receives by pointer.
//
// The rule, for a variable with a shape and (parameters excepted) no
// known value: the scalar shape and arrays whose every length is 1 are
// scalars; an open rank is unsupported; an array whose lengths are all
// known and that has at most MaxFixedElements elements is a fixed-size
// array, and VarAllocSize is its element count; every other vector is a
// vector descriptor and every other array an array descriptor.  The
// limit keeps large arrays out of the C stack: segment locals and main()'s
// argument variables are automatic.
//
// Reads VarShape, VarValue, VarType, VarCName, the shape rows, NCVTAIL,
// the parameters and results of the function table and NestedResultCount.
// Leaves VSTOFMT, VarAllocSize, declaration lines through GEN and the
// warnings of formats 4 and of empty fixed-size arrays on standard output.
#pragma once

#include <string>
#include <vector>

namespace kav {

// The largest element count that a fixed-size C array is given.
inline constexpr int MaxFixedElements = 1024;

void DISPLACE(const std::vector<int>& vars);
void DATASEG(const std::vector<int>& vars);
// DATASEG for a function's value parameters, declared after its header
// (K&R style): they take no initialiser.
void DATASEG_PARAMS(const std::vector<int>& vars);
void DATASEG0A(const std::vector<int>& vars);
void DATASEG0(const std::vector<int>& vars);

// The element pointer by which a function receives descriptor parameter
// `var`: p<N>, or pp<N> when p<N> is one of the file's runtime pointers
// (p20, p21, p22), so that the parameter never hides a global.
std::string parameter_pointer_name(int var);

// The declared lengths of the axes of shape `shape`, first axis first;
// -1 for a length that is open.  Empty for a shape without a known rank.
std::vector<int> declared_lengths(int shape);

}  // namespace kav
