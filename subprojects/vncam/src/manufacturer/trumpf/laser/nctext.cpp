#include "lsttext.hpp"

namespace vncam::manufacturer::trumpf {

// There is no NC grammar yet: byte code cannot be written as NC text, and a writer that
// is asked to generate it fails with its error line.
bool appendNcText(const ProgramByteCode & /*byteCode*/, std::string & /*text*/)
{
    return false;
}

} // namespace vncam::manufacturer::trumpf
