/*
 * Builds a text label bound to one tag, with a fixed dark grey board and green letters, and adds
 * it to the given writer.
 */
#include "demo/tools/DemoLabel.h"

#include "platform/text/FixedText.h"
#include "scheme/display/line/OText.h"

namespace DemoLabel {

void AddLabel(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const std::string& tag,
              const std::string& prefix, const std::string& postfix, int32_t decimals,
              std::initializer_list<std::pair<float, const char*>> texts)
{
    OText::TTextLabel label(nullptr, Element::TElementCreateInfo{});
    label.Params() = OText::DefaultParams();
    label.Params().FillColor = 0x303030;
    label.Params().Font.Color = 0x00FF00;
    label.Params().Decimals = decimals;
    label.Params().Prefix = prefix;
    label.Params().Postfix = postfix;
    for (const auto& [value, text] : texts) {
        // The value is both ends of the range, so a text answers to exactly that number.
        DLinkLst::TDataToStrItem item{value, value, {}};
        FixedText::WriteShort(item.Text, text);
        label.TextTable().AddItem(item);
    }
    // Without pairs the label keeps the default type and shows the value itself with prefix,
    // postfix and decimals.
    if (texts.size() > 0)
        label.Params().DataType = OText::dtText;
    label.SetBounds(r);
    label.Tags().AddByName(tag);
    label.SetUseGlobalTable(false);
    label.ColorTable().AddEntry(-1e9f, 1e9f, 0x303030, 0x303030, 0);
    writer.AddElement(OText::kTypeCode, label);
}

}  // namespace DemoLabel
