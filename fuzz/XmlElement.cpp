// The XML element reader: elements cut one after another from a text, each parsed with
// its attributes read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XMLData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Every cut must shorten the text, so a bounded number of rounds always suffices.
    for (size_t round = 0; round <= size + 1 && !text.empty(); ++round) {
        const size_t before = text.size();
        std::string element;
        XMLData::CutNextElement(text, element);
        if (element.empty() && text.size() == before)
            break;
        XMLData::TXMLDataItem item;
        if (item.Parse(element)) {
            item.GetAttr("name", "");
            item.GetAttrInt("address", 0);
            item.GetAttrBool("enabled", false);
        }
    }
    return 0;
}
