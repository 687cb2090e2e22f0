// Writes a test model as a STEP file, for the fixtures that the end-to-end tests read from
// tests/data/step (their README names the call that made each one):
//
//   brepkit_writemodel sheet-parts HEM_RADIUS FILE
//   brepkit_writemodel encoder FILE
//   brepkit_writemodel tube-parts FILE

#include "testmodels.hpp"

#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    const std::string model = argc > 1 ? argv[1] : "";
    if (!(argc == 4 && model == "sheet-parts") && !(argc == 3 && (model == "tube-parts" || model == "encoder"))) {
        std::cerr << "usage: brepkit_writemodel sheet-parts HEM_RADIUS FILE\n"
                     "       brepkit_writemodel tube-parts FILE\n"
                     "       brepkit_writemodel encoder FILE\n";
        return 2;
    }
    // Without the 2-D curves of the edges on their faces, which readers compute anew: the
    // file stays small. The setting exists once the STEP controller is set up.
    STEPControl_Controller::Init();
    Interface_Static::SetIVal("write.surfacecurve.mode", 0);
    const std::string text = model == "sheet-parts" ? brepkit::testmodels::sheetPartsAssembly(std::strtod(argv[2], nullptr))
                             : model == "encoder"   ? brepkit::testmodels::encoderAssembly()
                                                    : brepkit::testmodels::tubePartsAssembly();
    std::ofstream out(argv[argc - 1], std::ios::binary);
    out << text;
    return text.empty() || !out ? 1 : 0;
}
