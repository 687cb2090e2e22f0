// GEO text read and written: a GEO text of 2, 5 and 10 MB made of the Z_CAMEL sample's
// part (one contour of 1093 lines) repeated as many parts. Reading (readGeoText, then
// geoToLayered) beside a plain tokenizer of the same bytes (std::getline, std::from_chars
// of every number); writing (geoText) beside std::to_chars of the same numbers into one
// string. The peers stay faster: they only split and convert, where the reader checks
// every line of the grammar and builds the model and the drawing, and the writer walks the
// model, renumbers the points and checks the values it writes.

#include "vngeogeo/d2/geo/geodrawing.hpp"
#include "d2/geo/geofile.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Input
{
    std::shared_ptr<vngeo::d2::GeoLocal> model;
    std::string text;
    // Every number of the text, in order; integers marked.
    std::vector<double> numbers;
    std::vector<bool> integral;
};

std::shared_ptr<vngeo::d2::GeoLocal> sampleModel()
{
    std::ifstream in(VNGEO_GEO_SAMPLES "/scalenc_Z_CAMEL.geo", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto model = vngeo::d2::readGeo(text);
    if (!model) {
        throw std::runtime_error("the Z_CAMEL sample does not read");
    }
    return *model;
}

// The numbers of every line, as the plain tokenizer finds them.
template <typename Number>
std::size_t tokenize(const std::string &text, Number &&number)
{
    std::istringstream in(text);
    std::string line;
    std::size_t count = 0;
    while (std::getline(in, line)) {
        std::string_view rest(line);
        if (!rest.empty() && rest.back() == '\r') {
            rest.remove_suffix(1);
        }
        while (!rest.empty()) {
            const auto blank = rest.find(' ');
            const std::string_view token = rest.substr(0, blank);
            double value = 0;
            const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
            if (error == std::errc() && end == token.data() + token.size()) {
                number(value, token.find('.') == std::string_view::npos);
                ++count;
            }
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
    }
    return count;
}

const Input &inputOf(double megabytes)
{
    static std::map<double, Input> inputs;
    auto [it, added] = inputs.try_emplace(megabytes);
    if (added) {
        const auto sample = sampleModel();
        const std::size_t partBytes = vngeo::d2::geoText(sample).size();
        const auto parts = static_cast<std::size_t>(megabytes * 1e6 / static_cast<double>(partBytes)) + 1;
        auto file = std::make_shared<TnGeo::TcGeoFile>();
        file->setHeader(TnGeo::TcHeader(sample->model->header()));
        file->setParts(TnGeo::Parts(parts, sample->model->parts().front()));
        Input &input = it->second;
        input.model = vngeo::d2::makeGeoLocal(std::move(file));
        input.text = vngeo::d2::geoText(input.model);
        tokenize(input.text, [&](double value, bool isInt) {
            input.numbers.push_back(value);
            input.integral.push_back(isInt);
        });
    }
    return it->second;
}

double megabytesOf(const benchmark::State &state)
{
    return static_cast<double>(state.range(0));
}

void read(benchmark::State &state)
{
    const Input &input = inputOf(megabytesOf(state));
    std::size_t paths = 0;
    for (auto _ : state) {
        auto model = vngeo::d2::makeGeoLocal(TnGeo::readGeoText(input.text));
        paths = vngeo::d2::geoToLayered(model)->layeredPaths.size();
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.text.size()));
}

void tokenizer(benchmark::State &state)
{
    const Input &input = inputOf(megabytesOf(state));
    for (auto _ : state) {
        double sum = 0;
        benchmark::DoNotOptimize(tokenize(input.text, [&](double value, bool) { sum += value; }));
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.text.size()));
    state.SetLabel("compare|GeoRead/read/" + std::to_string(state.range(0)) +
                   "|GEO reading (program: readGeoText, then geoToLayered; peer: std::getline and std::from_chars of "
                   "every number)|Z_CAMEL part repeated, MB");
}

void write(benchmark::State &state)
{
    const Input &input = inputOf(megabytesOf(state));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = vngeo::d2::geoText(input.model).size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void toChars(benchmark::State &state)
{
    const Input &input = inputOf(megabytesOf(state));
    for (auto _ : state) {
        std::string out;
        char buffer[64];
        for (std::size_t i = 0; i < input.numbers.size(); ++i) {
            const auto result = input.integral[i]
                                    ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<int>(input.numbers[i]))
                                    : std::to_chars(buffer, buffer + sizeof buffer, input.numbers[i],
                                                    std::chars_format::fixed, 9);
            out.append(buffer, result.ptr);
            out.push_back('\n');
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.text.size()));
    state.SetLabel("compare|GeoWrite/write/" + std::to_string(state.range(0)) +
                   "|GEO writing (program: geoText; peer: std::to_chars of the same numbers into one string)|"
                   "Z_CAMEL part repeated, MB");
}

// Sizes in megabytes.
void sizes(benchmark::internal::Benchmark *b)
{
    for (int megabytes : {2, 5, 10}) {
        b->Arg(megabytes);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(read)->Name("GeoRead/read")->Apply(sizes);
BENCHMARK(tokenizer)->Name("GeoRead/tokenizer")->Apply(sizes);
BENCHMARK(write)->Name("GeoWrite/write")->Apply(sizes);
BENCHMARK(toChars)->Name("GeoWrite/toChars")->Apply(sizes);

BENCHMARK_MAIN();
