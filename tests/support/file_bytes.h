// Small file helpers for tests that check files byte by byte.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testfiles {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole file, or an empty string when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh temporary folder holding an empty "Data" folder, the working directory for the
// object's life; afterwards the previous working directory is back and the folder is gone
// (folders made unwritable inside it are made writable again first). It is made in the
// system's temporary folder unless another parent is given.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix,
                         const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    namespace fs = std::filesystem;
    // A name no one has taken, made only by us and reachable only by us, as mkdtemp does it.
    std::random_device random;
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; path_.empty(); ++attempt) {
      if (attempt == 100) throw std::runtime_error("no scratch folder could be made");
      std::string name = prefix + "-";
      for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
      std::error_code error;
      if (fs::create_directory(parent / name, error)) path_ = parent / name;
    }
    fs::permissions(path_, fs::perms::owner_all);
    previous_ = fs::current_path();
    fs::current_path(path_);
    fs::create_directory("Data");
  }

  ~ScratchFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }

  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace testfiles
