/*
 * Checks how the application starts, shares one running instance and quits. The signal test runs
 * in a child process and is judged by the line it prints; the channel tests talk over a Unix
 * socket in the temporary home, with the blocking side on a thread or its end driven by a timer.
 * The window tests run the launch with scripted answers in place of dialogs, then choose menu
 * items or hand over files and inspect the windows that result. Menus, scenes, recent documents,
 * print info and the resources folder are shared by the process, so scenes are registered before
 * they are needed and changed settings are put back.
 */
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"
#include "VelinorApp/Shell/ui/LaunchClaim.hpp"
#include "VelinorApp/Shell/ui/SignalQuit.hpp"

#include "VelinorApp/CurveEditors/ui/QuadFilePrinterModelUpdaterViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"
#include "VelinorApp/Negatives/ui/ImageEditorViewController.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryViewController.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"
#include "VelinorApp/QuadToneRIP/ui/QTRInstallerUtilityViewController.hpp"
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPInstallerUtilityViewController.hpp"
#include "platform/core/AlertRefusal.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"
#include "tests/support/ChildApplication.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/support/WaitNotices.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Sheets/ImageReads.hpp"
#include "tests/app/Shell/ui/FileReceiver.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <QAction>
#include <QApplication>
#include <QLocalSocket>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::TestHarness;

using shell_test::Receiver;

// Takes numbers so that a message can hold NUL bytes; a std::string made from a plain literal
// would end at the first one. Values above 127 keep their bit pattern through the cast.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// The quit on a signal, in a process of its own (it cannot be undone): the
// alert open at the signal and every alert after it answer as refused with
// real dialogs, the ones after it without being shown.
VELINOR_TEST_CHILD(alertsAtAndAfterTheSignal) {
  testsupport::ChildApplication child("child");
  platform::QtAlertPresenter presenter;
  // The message text is the same for each request, so the answers can differ only through the
  // buttons and the moment of asking.
  const auto alert = [](std::vector<std::string> buttons) {
    platform::AlertRequest request;
    request.messageText = "Delete \u201Cwedge.ti3\u201D?";
    request.buttons = std::move(buttons);
    return request;
  };
  // Turns the answer into a button title. The index is looked up in shownButtons(), not in the
  // buttons the request was given, so a reordered or completed list still yields the right title.
  const auto answer = [&](const platform::AlertRequest& request) {
    const auto response = presenter.runModal(request);
    return request.shownButtons()[response.buttonIndex];
  };
  // Counts dialogs on screen at the moment of the call; one that exists but is hidden adds
  // nothing.
  const auto visibleAlerts = [] {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      count += widget->objectName() == "AlertDialog" && widget->isVisible();
    return count;
  };
  int shownAfter = 0;
  // Set before the alert is raised because runModal() does not return until the alert is answered.
  // The timer fires inside the alert's own event loop, while the dialog is open.
  QTimer::singleShot(50, [] { quitForSignal(); });
  std::string out = "open with Cancel: " + answer(alert({"Delete", "Cancel"}));
  QTimer::singleShot(50, [] { quitForSignal(); });
  out += "; open without: " + answer(alert({"Applied to the Negative", "Applied to the Positive"}));
  // Fires during the next alert if that alert runs an event loop, and then counts its dialog. If
  // the alerts return without one, the timer stays pending until events are processed below.
  QTimer::singleShot(0, [&] { shownAfter += visibleAlerts(); });
  out += "; after, with Cancel: " + answer(alert({"Delete", "Cancel"}));
  out += "; after, without: " + answer(alert({"Replace", "Keep Both"}));
  // Gives the pending zero timer its turn before shownAfter is printed; it writes to that local by
  // reference.
  QCoreApplication::processEvents();
  // The parent test searches for this line as text, so a change to its wording or order has to be
  // made there too.
  std::printf("%s; shown after: %d; refused: %d\n", out.c_str(), shownAfter, platform::alertsRefused() ? 1 : 0);
  return 0;
}

// The expected titles show the rule for a refusal: Cancel where the request has it, otherwise the
// last of the two buttons, here "Applied to the Positive" and "Keep Both". The child's output is
// attached to a failure because nothing else tells what happened in that process.
TEST(SignalQuit, AlertsAtAndAfterTheSignalAnswerAsRefused) {
  const auto run = testsupport::runChild("alertsAtAndAfterTheSignal");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("open with Cancel: Cancel; open without: Applied to the Positive; after, with Cancel: "
                            "Cancel; after, without: Keep Both; shown after: 0; refused: 1"),
            std::string::npos)
      << run.output;
}

TEST(InstanceChannel, MessagesAreLengthPrefixedAndCheckedWhole) {
  // The second path holds the byte 0xE9 followed by a plain letter, which is not valid UTF-8. It
  // has to come back unchanged, so paths travel as raw bytes and not as decoded text.
  const std::vector<fs::path> files{"/tmp/a.quad", "/home/u/Ch\xe9ri.ti3"};
  const std::string message = InstanceChannel::encode(files);
  bool complete = false;
  EXPECT_EQ(InstanceChannel::decode(message, complete), files);
  EXPECT_TRUE(complete);
  // One byte short is not an error. decode() has three outcomes: a list with complete set, an
  // empty list with complete cleared while more bytes are due, and no value at all for a message
  // that is refused.
  EXPECT_EQ(InstanceChannel::decode(message.substr(0, message.size() - 1), complete), std::vector<fs::path>{});
  EXPECT_FALSE(complete);  // more is due
  // A launch without files still sends a message, so an empty list has to count as complete and
  // not as one that waits for more.
  EXPECT_EQ(InstanceChannel::decode(InstanceChannel::encode({}), complete), std::vector<fs::path>{});
  EXPECT_TRUE(complete);

  struct Case {
    const char* what;
    std::string message;
  };
  // Lengths are four bytes, highest first, one for the body and one before each path. 00 10 00 01
  // is 1,048,577, one more than a mebibyte, and is refused from the length alone. In the third
  // case the body has 6 bytes; after the path's own length 2 remain, yet it claims 9. In the last
  // the body has 2 bytes, too few for a path length.
  const std::vector<Case> refused{
      {"over a mebibyte", bytes({0x00, 0x10, 0x00, 0x01})},
      {"bytes past the end", message + "x"},
      {"a path longer than the message", bytes({0, 0, 0, 6, 0, 0, 0, 9, '/', 'a'})},
      {"an empty path", bytes({0, 0, 0, 4, 0, 0, 0, 0})},
      {"a relative path", bytes({0, 0, 0, 5, 0, 0, 0, 1, 'a'})},
      {"a NUL inside a path", bytes({0, 0, 0, 7, 0, 0, 0, 3, '/', 0, 'a'})},
      {"a cut length", bytes({0, 0, 0, 2, 0, 0})},
  };
  // Refusal has to differ from "more is due": a reader that took these for unfinished messages
  // would keep the connection open for bytes that cannot mend them.
  for (const auto& c : refused) EXPECT_FALSE(InstanceChannel::decode(c.message, complete)) << c.what;
}

TEST(InstanceChannel, TheRuntimeFolderMustBeUsableAndOurs) {
  const fs::path runtime = testsupport::temporaryHome() / "run";
  fs::create_directories(runtime);
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, since changing the variable may invalidate the pointer getenv() returned.
  // Afterwards the pointer serves just to tell whether the variable was set.
  const std::string saved = before ? before : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_FALSE(InstanceChannel::defaultSocketPath());
  ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
  // A relative folder is refused like a missing one: it would name a different place for each
  // working directory, and two launches would not meet at the same socket.
  EXPECT_FALSE(InstanceChannel::defaultSocketPath());
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Asking for the path also creates the velinor folder inside the runtime folder; the stat below
  // relies on that.
  EXPECT_EQ(InstanceChannel::defaultSocketPath(), runtime / "velinor/instance");
  struct stat info {};
  ASSERT_EQ(::stat((runtime / "velinor").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: full access for the
  // owner, none for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::chmod((runtime / "velinor").c_str(), 0755);
  // A folder that is ours but was opened up to 0755 is still accepted, and the same call narrows
  // it to 0700 again, as the next stat shows.
  EXPECT_TRUE(InstanceChannel::defaultSocketPath());
  ::stat((runtime / "velinor").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A file where the folder should be: no forwarding at all.
  fs::remove_all(runtime / "velinor");
  std::ofstream(runtime / "velinor") << "x";
  EXPECT_FALSE(InstanceChannel::defaultSocketPath());
  // The environment belongs to the whole process, so later tests would see the change. A variable
  // that was not set is removed again, not left as an empty string.
  if (before) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceChannel, ALaterLaunchHandsItsFilesOver) {
  const fs::path socket = testsupport::temporaryHome() / "instance";
  // A socket file left by an instance that ended: nobody listens on it.
  {
    // bind() creates the socket file and close() does not remove it, so the path exists with no
    // listener behind it, as after an instance that was killed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and one byte less than the field is copied, so the path stays
    // NUL-terminated.
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  InstanceChannel first(socket);
  std::vector<std::vector<fs::path>> received;
  // Has to succeed although the path is taken: a leftover file must not keep a new instance from
  // listening. Each hand-over is stored as its own entry, so the number of deliveries can be
  // checked as well as their contents.
  ASSERT_TRUE(first.listen([&](std::vector<fs::path> files) { received.push_back(std::move(files)); }));
  InstanceChannel secondListener(socket);
  EXPECT_FALSE(secondListener.listen([](std::vector<fs::path>) {}));  // someone answers: not ours

  const std::vector<fs::path> files{"/tmp/c.ti3", "/tmp/d.quad"};
  // forward() waits for the instance's answer, and the instance answers from this thread's event
  // loop. Called here directly it would wait for itself, so it runs on a thread while waitUntil()
  // serves the events. handed is set before done and is therefore settled once done is seen.
  std::atomic<bool> handed{false}, done{false};
  std::thread later([&] {
    InstanceChannel second(socket);
    handed = second.forward(files);
    done = true;
  });
  ASSERT_TRUE(TestHarness::waitUntil([&] { return done.load(); }, std::chrono::seconds(10)));
  later.join();
  EXPECT_TRUE(handed);
  // Opened once the burst of hand-overs has settled.
  TestHarness::waitUntil([&] { return !received.empty(); }, std::chrono::seconds(5));
  // Both files arrive in one delivery and in the order given, not as one call per file.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.front(), files);

  // Garbage drops the connection and delivers nothing.
  std::atomic<bool> garbageDone{false};
  // Starts as true so that a failed connect(), which skips the read, fails the test instead of
  // passing for a dropped connection.
  bool answered = true;
  std::thread bad([&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      // The framing is right, a body of 5 bytes holding a path of length 1, but the path "a" is
      // relative. The instance therefore has the whole message and refuses it for its content.
      const std::string junk = bytes({0, 0, 0, 5, 0, 0, 0, 1, 'a'});
      [[maybe_unused]] auto n = ::write(fd, junk.data(), junk.size());
      char reply = 0;
      // Blocks until the instance replies or closes. A closed connection gives 0 and an error
      // gives -1; just a real reply byte counts as an answer.
      answered = ::read(fd, &reply, 1) == 1;
    }
    ::close(fd);
    garbageDone = true;
  });
  ASSERT_TRUE(TestHarness::waitUntil([&] { return garbageDone.load(); }, std::chrono::seconds(10)));
  bad.join();
  EXPECT_FALSE(answered);
  // The single entry is the delivery from the earlier launch; the refused message added none.
  EXPECT_EQ(received.size(), 1u);

  // Nobody listening: nothing is handed over.
  InstanceChannel alone(testsupport::temporaryHome() / "nobody");
  EXPECT_FALSE(alone.forward(files, std::chrono::milliseconds(500)));
  // Without a socket path, which is what an unusable runtime folder leads to, the channel neither
  // forwards nor listens but reports false for both, and the caller carries on alone.
  InstanceChannel none(std::nullopt);
  EXPECT_FALSE(none.forward(files));
  EXPECT_FALSE(none.listen([](std::vector<fs::path>) {}));
}

// A launch while the instance quits: it hands nothing to the quitting
// instance, waits without giving up after its own patience, and runs once
// the instance has ended; a word of quitting left by a killed instance goes
// with the next lock.
TEST(InstanceChannel, ALaunchWaitsForAQuittingInstanceAndThenRuns) {
  const fs::path socket = testsupport::temporaryHome() / "instance";
  // Held by pointer so that reset() can stand for the end of the process at a chosen moment.
  auto first = std::make_unique<InstanceChannel>(socket);
  std::vector<fs::path> received;
  ASSERT_EQ(first->claim({}, [&](std::vector<fs::path> files) { received = std::move(files); }),
            InstanceChannel::Claim::first);
  // Said before the second launch begins, so that launch meets an instance that still holds its
  // claim but takes no more files.
  first->quitting();
  std::atomic<bool> toldQuitting{false}, done{false};
  std::optional<InstanceChannel::Claim> claimed;
  std::thread later([&] {
    InstanceChannel second(socket);
    // The 200 ms is the launch's patience with an instance that does not answer. The last argument
    // is called when the launch learns that the instance is quitting, which lets the test act in
    // the middle of the wait.
    claimed = second.claim({"/tmp/c.ti3"}, [](std::vector<fs::path>) {}, std::chrono::milliseconds(200), {},
                           [&] { toldQuitting = true; });
    done = true;
  });
  // Also ends when the launch returns early, so a launch that gives up fails at the next check and
  // not after ten seconds.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return toldQuitting || done; }, std::chrono::seconds(10)));
  EXPECT_FALSE(done);  // still waiting, well past its 200 ms
  first.reset();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return done.load(); }, std::chrono::seconds(10)));
  later.join();
  // The launch that waited becomes the first instance itself, with its own files; the old instance
  // received none of them.
  EXPECT_EQ(claimed, std::optional(InstanceChannel::Claim::first));
  EXPECT_TRUE(received.empty());
  fs::path marker = socket;
  // += appends to the file name without a separator and gives "instance.quitting" beside the
  // socket; / would name a file inside it.
  marker += ".quitting";
  EXPECT_FALSE(fs::exists(marker));

  // Plays the marker of an instance killed while quitting. The second channel ended with its
  // thread, so nobody holds the claim now, and the marker alone must not make a launch wait.
  std::ofstream(marker).put('\n');
  InstanceChannel next(socket);
  EXPECT_EQ(next.claim({}, [](std::vector<fs::path>) {}), InstanceChannel::Claim::first);
  EXPECT_FALSE(fs::exists(marker));
  // The new holder must not be taken for a quitting one because of the marker its predecessor
  // left.
  EXPECT_FALSE(next.holderIsQuitting());
}

// A launch whose confirmation is in the instance's socket when the instance
// begins to quit: the files never reach a window there, so the launch does
// not end as if they had; it waits for the end and runs with them itself.
TEST(InstanceChannel, ALaunchConfirmedAsTheInstanceBeginsToQuitRunsWithItsFiles) {
  const fs::path socket = testsupport::temporaryHome() / "instance";
  auto first = std::make_unique<InstanceChannel>(socket);
  std::vector<fs::path> received;
  ASSERT_EQ(first->claim({}, [&](std::vector<fs::path> files) { received = std::move(files); }),
            InstanceChannel::Claim::first);
  std::optional<InstanceChannel::Claim> claimed;
  std::thread later([&] {
    InstanceChannel second(socket);
    claimed = second.claim({"/tmp/e.ti3"}, [](std::vector<fs::path>) {});
  });
  // The instance reads the message and answers "1", then reads nothing
  // more: the "2" waits in its socket.
  bool confirmationWaits = false;
  // Bounds the loop below, which would otherwise spin for good if the confirmation never came.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!confirmationWaits && std::chrono::steady_clock::now() < bound) {
    // The connections the instance has accepted are its child objects, which is how the test
    // reaches a socket the channel does not hand out.
    const auto sockets = first->findChildren<QLocalSocket*>();
    char bytes[16];
    // MSG_PEEK leaves the bytes for the instance to read, and MSG_DONTWAIT gives -1 when there are
    // none instead of blocking.
    const auto n = sockets.isEmpty() ? -1
                                     : ::recv(static_cast<int>(sockets.front()->socketDescriptor()), bytes,
                                              sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    confirmationWaits = n == 1 && bytes[0] == '2';
    // Events run just while there is no connection yet or while the waiting bytes are the launch's
    // message. Once the message is read, the peek gives -1 and the loop sleeps without running
    // events, so the instance cannot take the "2" before the peek sees it. Running events on each
    // pass would let the instance read the confirmation and deliver the files.
    if (sockets.isEmpty() || (n > 0 && !confirmationWaits)) QCoreApplication::processEvents();
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(confirmationWaits);
  first->quitting();
  // Time for a launch that wrongly took its confirmation for a delivery to finish. Its claim would
  // then not be first, and the check at the end would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  first.reset();
  // A plain join is enough here: the instance is gone, so the launch no longer depends on events
  // served by this thread.
  later.join();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(claimed, std::optional(InstanceChannel::Claim::first));
}

// A launch from the desktop has no terminal: its wait for a quitting copy
// shows in a small window too, gone once the launch runs.
TEST(InstanceChannel, ALaunchShowsItsWaitForAQuittingCopyInAWindow) {
  const fs::path socket = testsupport::temporaryHome() / "instance";
  auto first = std::make_unique<InstanceChannel>(socket);
  ASSERT_EQ(first->claim({}, [](std::vector<fs::path>) {}), InstanceChannel::Claim::first);
  first->quitting();
  // Here the launch runs on the main thread, where widgets have to live, so the quitting instance
  // is ended from a timer that fires during the launch's wait.
  std::string shown;
  QObject scope;
  QTimer poll;
  // Looks again on each tick until a notice is on screen. The first sight keeps its text, ends the
  // instance and stops the timer, so later ticks cannot overwrite what was read.
  QObject::connect(&poll, &QTimer::timeout, &scope, [&] {
    if (auto notice = testsupport::shownWaitNotice(testsupport::temporaryHome() / "launch-wait.png")) {
      shown = *notice;
      first.reset();  // the quit has ended
      poll.stop();
    }
  });
  poll.start(20);
  // Ends the wait should the window never come.
  QTimer::singleShot(20000, &scope, [&] { first.reset(); });
  InstanceChannel second(socket);
  std::vector<fs::path> opened;
  // Does not return while the first instance holds its claim. The timers above can end that only
  // because this wait runs the event loop.
  EXPECT_EQ(claimAsALaunch(second, {"/tmp/f.ti3"}, [&](std::vector<fs::path> files) { opened = std::move(files); }),
            InstanceChannel::Claim::first);
  EXPECT_EQ(shown, "Velinor: Velinor is quitting; this launch starts once it has ended.");
  // Lets the notice finish closing before the check that none is left.
  TestHarness::pump();
  EXPECT_FALSE(testsupport::aWaitNoticeShows());
}

// Common ground for the window tests: no real dialogs, no shared store, an empty recent list at
// the start and no scene windows left at the end.
class ShellLaunchTest : public ::testing::Test {
 protected:
  // Declared before sandbox, which is built with references to it: members are constructed in
  // order and destroyed in reverse, so the presenter outlives its user.
  platform::ScriptedPresenter presenter;
  // The store folder cannot be made: launches here never open the shared store.
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  void SetUp() override { platform::RecentDocuments::shared().clear(); }
  void TearDown() override {
    // Collected before the first delete, and as guarded pointers: if deleting one window takes
    // another with it, that entry turns null and deleting it does nothing.
    std::vector<QPointer<platform::SceneWindow>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(window);
    for (const auto& window : windows) delete window.data();
  }
  // Separators become "-", so an expected list can state where the groups of a menu divide.
  static std::vector<std::string> titles(const platform::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items()) out.push_back(item->separator ? "-" : item->title);
    return out;
  }
  // Null when either the menu or the item is missing. Callers that go straight to action()
  // therefore need the launch to have filled the menus first.
  static std::shared_ptr<platform::MenuItem> item(const char* menu, const char* title) {
    auto found = platform::MainMenu::shared().menu(menu);
    return found ? found->itemWithTitle(title) : nullptr;
  }
};

TEST_F(ShellLaunchTest, TheLaunchFillsTheMenusAndEachActionOpensItsWindow) {
  ProfileLibraryWindowLauncher::registerScene();  // main.cpp's, with the other scenes
  AppDelegate::applicationDidFinishLaunching();
  const auto window = titles(*platform::MainMenu::shared().menu("Window"));
  // Guards the end() - 3 below, which would step before the start of a shorter list.
  ASSERT_GE(window.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(window.end() - 3, window.end()),
            (std::vector<std::string>{"-", "Print Layout…", "Profile Library…"}));
  EXPECT_NE(std::find(window.begin(), window.end(), "Print History…"), window.end());
  const auto file = titles(*platform::MainMenu::shared().menu("File"));
  EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + 5),
            (std::vector<std::string>{"Open…", "Open Recent", "Load Test Chart", "Import Print History…",
                                      "Export Print History…"}));
  // Print… goes down the responder chain; the layout window takes it while it is key.
  const auto print = item("File", "Print…");
  ASSERT_TRUE(print);
  // The item carries a selector for whichever window is key, so its wiring is checked by name here
  // and not by running an action.
  EXPECT_EQ(print->selector, "print:");
  EXPECT_EQ(print->keyEquivalent, "Ctrl+P");
  const auto printAt = std::find(file.begin(), file.end(), "Print…");
  ASSERT_NE(printAt + 1, file.end());
  EXPECT_EQ(*(printAt + 1), "Close Window");
  const auto roots = titles(platform::MainMenu::shared().root());
  const auto tools = std::find(roots.begin(), roots.end(), "Tools");
  ASSERT_NE(tools, roots.end());
  EXPECT_EQ(*(tools + 1), "Window");

  // Each window is found by the class of its controller, which shows that the item opened the
  // right one whatever its title says.
  item("Tools", "QuadToneRIP Printer Setup…")->action();
  EXPECT_NE(platform::WindowLauncher::openWindowOf<QTRInstallerUtilityViewController>(), nullptr);
  item("Tools", "SorvaneRIP Printer Setup…")->action();
  EXPECT_NE(platform::WindowLauncher::openWindowOf<SorvaneRIPInstallerUtilityViewController>(), nullptr);
  // These two scenes are registered after the launch has filled the menus, yet their items work:
  // the scene is looked up when the item is chosen.
  QuadSwappingViewController::registerScene();  // main.cpp's, as above
  QuadFilePrinterModelUpdaterViewController::registerScene();
  item("Tools", "Ink Channel Remapping…")->action();
  EXPECT_NE(platform::WindowLauncher::openWindowOf<QuadSwappingViewController>(), nullptr);
  item("Tools", "Printer Model Migration…")->action();
  EXPECT_NE(platform::WindowLauncher::openWindowOf<QuadFilePrinterModelUpdaterViewController>(), nullptr);
  item("Window", "Print History…")->action();
  EXPECT_NE(platform::WindowLauncher::openWindowOf<PrintHistoryViewController>(), nullptr);
  item("Window", "Profile Library…")->action();
  EXPECT_NE(platform::WindowLauncher::openWindowOf<ProfileLibraryViewController>(), nullptr);
  // Let the setup windows' first searches come back before they go.
  TestHarness::waitUntil([] { return false; }, std::chrono::milliseconds(300));
}

TEST_F(ShellLaunchTest, FilesGoToTheKeyWindowOrTheirDestination) {
  // The linearization window is a stand-in here: it takes what it is handed.
  platform::SceneRegistry::shared().registerScene("v3LinearizationScene", "Linearization", [] {
    // The extensions are lower case while the first file is a.QUAD, so the test also holds the
    // matching to ignoring case.
    return std::make_unique<Receiver>(std::set<std::string>{"txt", "csv", "ti3", "quad"});
  });
  AppDelegate::applicationDidFinishLaunching();
  const fs::path folder = testsupport::temporaryHome();
  for (const char* name : {"a.QUAD", "b.pdf", "c.ti3", "d.png"}) std::ofstream(folder / name) << "x";

  // Two files with different fates: the .quad reaches the window and the recent list, while the
  // .pdf, which nothing here takes, is dropped with no alert and no recent entry.
  AppDelegate::openURLs({folder / "a.QUAD", folder / "b.pdf"});
  Receiver* linearization = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top))
      if (platform::SceneRegistry::sceneOf(window->controller()) == "v3LinearizationScene/Linearization")
        linearization = dynamic_cast<Receiver*>(window->controller());
  ASSERT_NE(linearization, nullptr);
  EXPECT_EQ(linearization->opened, std::vector<fs::path>{folder / "a.QUAD"});
  EXPECT_EQ(platform::RecentDocuments::shared().documents(), std::vector<fs::path>{folder / "a.QUAD"});
  EXPECT_TRUE(presenter.alertsShown().empty());

  // The open window takes the next file; no second one is made.
  const auto windows = QApplication::topLevelWidgets().size();
  AppDelegate::openURLs({folder / "c.ti3"});
  EXPECT_EQ(linearization->opened.back(), folder / "c.ti3");
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

  // A key window that takes the extension comes first, through a child too.
  auto holder = std::make_unique<QWidget>();
  // A raw pointer because the parent set on the next line owns it. The window's controller is the
  // plain holder, which takes no files itself, so the file can arrive only if the search goes down
  // into its children.
  auto* child = new Receiver({"png"});
  child->setParent(holder.get());
  auto* front = new platform::SceneWindow(std::move(holder));
  front->show();
  QApplication::setActiveWindow(front);
  // Activation can arrive later through the event loop, and until then the file would be routed as
  // if another window were key.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == front; }));
  AppDelegate::openURLs({folder / "d.png"});
  EXPECT_EQ(child->opened, std::vector<fs::path>{folder / "d.png"});

  // Without the window's scene a linearization file goes nowhere.
  platform::SceneRegistry::shared().registerScene("v3LinearizationScene", "Linearization", nullptr);
  // An open window would still take the file although its scene is no longer registered, so it has
  // to go before the last check.
  delete linearization->window();
  EXPECT_FALSE(openLinearization(folder / "c.ti3"));
}

// A .quad that has gone, opened while the Linearization window is key (from
// its File ▸ Open Recent, or handed over by the desktop): the window says it
// cannot open it, once, and the file leaves the recent list.
TEST_F(ShellLaunchTest, AMissingQuadFileIsToldOnceWhileTheLinearizationWindowIsKey) {
  v3LinearizationViewController::registerScene();  // main.cpp's
  AppDelegate::applicationDidFinishLaunching();
  MainWindow main;
  main.show();
  QAction* open = TestHarness::menuAction(main.menuBar(), {"Window", "Linearization…"});
  ASSERT_NE(open, nullptr);
  open->trigger();
  auto* linearization = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
  ASSERT_NE(linearization, nullptr);
  auto* window = platform::SceneWindow::containing(linearization);
  // The window has to be key for both roads, since that is the case in which the file is offered
  // to it first.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == window; }));

  const fs::path gone = testsupport::temporaryHome() / "gone.quad";
  // Both roads end in the same state, the file missing, but one starts from a recent entry and the
  // other from a path handed in.
  const struct {
    const char* road;
    std::function<void()> open;
  } roads[] = {
      {"File ▸ Open Recent",
       [&] {
         // Listed while it was there, gone when chosen.
         std::ofstream(gone) << "## QuadToneRIP K\n";
         platform::RecentDocuments::shared().noteNewRecentDocument(gone);
         // The entry is fetched while the file still exists and triggered after the removal, so
         // the failure happens on opening and not on listing.
         QAction* recent = TestHarness::menuAction(window->menuBar(), {"File", "Open Recent", "gone.quad"});
         ASSERT_NE(recent, nullptr);
         fs::remove(gone);
         recent->trigger();
       }},
      {"from the desktop", [&] { AppDelegate::openURLs({gone}); }},
  };
  for (const auto& r : roads) {
    // The presenter keeps its alerts across both roads, so just those past this count belong to
    // the current one.
    const auto before = presenter.alertsShown().size();
    presenter.answerAlert("OK");
    r.open();
    TestHarness::pump();
    const auto shown = presenter.alertsShown();
    std::string titles;
    int cannotOpen = 0;
    for (auto i = before; i < shown.size(); ++i) {
      cannotOpen += shown[i].messageText == "Can't open Quad File";
      titles += shown[i].messageText + "; ";
    }
    // This counts the expected message and the next check counts alerts of whatever kind; together
    // they rule out both a repeat and a second alert with other words.
    EXPECT_EQ(cannotOpen, 1) << r.road << ": " << titles;
    EXPECT_EQ(shown.size(), before + 1) << r.road << ": " << titles;
    EXPECT_EQ(platform::WindowLauncher::openWindowOf<v3LinearizationViewController>(), linearization) << r.road;
  }
  // The first road had added the file before it failed, so an empty list shows that the failed
  // opening removed it.
  EXPECT_TRUE(platform::RecentDocuments::shared().documents().empty());
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

// The layout window's scene (main.cpp's, as above) and a resources folder
// holding the shipped step wedge.
fs::path resourcesWithTheShippedWedge(
    const fs::path& wedge = fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Step Wedge 21.tif") {
  // Registered before the launch so that a chart chosen from the menu has a layout window to go
  // to.
  SheetLayoutViewController::registerScene();
  const fs::path resources = testsupport::temporaryHome() / "share/velinor";
  fs::create_directories(resources / "TestCharts");
  // The copy gets the shipped name whichever wedge is passed in, so the menu item is "Step Wedge
  // 21" for the other wedge too.
  fs::copy_file(wedge, resources / "TestCharts/Step Wedge 21.tif");
  // Holds for the whole process; the tests that call this set it back to nullopt when they are
  // done.
  ApplicationBundle::setResourcesFolder(resources);
  return resources;
}

TEST_F(ShellLaunchTest, AShippedChartGoesOntoTheLayoutSheet) {
  const fs::path resources = resourcesWithTheShippedWedge();
  AppDelegate::applicationDidFinishLaunching();
  auto load = platform::MainMenu::shared().menu("File")->itemWithTitle("Load Test Chart");
  ASSERT_TRUE(load && load->submenu);
  // The submenu is filled when it is about to open. No menu is shown here, so the test asks for
  // the update itself; without it there would be no chart item to find.
  load->submenu->needsUpdate(*load->submenu);
  auto chart = load->submenu->itemWithTitle("Step Wedge 21");
  ASSERT_NE(chart, nullptr);
  chart->action();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  // The action opened the layout window and placed the chart in one go.
  EXPECT_EQ(layout->sheetView()->model().document().images.size(), 1u);
  EXPECT_TRUE(platform::RecentDocuments::shared().documents().empty());  // not noted for a shipped chart
  ApplicationBundle::setResourcesFolder(std::nullopt);
}

// A step wedge laid out for the whole A4 page less 6 mm (7.8 × 11.2 in, as
// an earlier build shipped it) is larger than an A4 sheet's printable area:
// loaded below a photo, it goes to the printable area's top left, as its
// status note says, not into the strip under the photo.
TEST_F(ShellLaunchTest, AChartTooLargeForA4LandsAtThePrintableAreasTopLeft) {
  const fs::path resources = resourcesWithTheShippedWedge(testsupport::fixturesDir() / "testcharts/earlier-step-wedge-21.tif");
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  // A reference to the print info new layout windows start from, while the line after it takes a
  // copy to restore at the end.
  auto& shared = SheetLayoutViewController::sharedPrintInfo();
  const auto before = shared;
  shared.paperName = "A4";
  shared.localizedPaperName = "A4";
  shared.paperSize = {595, 842};
  // Left, bottom, width and height in points: the area runs from 18 to 577 across and from 36 to
  // 806 up, which leaves 18 points free at each side and 36 above and below.
  shared.imageablePageBounds = {18, 36, 559, 770};
  shared.orientation = platform::PrintOrientation::portrait;
  AppDelegate::applicationDidFinishLaunching();
  platform::MainMenu::shared().menu("Window")->itemWithTitle("Print Layout\u2026")->action();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto& model = layout->sheetView()->model();
  // The window copies the paper when it opens, so the print info had to be set first; this
  // confirms that it arrived.
  ASSERT_EQ(model.document().layout.paperSize, (Size{595, 842}));
  // A 4 × 3 in photo at the top of the sheet.
  layout->openFile(sheettest::grayImage("photo.tif", 1440, 1080, 360));
  // The file is read in the background. The test waits for its cache entry and then for the
  // finished reads to be handed over, as the frame is not settled before that.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->cache()->cachedEntry(testsupport::temporaryHome() / "photo.tif").has_value(); }));
  ASSERT_TRUE(sheettest::readsHandedOver(*layout->cache()));
  ASSERT_EQ(model.document().images.size(), 1u);
  // 36 + 770 = 806, the top of the printable area. The photo is 3 in or 216 points high, so the
  // free strip below it begins at 590.
  EXPECT_EQ(model.document().images[0].frame.maxY(), 806);

  auto load = platform::MainMenu::shared().menu("File")->itemWithTitle("Load Test Chart");
  ASSERT_TRUE(load && load->submenu);
  load->submenu->needsUpdate(*load->submenu);
  load->submenu->itemWithTitle("Step Wedge 21")->action();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model.document().images.size() == 2; }));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->cache()->cachedEntry(resources / "TestCharts/Step Wedge 21.tif").has_value(); }));
  ASSERT_TRUE(sheettest::readsHandedOver(*layout->cache()));
  // Taken after the waits, since adding an image may move the list's storage. The chart is 1169
  // pixels wide at 150 ppi, 561.12 points, about 2 more than the 559 available, so it cannot fit
  // even on an empty sheet.
  const auto& chart = model.document().images.back();
  ASSERT_EQ(chart.sourceURL.filename(), "Step Wedge 21.tif");
  // Paper coordinates, y up: its top left on the printable area's top left.
  EXPECT_NEAR(chart.frame.width, 1169 / 150.0 * 72, 0.5);
  EXPECT_NEAR(chart.frame.minX(), 18, 0.01);
  EXPECT_NEAR(chart.frame.maxY(), 806, 0.01);
  EXPECT_NE(layout->statusLabel->text().toStdString().find(
                "1 image is larger than the printable area at its size \u2014 left at that size, top left"),
            std::string::npos)
      << layout->statusLabel->text().toStdString();
  // Later layout windows in this process would otherwise open with this A4 paper.
  shared = before;
  ApplicationBundle::setResourcesFolder(std::nullopt);
}

// With the printable area full, Load Test Chart ▸ Other Chart… puts a small
// chart at the printable area's top left, on the paper, as its status says.
TEST_F(ShellLaunchTest, AChartThatDoesNotFitTheFullSheetGoesToThePrintableTopLeft) {
  SheetLayoutViewController::registerScene();
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  AppDelegate::applicationDidFinishLaunching();
  platform::MainMenu::shared().menu("Window")->itemWithTitle("Print Layout\u2026")->action();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto& model = layout->sheetView()->model();
  // A copy, because it is compared with the chart's frame after the sheet has changed.
  const Rect printable = model.document().layout.imageableBounds;
  // Leaves ample room for a chart about 120 points wide, so it is the full page that keeps it from
  // fitting and not a small paper.
  ASSERT_GT(printable.width, 300);
  // A chart as large as the printable area (72 ppi: a pixel a point).
  const fs::path page = sheettest::grayImage("full page.tif", static_cast<int>(printable.width),
                                             static_cast<int>(printable.height), 72);
  layout->openFile(page);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->cache()->cachedEntry(page).has_value(); }));
  ASSERT_TRUE(sheettest::readsHandedOver(*layout->cache()));
  ASSERT_EQ(model.document().images.size(), 1u);

  // 1.67 × 1.11 in.
  const fs::path small = sheettest::grayImage("small chart.png", 501, 333, 300, 90, platform::ImageFileType::png);
  // The answer is queued before the item is chosen, because the file panel asks for it during the
  // action.
  presenter.answerPanel({small});
  auto load = platform::MainMenu::shared().menu("File")->itemWithTitle("Load Test Chart");
  ASSERT_TRUE(load && load->submenu);
  load->submenu->needsUpdate(*load->submenu);
  load->submenu->itemWithTitle("Other Chart\u2026")->action();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model.document().images.size() == 2; }));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->cache()->cachedEntry(small).has_value(); }));
  ASSERT_TRUE(sheettest::readsHandedOver(*layout->cache()));
  const auto& chart = model.document().images.back();
  ASSERT_EQ(chart.sourceURL, small);
  // 501 pixels at 300 ppi are 1.67 in, and times 72 that gives 120.24 points: the chart kept its
  // size and was not shrunk to fit.
  EXPECT_NEAR(chart.frame.width, 120.24, 0.01);
  // Paper coordinates, y up: its top left on the printable area's, all of it on the paper.
  EXPECT_NEAR(chart.frame.minX(), printable.minX(), 0.01);
  EXPECT_NEAR(chart.frame.maxY(), printable.maxY(), 0.01);
  // With its top at the printable top and a height of 333 / 300 × 72 = 79.92 points, the chart has
  // to end above the printable bottom.
  EXPECT_GE(chart.frame.minY(), printable.minY());
  EXPECT_NE(layout->statusLabel->text().toStdString().find(
                "1 image did not fit at its size \u2014 stacked at the top left"),
            std::string::npos)
      << layout->statusLabel->text().toStdString();
  layout->window()->resize(1280, 820);
  TestHarness::pump();
  EXPECT_TRUE(curveeditors_test::screenshot(layout->window(), "layout-chart-at-printable-top-left"));
}

TEST_F(ShellLaunchTest, EditingAnImageOnTheSheetOpensTheImageEditor) {
  ImageEditorViewController::registerScene();  // main.cpp's, as above
  AppDelegate::applicationDidFinishLaunching();
  // A static hook that the launch fills in; the layout calls through it and needs no knowledge of
  // the editor's class.
  ASSERT_TRUE(SheetLayoutViewController::imageEditorOpener);
  std::optional<ImageEdits> changed;
  // The last member is the way back: the editor's changes reach the sheet through this callback.
  SheetLayoutViewController::ImageEditorRequest request{
      platform::Image::constant({0.5, 0.5, 0.5, 1}).cropped(platform::Rect{0, 0, 64, 48}), ImageEdits{}, std::nullopt,
      [&](const ImageEdits& edits) { changed = edits; }};
  SheetLayoutViewController layout;
  SheetLayoutViewController::imageEditorOpener(layout, std::move(request));
  auto* editor = platform::WindowLauncher::openWindowOf<ImageEditorViewController>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->onChange);
  // Plays a change made in the editor. The edits are empty, so the check below asks whether the
  // callback was reached, not what it carried.
  editor->onChange(ImageEdits{});
  EXPECT_TRUE(changed);
}

// The first argument is the program's own name and is skipped. Relative paths are joined to the
// current folder, and ".." is folded away in the text of the path, so the files need not exist; an
// absolute path passes through as it is.
TEST(ShellLaunch, LaunchFilesAreMadeAbsoluteInOrder) {
  const fs::path here = fs::current_path();
  EXPECT_EQ(launchFiles({"velinor", "a.QUAD", "/tmp/b.pdf", "../c.ti3"}),
            (std::vector<fs::path>{here / "a.QUAD", "/tmp/b.pdf", (here / "../c.ti3").lexically_normal()}));
  EXPECT_TRUE(launchFiles({"velinor"}).empty());
}

}  // namespace
}  // namespace app
