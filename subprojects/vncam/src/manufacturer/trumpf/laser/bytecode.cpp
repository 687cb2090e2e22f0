#include "vncam/manufacturer/trumpf/laser/bytecode.hpp"

#include <cmath>
#include <cstddef>
#include <ostream>

namespace vncam::manufacturer::trumpf {

namespace asl {

std::ostream &operator<<(std::ostream &out, Opcode opcode)
{
    const auto index = static_cast<std::size_t>(opcode);
    if (index < opcodeCount) {
        out << "Opcode::" << vnenumNames(opcode)[index];
    }
    return out;
}

std::ostream &operator<<(std::ostream &out, const MovementValue &value)
{
    switch (value.type) {
    case MovementValue::Type::plain:
        return out << value.value;
    case MovementValue::Type::absolute:
        return out << "AC(" << value.value << ')';
    case MovementValue::Type::incremental:
        return out << "IC(" << value.value << ')';
    }
    return out;
}

} // namespace asl

namespace {

struct ListElementPrinter
{
    std::ostream &out;
    void operator()(int v) const { out << v; }
    void operator()(double v) const { out << v; }
    void operator()(const std::string &v) const { out << '"' << v << '"'; }
};

struct ArgumentPrinter
{
    std::ostream &out;
    void operator()(int v) const { out << v; }
    void operator()(double v) const { out << v; }
    void operator()(const asl::MovementValue &v) const { out << v; }
    void operator()(const std::string &v) const { out << v; }
    void operator()(const ByteCodeList &v) const { printByteCode(out, v); }
};

// Elementwise over two sequences of equal length.
template <typename Sequence>
bool allNearlyEqual(const Sequence &a, const Sequence &b, double tolerance)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!nearlyEqual(a[i], b[i], tolerance)) {
            return false;
        }
    }
    return true;
}

bool doublesNearlyEqual(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

} // namespace

std::ostream &printByteCode(std::ostream &out, const ByteCodeList &list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            out << ',';
        }
        std::visit(ListElementPrinter{out}, list[i]);
    }
    return out;
}

std::ostream &printByteCode(std::ostream &out, const ByteCodeArgument &argument)
{
    if (!argument.valueless_by_exception()) {
        std::visit(ArgumentPrinter{out}, argument);
    }
    return out;
}

std::ostream &printByteCode(std::ostream &out, const ByteCodeWord &word)
{
    out << word.first << '(';
    return printByteCode(out, word.second) << ')';
}

std::ostream &printByteCode(std::ostream &out, const ByteCodeLine &line)
{
    for (const ByteCodeWord &word : line) {
        printByteCode(out, word) << ' ';
    }
    return out;
}

std::ostream &printByteCode(std::ostream &out, const ProgramByteCode &program)
{
    for (const ByteCodeLine &line : program) {
        printByteCode(out << "\t\t\t", line) << '\n';
    }
    return out;
}

bool nearlyEqual(const asl::MovementValue &a, const asl::MovementValue &b, double tolerance)
{
    return std::fabs(a.value - b.value) <= tolerance && a.type == b.type;
}

bool nearlyEqual(const ByteCodeListValue &a, const ByteCodeListValue &b, double tolerance)
{
    if (a.index() != b.index()) {
        return false;
    }
    if (const double *x = std::get_if<double>(&a)) {
        return doublesNearlyEqual(*x, std::get<double>(b), tolerance);
    }
    return a == b;
}

bool nearlyEqual(const ByteCodeList &a, const ByteCodeList &b, double tolerance)
{
    return allNearlyEqual(a, b, tolerance);
}

bool nearlyEqual(const ByteCodeArgument &a, const ByteCodeArgument &b, double tolerance)
{
    if (a.index() != b.index()) {
        return false;
    }
    if (a.valueless_by_exception()) {
        return true;
    }
    if (const double *x = std::get_if<double>(&a)) {
        return doublesNearlyEqual(*x, std::get<double>(b), tolerance);
    }
    if (const auto *x = std::get_if<asl::MovementValue>(&a)) {
        return nearlyEqual(*x, std::get<asl::MovementValue>(b), tolerance);
    }
    if (const auto *x = std::get_if<ByteCodeList>(&a)) {
        return nearlyEqual(*x, std::get<ByteCodeList>(b), tolerance);
    }
    return a == b;
}

bool nearlyEqual(const ByteCodeWord &a, const ByteCodeWord &b, double tolerance)
{
    return a.first == b.first && nearlyEqual(a.second, b.second, tolerance);
}

bool nearlyEqual(const ByteCodeLine &a, const ByteCodeLine &b, double tolerance)
{
    return allNearlyEqual(a, b, tolerance);
}

bool nearlyEqual(const ProgramByteCode &a, const ProgramByteCode &b, double tolerance)
{
    return allNearlyEqual(a, b, tolerance);
}

} // namespace vncam::manufacturer::trumpf
