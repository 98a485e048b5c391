// The CUPS tools' output as the print queue and the two printer-setup
// windows read it: request ids from lp and lpstat -o, queue devices from
// lpstat -v, found devices from lpinfo -l -v, and the connections built from
// them with their menu titles and descriptions.
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"
#include "VelinorApp/QuadToneRIP/PrinterConnections.hpp"
#include "fuzz/FuzzSupport.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/CupsTools.hpp"

namespace {

// Passes one input text through each CUPS parser in turn and checks what every parsed entry
// promises, such as a request id without spaces or a queue with a name. Nothing is rejected up
// front: text a parser finds nothing in simply yields no entries to check. The lpinfo connections
// are then combined with the parsed queues in a search, as the later steps reuse what earlier ones
// parsed.
bool hasSpace(const std::string& text) { return text.find_first_of(" \t\n") != std::string::npos; }

// Checks shared by the connections of both device parsers.
void connections(const std::vector<app::SorvaneRIPConnection>& found) {
  for (const auto& connection : found) {
    fuzz::expect(!connection.uri.empty(), "a found device has a URI");
    fuzz::expect(!app::SorvaneRIPConnections::describe(connection).empty() &&
                     !app::SorvaneRIPConnections::menuTitle(connection).empty(),
                 "a connection is described and titled");
    // Counted in code points, not bytes: four characters outside ASCII can take up to 16 bytes in
    // UTF-8.
    if (const auto suffix = connection.serialSuffix())
      fuzz::expect(platform::codePoints(*suffix).size() <= 4, "a serial suffix has at most four characters");
    (void)app::SorvaneRIPConnections::kind(connection);
    (void)app::SorvaneRIPConnections::isQueueableDevice(connection.uri);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built with an explicit size, so zero bytes inside the input stay in the text instead of ending
  // it.
  const std::string text(reinterpret_cast<const char*>(data), size);
  using platform::CupsTools;
  if (const auto id = CupsTools::parseRequestID(text))
    fuzz::expect(!id->empty() && !hasSpace(*id), "a request id is one word");
  for (const auto& id : CupsTools::parseRequestIDs(text))
    fuzz::expect(id.find('-') != std::string::npos && !hasSpace(id), "a listed request id is one word with a -");
  for (const auto& device : CupsTools::parseQueueDevices(text))
    fuzz::expect(!device.queue.empty() && device.queue.find('\n') == std::string::npos, "a queue device names its queue");
  for (const auto& device : CupsTools::parseFoundDevices(text))
    fuzz::expect(device.uri.find('\n') == std::string::npos, "a found device's URI is one line");

  // Kept in a variable because the search below needs the same connections again.
  const auto found = app::SorvaneRIPConnections::parseLpinfoListing(text);
  connections(found);
  for (const auto& [queue, uri] : app::PrinterConnections::parseQueueDevices(text))
    fuzz::expect(!queue.empty() && !uri.empty(), "a queue pair has a queue and a URI");
  for (const auto& device : app::SorvaneRIPConnections::parseQueueDevices(text))
    fuzz::expect(!device.queue.empty() && !device.uri.empty(), "a queue device has a queue and a URI");
  connections(app::PrinterConnections::parseFoundDevices(text));
  const auto queues = app::PrinterConnections::parseQueueDevices(text);
  // Found devices and queues come from the same text here, so a single input can supply both sides
  // of the search.
  for (const auto& connection : app::PrinterConnections::search(found, queues, {}))
    fuzz::expect(!app::PrinterConnections::menuTitle(connection).empty(), "a searched connection has a title");
  return 0;
}
