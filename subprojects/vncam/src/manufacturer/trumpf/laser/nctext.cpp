/*
 * Turns laser byte code into the numbered text lines of an NC program. A table built at compile
 * time holds the form, the keyword and the argument rule of the opcodes; generate walks the lines
 * and passes each word through that table to the helpers that append to the text. The helpers
 * report failure by returning false, and generate then stops, cuts off the word that failed and
 * leaves the lines before it in place. An opcode without an entry fails the same way, so a new one
 * needs a rule in makeRules before it can be written.
 */
#include "manufacturer/trumpf/laser/nctext.hpp"

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"

#include <array>
#include <string_view>

namespace vncam::manufacturer::trumpf {

namespace {

using asl::Opcode;

enum class Form : std::uint8_t {
    // The value an opcode keeps when makeRules does not set it; a word with it is refused.
    none,
    // The keyword; the argument is not written but must be writable.
    keyword,
    // The keyword directly followed by the argument.
    keywordArgument,
    // The keyword, "(", the argument, ")".
    parenthesised,
    // The argument is the whole word, as for a subroutine name or an equation.
    argumentOnly,
};

// How the argument of an opcode is written.
enum class ArgumentRule : std::uint8_t {
    // Every alternative; a list's texts in double quotes, an empty list writes nothing.
    argument,
    // No movement value; a list without quotes, joined by ","; an empty list fails.
    plain,
    // As plain, an empty list writes nothing.
    plainOrEmpty,
    // As plain, the list joined by blanks.
    spaced,
    // Only a list, joined by "=" without quotes.
    equation,
    // Only a list of two or more: the first two quoted, the rest plain, joined by ",".
    toolLoad,
};

// The keyword is only a view, so it must refer to text that lives as long as the table, such as a
// literal.
struct Rule
{
    Form form = Form::none;
    std::string_view keyword;
    ArgumentRule argument = ArgumentRule::argument;
};

// The enumerator's value is the table index. An opcode that comes in with the byte code must be
// compared with the table size before it is used.
constexpr std::size_t indexOf(Opcode o)
{
    return static_cast<std::size_t>(o);
}

constexpr std::array<Rule, asl::opcodeCount> makeRules()
{
    std::array<Rule, asl::opcodeCount> rules{};
    const auto names = vnenumNames(Opcode{});
    // An empty keyword stands for the enumerator's own name: X is written as X, while CR passes
    // "CR=" because its text differs from the name.
    const auto set = [&](Opcode o, Form form, std::string_view keyword, ArgumentRule argument) {
        rules[indexOf(o)] = {form, keyword.empty() ? names[indexOf(o)] : keyword, argument};
    };
    // The argument of these words is dropped, so a translator may pass a filler such as 0 or an
    // empty list.
    for (const Opcode o :
         {Opcode::AROT, Opcode::ATRANS, Opcode::ROT, Opcode::TRANS, Opcode::ELSE, Opcode::ENDIF, Opcode::STOPRE,
          Opcode::TC_PCS_PIERCE, Opcode::TC_GAS_SUPPRESS_OFF, Opcode::TC_GAS_SUPPRESS_ON,
          Opcode::TC_GRIPPER_TRANS_ON, Opcode::TC_GRIPPER_TRANS_OFF, Opcode::TC_SYNC_POS_SUPPRESS_OFF,
          Opcode::TC_SYNC_POS_SUPPRESS_ON, Opcode::TC_BEAM_SUPPRESS_ON, Opcode::TC_BEAM_SUPPRESS_OFF, Opcode::ASPLINE,
          Opcode::BSPLINE, Opcode::CSPLINE, Opcode::BAUTO, Opcode::BNAT, Opcode::BTAN, Opcode::EAUTO, Opcode::ENAT,
          Opcode::ETAN, Opcode::FNORM, Opcode::FLIN, Opcode::FCUB, Opcode::NIBBLE_ON, Opcode::NIBBLE_OFF,
          Opcode::PUNCH_ON, Opcode::PUNCH_OFF, Opcode::TC_BEND_OFF, Opcode::TC_CLAMP_CYC, Opcode::TC_SUCTION_OFF,
          Opcode::TC_SUCTION_ON, Opcode::TC_TAP_OFF, Opcode::TC_TOOL_CHANGE, Opcode::TC_TOOL_LUBE_OFF,
          Opcode::TC_SOFTPUNCH_OFF, Opcode::TC_WHEEL_OFF, Opcode::TC_FORM_OFF, Opcode::TC_TANGTOOL_OFF,
          Opcode::TC_CARVE_OFF}) {
        set(o, Form::keyword, {}, ArgumentRule::argument);
    }
    // Nothing goes between keyword and argument: G with the integer 1 becomes G1. A keyword that
    // needs a sign or a blank before its argument carries it itself, as "CR=" and "IF " do.
    for (const Opcode o : {Opcode::F, Opcode::G, Opcode::I, Opcode::J, Opcode::M, Opcode::P, Opcode::X, Opcode::Y,
                           Opcode::Z}) {
        set(o, Form::keywordArgument, {}, ArgumentRule::argument);
    }
    set(Opcode::CR, Form::keywordArgument, "CR=", ArgumentRule::argument);
    set(Opcode::RPL, Form::keywordArgument, "RPL=", ArgumentRule::argument);
    set(Opcode::V1, Form::keywordArgument, "V1=", ArgumentRule::argument);
    set(Opcode::V2, Form::keywordArgument, "V2=", ArgumentRule::argument);
    set(Opcode::IF, Form::keywordArgument, "IF ", ArgumentRule::argument);
    set(Opcode::COMMENT, Form::keywordArgument, ";", ArgumentRule::argument);
    set(Opcode::S0, Form::keywordArgument, "S0=", ArgumentRule::argument);
    set(Opcode::DEF, Form::keywordArgument, "DEF ", ArgumentRule::spaced);
    // Texts in a list are quoted here and numbers are not: a list of 1 and the text A gives
    // (1,"A"). An empty list still leaves the parentheses.
    for (const Opcode o :
         {Opcode::TC_FOCUS_OFFSET_OFF, Opcode::TC_FOCUS_OFFSET_ON, Opcode::TC_LASER_HEAD, Opcode::TC_LASER_OFF,
          Opcode::TC_LASER_ON, Opcode::TC_MICROJOINT, Opcode::TC_PART_END, Opcode::TC_POS_LEVEL, Opcode::TC_POS_MODE,
          Opcode::TC_PREPARE_SHEET_LOAD, Opcode::TC_SHEETPOS_RELOAD, Opcode::TC_SHEET_LOAD, Opcode::TC_SHEET_MEASURE,
          Opcode::TC_SHEET_TECH, Opcode::TC_SHEET_THICK, Opcode::TC_SHEET_UNLOAD, Opcode::TC_TIMER, Opcode::TC_WAIT,
          Opcode::TC_COUPLE_VL18, Opcode::TC_SUPPORT_VL18, Opcode::TC_SHEET_REPOSIT, Opcode::TC_TAP_ON,
          Opcode::TC_TECHNO_MODE, Opcode::TC_TOOL_LUBE_ON, Opcode::TC_WHEEL_ON, Opcode::TC_LABEL, Opcode::TC_TECH_LOAD,
          Opcode::TC_AXIS_MODE, Opcode::TC_POS_HEAD, Opcode::TC_POS_LASERDIE, Opcode::TC_PREPARE_SHEET_CALIB,
          Opcode::TC_PREPARE_UNLOAD, Opcode::TC_SHEET_CALIB, Opcode::TC_FORM_ON, Opcode::TC_PREPARE_LASER_ON,
          Opcode::TC_UNLOAD, Opcode::TC_TANG_POS, Opcode::TC_TANGTOOL_ON, Opcode::TC_CARVE_ON, Opcode::TC_LAS_FCT,
          Opcode::TC_LASER_MACHINING_ON, Opcode::MSG}) {
        set(o, Form::parenthesised, {}, ArgumentRule::argument);
    }
    set(Opcode::PUNCHROT, Form::parenthesised, "C1=DC", ArgumentRule::argument);
    // List texts are names for the control and stay bare: T_LEFT gives TC_LASERCORR_ON(T_LEFT). An
    // empty list makes the word fail.
    for (const Opcode o : {Opcode::TC_LASERCORR_ON, Opcode::TC_TOOL_POSITION, Opcode::TC_TOOL_HEIGHT, Opcode::TRAILON,
                           Opcode::SPLINEPATH}) {
        set(o, Form::parenthesised, {}, ArgumentRule::plain);
    }
    // The translator writes an empty list for switching correction off: "TC_LASERCORR_OFF()".
    set(Opcode::TC_LASERCORR_OFF, Form::parenthesised, {}, ArgumentRule::plainOrEmpty);
    set(Opcode::TC_TOOL_LOAD, Form::parenthesised, {}, ArgumentRule::toolLoad);
    set(Opcode::SUBROUTINE, Form::argumentOnly, {}, ArgumentRule::argument);
    set(Opcode::EQUATION, Form::argumentOnly, {}, ArgumentRule::equation);
    return rules;
}

// As a constant this is computed by the compiler, so an opcode in makeRules whose index lies
// outside the table stops the build.
constexpr std::array<Rule, asl::opcodeCount> rules = makeRules();

// The equals sign comes from the value, since the axis keywords have none: X with an absolute
// value becomes X=AC(...), with a plain one X followed by the number.
bool appendMovement(std::string &out, const asl::MovementValue &v)
{
    using Type = asl::MovementValue::Type;
    switch (v.type) {
    case Type::plain:
        doublePolicy(out, v.value);
        return true;
    case Type::absolute:
    case Type::incremental:
        out += v.type == Type::absolute ? "=AC(" : "=IC(";
        doublePolicy(out, v.value);
        out += ')';
        return true;
    }
    // Reached only for a type that is none of the enumerators above; nothing has been appended by
    // then.
    return false;
}

// The value is an integer, a double or a text, tested in that order; quotes matter only for a
// text. std::get throws if the variant holds none of the three.
void appendListValue(std::string &out, const ByteCodeListValue &v, bool quoted)
{
    if (const int *i = std::get_if<int>(&v)) {
        appendInteger(out, *i);
    } else if (const double *d = std::get_if<double>(&v)) {
        doublePolicy(out, *d);
    } else if (quoted) {
        out += '"';
        out += std::get<std::string>(v);
        out += '"';
    } else {
        out += std::get<std::string>(v);
    }
}

void appendList(std::string &out, const ByteCodeList &list, char separator, bool quoted)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        appendListValue(out, list[i], quoted);
    }
}

// Equations and tool loads are settled first because they look only at a list; the other rules
// share the tests below. Where this returns false it has appended nothing itself.
bool appendArgument(std::string &out, const ByteCodeArgument &argument, ArgumentRule rule)
{
    const ByteCodeList *list = std::get_if<ByteCodeList>(&argument);
    switch (rule) {
    case ArgumentRule::equation:
        if (list == nullptr) {
            return false;
        }
        appendList(out, *list, '=', false);
        return true;
    // With fewer than two values, or an argument that is no list, nothing is appended and the word
    // still succeeds, which leaves empty parentheses after the keyword.
    case ArgumentRule::toolLoad:
        if (list != nullptr && list->size() >= 2) {
            appendListValue(out, (*list)[0], true);
            out += ',';
            appendListValue(out, (*list)[1], true);
            for (std::size_t i = 2; i < list->size(); ++i) {
                out += ',';
                appendListValue(out, (*list)[i], false);
            }
        }
        return true;
    default:
        break;
    }
    if (const int *i = std::get_if<int>(&argument)) {
        appendInteger(out, *i);
        return true;
    }
    if (const double *d = std::get_if<double>(&argument)) {
        doublePolicy(out, *d);
        return true;
    }
    if (const auto *m = std::get_if<asl::MovementValue>(&argument)) {
        // Under the other rules the left side is false, so the value is refused before anything is
        // written.
        return rule == ArgumentRule::argument && appendMovement(out, *m);
    }
    if (const auto *s = std::get_if<std::string>(&argument)) {
        out += *s;
        return true;
    }
    if (list == nullptr) {
        return false;
    }
    if (list->empty()) {
        return rule == ArgumentRule::argument || rule == ArgumentRule::plainOrEmpty;
    }
    // Only the spaced rule joins by blanks, so a DEF with the texts REAL and A becomes DEF REAL A.
    appendList(out, *list, rule == ArgumentRule::spaced ? ' ' : ',', rule == ArgumentRule::argument);
    return true;
}

// On failure the keyword and an opening parenthesis may already stand in the text; generate cuts
// them off, so another caller would have to do the same.
bool appendWord(std::string &out, const ByteCodeWord &word)
{
    const auto index = indexOf(word.first);
    // The opcode may hold a number beyond the enumerators, which must not reach the table.
    if (index >= rules.size()) {
        return false;
    }
    const Rule &rule = rules[index];
    switch (rule.form) {
    case Form::none:
        return false;
    case Form::keyword: {
        // Only a movement value of an unknown type cannot be written.
        const auto *m = std::get_if<asl::MovementValue>(&word.second);
        if (m != nullptr && m->type != asl::MovementValue::Type::plain && m->type != asl::MovementValue::Type::absolute
            && m->type != asl::MovementValue::Type::incremental) {
            return false;
        }
        out += rule.keyword;
        return true;
    }
    case Form::keywordArgument:
        out += rule.keyword;
        return appendArgument(out, word.second, rule.argument);
    case Form::parenthesised:
        out += rule.keyword;
        out += '(';
        if (!appendArgument(out, word.second, rule.argument)) {
            return false;
        }
        out += ')';
        return true;
    case Form::argumentOnly:
        return appendArgument(out, word.second, rule.argument);
    }
    return false;
}

} // namespace

// Makes the same two checks as appendWord. True means that the opcode can be written, not that a
// given argument fits its rule.
bool NcTextGrammar::hasRule(asl::Opcode opcode)
{
    return indexOf(opcode) < rules.size() && rules[indexOf(opcode)].form != Form::none;
}

// Appends to the text without clearing it. Empty byte code fails before anything is appended; a
// later failure leaves the start mark and the lines so far, without the stop mark.
bool NcTextGrammar::generate(const ProgramByteCode &byteCode, std::string &text)
{
    blockNumber = 0;
    if (byteCode.empty()) {
        return false;
    }
    text += "START_TEXT\r\n";
    for (const ByteCodeLine &line : byteCode) {
        // Blocks are numbered in steps of ten: the first line is N10, the third N30. A line
        // without words still gets its number.
        blockNumber += 10;
        text += 'N';
        appendInteger(text, blockNumber);
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Remembered before the blank, so that a failed word can be removed together with
            // whatever part of it was written.
            const std::size_t start = text.size();
            text += ' ';
            if (!appendWord(text, line[i])) {
                // A failed first word leaves the blank after the block number; a later one loses
                // its blank too, so the text then ends with the last complete word.
                text.resize(i == 0 ? start + 1 : start);
                return false;
            }
        }
        text += "\r\n";
    }
    text += "STOP_TEXT\r\n";
    return true;
}

bool appendNcText(const ProgramByteCode &byteCode, std::string &text)
{
    NcTextGrammar grammar;
    return grammar.generate(byteCode, text);
}

} // namespace vncam::manufacturer::trumpf
