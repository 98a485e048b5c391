/*
 * Keeps settings in memory as JSON values and writes the whole set out after each change. A read
 * takes a copy through lookUp, which tries the stored values and then the registered defaults; the
 * typed getters then check or convert that copy. The setters end in store, which changes the map
 * and rewrites the file under one lock. Binary values pass through toFile on saving and fromFile
 * on loading, because JSON text cannot hold them. A file that cannot be used is dealt with once,
 * in the constructor, and the outcome decides whether store may write at all.
 */
#include "platform/core/UserDefaults.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/Numbers.hpp"

namespace platform {
namespace {

constexpr const char* dataMarker = "$data";
constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits, with zeros for missing ones, then cuts them into four
    // 6-bit indexes. The single byte 0x4D gives 0x4D0000, indexes 19 and 16, and so "TQ==".
    const std::uint32_t chunk = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += base64Alphabet[(chunk >> 18) & 63];
    out += base64Alphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? base64Alphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? base64Alphabet[chunk & 63] : '=';
  }
  return out;
}

// Strict decoding: white space, missing padding or a foreign character fails the whole text. An
// empty text gives an empty vector, not a failure.
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t chunk = 0;
    int padding = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      std::uint32_t value = 0;
      // Padding counts only as the third or fourth character of the last group, and no letter may
      // follow it, so "TQ=A" fails. The test of c below matters because strchr also finds the
      // terminating zero, which would give the index 64.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        ++padding;
      } else if (const char* found = padding == 0 && c ? std::strchr(base64Alphabet, c) : nullptr) {
        value = static_cast<std::uint32_t>(found - base64Alphabet);
      } else {
        return std::nullopt;
      }
      chunk = (chunk << 6) | value;
    }
    // Padding added zero bits to the chunk, so the bytes it stands for are left out: "TQ==" has
    // two and yields just 0x4D.
    out.push_back(static_cast<std::uint8_t>(chunk >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>((chunk >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(chunk & 0xFF));
  }
  return out;
}

// JSON has no byte strings: data is written as {"$data": base64}.
nlohmann::json toFile(const nlohmann::json& value) {
  if (value.is_binary()) return nlohmann::json{{dataMarker, base64Encode(value.get_binary())}};
  if (value.is_array()) {
    // Recursion reaches data nested at any depth in arrays and dictionaries.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(toFile(item));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, item] : value.items()) out[key] = toFile(item);
    return out;
  }
  return value;
}

nlohmann::json fromFile(const nlohmann::json& value) {
  // An object counts as data only when the marker is its sole key and its string decodes.
  // Otherwise it falls through to the object branch below and stays an ordinary dictionary.
  if (value.is_object() && value.size() == 1 && value.contains(dataMarker) && value[dataMarker].is_string()) {
    if (auto bytes = base64Decode(value[dataMarker].get<std::string>())) return nlohmann::json::binary(*bytes);
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(fromFile(item));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, item] : value.items()) out[key] = fromFile(item);
    return out;
  }
  return value;
}

}  // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> readError;
  try {
    bytes = readFile(*file_, fileKinds::settings);
  } catch (const FileError& error) {
    if (error.kind() == FileError::Kind::notFound) return;  // no settings yet
    readError = error.what();
  }
  if (!readError) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value. An
    // empty file ends that way too, and a valid document whose top level is not an object is
    // refused in the same test.
    const auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
      for (const auto& [key, value] : parsed.items()) values_[key] = fromFile(value);
      return;
    }
  }
  // With readError unset, the file was read but its content was unusable; the notice then calls it
  // damaged.
  keepUnreadableFile(readError);
}

namespace {

// The file's own sentence without its full stop, to stand in parentheses.
std::string clause(std::string sentence) {
  while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == ' ')) sentence.pop_back();
  return sentence;
}

}  // namespace

void UserDefaults::keepUnreadableFile(const std::optional<std::string>& readError) {
  // The user's file stays: moved aside under a name nothing else uses, or,
  // when it cannot be moved, left in place and never written over.
  std::filesystem::path aside;
  int moveError = 0;
  // If all hundred names are taken, moveError is still EEXIST after the loop, and the file counts
  // as one that could not be moved.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    aside = *file_;
    aside += attempt == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(attempt);
    // RENAME_NOREPLACE makes the check for an existing name and the move a single step, so a file
    // that appears in between is not overwritten.
    if (::renameat2(AT_FDCWD, file_->c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      moveError = 0;
      break;
    }
    moveError = errno;
    // Only a taken name is worth another try; other errors would not go away with a new suffix.
    if (moveError != EEXIST) break;
  }
  const std::string opening =
      "The settings file " + file_->string() + " could not be read" + (readError ? " (" + clause(*readError) + ")" : "");
  if (moveError == 0) {
    std::fprintf(stderr, "The settings file %s could not be read and was moved to %s.\n", file_->c_str(),
                 aside.c_str());
    unreadableNotice_ = opening + ", so every setting is back at its default. The " +
                        (readError ? "file" : "damaged file") + " was kept as " + aside.string() + ".";
    // Writing stays enabled here: the original path is free, so the next store creates a new file
    // there.
    return;
  }
  writingStopped_ = true;
  const std::string moveFailure = clause(FileError::fromErrno("move", *file_, moveError).what());
  std::fprintf(stderr, "The settings file %s could not be read, nor moved aside (%s); it is left as it is.\n",
               file_->c_str(), moveFailure.c_str());
  unreadableNotice_ = opening + ", and it could not be moved aside (" + moveFailure +
                      "), so it was left as it is. Every setting is at its default for now, and settings changed "
                      "now are not saved.";
}

bool UserDefaults::isWritingStopped() const {
  std::lock_guard lock(mutex_);
  return writingStopped_;
}

std::optional<std::string> UserDefaults::takeUnreadableNotice() {
  std::lock_guard lock(mutex_);
  // Hands over the notice and clears it in one step under the lock, so just one caller gets it.
  return std::exchange(unreadableNotice_, std::nullopt);
}

std::filesystem::path UserDefaults::standardFile() { return preferencesDirectory() / "Velinor" / "defaults.json"; }

UserDefaults& UserDefaults::standard() {
  static std::mutex mutex;
  // Replaced instances stay alive: callers may still hold references.
  static std::vector<std::unique_ptr<UserDefaults>>* instances = new std::vector<std::unique_ptr<UserDefaults>>;
  std::lock_guard lock(mutex);
  const auto path = standardFile();
  // Only the newest instance is compared. Going back to an earlier folder therefore builds a new
  // instance, which reads the file again. The unique_ptr keeps each instance at its address when
  // the vector grows.
  if (instances->empty() || instances->back()->file_ != path)
    instances->push_back(std::make_unique<UserDefaults>(path));
  return *instances->back();
}

// Returns a copy, so the caller can inspect the value after the lock is released while other
// threads change the map.
std::optional<nlohmann::json> UserDefaults::lookUp(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto found = values_.find(key); found != values_.end()) return found->second;
  if (auto found = registered_.find(key); found != registered_.end()) return found->second;
  return std::nullopt;
}

std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integerValue(const std::string& key) const {
  auto value = lookUp(key);
  if (!value) return std::nullopt;
  // Must come before the signed case, since is_number_integer is also true for unsigned values.
  // The parser stores non-negative integers as unsigned, so a 5 set as signed comes back unsigned
  // after a reload. Values above INT64_MAX count as absent instead of wrapping to negative ones.
  if (value->is_number_unsigned()) {
    const auto u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (!value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

std::optional<double> UserDefaults::doubleValue(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<std::string> UserDefaults::stringValue(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<UserDefaults::Data> UserDefaults::dataValue(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_binary()) return std::nullopt;
  return value->get_binary();
}

std::optional<nlohmann::json> UserDefaults::arrayValue(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_array()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> UserDefaults::dictionaryValue(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> UserDefaults::object(const std::string& key) const { return lookUp(key); }

bool UserDefaults::boolForKey(const std::string& key) const {
  auto value = lookUp(key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() != 0;
  if (value->is_string()) {
    const auto text = value->get<std::string>();
    // Exact spellings only: "Yes" and "True" read as false.
    return text == "YES" || text == "yes" || text == "true" || text == "TRUE" || text == "1";
  }
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  auto value = lookUp(key);
  if (!value) return 0;
  // Integers go first, without a detour through double, which would lose precision above 2^53.
  if (auto integer = integerValue(key)) return *integer;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  double number = 0;
  if (value->is_number_float()) number = value->get<double>();
  else if (value->is_string()) number = parseDouble(value->get<std::string>()).value_or(0);
  // Casting a double that does not fit is undefined behaviour. The limit lies a little inside
  // 2^63, about 9.22e18, and the negated test also catches NaN, for which both comparisons are
  // false. The cast then truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (!(number > -9.2e18 && number < 9.2e18)) return 0;  // NaN and out of range
  return static_cast<std::int64_t>(number);
}

double UserDefaults::doubleForKey(const std::string& key) const {
  auto value = lookUp(key);
  if (!value) return 0;
  if (value->is_number()) return value->get<double>();
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_string()) return parseDouble(value->get<std::string>()).value_or(0);
  return 0;
}

bool UserDefaults::setBool(const std::string& key, bool value) { return store(key, nlohmann::json(value)); }
bool UserDefaults::setInteger(const std::string& key, std::int64_t value) { return store(key, nlohmann::json(value)); }
bool UserDefaults::setDouble(const std::string& key, double value) { return store(key, nlohmann::json(value)); }
bool UserDefaults::setString(const std::string& key, const std::string& value) {
  return store(key, nlohmann::json(value));
}
// Stored as a JSON binary value, the type that dataValue and toFile test for.
bool UserDefaults::setData(const std::string& key, const Data& value) { return store(key, nlohmann::json::binary(value)); }
bool UserDefaults::set(const std::string& key, const nlohmann::json& value) {
  if (value.is_null()) return store(key, std::nullopt);
  return store(key, value);
}
bool UserDefaults::remove(const std::string& key) { return store(key, std::nullopt); }

void UserDefaults::registerDefaults(const std::map<std::string, nlohmann::json>& defaults) {
  std::lock_guard lock(mutex_);
  // Replaces a default registered earlier under the same key and leaves the other ones in place.
  for (const auto& [key, value] : defaults) registered_[key] = value;
}

// The change is made in memory first and stays there even when false is returned. As the whole map
// is written each time, a value whose save failed goes out with the next save that succeeds. After
// an erase, reads fall back to the registered default.
bool UserDefaults::store(const std::string& key, std::optional<nlohmann::json> value) {
  // Held until the file is written, so that two threads cannot save out of order and leave an
  // older set of values on disk.
  std::lock_guard lock(mutex_);
  if (value) values_[key] = std::move(*value);
  else values_.erase(key);
  if (!file_) return true;
  // The user's unreadable file is still in its place.
  if (writingStopped_) return false;
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [name, item] : values_) document[name] = toFile(item);
  try {
    createDirectories(file_->parent_path());
    // Invalid UTF-8 in a string is replaced rather than failing the whole file.
    writeFileAtomically(*file_, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return true;
  } catch (const FileError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return false;
  }
}

}  // namespace platform
