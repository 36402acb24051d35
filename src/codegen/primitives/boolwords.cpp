#include "codegen/primitives/boolwords.h"

#include <string>

#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/primitives/scalar.h"

namespace kav {

namespace {

// The store of one result element of the function on a left and a right
// text; a constant left bit follows the opening of a dyadic call.
std::string bit_store(std::string_view left, std::string_view right)
{
    return Naming.ResultStoreText + std::string(left) + OpTexts.OpText + std::string(right) + OpTexts.OpSuffixText;
}

std::string left_bit(std::string_view bit) { return OpTexts.OpPrefixText + std::string(bit); }

}  // namespace

void COUNTB(int left_word, std::string_view count)
{
    const NamingState& n = Naming;
    const auto store = [&](std::string_view bit) {
        return left_word != 0 ? bit_store(left_bit(bit), n.RightElemText) : bit_store(n.LeftElemText, bit);
    };
    GEN("    for (v2=0; v2<" + std::string(count) + "; v2++) {");
    GEN("      if ( t < 0) ");
    GEN("     " + store("1"));
    GEN("      else");
    GEN("     " + store("0"));
    GEN("      v1++;  ");
    GEN("      t=(unsigned)t<<1;}}");
}

void COUNT2B(std::string_view count)
{
    const auto pair = [](std::string_view l) {
        return "       if (n<0) " + bit_store(left_bit(l), "1") + " else " + bit_store(left_bit(l), "0");
    };
    GEN("   for (v2=0; v2<" + std::string(count) + "; v2++) {");
    GEN("     if ( t < 0) ");
    GEN(pair("1"));
    GEN("     else");
    GEN(pair("0"));
    GEN("     v1++; t=(unsigned)t<<1; n=(unsigned)n<<1;}}");
}

void GENCKTLR()
{
    GEN("  if (0 != (tl = (unsigned)" + Naming.RightLenText + "<<27))");
    GEN("    { tl>>=27; ");
}

}  // namespace kav
