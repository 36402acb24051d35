/*
 * Turns parse trees into text by a recursive walk over the shared node, operation and constant
 * tables. tree_text branches on the node's kind: constants are rendered by constant_text and
 * string_text, and an application calls tree_text again for each operand it has. line_tree starts
 * the same walk at the root filed for a line.
 */
#include "frontend/parse_dump.h"

#include <cstdio>

#include "analysis/flow/function_store.h"
#include "tables/store.h"

namespace kav {

namespace {

std::string number_text(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string constant_text(int c)
{
    const int n = real_to_int(ConstLength[c]);
    std::string text = "{";
    for (int i = 0; i < n; ++i) {
        // ConstValue is the first element. A progression adds i steps to it, so 2 with step 3
        // gives 2 5 8; otherwise ConstStep is the offset in NCVTAIL of the second element.
        double v = ConstValue[c];
        if (i > 0)
            v = ConstIsProgression[c] ? ConstValue[c] + i * ConstStep[c] : NCVTAIL[real_to_int(ConstStep[c]) + i - 1];
        text += (i ? " " : "") + number_text(v);
    }
    return text + "}";
}

std::string string_text(int h)
{
    // The first character is kept apart from the others, which lie in CharPool; for length 0 it is
    // no part of the string.
    std::string text(1, StrFirstChar[h]);
    if (StrLength[h] == 0)
        text.clear();
    for (int i = 1; i < StrLength[h]; ++i)
        text += CharPool[StrOffset[h] + i - 1];
    return "'" + text + "'";
}

}  // namespace

std::string tree_text(int node)
{
    if (node < 0)
        return "";
    switch (NodeKind[node]) {
    case NodeKindCode::Var: {
        if (!names_variable(node))
            return "v" + std::to_string(NodeLink[node]);  // a stand-in
        if (NodeLink[node] == ElidedIndexVar && NodeValue[node] == ElidedIndexConst)
            return "elided";
        const int v = NodeLink[node];
        std::string name = name8_text(VarCName[v]);
        return name.empty() ? "v" + std::to_string(v) : name;
    }
    case NodeKindCode::NumConst:
        return constant_text(NodeLink[node]);
    case NodeKindCode::StrConst:
        return string_text(NodeLink[node]);
    case NodeKindCode::Apply: {
        const int e = NodeLink[node];
        std::string text = OpClass[e] == OpClassCode::Defined ? "fn" + std::to_string(OpCode[e]) : std::to_string(OpCode[e]);
        text += "(";
        // An operand of -1 is absent, and the comma appears only between two present ones.
        if (OpLeft[e] >= 0)
            text += tree_text(OpLeft[e]) + (OpRight[e] >= 0 ? "," : "");
        if (OpRight[e] >= 0)
            text += tree_text(OpRight[e]);
        text += ")";
        // A folded application, or an assignment of a constant, shows
        // the constant it equals.
        const int value = NodeValue[node];
        if (value >= 0)
            text += "=" + (NodeType[node] == TypeChar ? string_text(value) : constant_text(value));
        return text;
    }
    case NodeKindCode::None:
        return "list";
    }
    return "?";
}

std::string line_tree(int f, int line)
{
    return tree_text(stored_tree(f).LineRootNode[line]);
}

}  // namespace kav
