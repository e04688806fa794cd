#pragma once
// The model behind the tag picker of the libraries (TagSelectDialog, with the agent's form
// of it in TagSelector): the groups, the tags or variables of a group filtered by type, a
// tag's description and group, read from the core's tag directory. Names are UTF-8; the
// directory's answers are checked before they are read.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TagPicker {

// Where names come from.
enum class TSource : uint8_t { Tags = 0, Variables = 1 };

// Which tag types to list, in the directory's order: analog (measurements), discrete
// (states), logical (messages).
using TTypeFilter = std::array<bool, 3>;

// The group names of the source, in the directory's order.
std::vector<std::string> GroupNames(TSource source);

// The names in group, by type in the filter's order, each type in the directory's order.
std::vector<std::string> ItemNames(TSource source, const std::string& group, const TTypeFilter& types);

// The description of a tag or variable; empty for a name the directory does not know.
std::string Description(const std::string& name);

// The group that holds name; empty when there is none.
std::string GroupOf(const std::string& name);

// The picker's result: the chosen names joined by CR LF (only the first without multiple
// selection), trimmed as a whole.
std::string JoinChosen(const std::vector<std::string>& chosen, bool multiSelect);

}  // namespace TagPicker
