#include "codegen/services/boolwords.h"

#include <string>

#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/services/scalar_texts.h"

namespace kav {

namespace {

// The function on a left and a right text, without the statement's end.
std::string bit_value(const OperatorTexts& t, std::string_view left, std::string_view right)
{
    return std::string(left) + t.OpText + std::string(right) + t.OpCloseText;
}

// In the loop of a packed result v1 counts words: the element of an
// operand that is not packed, read as element v1, is element v2 of word v1.
std::string word_elements(std::string text)
{
    const std::string element = "[v1]";
    for (size_t at = text.find(element); at != std::string::npos; at = text.find(element, at))
        text.replace(at, element.size(), "[(v1<<5)+v2]");
    return text;
}

// The store of one result element of the function on a left and a right
// text; a constant left bit follows the opening of a dyadic call.  A
// packed result sets the element's bit in the word w0 gathers instead.
std::string bit_store(NamingState& n, const OperatorTexts& t, std::string_view left, std::string_view right,
                      bool packed)
{
    if (packed)
        return "{if ((" + word_elements(bit_value(t, left, right)) + ")!=0) w0|= lfb>>v2;}";
    return n.ResultStoreText + std::string(left) + t.OpText + std::string(right) + t.OpSuffixText;
}

std::string left_bit(const OperatorTexts& t, std::string_view bit) { return t.OpPrefixText + std::string(bit); }

// After the bits of a word of a packed result: the gathered word is
// stored, and v1 steps to the next word.
std::string store_word(NamingState& n) { return "   " + n.ResultStoreText + " w0; v1++;}"; }

}  // namespace

void COUNTB(NamingState& n, const OperatorTexts& t, int left_word, std::string_view count, bool packed)
{
    const auto store = [&](std::string_view bit) {
        return left_word != 0 ? bit_store(n, t, left_bit(t, bit), n.RightElemText, packed)
                              : bit_store(n, t, n.LeftElemText, bit, packed);
    };
    GEN("    for (v2=0; v2<" + std::string(count) + "; v2++) {");
    GEN("      if ( t < 0) ");
    GEN("     " + store("1"));
    GEN("      else");
    GEN("     " + store("0"));
    if (packed) {
        GEN("      t=(unsigned)t<<1;}");
        GEN(store_word(n));
        return;
    }
    GEN("      v1++;  ");
    GEN("      t=(unsigned)t<<1;}}");
}

void COUNT2B(NamingState& n, const OperatorTexts& t, std::string_view count, bool packed)
{
    // The gathering stores are longer: their else goes on a line of its own.
    const auto pair = [&n, &t, packed](std::string_view l) {
        const std::string one = "       if (n<0) " + bit_store(n, t, left_bit(t, l), "1", packed);
        const std::string zero = bit_store(n, t, left_bit(t, l), "0", packed);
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
        GEN(store_word(n));
        return;
    }
    GEN("     v1++; t=(unsigned)t<<1; n=(unsigned)n<<1;}}");
}

void GENCKTLR(NamingState& n)
{
    GEN("  if (0 != (tl = (unsigned)" + n.RightLenText + "<<27))");
    GEN("    { tl>>=27; ");
}

}  // namespace kav
