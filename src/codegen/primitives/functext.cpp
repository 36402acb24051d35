/*
 * Generates the run-time lookup of a function's text by name, and the static tables that lookup
 * reads. PFQDCR emits the lookup and sets a mark in ConstTables; function_text_tables builds the
 * tables from the workspace's ftable.
 */
#include "codegen/primitives/functext.h"

#include <string>

#include "base/workspace.h"
#include "codegen/consttables.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// The line arrays and the kavftext entries that point to them both take their names from here, so
// they cannot differ.
std::string line_array(int k) { return "kavfl" + std::to_string(k); }

// The name and its length as query_len takes them: a constant's
// characters as a string literal, a variable's array and count.
struct NameArguments {
    std::string chars, length;
};

NameArguments name_arguments(const NamingState& n)
{
    const OperandInfo& R = n.RightOpInfo;
    if (R.IsConstant == 1) {
        // The length is counted on the characters themselves, not on the literal text that NEWSTR
        // returns.
        const std::string s = characters(R.Number);
        return {"\"" + NEWSTR(s) + "\"", std::to_string(s.size())};
    }
    return {n.RightArrayText, n.RightLenText};
}

}  // namespace

GenResult PFQDCR(const GenRequest& request, NamingState& n)
{
    GEN("/*     PFQDCR Generates the following instructions: */");
    // The rank must be exactly 1, so a name given as a character scalar is refused too.
    if (n.RightOpTypes != TypeChar || request.RightOpInfo.Rank != 1)
        ERRMSG("DOMAIN ERROR: Right side must be a vector char for PFQUCR");
    SETNAMES(n, 1, 1);
    const NameArguments name = name_arguments(n);
    ConstTables.function_texts = true;
    // ftot is the last index, not the count: three functions give 2.
    GEN("  ftable= kavftext; ftot= " + std::to_string(static_cast<int>(ftable.size()) - 1) + ";");
    GEN("  v1 = query_len(" + name.chars + ", " + name.length + ", cad);");
    // r0 must hold the matrix's element count before UPDATEAD binds the result.
    GEN("  r0 = cad[1];");
    const NewValueShape shape{2, -1, -1, -1};
    UPDATEAD(n, shape);
    GEN("  if (v1>=0) ftable[v1].cpy(" + n.ResultName + ",cad[3]); /* by PFQDCR */");
    const int bound = UPDATEAZ(shape).front();
    return {.GenReturn = bound, .TARG = n.TARG};
}

std::vector<std::string> function_text_tables()
{
    std::vector<std::string> lines;
    // The arrays are written before kavftext because its initializers name them.
    for (size_t k = 0; k < ftable.size(); ++k) {
        lines.push_back("   static const char *const " + line_array(static_cast<int>(k)) + "[] = {");
        for (const std::string& text : ftable[k].lines)
            for (std::string& line : string_literal_lines("   \"", text, "\","))
                lines.push_back(std::move(line));
        lines.push_back("   };");
    }
    lines.push_back("   static const struct ftext_entry kavftext[] = {");
    for (size_t k = 0; k < ftable.size(); ++k)
        lines.push_back("   {\"" + NEWSTR(ftable[k].name) + "\", " + std::to_string(ftable[k].line_count()) + ", " +
                        line_array(static_cast<int>(k)) + ", ftext_cpy},");
    lines.push_back("   };");
    return lines;
}

}  // namespace kav
