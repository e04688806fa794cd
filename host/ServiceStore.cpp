#include "host/ServiceStore.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/GDBApi.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/Stream.h"

namespace ServiceStore {

namespace fs = std::filesystem;

namespace {
// Parameter texts travel in fields of 4097 bytes; a larger file is no parameter text.
constexpr std::uintmax_t kMaxFileBytes = 65536;
}  // namespace

std::string PathOf(const std::string& projectFolder, const std::string& instance, const Guid::TGuid& service)
{
    if (instance.empty() || instance[0] == '.' || instance.find_first_of("/\\") != std::string::npos)
        return {};
    return (fs::path(projectFolder) / "Services" / (instance + "." + Guid::ToString(service) + ".ini")).string();
}

std::string Default()
{
    const std::vector<GDBApi::TForm> forms = GDBApi::Forms();
    return "[Common]\nName=" + (forms.empty() ? std::string() : forms.front().Name) + "\n";
}

std::string Load(const std::string& projectFolder, const std::string& instance, const Guid::TGuid& service)
{
    const std::string path = PathOf(projectFolder, instance, service);
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error) || fs::file_size(path, error) > kMaxFileBytes)
        return Default();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : Default();
}

bool Save(const std::string& projectFolder, const std::string& instance, const Guid::TGuid& service,
          const std::string& text, std::string* error)
{
    const std::string path = PathOf(projectFolder, instance, service);
    if (path.empty()) {
        *error = "имя модуля «" + instance + "» не годится для имени файла";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Written beside and renamed, so a failed write never leaves half a text.
    try {
        AtomicFile::Replace(path, text);
    } catch (const Stream::EStreamError& e) {
        *error = "файл " + path + " не записан: " + e.what();
        return false;
    }
    return true;
}

}  // namespace ServiceStore
