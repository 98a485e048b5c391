#pragma once
// The Printer pop-up both setup windows share: the connections of the last
// search, "Network Address…", and the choice kept across a rebuild.
#include "VelinorApp/Printers/PrinterSetupItems.hpp"
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"

#include <string>
#include <vector>

namespace app {

struct PrinterConnectionChoice {
  static constexpr int networkAddressTag = -2;

  std::vector<SorvaneRIPConnection> connections;
  int connectionTag = -1;
  bool searching = false;

  // A printer without a driver comes after a separator, titled with the
  // suffix; then a separator and "Network Address…".
  std::vector<PopupItem> connectionItemsWith(const std::string& noDriverSuffix) const;
  // The new list, keeping "Network Address…" or the chosen URI, else the
  // first printer with a driver, else the first.
  void fillConnections(std::vector<SorvaneRIPConnection> list);
  const SorvaneRIPConnection* selectedConnection() const;
};

}  // namespace app
