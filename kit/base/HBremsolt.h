#pragma once
// The translation manager: message texts pass through the core's localisation before
// they are shown or journalled. Dialog captions and service names do not.
#include <string>

namespace HBremsolt {

class TTranslationManager {
public:
    TTranslationManager() = default;
    // Closes the localisation handles of indexes 0..6, as the library does when it is
    // unloaded.
    ~TTranslationManager();
    TTranslationManager(const TTranslationManager&) = delete;
    TTranslationManager& operator=(const TTranslationManager&) = delete;

    // The translation of a message text (UTF-8), or the text itself when the core has no
    // translation for it.
    std::string TranslateText(const std::string& text) const;
    void CloseHandles();
};

// The library-wide instance, alive while the library is loaded.
TTranslationManager& TranslationManager();

// TranslationManager().TranslateText(text).
std::string TranslateText(const std::string& text);

}  // namespace HBremsolt
