#pragma once
// The user's settings: typed values under string keys, kept as one JSON file
// ($XDG_CONFIG_HOME/Velinor/defaults.json for the standard instance) that is
// rewritten atomically on every change. Thread-safe.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UserDefaults {
 public:
  using Data = std::vector<std::uint8_t>;

  // Kept in memory only (for tests).
  UserDefaults();
  // Backed by the file. A missing file is no settings yet. A file that
  // cannot be read (no permission, an I/O error, not a regular file, past
  // the settings size limit) or does not parse is kept: moved aside to
  // "<name>.unreadable" (or "<name>.unreadable-2"…, never over an earlier
  // one) and the settings start empty; when it cannot be moved, it is left
  // in place and nothing is written over it.
  explicit UserDefaults(std::filesystem::path file);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The application's settings under preferencesDirectory(); re-resolved
  // when that folder changes (each test has its own home).
  static UserDefaults& standard();
  static std::filesystem::path standardFile();

  // Strict reads: absent when the key is missing or holds another type. An
  // integer reads as a double; nothing else converts.
  std::optional<bool> boolValue(const std::string& key) const;
  std::optional<std::int64_t> integerValue(const std::string& key) const;
  std::optional<double> doubleValue(const std::string& key) const;
  std::optional<std::string> stringValue(const std::string& key) const;
  std::optional<Data> dataValue(const std::string& key) const;
  std::optional<nlohmann::json> arrayValue(const std::string& key) const;
  std::optional<nlohmann::json> dictionaryValue(const std::string& key) const;
  // Any value; data is a JSON binary value.
  std::optional<nlohmann::json> object(const std::string& key) const;

  // Lenient reads with the usual fallbacks: false and 0 when absent; numbers
  // and the strings "YES"/"true"/"1" convert.
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;

  bool setBool(const std::string& key, bool value);
  bool setInteger(const std::string& key, std::int64_t value);
  bool setDouble(const std::string& key, double value);
  bool setString(const std::string& key, const std::string& value);
  bool setData(const std::string& key, const Data& value);
  // Any JSON value (arrays and dictionaries); null removes the key.
  bool set(const std::string& key, const nlohmann::json& value);
  bool remove(const std::string& key);

  // Values read when a key has none of its own; never written to the file.
  void registerDefaults(const std::map<std::string, nlohmann::json>& defaults);

  std::optional<std::filesystem::path> file() const { return file_; }

  // Once, after an unreadable file was found: the sentence that tells the
  // user their settings started empty, why, and where their file is (moved
  // aside, or left in place). None otherwise.
  std::optional<std::string> takeUnreadableNotice();
  // True when an unreadable file could not be moved aside: changes stay in
  // memory and set* returns false.
  bool isWritingStopped() const;

 private:
  void keepUnreadableFile(const std::optional<std::string>& readError);
  std::optional<nlohmann::json> lookUp(const std::string& key) const;
  bool store(const std::string& key, std::optional<nlohmann::json> value);

  std::optional<std::filesystem::path> file_;
  std::optional<std::string> unreadableNotice_;
  bool writingStopped_ = false;
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> values_;
  std::map<std::string, nlohmann::json> registered_;
};

}  // namespace platform
