// The compile command and the main function's parameter specification.
//
// COMPILE splits LPARM into the main function's name and its type
// specification and RPARM into the index origin and the parameter shapes;
// QTYPES reads the specification into the item counts and nesting flags of
// the two arguments.  Scanning, the header parser, the parameter
// specification of the analysis and code generation read these values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kav {

// Set by COMPILE from the compile command.
inline std::string MainFnName;          // LPARM before its first blank
inline std::string MainTypeSpec;        // LPARM after it, blanks removed
inline int IndexOrigin = 0;             // first element of RPARM
inline std::vector<int> MainParmShapes; // the rest: rank, lengths, per parameter
inline std::vector<int> UndefinedMark;  // {-1}
inline int ChkcallsResult = 0;

// Results of QTYPES, reset by every call.
inline int LeftParmCount = 0;
inline int RightParmCount = 0;
inline int LeftParmNested = 0;
inline int RightParmNested = 0;
inline std::string LeftParmSpec;
inline std::string RightParmSpec;
inline std::vector<int> NestedResultSpec;
inline int NestedResultCount = 0;
inline int NestedResultFlag = 0;
// The function whose name the messages of the current phase carry.
inline std::string CurrentFnName;

// Type letters in TypeCode order.
inline constexpr std::string_view TypeLetters = "BIEC";

// Reads the parameter type specification; its errors stop the run (99).
void QTYPES(std::string_view spec);

}  // namespace kav
