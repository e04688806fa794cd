#pragma once
// Whole-file replacement: the new contents go to a temporary file beside the target,
// which is then renamed over it, so a reader sees the old file or the new one, never
// half of either.
//
// The temporary file is created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW) under a
// random name in the target's folder: a file or symlink planted at that name is never
// opened or written through; another name is tried instead, a bounded number of times.
//
// Errors: Stream::EWriteError naming the target and the reason; the temporary file is
// removed and the target left as it was. Any thread; two writers of one target leave
// one of the two whole files.
#include <functional>
#include <string>
#include <string_view>

namespace AtomicFile {

// Names tried for the temporary file before giving up.
constexpr int kAttempts = 16;

// A fresh unpredictable temporary name for path, in path's folder.
std::string TemporaryName(const std::string& path);

// Replaces (or creates) path with bytes.
void Replace(const std::string& path, std::string_view bytes);
// The same with the temporary names taken from names, one call per attempt.
void Replace(const std::string& path, std::string_view bytes, const std::function<std::string()>& names);

}  // namespace AtomicFile
