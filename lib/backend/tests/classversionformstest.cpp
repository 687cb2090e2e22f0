// The class-version rows of the node value forms (see classversiontest.cpp).

#include "classversionrow.hpp"

#include <data/binaryarchive.hpp>
#include <scripting/nodevalueforms.hpp>

namespace classversions {

// Sample::none leaves a row's writeObjects empty, so for those types only the version numbers can
// be compared, not written archives.
std::vector<VersionRow> nodeValueFormRows()
{
    using namespace zorv;
    // The number is the expected version; true says that the type declares one, which holds even
    // where it is 0.
    return {
        row<legacy::Attachment, Sample::none>("legacy::Attachment", 1, true),
        row<SheetFilter>("SheetFilter", 0, true),
        row<DieChoiceMapEntry, Sample::none>("DieChoiceMapEntry", 0, true),
        row<BendDieChoice, Sample::none>("BendDieChoice", 2, true),
        row<cam::joining::Joining>("cam::joining::Joining", 0, true),
        row<cam::joining::JoiningStep>("cam::joining::JoiningStep", 2, true),
        row<cam::joining::JoiningStepEntry>("cam::joining::JoiningStepEntry", 0, true),
    };
}

} // namespace classversions
