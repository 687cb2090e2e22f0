/*
 * Writes an assembly tree to a stream and reads it back in cereal's portable binary format,
 * turning exceptions into false or a null pointer.
 */
#include "vngeo3d/d3/archive.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace vngeo::d3 {

std::shared_ptr<BrepSharedData> Internal::sharedDataFromText(const std::string &text)
{
    auto data = std::make_shared<BrepSharedData>();
    std::istringstream in(text);
    if (!data->readKitBrep(in)) {
        throw VNCerealException("BrepSharedData: the kit B-rep could not be read");
    }
    return data;
}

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
        // Both locals are made before the archive and outlive it, since locals are destroyed in
        // reverse order.
        StoredBytesBound bound(stream);
        const StoredPointers pointers;
        cereal::PortableBinaryInputArchive archive(stream);
        std::shared_ptr<Assembly> root;
        archive(root);
        // A tree that decodes but breaks the rules of isValid is refused just like unreadable
        // bytes.
        if (!root || !root->isValid()) {
            return nullptr;
        }
        return root;
    } catch (...) {
        return nullptr;
    }
}

} // namespace vngeo::d3
