#pragma once

// Short names of the item contents for the document tests.

#include "vncommonqt/renderers/documentgenerator.hpp"

namespace documenttest {

using namespace vncommonqt::renderers;
using Paragraph = DocumentItemContent<DocumentItemType::paragraph>;
using Heading = DocumentItemContent<DocumentItemType::heading>;
using Table = DocumentItemContent<DocumentItemType::table>;
using Image = DocumentItemContent<DocumentItemType::image>;
using Barcode = DocumentItemContent<DocumentItemType::barcode>;
using Separator = DocumentItemContent<DocumentItemType::separator>;
using PageBreak = DocumentItemContent<DocumentItemType::pageBreak>;

} // namespace documenttest
