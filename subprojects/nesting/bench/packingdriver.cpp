// The box packing engine as a plain driver: reads one instance as JSON on standard input
// ({"bin": [x0, y0, z0, x1, y1, z1], "boxes": [[x0, y0, z0, x1, y1, z1, weight], ...],
// "maxWeight": w, "timeLimitMs": t}) and prints {"bins": [[[index, x, y, z], ...], ...]}, or
// {"error": message} with exit status 1.

#include "packinginstances.hpp"

#include "nesting/packing/boxpacking.hpp"
#include "vnstd/vnexception.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace {

using namespace vnnest::packing;
using packtest::Instance;

int runDriver()
{
    try {
        const nlohmann::json in = nlohmann::json::parse(std::cin);
        const auto &c = in.at("bin");
        Instance instance{IntegerBox{c.at(0), c.at(1), c.at(2), c.at(3), c.at(4), c.at(5)}, {}, in.value("maxWeight", 0)};
        for (const auto &b : in.at("boxes")) {
            instance.boxes.push_back(WeightedBox{{b.at(0), b.at(1), b.at(2), b.at(3), b.at(4), b.at(5)}, b.at(6)});
        }
        const auto bins = packBoxes(instance.bin, instance.boxes, instance.maxWeight, in.value("timeLimitMs", 0));
        std::cout << "{\"bins\":" << packtest::binsText(bins) << "}\n";
        return 0;
    } catch (const VNexception &e) {
        std::cout << nlohmann::json{{"error", e.what()}}.dump() << "\n";
    } catch (const std::exception &e) {
        std::cout << nlohmann::json{{"error", std::string("bad instance: ") + e.what()}}.dump() << "\n";
    }
    return 1;
}

} // namespace

int main()
{
    return runDriver();
}
