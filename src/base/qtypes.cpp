/*
 * Splits the main function's type specification from its right end: the right argument is taken
 * off first, and whatever stands before it is the left one. The outcome is left in shared
 * variables, as counts, nesting flags and item letters.
 */
#include "base/command.h"

#include "tables/diagnostics.h"

namespace kav {

namespace {

bool all_type_letters(std::string_view s)
{
    // An empty list passes, so "()" gives a nested argument with a count of 0.
    return s.find_first_not_of(TypeLetters) == std::string_view::npos;
}

}  // namespace

// spec := ""                          niladic
//       | L? R                        L and R one letter each
//       | L? "(" letters ")"          nested right argument
// L    := letter | "(" letters ")"    nested left argument
void QTYPES(std::string_view spec)
{
    // Cleared first because the early returns below set only the values their form needs.
    LeftParmCount = RightParmCount = 0;
    LeftParmNested = RightParmNested = 0;
    LeftParmSpec.clear();
    RightParmSpec.clear();
    NestedResultSpec.clear();
    NestedResultCount = NestedResultFlag = 0;
    CurrentFnName = MainFnName;

    const size_t n = spec.size();
    if (spec.find(')') == std::string_view::npos) {
        if (n > 2)
            ERRMSG("Specification error in input arguments.");
        // "IE" gives one argument on each side, "I" a right one only.
        LeftParmCount = n == 2 ? 1 : 0;
        RightParmCount = n >= 1 ? 1 : 0;
        return;
    }

    std::string_view left;
    if (spec.back() == ')') {
        RightParmNested = 1;
        size_t open = spec.rfind('(');
        // The last '(' opens the right list: in "(BI)(EC)" it is at 4, so items is "EC" and left
        // becomes "(BI)".
        std::string_view items = open == std::string_view::npos ? spec.substr(0, n - 1)
                                                                : spec.substr(open + 1, n - open - 2);
        if (!all_type_letters(items))
            ERRMSG("Error in specify right nested argument.");
        RightParmSpec.assign(items);
        RightParmCount = static_cast<int>(items.size());
        left = open == std::string_view::npos ? std::string_view{} : spec.substr(0, open);
    } else {
        RightParmCount = 1;
        left = spec.substr(0, n - 1);
    }

    if (left.empty())
        return;
    if (left.front() != '(') {
        LeftParmCount = 1;
        return;
    }
    LeftParmNested = 1;
    if (left.size() < 2 || left.back() != ')')
        ERRMSG("Error in specify left nested argument.");
    std::string_view items = left.substr(1, left.size() - 2);
    if (!all_type_letters(items))
        ERRMSG("Error in specify left nested argument.");
    LeftParmSpec.assign(items);
    LeftParmCount = static_cast<int>(items.size());
}

}  // namespace kav
