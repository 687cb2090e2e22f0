#pragma once

// A document file around an archive that a test or the fuzz target made itself: the
// signature, then the archive as one gzip member.

#include "zorvbase/graph/documentfile.hpp"

#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <sstream>
#include <string>
#include <string_view>

namespace docfiletest {

inline std::string fileAround(std::string_view archive)
{
    std::ostringstream signature;
    zorv::writeFileSignature(signature);
    std::string file = signature.str();
    boost::iostreams::filtering_ostream gz;
    gz.push(boost::iostreams::gzip_compressor());
    gz.push(boost::iostreams::back_inserter(file));
    gz.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    gz.reset();
    return file;
}

} // namespace docfiletest
