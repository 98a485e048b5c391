/*
 * Builds the pop-up's items from the last search and carries the choice over when a new list
 * arrives. An item's tag is the connection's index in the list, so it loses its meaning once the
 * list is replaced, and the choice is carried over by URI instead. Negative tags stand for no
 * connection.
 */
#include "VelinorApp/Printers/PrinterConnectionChoice.hpp"

#include "VelinorApp/Common/JoinedText.hpp"

#include <optional>

namespace app {

std::vector<PopupItem> PrinterConnectionChoice::connectionItemsWith(const std::string& noDriverSuffix) const {
  std::vector<PopupItem> items;
  if (connections.empty()) {
    items.push_back({searching ? "Looking for printers…" : "No Epson printer found", -1, false, false, ""});
  } else {
    bool separated = false;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      const auto& connection = connections[i];
      if (connection.drivers.empty() && !separated) {
        // Only the first connection without a driver gets a separator, and not at the very top.
        separated = true;
        if (i > 0) items.push_back({"", -1, false, true, ""});
      }
      std::string tip = SorvaneRIPConnections::maskedURI(connection.uri);
      if (!connection.usedBy.empty()) tip += "\nUsed by " + joinedText(connection.usedBy, ", ");
      items.push_back({SorvaneRIPConnections::menuTitle(connection) + (connection.drivers.empty() ? noDriverSuffix : ""),
                       static_cast<int>(i), true, false, tip});
    }
  }
  items.push_back({"", -1, false, true, ""});
  items.push_back({"Network Address…", networkAddressTag, true, false, ""});
  return items;
}

void PrinterConnectionChoice::fillConnections(std::vector<SorvaneRIPConnection> list) {
  const bool addressChosen = connectionTag == networkAddressTag;
  const auto* chosen = selectedConnection();
  // Copied before the list is replaced, which leaves the chosen pointer invalid.
  const std::optional<std::string> rememberedURI = chosen ? std::optional(chosen->uri) : std::nullopt;
  connections = std::move(list);
  connectionTag = -1;
  if (addressChosen) {
    connectionTag = networkAddressTag;
    return;
  }
  // Each pass runs only while the tag is still negative, so the remembered printer goes before the
  // first one with a driver.
  for (std::size_t i = 0; i < connections.size() && connectionTag < 0; ++i)
    if (rememberedURI && connections[i].uri == *rememberedURI) connectionTag = static_cast<int>(i);
  for (std::size_t i = 0; i < connections.size() && connectionTag < 0; ++i)
    if (!connections[i].drivers.empty()) connectionTag = static_cast<int>(i);
  if (connectionTag < 0 && !connections.empty()) connectionTag = 0;
}

// Null for -1, for the network address tag -2 and for an index past the end; the pointer lasts
// until the list changes.
const SorvaneRIPConnection* PrinterConnectionChoice::selectedConnection() const {
  if (connectionTag < 0 || static_cast<std::size_t>(connectionTag) >= connections.size()) return nullptr;
  return &connections[static_cast<std::size_t>(connectionTag)];
}

}  // namespace app
