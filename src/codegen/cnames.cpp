#include "codegen/cnames.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "codegen/emit.h"

namespace kav {

namespace {

// Every identifier that a generated file declares or sees declared, in
// byte order, less its registers: the C keywords and "main"; what the C
// library headers it includes declare (functions, macros, types,
// streams); the routines, macros and types of the runtime headers
// kav3lib.h and kavmacros.h and the globals of the library that the
// generated code does not use; the defines of the file head; the locals
// of main().  The registers (the globals of the file head, the locals of
// every segment, the runtime globals that the generated code uses) are
// the rows of codegen/registers.def, and the numbered names of the
// generated program (v<N>, c<N>, ...) are a rule of their own below.
constexpr std::array<std::string_view, 537> ReservedCNames = {
    "BFMSG", "BUFSIZ", "BVBFLE32", "CVBFLE", "DOMSG", "EOF", "EVBFLE", "EXIT_FAILURE",
    "EXIT_SUCCESS", "FILE", "FILENAME_MAX", "FOPEN_MAX", "FP_ILOGB0", "FP_ILOGBNAN",
    "FP_INFINITE", "FP_NAN", "FP_NORMAL", "FP_SUBNORMAL", "FP_ZERO", "HEAPSIZE",
    "HUGE_VAL", "HUGE_VALF", "HUGE_VALL", "Hflt", "IDMSG", "INCHEAPP3",
    "INCHEAPPH", "INFINITY", "IVBFLE", "KAV3LIB_H", "KAVMACROS_H", "KAV_TOLERANCE", "LEMSG",
    "L_tmpnam", "MATH_ERREXCEPT", "MATH_ERRNO", "MB_CUR_MAX", "NAN", "NODESTOP", "NULL",
    "QDCT", "QDPP", "QDRL", "RAND_MAX", "SEEK_CUR", "SEEK_END",
    "SEEK_SET", "STOFM2", "STOFM3", "TMP_MAX", "TotalBytes", "_Alignas",
    "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary",
    "_Noreturn", "_Static_assert", "_Thread_local", "a_fmtD", "a_fmtI", "a_fopen",
    "a_grade", "a_pack", "a_prtD0", "a_sgrow", "abort", "abs", "acalloc",
    "acos", "acosf", "acosh", "acoshf", "acoshl", "acosl",
    "alf", "aligned_alloc", "all1s", "alloc", "amalloc", "apl_sec",
    "aplbit0", "aplbit1", "aplbit2", "aplbit3", "areversc", "areversd",
    "areversi", "areversm", "argc", "argv", "asin", "asinf",
    "asinh", "asinhf", "asinhl", "asinl", "at_quick_exit", "atan",
    "atan2", "atan2f", "atan2l", "atanf", "atanh", "atanhf",
    "atanhl", "atanl", "atexit", "atof", "atoi", "atol",
    "atoll", "auto", "bitsmov0", "bitsmov1", "bitsmovc", "bitsmove",
    "bitsmovs", "bol1idxof", "boolcv1d", "boolcv1i", "boolcvd", "boolcvi",
    "boolidxof", "break", "breduct0", "breductv", "breversc", "breversd",
    "breversi", "breversm", "bscan0", "bscan20", "bsearch",
    "calloc", "case", "cbrt", "cbrtf",
    "cbrtl", "ceil", "ceilf", "ceill", "char", "clearerr",
    "compdnC", "compdnD", "compdnI", "compeqD", "compeqI", "compupC",
    "compupD", "compupI", "const", "continue", "copybits1", "copysign",
    "copysignf", "copysignl", "cos", "cosf", "cosh", "coshf",
    "coshl", "cosl", "count32b", "count3b0", "countmul",
    "default", "div", "div_t", "do", "double",
    "double_t", "dvs", "dvz", "ebin", "efac", "else",
    "enum", "erf", "erfc", "erfcf", "erfcl",
    "erff", "erfl", "exit", "exp", "exp2",
    "exp2f", "exp2l", "expf", "expl", "expm1", "expm1f",
    "expm1l", "extern", "fabs", "fabsf", "fabsl", "fact",
    "fclose", "fdim", "fdimf", "fdiml", "feof", "ferror",
    "fflush", "fgetc", "fgetpos", "fgets", "findfst0", "findfst1",
    "float", "float_t", "floor", "floorf", "floorl", "fma",
    "fmaf", "fmal", "fmax", "fmaxf", "fmaxl", "fmin",
    "fminf", "fminl", "fmod", "fmodf", "fmodl", "fopen",
    "for", "fpclassify", "fpl", "fpos_t", "fpr", "fprintf",
    "fputc", "fputs", "fread", "free", "freopen",
    "frexp",
    "frexpf", "frexpl", "fscanf", "fseek", "fsetpos", "ftell", "ftext_cpy", "ftext_entry",
    "fwrite", "getc", "getchar", "getenv", "gmod", "goto",
    "gscan20m", "gscan20v", "heap_exhausted", "heap_lower", "hypot", "hypotf", "hypotl",
    "idxofc", "idxofd", "idxofi", "idxofm",
    "idxofn", "if", "ifac", "ilogb", "ilogbf", "ilogbl",
    "imod", "inchp0", "inchp1", "inchp2", "inchp3",
    "inline", "int", "isfinite", "isgreater", "isgreaterequal", "isinf",
    "isless", "islessequal", "islessgreater", "isnan", "isnormal", "isunordered",
    "kavftext",
    "labs", "ldexp", "ldexpf",
    "ldexpl", "ldiv", "ldiv_t", "lfb", "lgamma",
    "lgammaf", "lgammal", "llabs", "lldiv", "lldiv_t", "lleng",
    "llrint", "llrintf", "llrintl", "llround", "llroundf", "llroundl",
    "log", "log10", "log10f", "log10l", "log1p", "log1pf",
    "log1pl", "log2", "log2f", "log2l", "logb", "logbf",
    "logbl", "logf", "logl", "long", "lparm",
    "lrint", "lrintf", "lrintl", "lrnk", "lround", "lroundf",
    "lroundl", "ltype", "lubksb", "ludcmp",
    "main", "malloc", "mat_inverse", "math_errhandling", "matmulE", "matmulEdi",
    "matmulEid", "matmulEii", "matmulI", "max", "maxn", "mblen",
    "mbstowcs", "mbtowc", "membsp0b", "membspc", "membspd", "membspi",
    "membspm", "membspn", "memchr", "memcmp", "memcpy", "memmove",
    "memset", "min", "minn", "modf", "modff", "modfl",
    "msk", "msline", "nan", "nanf", "nanl",
    "nearbyint", "nearbyintf", "nearbyintl", "nextafter", "nextafterf",
    "nextafterl", "nexttoward", "nexttowardf", "nexttowardl", "no_of_ones",
    "passparmb", "perror",
    "pi", "pow", "powf", "powl", "printf", "prntbool",
    "putc", "putchar", "puts",
    "qcompIndx",
    "qsort", "query_len", "quick_exit",
    "rand", "randomn", "realloc", "register",
    "remainder", "remainderf", "remainderl", "remove", "remquo", "remquof",
    "remquol", "rename", "restrict", "return", "reversc", "reversd",
    "reversi", "reversm", "rewind", "rint", "rintf", "rintl",
    "rotatfxc", "rotatfxd", "rotatfxi", "rotatfxm", "round",
    "roundf", "roundl", "rparm", "rrnk", "rtoi",
    "rtype",
    "scalbln", "scalblnf", "scalblnl", "scalbn",
    "scalbnf", "scalbnl", "scanf", "setbuf", "setvbuf", "sfr",
    "short", "sig", "signbit", "signed", "sin",
    "sinf", "sinh", "sinhf", "sinhl", "sinl", "size_t",
    "sizeof", "snprintf", "sortD", "sortI", "sprintf", "sqrt",
    "sqrtf", "sqrtl", "srand", "sscanf", "static", "stderr",
    "stdin", "stdout", "strcat", "strchr", "strcmp", "strcoll",
    "strcpy", "strcspn", "strerror", "strlen", "strncat", "strncmp",
    "strncpy", "strpbrk", "strrchr", "strspn", "strstr", "strtod",
    "strtof", "strtok", "strtol", "strtold", "strtoll", "strtoul",
    "strtoull", "struct", "strxfrm", "swap", "switch",
    "system",
    "tak2c", "tak2d", "tak2i", "tak2m", "takec", "taked",
    "takei", "takem", "tan", "tanf", "tanh", "tanhf",
    "tanhl", "tanl", "tgamma", "tgammaf", "tgammal",
    "tmpfile", "tmpnam", "tol_equal",
    "trunc", "truncf", "truncl", "typedef",
    "ungetc", "union", "unsigned", "vfprintf",
    "vfscanf", "void", "volatile", "vprintf", "vscanf", "vsnprintf",
    "vsprintf", "vsscanf",
    "wchar_t",
    "wcstombs", "wctomb", "while", "wrapmove",
};
static_assert(std::is_sorted(ReservedCNames.begin(), ReservedCNames.end()));

// The prefixes that, followed by digits only, name the generated
// program's variables (v), constant tables (c, h), main()'s argument
// variables (g), parameter pointers (p, pp), operand pointers (lo, ro)
// and the line arrays of the function texts (kavfl).
constexpr std::array<std::string_view, 9> NumberedPrefixes = {"c", "g", "h", "p", "pp", "v", "lo", "ro", "kavfl"};

bool numbered_name(std::string_view id)
{
    for (std::string_view prefix : NumberedPrefixes) {
        if (id.size() <= prefix.size() || id.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = id.substr(prefix.size());
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return true;
    }
    return false;
}

}  // namespace

bool reserved_c_name(std::string_view id)
{
    return std::binary_search(ReservedCNames.begin(), ReservedCNames.end(), id) || register_name(id) ||
           numbered_name(id);
}

}  // namespace kav
