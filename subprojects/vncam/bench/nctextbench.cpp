// Laser programs of n movements (lines and arcs in runs between laser on and off):
// translation into byte code plus its NC text, beside a plain writer here that formats the
// same statements with fmt::format_to. The program's row counts the texts that differ from
// the plain writer's (mismatches, 0 when byte-identical); both report statements per
// second.

#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"
#include "manufacturer/trumpf/laser/nctext.hpp"
#include "vncam/manufacturer/trumpf/laser/nctranslation.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using asl::Opcode;
using vngeo::d2::Segment;

// Builds the actions for a movement count once, from a generator seeded with the count. ncText and
// translated() share them, so the two texts compared at the end come from the same program.
std::shared_ptr<const std::vector<Action>> program(int movements)
{
    static std::map<int, std::shared_ptr<const std::vector<Action>>> programs;
    auto &cached = programs[movements];
    if (cached) {
        return cached;
    }
    std::mt19937_64 random(static_cast<std::uint64_t>(movements));
    std::uniform_real_distribution<double> unit(0, 1);
    auto actions = std::make_shared<std::vector<Action>>();
    // Each run of 20 movements adds one laser on and one laser off, 22 actions in all, hence the
    // factor 11 / 10. For 10000 movements that reserves 11002 places for 11000 actions.
    actions->reserve(static_cast<std::size_t>(movements) * 11 / 10 + 2);
    vngeo::Point2d at(1500, 750);
    for (int i = 0; i < movements; ++i) {
        // The laser goes on before movements 0, 20, 40 and so on, and off after 19, 39 and so on.
        // Only a count divisible by 20 closes its last run, as the registered sizes do.
        if (i % 20 == 0) {
            actions->push_back(action::LaserOn{1, "ST020MD0-N2S0-30-2", 11, 300});
        }
        if (unit(random) < 0.6) {
            const vngeo::Point2d to(3000 * unit(random), 1500 * unit(random));
            actions->push_back(action::Movement{Segment(at, to)});
            at = to;
        } else {
            const double radius = 5 + 100 * unit(random);
            const double start = 2 * std::numbers::pi * unit(random);
            const double sweep = 0.2 + 3 * unit(random);
            // The centre is set back from the current point so that this point lies on the circle
            // at the angle start. From (100, 50) with radius 10, start 0 and a quarter turn, the
            // centre is (90, 50) and the end (90, 60). The arc need not be tangent to the movement
            // before it.
            const vngeo::Point2d centre(at.x() - radius * std::cos(start), at.y() - radius * std::sin(start));
            const vngeo::Point2d to(centre.x() + radius * std::cos(start + sweep), centre.y() + radius * std::sin(start + sweep));
            const Segment arc(at, to, centre, Segment::Type::arcCcw);
            actions->push_back(action::Movement{arc});
            // Takes the end stored in the arc, so the next movement starts exactly there.
            at = arc.to;
        }
        if (i % 20 == 19) {
            actions->push_back(action::LaserOff{1});
        }
    }
    cached = std::move(actions);
    return cached;
}

// The plain writer's number form, written out by hand.
void plainReal(fmt::memory_buffer &out, double value)
{
    // Rounds the magnitude to thousandths, halves upward, and then drops trailing zeros but keeps
    // at least one decimal: 12.3456 becomes 12.346, 12.25 stays 12.25 and 12 becomes 12.0.
    double integral = 0;
    const double fraction = std::modf(std::fabs(value), &integral);
    auto thousandths = static_cast<unsigned>(std::floor(fraction * 1000.0 + 0.5));
    // Rounding can reach a full unit: 2.9996 gives 1000 thousandths, which carry over to 3.0.
    if (thousandths >= 1000) {
        integral += 1.0;
        thousandths -= 1000;
    }
    // The sign is decided after rounding, so -0.0004 is written as 0.0 and not as -0.0, while
    // -0.25 keeps its sign although its integral part is zero.
    const char *sign = std::signbit(value) && (integral != 0.0 || thousandths != 0) ? "-" : "";
    if (thousandths == 0) {
        // The integer cast prints all digits without an exponent; the magnitude has to stay below
        // 2 to the 64th.
        fmt::format_to(std::back_inserter(out), "{}{}.0", sign, static_cast<std::uint64_t>(integral));
    } else if (thousandths % 100 == 0) {
        fmt::format_to(std::back_inserter(out), "{}{}.{}", sign, static_cast<std::uint64_t>(integral), thousandths / 100);
    } else if (thousandths % 10 == 0) {
        // The width of 2 keeps the leading zero: 50 thousandths become 05, so 12.05 does not turn
        // into 12.5.
        fmt::format_to(std::back_inserter(out), "{}{}.{:02}", sign, static_cast<std::uint64_t>(integral), thousandths / 10);
    } else {
        fmt::format_to(std::back_inserter(out), "{}{}.{:03}", sign, static_cast<std::uint64_t>(integral), thousandths);
    }
}

// The words the benchmark programs hold.
void plainWord(fmt::memory_buffer &out, const ByteCodeWord &word)
{
    const auto inserter = std::back_inserter(out);
    switch (word.first) {
    case Opcode::G:
        fmt::format_to(inserter, "G{}", std::get<int>(word.second));
        return;
    case Opcode::X:
        out.push_back('X');
        break;
    case Opcode::Y:
        out.push_back('Y');
        break;
    case Opcode::I:
        out.push_back('I');
        break;
    case Opcode::J:
        out.push_back('J');
        break;
    case Opcode::COMMENT:
        fmt::format_to(inserter, ";{}", std::get<std::string>(word.second));
        return;
    case Opcode::TC_LASER_OFF:
        fmt::format_to(inserter, "TC_LASER_OFF({})", std::get<int>(std::get<ByteCodeList>(word.second)[0]));
        return;
    case Opcode::TC_LASER_ON: {
        const auto &list = std::get<ByteCodeList>(word.second);
        fmt::format_to(inserter, "TC_LASER_ON({},\"{}\",{},{})", std::get<int>(list[0]), std::get<std::string>(list[1]),
                       std::get<int>(list[2]), std::get<int>(list[3]));
        return;
    }
    // An opcode not listed writes nothing, so only the blank set by plainText would remain and the
    // text would show up as a mismatch.
    default:
        return;
    }
    plainReal(out, std::get<asl::MovementValue>(word.second).value);
}

// Writes one statement per byte code line, numbered 10, 20, 30 and so on, with a blank before each
// word, as in N10 G1 X5.0 Y7.25. The frame lines and the CR LF ends belong to the comparison, as
// the texts are compared as a whole.
std::string plainText(const ProgramByteCode &code)
{
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), "START_TEXT\r\n");
    int number = 0;
    for (const ByteCodeLine &line : code) {
        number += 10;
        fmt::format_to(std::back_inserter(out), "N{}", number);
        for (const ByteCodeWord &word : line) {
            out.push_back(' ');
            plainWord(out, word);
        }
        fmt::format_to(std::back_inserter(out), "\r\n");
    }
    fmt::format_to(std::back_inserter(out), "STOP_TEXT\r\n");
    return fmt::to_string(out);
}

// Translates a program once per size and keeps the byte code. It feeds the plain writer in
// plainNcText and the check at the end of ncText.
const ProgramByteCode &translated(int movements)
{
    static std::map<int, ProgramByteCode> codes;
    auto [it, added] = codes.try_emplace(movements);
    if (added) {
        ActionTranslator translator;
        translator.actions = program(movements);
        translateLaserActions(translator);
        // Copied out of the translator, which is gone after this block.
        it->second = *translator.byteCode;
    }
    return it->second;
}

void ncText(benchmark::State &state)
{
    const int movements = static_cast<int>(state.range(0));
    const auto actions = program(movements);
    std::string text;
    std::size_t statements = 0;
    for (auto _ : state) {
        // A new translator for each iteration makes every one do the full translation; only the
        // action list is shared.
        ActionTranslator translator;
        translator.actions = actions;
        // The string is emptied but in practice keeps its memory, so later iterations are spared
        // most of the growing.
        text.clear();
        NcTextGrammar grammar;
        // The grammar runs only if the translation succeeded, as the right side of the or is
        // skipped otherwise. On failure the benchmark is marked and left without counters.
        if (!translateLaserActions(translator) || !grammar.generate(*translator.byteCode, text)) {
            state.SkipWithError("the program cannot be written");
            return;
        }
        // Counts byte code lines, not movements, the same measure as code.size() in plainNcText,
        // so the two rates can be compared.
        statements = translator.byteCode->size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * statements));
    // Compares the text of the last iteration once, outside the timed loop. The counter is
    // therefore 0 or 1 for each size.
    state.counters["mismatches"] = text == plainText(translated(movements)) ? 0 : 1;
}

void plainNcText(benchmark::State &state)
{
    // Translated before the loop, so only the formatting is timed here, whereas ncText times
    // translation and formatting together.
    const ProgramByteCode &code = translated(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text = plainText(code);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * code.size()));
    state.SetLabel("compare|ncText|NC text of a laser program (program: translateLaserActions and the NC grammar; "
                   "peer: a plain writer of the translated statements with fmt::format_to)|"
                   "n movements, lines and arcs in runs of 20 between laser on and off");
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (const int movements : {10000, 100000, 1000000}) {
        b->Arg(movements);
    }
    b->Unit(benchmark::kMillisecond);
}

// The order of these two does not matter: programs and byte code are built on demand by whichever
// needs them first.
BENCHMARK(ncText)->Apply(sizes);
BENCHMARK(plainNcText)->Apply(sizes);

} // namespace
