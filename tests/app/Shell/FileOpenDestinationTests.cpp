/*
 * Checks how a file is routed to a window by its extension. The key window is asked first if it
 * takes the extension; if it declines or there is none, the registry looks for matching
 * destinations, and with several left the user is asked to choose. A file is noted as recent only
 * after a window has accepted it. Routing holds the registry and the recording windows, and its
 * environment() supplies the callbacks through which route() reaches the key window, the question
 * and the recent files.
 */
#include "VelinorApp/Shell/FileOpenDestination.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using app::FileOpenDestination;
using app::FileOpenDestinationRegistry;
using Path = std::filesystem::path;

// Records what reached it and answers as told.
struct Window {
  std::vector<Path> opened;
  bool answer = true;
  // The returned function keeps a pointer to this Window, so the object must stay in place for as
  // long as the registry may call it.
  std::function<bool(const Path&)> opener() {
    return [this](const Path& file) {
      // Recorded before answering, so refused files are counted as well.
      opened.push_back(file);
      return answer;
    };
  }
};

// Plays the key window. What it declares in extensions decides whether it is asked, and a file it
// refuses is still recorded.
struct FrontController : app::VLNExternalFileOpening {
  std::set<std::string> extensions;
  bool answer = true;
  std::vector<Path> opened;
  std::set<std::string> handledExtensions() const override { return extensions; }
  bool openFile(const Path& file) override {
    opened.push_back(file);
    return answer;
  }
};

// The two destinations the launch registers, with recording windows.
struct Routing {
  Window layout, linearization;
  FileOpenDestinationRegistry registry;
  std::vector<Path> recents;
  std::vector<std::pair<std::string, std::vector<std::string>>> alerts;
  int response = 0;
  FrontController* front = nullptr;
  app::VLNExternalFileOpening* linearizationWindow = nullptr;  // the window it opens files in, when open

  // The functions registered here point into this object, so a Routing must not be copied or
  // moved.
  Routing() {
    registry.registerDestination({"Print Layout",
                                  {"jpg", "jpeg", "tif", "tiff", "png", "gif", "bmp", "psd", "sch", "vlnc", "cube", "sdn"},
                                  layout.opener()});
    // The last function is called while routing, so a test can set linearizationWindow after
    // construction. Print Layout has no such function.
    registry.registerDestination({"Linearization", {"txt", "csv", "ti3", "quad"}, linearization.opener(),
                                  [this] { return linearizationWindow; }});
  }
  FileOpenDestination::Environment environment() {
    // Null means that no key window takes this extension, and routing goes on with the registry.
    return {[this](const std::string& extension) -> app::VLNExternalFileOpening* {
              if (front && !front->handledExtensions().empty() && front->handledExtensions().contains(extension))
                return front;
              return nullptr;
            },
            [this](const std::string& message, const std::vector<std::string>& buttons) {
              alerts.emplace_back(message, buttons);
              // The answer is the index of the button pressed.
              return response;
            },
            [this](const Path& file) { recents.push_back(file); }};
  }
  bool route(const Path& file) { return registry.route(file, environment()); }
};

}  // namespace

TEST(FileOpenDestination, RoutingExtensionIsTheLastOneLowerCased) {
  // A leading dot does not start an extension, a trailing dot leaves it empty and a trailing slash
  // is ignored. Bytes that are not UTF-8 pass through unchanged and only ASCII letters are
  // lowered, as in \xC9T, which becomes \xC9t.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/p/a.QUAD", "quad"},       {"/p/b.TIFF", "tiff"},    {"b.pdf", "pdf"},
      {"/p/noextension", ""},      {"/p/.quad", ""},         {"/p/trailing.", ""},
      {"/p/x.tar.GZ", "gz"},       {"/p/folder.quad/", "quad"}, {"/", ""},
      {"/p/\xFF\xFE.Quad", "quad"}, {"/p/caf\xE9.TI3", "ti3"}, {"/p/a.\xC9T", "\xC9t"},
  };
  for (const auto& [path, extension] : cases)
    EXPECT_EQ(FileOpenDestination::routingExtension(path), extension) << path;
}

TEST(FileOpenDestination, FirstRegistrationOfANameWins) {
  Routing routing;
  Window second;
  routing.registry.registerDestination({"Print Layout", {"pdf"}, second.opener()});
  // The second registration is dropped as a whole. Its extensions are not merged into the first,
  // so a pdf still goes nowhere.
  ASSERT_EQ(routing.registry.destinations().size(), 2u);
  EXPECT_EQ(routing.registry.destinations()[0].name, "Print Layout");
  EXPECT_FALSE(routing.registry.destinations()[0].extensions.contains("pdf"));
  EXPECT_EQ(routing.registry.destinations()[1].name, "Linearization");
  EXPECT_FALSE(routing.route("/p/b.pdf"));
  EXPECT_TRUE(second.opened.empty());
}

TEST(FileOpenDestination, RoutesByExtensionToTheOneDestinationOrNowhere) {
  struct Case {
    const char* file;
    bool answer;
    std::optional<bool> layout;  // which window was asked, none when neither
    bool routed;
  };
  const Case cases[] = {
      {"/p/a.QUAD", true, false, true},
      {"/p/scan.TIFF", true, true, true},
      {"/p/b.pdf", true, std::nullopt, false},
      {"/p/noextension", true, std::nullopt, false},
      {"/p/.quad", true, std::nullopt, false},
      {"/p/missing.ti3", false, false, false},  // the window fails to read it
      {"/p/folder.quad/", false, false, false},
      {"/p/\xFF\xFE.Quad", true, false, true},
  };
  for (const Case& c : cases) {
    // A new Routing for each case keeps the counts and recents from adding up.
    Routing routing;
    routing.layout.answer = routing.linearization.answer = c.answer;
    EXPECT_EQ(routing.route(c.file), c.routed) << c.file;
    // An empty optional equals neither true nor false, so a case with no destination expects zero
    // files in both windows.
    EXPECT_EQ(routing.layout.opened.size(), c.layout == true ? 1u : 0u) << c.file;
    EXPECT_EQ(routing.linearization.opened.size(), c.layout == false ? 1u : 0u) << c.file;
    // A window that was asked but failed leaves no trace in the recents.
    EXPECT_EQ(routing.recents, c.routed ? std::vector<Path>{c.file} : std::vector<Path>{}) << c.file;
    EXPECT_TRUE(routing.alerts.empty()) << c.file;
  }
}

TEST(FileOpenDestination, TheKeyWindowTakesAFileFirstAndFallsBackToTheRegistry) {
  Routing routing;
  FrontController front;
  front.extensions = {"quad"};
  routing.front = &front;

  EXPECT_TRUE(routing.route("/p/a.QUAD"));
  EXPECT_EQ(front.opened, std::vector<Path>{"/p/a.QUAD"});
  EXPECT_TRUE(routing.linearization.opened.empty());
  EXPECT_EQ(routing.recents, std::vector<Path>{"/p/a.QUAD"});

  // Now the key window refuses. It is still asked, so its count rises to 2, and then Linearization
  // opens the file.
  front.answer = false;
  EXPECT_TRUE(routing.route("/p/b.quad"));
  EXPECT_EQ(front.opened.size(), 2u);
  EXPECT_EQ(routing.linearization.opened, std::vector<Path>{"/p/b.quad"});
  EXPECT_EQ(routing.recents, (std::vector<Path>{"/p/a.QUAD", "/p/b.quad"}));

  // An extension the key window does not take goes straight to the registry.
  EXPECT_TRUE(routing.route("/p/c.tif"));
  EXPECT_EQ(front.opened.size(), 2u);
  EXPECT_EQ(routing.layout.opened, std::vector<Path>{"/p/c.tif"});
}

// A key window that had the file and said no is not handed it again by a
// destination that would open it in that same window; a destination with
// another window, or none open, is still asked.
TEST(FileOpenDestination, AWindowThatSaidNoIsNotAskedAgain) {
  enum class Open { theFrontWindow, anotherWindow, none };
  const struct {
    const char* what;
    Open open;  // the linearization window open now
    std::size_t linearizationAsked;
  } cases[] = {
      {"the same window", Open::theFrontWindow, 0},
      {"another window", Open::anotherWindow, 1},
      {"no window open", Open::none, 1},
  };
  for (const auto& c : cases) {
    Routing routing;
    FrontController front, other;
    front.extensions = {"quad", "ti3"};
    front.answer = false;
    routing.front = &front;
    routing.linearizationWindow = c.open == Open::theFrontWindow ? &front
                                  : c.open == Open::anotherWindow ? &other
                                                                  : nullptr;
    // Both sides refuse, so route() fails in all three cases and only the number of calls tells
    // them apart.
    routing.linearization.answer = false;
    EXPECT_FALSE(routing.route("/p/missing.quad")) << c.what;
    EXPECT_EQ(front.opened.size(), 1u) << c.what;
    EXPECT_EQ(routing.linearization.opened.size(), c.linearizationAsked) << c.what;
    EXPECT_TRUE(routing.recents.empty()) << c.what;
  }

  // Of two destinations, the one left opens the file without a question.
  Routing routing;
  FrontController front;
  front.extensions = {"ti3"};
  front.answer = false;
  routing.front = &front;
  Window other;
  routing.registry.registerDestination({"Other", {"ti3"}, other.opener()});
  // Two destinations match ti3, but Linearization would use the front window that has just
  // refused. That leaves Other alone, so there is nothing to ask the user.
  routing.linearizationWindow = &front;
  EXPECT_TRUE(routing.route("/p/target.ti3"));
  EXPECT_TRUE(routing.alerts.empty());
  EXPECT_TRUE(routing.linearization.opened.empty());
  EXPECT_EQ(other.opened, std::vector<Path>{"/p/target.ti3"});
}

TEST(FileOpenDestination, SeveralDestinationsAskTheUserWhichOne) {
  struct Case {
    int response;
    int opensIn;  // index of the destination opened, -1 for none
  };
  // The buttons are the destinations in order of registration, then Cancel: 0 and 1 open a file, 2
  // cancels. Answers outside the list, such as -1 and 7, count as Cancel too.
  const Case cases[] = {{0, 0}, {1, 1}, {2, -1} /* Cancel */, {-1, -1}, {7, -1}};
  for (const Case& c : cases) {
    Routing routing;
    Window other;
    routing.registry.registerDestination({"Other", {"ti3"}, other.opener()});
    routing.response = c.response;
    EXPECT_EQ(routing.route("/p/target.TI3"), c.opensIn >= 0) << c.response;
    ASSERT_EQ(routing.alerts.size(), 1u);
    // The question shows the file name with its own capitals, although the match was made on the
    // lowered extension.
    EXPECT_EQ(routing.alerts[0].first, "Open \u201Ctarget.TI3\u201D in\u2026");
    EXPECT_EQ(routing.alerts[0].second, (std::vector<std::string>{"Linearization", "Other", "Cancel"}));
    EXPECT_EQ(routing.linearization.opened.size(), c.opensIn == 0 ? 1u : 0u) << c.response;
    EXPECT_EQ(other.opened.size(), c.opensIn == 1 ? 1u : 0u) << c.response;
    EXPECT_EQ(routing.recents.size(), c.opensIn >= 0 ? 1u : 0u) << c.response;
  }
}

TEST(FileOpenDestination, ChoiceMessageShowsNamesThatAreNotUTF8Readably) {
  // The lone byte E9 is not valid UTF-8 and shows as the replacement character. A hex escape takes
  // in every hex digit after it, so in such strings the next character must not be 0-9 or a-f.
  EXPECT_EQ(FileOpenDestination::choiceMessage("/p/caf\xE9.ti3"), "Open \u201Ccaf\uFFFD.ti3\u201D in\u2026");
  EXPECT_EQ(FileOpenDestination::choiceMessage("/p/caf\u00E9.ti3"), "Open \u201Ccaf\u00E9.ti3\u201D in\u2026");
  EXPECT_EQ(FileOpenDestination::choiceMessage("/p/folder.ti3/"), "Open \u201Cfolder.ti3\u201D in\u2026");
}

TEST(FileOpenDestination, TheProcessRegistryRoutesWhatTheLaunchRegisters) {
  Window window;
  // This registry belongs to the process and keeps its entries after the test, hence a name and an
  // extension that nothing else here uses.
  FileOpenDestination::registerDestination({"Shell test destination", {"vlntest"}, window.opener()});
  // The name is already taken, so this entry with its null opener is ignored and the opener is not
  // called.
  FileOpenDestination::registerDestination({"Shell test destination", {"other"}, nullptr});
  EXPECT_EQ(FileOpenDestination::registry().matches("other").size(), 0u);
  // Routing must also work with an empty environment, which has no key window, no question and no
  // recents to offer.
  EXPECT_TRUE(FileOpenDestination::route("/p/a.VLNTEST", {}));
  EXPECT_EQ(window.opened, std::vector<Path>{"/p/a.VLNTEST"});
  EXPECT_FALSE(FileOpenDestination::route("/p/a.pdf", {}));
}
