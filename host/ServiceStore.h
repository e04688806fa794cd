#pragma once
// The parameter texts of the extension libraries' services, as the host keeps them in the
// project: one UTF-8 file per service, "Services/INSTANCE.{GUID}.ini" in the project
// folder. The host passes the text on each run and lets the library edit it in its
// design-mode settings. A service without a file gets the default text (see Default).
#include <string>

#include "platform/text/Guid.h"

namespace ServiceStore {

// The file of a service; empty when the instance name cannot be a file name (a separator,
// a leading dot).
std::string PathOf(const std::string& projectFolder, const std::string& instance, const Guid::TGuid& service);

// The stored text, or the default text when none is stored.
std::string Load(const std::string& projectFolder, const std::string& instance, const Guid::TGuid& service);
// Stores the text (creating "Services/" when missing); false with a message for the
// window's operator (Russian) on failure.
bool Save(const std::string& projectFolder, const std::string& instance, const Guid::TGuid& service,
          const std::string& text, std::string* error);

// The text of a service that has none stored: it names the project's first scheme, which
// the scheme library's services read and the others ignore.
std::string Default();

}  // namespace ServiceStore
