/*
 * Turns a PrintJobArchive into JSON text and back. Encoding walks from archive to job to image,
 * writing absent optionals as no key at all and bytes as base64. Decoding walks the same tree
 * through Reader, which checks each value's type and carries its position, so an error can name
 * the exact key. The key strings in the encode and decode functions must match, because no shared
 * table ties them together. formatDate and parseDate are likewise a pair that has to agree on one
 * fixed shape.
 */
#include "VelinorApp/PrintQueue/PrintJobArchive.hpp"

#include "platform/core/Dates.hpp"
#include "platform/core/Error.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

namespace app {

namespace {

using nlohmann::json;
using platform::DecodingError;

// A character's position is its six-bit value. The encoder indexes this string directly and the
// decoder builds its reverse table from it, so its order fixes the file format.
constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as 24 bits and emits four characters of six bits each. A short last
// group is filled with zero bits and marked with '='. The single byte 0x4D gives the chunk
// 0x4D0000, whose first two values are 19 and 16, so the result is "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes make (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
    out += alphabet[(chunk >> 18) & 63];
    out += alphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
  }
  return out;
}

// Standard base64 with padding; anything else is none.
std::optional<std::vector<std::uint8_t>> unbase64(const std::string& text) {
  // Padding makes every valid text a multiple of four long, so the loops below can read whole
  // groups without a bounds check. An empty text passes and yields an empty vector, which differs
  // from none.
  if (text.size() % 4 != 0) return std::nullopt;
  std::array<int, 256> values{};
  values.fill(-1);
  // The cast matters because char may be signed, and a negative index would fall outside the
  // table. Bytes that are not in the alphabet keep -1.
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = i;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t chunk = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      // Padding counts only in the last two places of the last group. An '=' elsewhere falls
      // through to the table, where it is -1 and rejects the text.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++padding;
        // The shift keeps the earlier bits in place, so the bytes are cut from the same positions
        // with or without padding. "TQ==" ends as 0x4D0000 with padding 2, and only 0x4D is
        // output.
        chunk <<= 6;
        continue;
      }
      // The padding test rejects a character that follows an '=', as in "TQ=A".
      if (padding > 0 || values[c] < 0) return std::nullopt;
      chunk = (chunk << 6) | static_cast<std::uint32_t>(values[c]);
    }
    out.push_back(static_cast<std::uint8_t>(chunk >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(chunk >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(chunk));
  }
  return out;
}

DecodingError typeMismatch(const std::string& key, const char* expected) {
  return DecodingError(DecodingError::Kind::typeMismatch, key, "The value of \"" + key + "\" is not " + expected + ".");
}

// Reads one object's keys strictly; a missing key or null is absent.
class Reader {
 public:
  // Keeps a reference, not a copy, so the JSON value must outlive the reader. The position is
  // empty for the top level, which is then called "archive" in the error.
  Reader(const json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) throw typeMismatch(where_.empty() ? "archive" : where_, "an object");
  }

  // Treats null like a missing key, so the typed getters and require all follow the same rule. The
  // pointer refers into the document and is valid only as long as that is.
  const json* find(const std::string& key) const {
    const auto found = object_.find(key);
    if (found == object_.end() || found->is_null()) return nullptr;
    return &*found;
  }
  const json& require(const std::string& key) const {
    const auto* value = find(key);
    if (!value)
      throw DecodingError(DecodingError::Kind::keyNotFound, path(key), "The key \"" + path(key) + "\" is missing.");
    return *value;
  }
  // Builds the name used in errors: in a reader at "jobs[2].images[0]" the key "x" becomes
  // "jobs[2].images[0].x".
  std::string path(const std::string& key) const { return where_.empty() ? key : where_ + "." + key; }

  std::optional<std::string> text(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw typeMismatch(path(key), "text");
    return value->get<std::string>();
  }
  std::string requiredText(const std::string& key) const {
    // Throws for a missing or null key, so the optional dereferenced on the next line always holds
    // a value. requiredNumber relies on the same order.
    require(key);
    return *text(key);
  }
  std::optional<double> number(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    // Whole numbers pass too, so a coordinate written as 10 reads as 10.0.
    if (!value->is_number()) throw typeMismatch(path(key), "a number");
    return value->get<double>();
  }
  double requiredNumber(const std::string& key) const {
    require(key);
    return *number(key);
  }
  std::optional<std::int64_t> integer(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    // The parser stores non-negative whole numbers as unsigned, so from a parsed file this branch
    // takes the negative ones. A number with a fraction part, even 1.0, matches neither branch and
    // throws.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
      // Beyond the signed range still reads as a (very large) version.
      const auto unsignedValue = value->get<std::uint64_t>();
      // Without the clamp, 9223372036854775808 would turn negative in the cast; it reads as
      // 9223372036854775807 instead.
      if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
      return static_cast<std::int64_t>(unsignedValue);
    }
    throw typeMismatch(path(key), "an integer");
  }
  std::optional<bool> boolean(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) throw typeMismatch(path(key), "a boolean");
    return value->get<bool>();
  }
  std::optional<std::vector<std::uint8_t>> data(const std::string& key) const {
    const auto encoded = text(key);
    if (!encoded) return std::nullopt;
    auto bytes = unbase64(*encoded);
    // Text that is a string but not base64 is reported as corrupted data, while a value that is
    // not a string has already thrown a type mismatch in text().
    if (!bytes)
      throw DecodingError(DecodingError::Kind::dataCorrupted, path(key),
                          "The value of \"" + path(key) + "\" is not base64.");
    return bytes;
  }
  // Dates are always required: a missing key throws from requiredText, and a malformed one throws
  // here with the offending text.
  PrintJobArchive::Date date(const std::string& key) const {
    const auto value = requiredText(key);
    const auto parsed = PrintJobArchive::parseDate(value);
    if (!parsed)
      throw DecodingError(DecodingError::Kind::dataCorrupted, path(key),
                          "The date \"" + value + "\" of \"" + path(key) + "\" is not in the expected format.");
    return *parsed;
  }
  const json& array(const std::string& key) const {
    const auto& value = require(key);
    if (!value.is_array()) throw typeMismatch(path(key), "an array");
    return value;
  }

 private:
  const json& object_;
  std::string where_;
};

template <class T>
void put(json& object, const char* key, const std::optional<T>& value) {
  // Tests whether a value is present, not what it is, so a favourite flag of false or an empty
  // text is still written and comes back as present.
  if (value) object[key] = *value;
}

void putData(json& object, const char* key, const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (bytes) object[key] = base64(*bytes);
}

json encodeImage(const PrintJobArchive::ArchivedImage& image) {
  // These keys are written unconditionally because decodeImage requires them; the optional ones
  // follow through put and putData.
  json object = {{"filePath", image.filePath}, {"x", image.x}, {"y", image.y}, {"w", image.w}, {"h", image.h},
                 {"marginTop", image.marginTop}, {"marginRight", image.marginRight},
                 {"marginBottom", image.marginBottom}, {"marginLeft", image.marginLeft},
                 {"markStyle", image.markStyle}};
  put(object, "contentHash", image.contentHash);
  put(object, "scale", image.scale);
  putData(object, "placement", image.placement);
  putData(object, "thumbnail", image.thumbnail);
  return object;
}

json encodeJob(const PrintJobArchive::ArchivedJob& job) {
  // The images start as an explicit empty array, so a job without images writes [] rather than
  // null, which decodeJob would reject as a missing key.
  json object = {{"createdAt", PrintJobArchive::formatDate(job.createdAt)},
                 {"sourceApp", job.sourceApp},
                 {"status", job.status},
                 {"images", json::array()}};
  put(object, "jobName", job.jobName);
  put(object, "notes", job.notes);
  put(object, "paperSize", job.paperSize);
  put(object, "mediaName", job.mediaName);
  put(object, "quality", job.quality);
  put(object, "qtrCurve", job.qtrCurve);
  put(object, "outputMode", job.outputMode);
  put(object, "profile", job.profile);
  put(object, "intent", job.intent);
  putData(object, "vendorBlob", job.vendorBlob);
  putData(object, "sheetThumbnail", job.sheetThumbnail);
  put(object, "isFavorite", job.isFavorite);
  put(object, "colorLabel", job.colorLabel);
  put(object, "clientName", job.clientName);
  put(object, "clientFirstName", job.clientFirstName);
  put(object, "clientLastName", job.clientLastName);
  put(object, "clientBusiness", job.clientBusiness);
  put(object, "clientEmail", job.clientEmail);
  put(object, "clientPhone", job.clientPhone);
  put(object, "clientAddress", job.clientAddress);
  for (const auto& image : job.images) object["images"].push_back(encodeImage(image));
  return object;
}

// The position is passed in because a JSON value does not know where it sits in the document. The
// first bad field throws, and no partly filled image is returned.
PrintJobArchive::ArchivedImage decodeImage(const json& value, const std::string& where) {
  const Reader reader(value, where);
  PrintJobArchive::ArchivedImage image;
  image.filePath = reader.requiredText("filePath");
  image.contentHash = reader.text("contentHash");
  image.x = reader.requiredNumber("x");
  image.y = reader.requiredNumber("y");
  image.w = reader.requiredNumber("w");
  image.h = reader.requiredNumber("h");
  image.marginTop = reader.requiredNumber("marginTop");
  image.marginRight = reader.requiredNumber("marginRight");
  image.marginBottom = reader.requiredNumber("marginBottom");
  image.marginLeft = reader.requiredNumber("marginLeft");
  image.scale = reader.number("scale");
  image.markStyle = reader.requiredText("markStyle");
  image.placement = reader.data("placement");
  image.thumbnail = reader.data("thumbnail");
  return image;
}

PrintJobArchive::ArchivedJob decodeJob(const json& value, const std::string& where) {
  const Reader reader(value, where);
  PrintJobArchive::ArchivedJob job;
  job.createdAt = reader.date("createdAt");
  job.sourceApp = reader.requiredText("sourceApp");
  job.jobName = reader.text("jobName");
  job.notes = reader.text("notes");
  job.status = reader.requiredText("status");
  job.paperSize = reader.text("paperSize");
  job.mediaName = reader.text("mediaName");
  job.quality = reader.text("quality");
  job.qtrCurve = reader.text("qtrCurve");
  job.outputMode = reader.text("outputMode");
  job.profile = reader.text("profile");
  job.intent = reader.text("intent");
  job.vendorBlob = reader.data("vendorBlob");
  job.sheetThumbnail = reader.data("sheetThumbnail");
  job.isFavorite = reader.boolean("isFavorite");
  job.colorLabel = reader.integer("colorLabel");
  job.clientName = reader.text("clientName");
  job.clientFirstName = reader.text("clientFirstName");
  job.clientLastName = reader.text("clientLastName");
  job.clientBusiness = reader.text("clientBusiness");
  job.clientEmail = reader.text("clientEmail");
  job.clientPhone = reader.text("clientPhone");
  job.clientAddress = reader.text("clientAddress");
  const auto& images = reader.array("images");
  // The index goes into the position, so a fault in the first image of the third job is reported
  // under "jobs[2].images[0]".
  for (std::size_t i = 0; i < images.size(); ++i)
    job.images.push_back(decodeImage(images[i], reader.path("images") + "[" + std::to_string(i) + "]"));
  return job;
}

}  // namespace

// Must produce exactly the shape parseDate accepts, so the pattern and that shape have to change
// together. Anything finer than a millisecond is lost, so such a date does not compare equal after
// a round trip.
std::string PrintJobArchive::formatDate(Date date) {
  return platform::formatDate(date, "yyyy-MM-dd'T'HH:mm:ss.SSSZ", platform::TimeZone::utc);
}

std::optional<PrintJobArchive::Date> PrintJobArchive::parseDate(const std::string& text) {
  // Exactly "2024-03-05T14:07:09.123+0000": digits where digits belong.
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd.ddd+dddd";
  // The length check comes first because the loop and the fixed positions below index the text
  // directly.
  if (text.size() != shape.size()) return std::nullopt;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = text[i];
    // In the shape, 'd' stands for a digit and '+' for either sign; every other character must
    // match itself.
    if (shape[i] == 'd' ? (c < '0' || c > '9') : shape[i] == '+' ? (c != '+' && c != '-') : c != shape[i])
      return std::nullopt;
  }
  // Needs no checks of its own, since the loop above has proved that these positions hold digits.
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                        std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                        std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  const int offsetHours = number(24, 2), offsetMinutes = number(26, 2);
  // ok() rejects days the calendar lacks, such as 2023-02-29. Second 60 is let through for leap
  // seconds and rolls over into the next minute in the sum below.
  if (!day.ok() || hour > 23 || minute > 59 || second > 60 || offsetHours > 23 || offsetMinutes > 59)
    return std::nullopt;
  const int sign = text[23] == '-' ? -1 : 1;
  using namespace std::chrono;
  const auto local = sys_days(day) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(number(20, 3));
  // The offset says how far local time is ahead of UTC, so it is subtracted: 14:07:09.123+0200
  // becomes 12:07:09.123 UTC.
  const auto utc = local - sign * (hours(offsetHours) + minutes(offsetMinutes));
  // The clock holds about 1677 to 2262; a date outside would wrap to another.
  const auto limit = duration_cast<milliseconds>(system_clock::duration::max());
  // The comparison is made in milliseconds, before the cast to the clock's own unit, because that
  // cast is where an overflow would happen.
  if (utc.time_since_epoch() >= limit || utc.time_since_epoch() <= -limit) return std::nullopt;
  return time_point_cast<system_clock::duration>(utc);
}

std::string PrintJobArchive::encoded() const {
  json object = {{"formatVersion", formatVersion},
                 {"exportedAt", formatDate(exportedAt)},
                 {"exportedBy", exportedBy},
                 {"jobs", json::array()}};
  // A map that is present but empty is written as {} and decodes as present, unlike an absent one,
  // which leaves no key.
  if (colorLabelNames) object["colorLabelNames"] = *colorLabelNames;
  for (const auto& job : jobs) object["jobs"].push_back(encodeJob(job));
  // nlohmann's objects are sorted maps, so the keys come out sorted.
  return object.dump(2);
}

PrintJobArchive PrintJobArchive::decode(const std::string& text) {
  json document;
  try {
    // The library's exceptions are replaced by DecodingError here, so callers see one error type
    // for bad JSON and bad fields alike.
    document = json::parse(text);
  } catch (const json::exception&) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The data isn't valid JSON.");
  }
  const Reader reader(document, "");
  PrintJobArchive archive;
  const auto version = reader.integer("formatVersion");
  // integer() returns none only for a missing or null key, and require throws in just that case,
  // so the dereference below is reached only with a value. The version is kept as read and not
  // compared with currentFormatVersion here.
  if (!version) reader.require("formatVersion");
  archive.formatVersion = *version;
  archive.exportedAt = reader.date("exportedAt");
  archive.exportedBy = reader.requiredText("exportedBy");
  const auto& jobs = reader.array("jobs");
  for (std::size_t i = 0; i < jobs.size(); ++i)
    archive.jobs.push_back(decodeJob(jobs[i], "jobs[" + std::to_string(i) + "]"));
  // Optional as a whole, but strict once present: a single name that is not text rejects the
  // entire archive.
  if (const auto* names = reader.find("colorLabelNames")) {
    if (!names->is_object()) throw typeMismatch("colorLabelNames", "an object");
    std::map<std::string, std::string> labels;
    for (const auto& [key, value] : names->items()) {
      if (!value.is_string()) throw typeMismatch("colorLabelNames." + key, "text");
      labels[key] = value.get<std::string>();
    }
    archive.colorLabelNames = std::move(labels);
  }
  return archive;
}

}  // namespace app
