#pragma once
// The element classes of the tables folder: the table (type 25).
namespace TableElements {

// Makes the scheme panel create the folder's element types from their type codes.
void RegisterTableElements();

}  // namespace TableElements
