/*
 * Fills a client card from a database row and derives the name to show for it, treating text of
 * nothing but white space as empty.
 */
#include "VelinorApp/PrintQueue/ClientRecord.hpp"

#include "platform/core/Text.hpp"

namespace app {

ClientRecord::ClientRecord(const shared::SQLRow& row) {
  id = row.integer("id");
  // The one text field that is not optional, so a missing value becomes empty text.
  name = row.text("name").value_or("");
  firstName = row.text("first_name");
  lastName = row.text("last_name");
  business = row.text("business");
  email = row.text("email");
  phone = row.text("phone");
  address = row.text("address");
  contact = row.text("contact");
  notes = row.text("notes");
}

std::string ClientRecord::displayName() const {
  const auto business_ = platform::trimWhitespaceAndNewlines(business.value_or(""));
  if (!business_.empty()) return business_;
  // Each part is trimmed, then the joined text: " Jo " without a last name gives "Jo " and then
  // "Jo". With neither part the lone space trims to nothing and the stored name is used.
  const auto person = platform::trimWhitespaceAndNewlines(platform::trimWhitespaceAndNewlines(firstName.value_or("")) +
                                                          " " +
                                                          platform::trimWhitespaceAndNewlines(lastName.value_or("")));
  if (!person.empty()) return person;
  return name;
}

bool ClientRecord::isBlank() const {
  const auto blank = [](const std::optional<std::string>& text) {
    return !text || platform::trimWhitespaceAndNewlines(*text).empty();
  };
  return platform::trimWhitespaceAndNewlines(name).empty() && blank(firstName) && blank(lastName) &&
         blank(business) && blank(email) && blank(phone) && blank(address);
}

}  // namespace app
