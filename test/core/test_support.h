// Small helpers for building byte layouts and temporary files in tests.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "containers/bytes.h"

namespace sonitag::test {

// One piece of a byte layout, given as text, as bytes, as a list of byte values, or as byte
// sequences one after another.
class Piece {
 public:
  Piece() = default;
  Piece(std::string_view text) : bytes_(text.begin(), text.end()) {}
  Piece(const char* text) : Piece(std::string_view(text)) {}
  Piece(const Bytes& bytes) : bytes_(bytes) {}
  Piece(std::initializer_list<int> values) {
    for (int v : values) bytes_.push_back(static_cast<uint8_t>(v));
  }
  Piece(std::initializer_list<Bytes> parts) : Piece(std::vector<Bytes>(parts)) {}
  Piece(const std::vector<Bytes>& parts) {
    for (const Bytes& part : parts) bytes_.insert(bytes_.end(), part.begin(), part.end());
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Concatenates pieces: bytes_of("ID3", {4, 0, 0}, body), bytes_of({header, body, footer}).
inline Bytes bytes_of(Piece a, Piece b = {}, Piece c = {}, Piece d = {}, Piece e = {}, Piece f = {}, Piece g = {},
                      Piece h = {}, Piece i = {}, Piece j = {}) {
  Bytes out;
  for (const Piece* p : {&a, &b, &c, &d, &e, &f, &g, &h, &i, &j}) out.insert(out.end(), p->bytes().begin(), p->bytes().end());
  return out;
}
inline Bytes repeated(size_t count, uint8_t value) { return Bytes(count, value); }
// Bytes that differ at every offset, so that a range read or copied from the wrong place shows.
inline Bytes numbered(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A directory of its own for one test, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sonitag-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The names in a directory, sorted: a test sees that a save left no file behind.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string fixture(std::string_view name) { return std::string(SONITAG_FIXTURES) + "/" + std::string(name); }

}  // namespace sonitag::test
