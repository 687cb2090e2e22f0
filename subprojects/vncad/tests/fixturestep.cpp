// Writes a kit-built solid of the sheet tests as STEP text, for the end-to-end tests that
// read it through the program:
//   fixturestep lbracket OUTPUT.step [INNER_SLIVER_WIDTH]   the L-bracket of bracketfixture.hpp

#include "bracketfixture.hpp"

#include "brepkit/brepkit.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    const std::string kind = argc >= 3 ? argv[1] : "";
    if (kind != "lbracket" || argc > 4) {
        std::cerr << "usage: " << argv[0] << " lbracket OUTPUT.step [INNER_SLIVER_WIDTH]\n";
        return 2;
    }
    try {
        sheettest::LBracket bracket;
        if (argc == 4) {
            bracket.innerSliver = std::stod(argv[3]);
        }
        std::vector<brepkit::StepExportDefinition> definitions(1);
        definitions[0].name = "L-bracket 2 mm";
        definitions[0].body = sheettest::lBracket(bracket);
        std::ostringstream messages;
        const auto text = brepkit::writeStep(definitions, 0, {}, messages);
        if (!text) {
            std::cerr << text.error().message << "\n" << messages.str();
            return 1;
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << text.value();
        return out ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
