#include "codegen/primitives/boolwords.h"

#include <string>

#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/primitives/scalar.h"

namespace kav {

namespace {

// The function on a left and a right text, without the statement's end.
std::string bit_value(std::string_view left, std::string_view right)
{
    return std::string(left) + OpTexts.OpText + std::string(right) + OpTexts.OpCloseText;
}

// The store of one result element of the function on a left and a right
// text; a constant left bit follows the opening of a dyadic call.  A
// packed result sets the element's bit in the word w0 gathers instead.
std::string bit_store(std::string_view left, std::string_view right, bool packed)
{
    if (packed)
        return "{if (" + bit_value(left, right) + ") w0|= lfb>>v2;}";
    return Naming.ResultStoreText + std::string(left) + OpTexts.OpText + std::string(right) + OpTexts.OpSuffixText;
}

std::string left_bit(std::string_view bit) { return OpTexts.OpPrefixText + std::string(bit); }

// After the bits of a word of a packed result: the gathered word is
// stored, and v1 steps to the next word.
std::string store_word() { return "   " + Naming.ResultStoreText + " w0; v1++;}"; }

}  // namespace

void COUNTB(int left_word, std::string_view count, bool packed)
{
    const NamingState& n = Naming;
    const auto store = [&](std::string_view bit) {
        return left_word != 0 ? bit_store(left_bit(bit), n.RightElemText, packed)
                              : bit_store(n.LeftElemText, bit, packed);
    };
    GEN("    for (v2=0; v2<" + std::string(count) + "; v2++) {");
    GEN("      if ( t < 0) ");
    GEN("     " + store("1"));
    GEN("      else");
    GEN("     " + store("0"));
    if (packed) {
        GEN("      t=(unsigned)t<<1;}");
        GEN(store_word());
        return;
    }
    GEN("      v1++;  ");
    GEN("      t=(unsigned)t<<1;}}");
}

void COUNT2B(std::string_view count, bool packed)
{
    // The gathering stores are longer: their else goes on a line of its own.
    const auto pair = [packed](std::string_view l) {
        const std::string one = "       if (n<0) " + bit_store(left_bit(l), "1", packed);
        const std::string zero = bit_store(left_bit(l), "0", packed);
        if (packed) {
            GEN(one);
            GEN("       else " + zero);
        } else {
            GEN(one + " else " + zero);
        }
    };
    GEN("   for (v2=0; v2<" + std::string(count) + "; v2++) {");
    GEN("     if ( t < 0) ");
    pair("1");
    GEN("     else");
    pair("0");
    if (packed) {
        GEN("     t=(unsigned)t<<1; n=(unsigned)n<<1;}");
        GEN(store_word());
        return;
    }
    GEN("     v1++; t=(unsigned)t<<1; n=(unsigned)n<<1;}}");
}

void GENCKTLR()
{
    GEN("  if (0 != (tl = (unsigned)" + Naming.RightLenText + "<<27))");
    GEN("    { tl>>=27; ");
}

}  // namespace kav
