/*
 * Puts the cereal templates of the header behind two stream functions and turns whatever they
 * throw into a false or null result.
 */
#include "d3/archive.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <istream>
#include <iterator>
#include <ostream>

namespace vngeo::d3 {

bool saveAssembly(const std::shared_ptr<const Assembly> &root, std::ostream &stream)
{
    try {
        cereal::PortableBinaryOutputArchive archive(stream);
        archive(root);
        return static_cast<bool>(stream);
    } catch (...) {
        return false;
    }
}

std::shared_ptr<Assembly> loadAssembly(std::istream &stream)
{
    try {
        // Stays in scope for the whole read, as the count checks in the load functions depend on
        // it.
        StoredBytesBound bound(stream);
        cereal::PortableBinaryInputArchive archive(stream);
        std::shared_ptr<Assembly> root;
        archive(root);
        // A stored null pointer loads without an exception, so it is caught here.
        if (!root || !root->isValid()) {
            return nullptr;
        }
        return root;
    } catch (...) {
        return nullptr;
    }
}

} // namespace vngeo::d3
