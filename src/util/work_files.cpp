/*
 * Makes the names of a save's files and takes them apart again, both from the same constants, so
 * the two directions stay in step. Paths beside the audio go through hidden_path_beside, which
 * cuts long names; may_be_for allows for that cut when a parsed name is matched to a file. A
 * record in the user's directory is named by device and inode and has no leading dot, so
 * parse_work_file_name does not accept it.
 */
#include "util/work_files.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace sonitag {

namespace {

constexpr std::string_view kMarker = ".sonitag-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kJournal = "journal";
constexpr std::string_view kUnique = "XXXXXX";

// The name cut before a whole character, so that it stays UTF-8.
std::string cut_name(std::string name) {
  if (name.size() <= kLongestNamePart) return name;
  // name[cut] is the first byte dropped. With a three-byte character at bytes 199 to 201, byte 200
  // is a continuation byte, so the cut moves back to 199.
  size_t cut = kLongestNamePart;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  return name;
}

std::string hidden_path_beside(const std::string& file, std::string_view ending) {
  fs::PathParts parts = fs::split_path(file);
  std::string name(".");
  name.append(cut_name(std::move(parts.name))).append(kMarker).append(ending);
  return fs::join_path(parts.directory, name);
}

bool is_unique_part(std::string_view part) {
  return part.size() == kUnique.size() &&
         std::all_of(part.begin(), part.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

fs::TempPathPattern temp_path_beside(const std::string& file) {
  fs::TempPathPattern pattern;
  pattern.path = hidden_path_beside(file, std::string(kUnique) + std::string(kTempSuffix));
  // Counted from the end, as what comes before varies in length. In ".a.mp3.sonitag-XXXXXX.tmp",
  // 25 bytes, the X's start at 25 - 4 - 6 = 15.
  pattern.unique_at = pattern.path.size() - kTempSuffix.size() - kUnique.size();
  return pattern;
}

std::string journal_path_beside(const std::string& file) { return hidden_path_beside(file, kJournal); }

std::optional<std::string> user_journal_directory() {
  // An absent directory is remembered as well, so later calls do not look again.
  static const std::optional<std::string> directory = [] {
    std::optional<std::string> state = fs::user_state_directory();
    if (state) state = fs::join_path(fs::join_path(*state, "sonitag"), "journals");
    return state;
  }();
  return directory;
}

std::optional<std::string> user_journal_path(uint64_t device, uint64_t inode) {
  std::optional<std::string> directory = user_journal_directory();
  if (!directory) return std::nullopt;
  // Two numbers of at most 16 hex digits, a dash and the closing NUL need 34 bytes.
  char name[64];
  std::snprintf(name, sizeof name, "%" PRIx64 "-%" PRIx64, device, inode);
  std::string file_name(name);
  file_name.append(kMarker).append(kJournal);
  return fs::join_path(*directory, file_name);
}

std::optional<WorkFileName> parse_work_file_name(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  name.remove_prefix(1);
  // The last marker counts, as the audio's own name may contain one:
  // ".a.sonitag-b.mp3.sonitag-journal" gives "a.sonitag-b.mp3".
  size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  std::string_view ending = name.substr(marker + kMarker.size());
  std::string file_name(name.substr(0, marker));
  if (ending == kJournal) return WorkFileName{WorkFileName::Kind::journal, std::move(file_name)};
  // The length is compared first, because substr throws when it starts past the end.
  if (ending.size() == kUnique.size() + kTempSuffix.size() && ending.substr(kUnique.size()) == kTempSuffix &&
      is_unique_part(ending.substr(0, kUnique.size()))) {
    return WorkFileName{WorkFileName::Kind::temporary, std::move(file_name)};
  }
  return std::nullopt;
}

// Two long names with the same first 200 bytes both match, so a true result is no proof. A stored
// name of 196 bytes or fewer matches only itself.
bool WorkFileName::may_be_for(std::string_view name) const {
  if (name == file_name) return true;
  // A cut name ends at most three bytes short of the longest, before a whole character.
  return file_name.size() + 3 >= kLongestNamePart && name.size() > file_name.size() &&
         name.substr(0, file_name.size()) == file_name;
}

}  // namespace sonitag
