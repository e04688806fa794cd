/*
 * Looks message texts up in the localisation table assigned to index 0. Any failure on the way
 * returns the input text, so callers need no error handling. The static instance closes the
 * assigned handles when it is destroyed.
 */
#include "kit/base/HBremsolt.h"

#include <cstring>
#include <memory>

#include "core/KVLCApi.h"
#include "platform/text/Cp1251.h"

namespace HBremsolt {

namespace {

constexpr const char* kSection = "resourcestring";
constexpr const char* kKeyPrefix = ":+:resourcestring:-:";

TTranslationManager Instance;

}  // namespace

TTranslationManager::~TTranslationManager()
{
    CloseHandles();
}

std::string TTranslationManager::TranslateText(const std::string& text) const
{
    int32_t handle = 0;
    if (KVLCGetAssignedHandle(0, &handle) != 0 || handle < 1)
        return text;
    // The lookup key is the prefix plus the source text in Windows-1251; the translation is
    // converted back to UTF-8 below.
    const std::string key = Cp1251::FromUtf8(kKeyPrefix + text);
    // 12 KB: kept off the stack, as message texts are translated deep inside painting.
    auto data = std::make_unique<KVLCApi::TLocalizeData>();
    std::memset(data.get(), 0, sizeof(*data));
    if (KVLCGetLocalizeData(handle, kSection, key.c_str(), 0, data.get()) != 0 || !data->Found)
        return text;
    // strnlen keeps the read inside the field even when the text fills it without a terminating
    // zero.
    return Cp1251::ToUtf8(std::string_view(data->Text, strnlen(data->Text, sizeof(data->Text))));
}

void TTranslationManager::CloseHandles()
{
    for (int32_t index = 0; index < KVLCApi::kIndexCount; ++index) {
        int32_t handle = 0;
        if (KVLCGetAssignedHandle(index, &handle) == 0 && handle >= 1)
            KVLCCloseLocalizeData(handle);
    }
}

TTranslationManager& TranslationManager()
{
    return Instance;
}

std::string TranslateText(const std::string& text)
{
    return Instance.TranslateText(text);
}

}  // namespace HBremsolt
