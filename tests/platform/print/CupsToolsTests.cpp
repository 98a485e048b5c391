/*
 * Runs CupsTools against queues set up by CupsRig and against small shell scripts that play the
 * command line tools. Jobs and queues are made through CupsTools, then looked at by another route
 * where one exists, such as libcups, lpstat or the bytes the queue wrote out. A refusal, a
 * timeout, a program that cannot start and a listing that cannot be read must each show as a
 * failure or a missing value, not as success or an empty list. The last part runs a converter and
 * a filter as one pipeline and checks how their output, errors and deadline are reported.
 */
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "platform/core/AdministratorRunner.hpp"
#include "platform/core/Files.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/PrintJobs.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

namespace {

using namespace std::chrono_literals;
using platform::CupsTools;
namespace fs = std::filesystem;

// Writes a shell script into the temporary home and returns its path. The mode 0755 is needed
// because the tools are started as programs, not passed to a shell.
fs::path script(const std::string& name, const std::string& body) {
  fs::path path = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The size must be
// at least 1, since the first byte is overwritten.
std::vector<std::uint8_t> randomStream(std::size_t size) {
  std::mt19937 generator(17);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  bytes[0] = 0x1b;  // an ESC, as printer streams begin; never a gzip header
  return bytes;
}

// Polls every 100 ms on a clock that does not jump when the system time is set. The condition is
// tried once more after the deadline, so a change during the last sleep still counts. It may run
// many times and must bear being repeated.
template <typename Condition>
bool eventually(Condition condition, std::chrono::seconds limit = 30s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

TEST(CupsTools, RawStreamArrivesByteForByteAndItsStatesFollowTheJob) {
  testsupport::CupsRig rig;
  fs::path output = rig.addRawQueue("raw");
  // Stopped, the queue holds the job so the pending state can be seen.
  rig.tool("/usr/sbin/cupsdisable", {"raw"});
  auto stream = randomStream(300 * 1024);
  fs::path file = testsupport::temporaryHome() / "sheet.prn";
  platform::writeFileAtomically(file, std::span<const std::uint8_t>(stream));

  CupsTools tools;
  auto submission = tools.submitRaw("raw", "Sheet “one”", file);
  ASSERT_TRUE(submission.accepted()) << submission.run.standardError;
  // Checked on its own before the ID is dereferenced below.
  ASSERT_TRUE(submission.requestID);
  std::string id = *submission.requestID;
  // rfind with position 0 can match at the start alone, so this is a prefix test: the ID is the
  // queue name, a dash and more.
  EXPECT_EQ(id.rfind("raw-", 0), 0u) << id;

  EXPECT_EQ(platform::jobState(id), platform::PrintJobState::pending);
  EXPECT_TRUE(tools.activeRequestIDs()->count(id));
  EXPECT_FALSE(tools.completedRequestIDs()->count(id));
  auto jobs = platform::printJobs(platform::PrintJobScope::active, "raw");
  ASSERT_EQ(jobs.size(), 1u);
  // The curly quotes show that a title outside ASCII comes back from CUPS unchanged.
  EXPECT_EQ(jobs[0].title, "Sheet “one”");

  rig.tool("/usr/sbin/cupsenable", {"raw"});
  // A job whose state cannot be read counts as not finished yet, so polling goes on. Finished need
  // not mean printed, which is why the state is compared with completed afterwards.
  ASSERT_TRUE(eventually([&] {
    auto state = platform::jobState(id);
    return state && platform::isFinished(*state);
  }));
  EXPECT_EQ(platform::jobState(id), platform::PrintJobState::completed);
  EXPECT_FALSE(tools.activeRequestIDs()->count(id));
  EXPECT_TRUE(tools.completedRequestIDs()->count(id));
  // The file is waited for separately from the job state before its bytes are compared.
  ASSERT_TRUE(rig.waitForFile(output));
  EXPECT_EQ(platform::readFile(output), stream);
}

TEST(CupsTools, RefusalsAndTimeoutsAreFailuresNeverSuccess) {
  testsupport::CupsRig rig;
  fs::path file = testsupport::temporaryHome() / "sheet.prn";
  platform::writeFileAtomically(file, "data");
  CupsTools tools;
  auto refused = tools.submitRaw("nosuchqueue", "T", file);
  EXPECT_FALSE(refused.accepted());
  EXPECT_FALSE(refused.requestID);
  EXPECT_FALSE(refused.run.standardError.empty());
  // The refusal is lp's text without lp's own name before it.
  EXPECT_EQ(refused.refusal, "Error - The printer or class does not exist.") << refused.run.standardError;

  // A tool that never answers in time is killed and reported as timed out,
  // even though it would have said "request id is".
  platform::CupsToolPaths slow;
  slow.lp = script("slow-lp", "sleep 20; echo 'request id is raw-1 (1 file(s))'\n");
  // The same slow script serves as lpstat, so that listing requests runs into its timeout as well.
  slow.lpstat = slow.lp;
  platform::CupsToolTimeouts quick;
  // 300 ms against a sleep of 20 s leaves no doubt that the limit is hit first, and keeps the test
  // short.
  quick.lp = 300ms;
  quick.lpstat = 300ms;
  CupsTools stuck(slow, quick);
  auto late = stuck.submitRaw("raw", "T", file);
  EXPECT_TRUE(late.run.timedOut);
  EXPECT_FALSE(late.accepted());
  EXPECT_FALSE(late.requestID);
  // No value means lpstat gave no answer. An empty set would claim that no job is active.
  EXPECT_FALSE(stuck.activeRequestIDs());

  platform::CupsToolPaths missing;
  missing.lp = "/nonexistent/lp";
  auto unstarted = CupsTools(missing).submitRaw("raw", "T", file);
  // A program that could not be started is told apart from one that ran and failed: started is
  // false and the reason is in startError.
  EXPECT_FALSE(unstarted.run.started);
  EXPECT_FALSE(unstarted.run.startError.empty());

  // Unusable arguments throw instead of returning a submission: a relative file path here, and a
  // queue name with a slash below.
  EXPECT_THROW(tools.submitRaw("raw", "T", "relative.prn"), platform::PrintError);
  EXPECT_THROW(tools.submitRaw("../raw", "T", file), platform::PrintError);
}

TEST(CupsTools, ARefusalLosesOnlyTheProgramsOwnPrefix) {
  const struct {
    const char* standardError;
    const char* refusal;
  } cases[] = {
      {"/usr/bin/lp: Destination \"closed\" is not accepting jobs.\n", "Destination \"closed\" is not accepting jobs."},
      {"lp: Error - unable to access \"x\" - No such file or directory\n",
       "Error - unable to access \"x\" - No such file or directory"},
      {"/usr/bin/lp: first\n/usr/bin/lp: second\n", "first\nsecond"},
      {"Destination: keep: not found\n", "Destination: keep: not found"},
      {"/usr/local/bin/lp: other lp\n", "/usr/local/bin/lp: other lp"},
      {"  \n", ""},
  };
  // The prefix goes from each line, whether written as the full path or as plain lp. Other text
  // before a colon stays, and so does the path of a different lp. Blank output becomes an empty
  // refusal.
  for (const auto& c : cases)
    EXPECT_EQ(CupsTools::withoutProgramPrefix(c.standardError, "/usr/bin/lp"), c.refusal) << c.standardError;
}

TEST(CupsTools, OptionArgumentsStayOneOptionEach) {
  struct Case {
    std::string key, value;
  };
  for (const Case& c : std::vector<Case>{{"ColorModel", "ABWGray"},
                                         {"job-name", "two words"},
                                         {"Note", "say \"hi\" \\ back"},
                                         {"a.b_c-d", "it's"},
                                         {"Empty", ""},
                                         {"Lines", "one\ntwo"},
                                         {"Injected", "x -o other=1"}}) {
    // Each pair is quoted into one argument and read back with CUPS's own parser. Unquoted, the
    // value "x -o other=1" would split at its spaces into further options, and the count would not
    // be 1.
    std::string argument = CupsTools::optionArgument(c.key, c.value);
    cups_option_t* options = nullptr;
    int count = cupsParseOptions(argument.c_str(), 0, &options);
    ASSERT_EQ(count, 1) << argument;
    // Compares contents, not pointers, because the key is a std::string.
    EXPECT_EQ(options[0].name, c.key);
    EXPECT_EQ(std::string(options[0].value), c.value) << argument;
    cupsFreeOptions(count, options);
  }
  // Keys are refused, not quoted: empty, or holding a space, an equals sign, a semicolon, a quote
  // or a letter outside ASCII.
  for (std::string bad : {"", "two words", "k=v", "semi;colon", "quote\"", "ü"})
    EXPECT_THROW(CupsTools::optionArgument(bad, "v"), platform::PrintError) << bad;
  // The explicit length 3 keeps the zero byte in the string. As a program argument the text would
  // end at that byte.
  EXPECT_THROW(CupsTools::optionArgument("k", std::string("a\0b", 3)), platform::PrintError);
}

// Runs the request as the current user and passes on its output and exit status, so the
// administrator route can be tested without a password dialog. The prompts are kept so a test can
// count them.
class PlainRunner : public platform::AdministratorRunner {
 public:
  std::vector<std::string> prompts;
  platform::AdministratorOutcome run(const platform::ProcessRequest& request, const std::string& prompt) override {
    prompts.push_back(prompt);
    auto result = platform::runProcess(request);
    return {false, false, result.standardOutput, result.standardError, result.exitStatus};
  }
};

TEST(CupsTools, QueuesAddedAndRemovedDirectlyOrAsAdministrator) {
  testsupport::CupsRig rig;
  CupsTools tools;
  fs::path ppd = testsupport::fixturesDir() / "print/ppd/velinor-keep.ppd";
  std::string uri = "file://" + (rig.outputFolder() / "admin.out").string();
  // This builds the command without running it, so the same kind of request can go to a runner or
  // straight to run().
  auto request = tools.addQueueRequest("admin", ppd, uri, "Darkroom 'B'");
  EXPECT_EQ(request.executable, "/usr/sbin/lpadmin");
  // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
  // -p lpadmin takes it as a demand for encryption. The location stays one argument, quotes
  // included.
  EXPECT_EQ(request.arguments, (std::vector<std::string>{"-p", "admin", "-P", ppd.string(), "-v", uri, "-L",
                                                         "Darkroom 'B'", "-E"}));
  PlainRunner runner;
  auto outcome = runner.run(request, "Velinor wants to add a printer.");
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_TRUE(tools.run(tools.addQueueRequest("direct", ppd, "file:///dev/null", "")).succeeded());

  auto devices = tools.queueDevices();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[0].queue, "admin");
  // lpstat lists a file device without its scheme, so the five characters of "file:" are dropped
  // from the expected URI.
  EXPECT_EQ((*devices)[0].deviceURI, uri.substr(5));
  std::string location = rig.tool("/usr/bin/lpstat", {"-l", "-p", "admin"});
  EXPECT_NE(location.find("Location: Darkroom 'B'"), std::string::npos) << location;

  EXPECT_TRUE(tools.setQueueDefaults("admin", {{"ColorModel", "ABWGray"}, {"Note", "a \"b\" c"}}).succeeded());
  // The defaults are read back through libcups, which shows that the quoted value was stored whole
  // and not merely accepted.
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, "admin", nullptr);
  ASSERT_NE(dest, nullptr);
  EXPECT_STREQ(cupsGetOption("ColorModel", dest->num_options, dest->options), "ABWGray");
  EXPECT_STREQ(cupsGetOption("Note", dest->num_options, dest->options), "a \"b\" c");
  cupsFreeDests(1, dest);

  EXPECT_TRUE(tools.run(tools.removeQueueRequest("admin")).succeeded());
  EXPECT_EQ(tools.queueDevices()->size(), 1u);
  // One prompt, because the other requests went through run() and did not pass the runner.
  EXPECT_EQ(runner.prompts.size(), 1u);
}

TEST(CupsTools, ListingsAreParsedAndNonUTF8IsNoAnswer) {
  // The ID is the first word of a line, with leading spaces allowed. The header line and the empty
  // line add nothing.
  EXPECT_EQ(CupsTools::parseRequestIDs("raw-1   root  5120   Sat\n  keep-12 root 1 x\nheader line\n\n"),
            (std::set<std::string>{"raw-1", "keep-12"}));
  EXPECT_EQ(CupsTools::parseRequestID("request id is keep-3 (1 file(s))\n"), "keep-3");
  EXPECT_FALSE(CupsTools::parseRequestID("request id is \n"));
  // The English wording is required, so a translated answer gives no ID. The next case fails for
  // another reason: the byte 0xff cannot occur in UTF-8.
  EXPECT_FALSE(CupsTools::parseRequestID("la demande est keep-3\n"));
  EXPECT_FALSE(CupsTools::parseRequestID("request id is keep-\xff\n"));
  EXPECT_EQ(CupsTools::parseQueueDevices("device for a: usb://E/P?serial=1\ndevice for b: ///tmp/b.out\nnoise\n"),
            (std::vector<platform::QueueDevice>{{"a", "usb://E/P?serial=1"}, {"b", "///tmp/b.out"}}));
  // A "Device: uri" line opens a new device and the indented lines after it fill that device's
  // fields. A field with nothing after its equals sign is kept as an empty string, and the equals
  // sign inside the first URI stays part of it.
  auto found = CupsTools::parseFoundDevices(
      "Device: uri = usb://EPSON/SC-P900?serial=X1\n"
      "        class = direct\n"
      "        info = EPSON SC-P900\n"
      "        make-and-model = EPSON SC-P900 Series\n"
      "        device-id = MFG:EPSON;CMD:ESCPL2;MDL:SC-P900;\n"
      "        location = \n"
      "Device: uri = dnssd://Studio._ipp._tcp.local/\n"
      "        class = network\n");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].uri, "usb://EPSON/SC-P900?serial=X1");
  EXPECT_EQ(found[0].fields.at("make-and-model"), "EPSON SC-P900 Series");
  EXPECT_EQ(found[0].fields.at("location"), "");
  EXPECT_EQ(found[1].fields.at("class"), "network");

  platform::CupsToolPaths fake;
  // printf turns the octal escape into the single byte 0xE9, é in Latin-1, which is not valid
  // UTF-8 before a colon. The whole listing is then given up rather than returned with a damaged
  // queue name.
  fake.lpstat = script("latin1-lpstat", "printf 'device for caf\\351: usb://x\\n'\n");
  // Records its own arguments in $HOME, which has to be the temporary home for the check below to
  // find them.
  fake.lpinfo = script("lpinfo", "echo \"$@\" > \"$HOME/lpinfo-args\"; printf 'Device: uri = usb://A/B\\n        class = direct\\n'\n");
  CupsTools tools(fake);
  EXPECT_FALSE(tools.queueDevices());
  auto search = tools.searchDevices();
  ASSERT_TRUE(search);
  EXPECT_EQ(search->size(), 1u);
  EXPECT_EQ(platform::readFileText(testsupport::temporaryHome() / "lpinfo-args"),
            "--include-schemes usb,dnssd,snmp --timeout 5 -l -v\n");
  fake.lpinfo = script("failing-lpinfo", "echo 'lpinfo: Forbidden'; exit 1\n");
  // A failing exit status gives no value, so a forbidden search is not mistaken for one that found
  // no printers.
  EXPECT_FALSE(CupsTools(fake).searchDevices());
}

TEST(CupsTools, FilterPipelineFeedsTheConverterIntoTheFilter) {
  fs::path ppd = testsupport::fixturesDir() / "print/ppd/velinor-keep.ppd";
  fs::path pdf = testsupport::temporaryHome() / "sheet.pdf";
  // A single empty page of 612 × 792 points, the same size as the custom media passed to the
  // converter.
  platform::writeFileAtomically(pdf,
                                "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 "
                                "R]/Count 1>>endobj 3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>endobj\n"
                                "trailer<</Root 1 0 R>>\n%%EOF\n");
  fs::path stream = testsupport::temporaryHome() / "sheet.prn";
  CupsTools tools;
  platform::FilterPipelineRequest request;
  request.converterArguments = tools.rasterConverterArguments(ppd, {"ColorModel=Gray", "media=Custom.612x792"}, pdf);
  // A stand-in RIP: echoes its arguments and PRINTER to standard error, copies the raster.
  request.filter = script("rip", "echo \"args $# $1 $2 $3 $4 $5 printer=$PRINTER\" >&2; echo 'DEBUG: rip' >&2; cat\n");
  // The five arguments a CUPS filter gets when it reads standard input: job, user, title, copies
  // and options. "Sheet one" must stay one argument, or the count echoed by the script would not
  // be 5.
  request.filterArguments = {"7", "user", "Sheet one", "1", "ColorModel=Gray media=Custom.612x792"};
  request.environmentAdditions = {{"PPD", ppd.string()}, {"PRINTER", "keep"}};
  request.streamFile = stream;
  auto result = tools.runFilterPipeline(request);
  ASSERT_TRUE(result.started) << result.startError;
  EXPECT_EQ(result.converterStatus, 0) << result.converterError;
  EXPECT_EQ(result.filterStatus, 0);
  EXPECT_FALSE(result.timedOut);
  EXPECT_NE(result.filterError.find("args 5 7 user Sheet one 1 ColorModel=Gray media=Custom.612x792 printer=keep"),
            std::string::npos)
      << result.filterError;
  // The converter's messages are kept apart from the filter's, so each can be blamed for its own
  // failure.
  EXPECT_NE(result.converterError.find("INFO:"), std::string::npos) << result.converterError;
  auto raster = platform::readFile(stream);
  ASSERT_GE(raster.size(), 4u);
  // RaS2 is the mark that opens a version 2 CUPS raster. The filter merely copies its input, so
  // finding the mark in the stream file proves that the converter's output went through both.
  EXPECT_EQ(std::string(raster.begin(), raster.begin() + 4), "RaS2");

  // One deadline for the two: a filter that hangs is killed.
  request.filter = script("hanging-rip", "sleep 30\n");
  request.timeout = 500ms;
  auto hung = tools.runFilterPipeline(request);
  EXPECT_TRUE(hung.timedOut);

  // The request is reused, so from here on each case changes what it tests and puts back what the
  // case before it broke.
  request.streamFile = testsupport::temporaryHome() / "no-such-folder/sheet.prn";
  auto noFile = tools.runFilterPipeline(request);
  EXPECT_FALSE(noFile.started);
  EXPECT_EQ(noFile.startError, "could not create the stream file");
  request.streamFile = stream;
  request.filter = "/nonexistent/rip";
  auto noFilter = tools.runFilterPipeline(request);
  EXPECT_FALSE(noFilter.started);
  // The beginning alone is compared, since the rest is the reason for the failure.
  EXPECT_EQ(noFilter.startError.rfind("could not start the render: ", 0), 0u);
}

}  // namespace

namespace {

// A queue named like an option ("-x", which lpadmin accepts) is the queue
// each CUPS tool acts on when its name follows -d, -p or -x: lp prints to it,
// lpoptions sets its defaults, lpadmin adds and removes it, and the queue
// named "x" beside it is never touched.
TEST(CupsTools, AQueueNamedLikeAnOptionIsTheQueueEveryToolActsOn) {
  testsupport::CupsRig rig;
  rig.addRawQueue("-x");
  // This neighbour shows a mix-up: a tool that dropped the dash would act on it.
  rig.addRawQueue("x");
  CupsTools tools;
  fs::path file = testsupport::temporaryHome() / "sheet.prn";
  // The literal is split because a hex escape takes in every hex digit after it, and the b of
  // bytes is one.
  platform::writeFileAtomically(file, std::string_view("\x1b" "bytes"));

  const auto raw = tools.submitRaw("-x", "raw", file);
  ASSERT_TRUE(raw.accepted()) << raw.run.standardError;
  // With no ID the comparison runs on an empty string and fails cleanly, instead of reading an
  // optional that holds nothing.
  EXPECT_EQ(raw.requestID.value_or("").rfind("-x-", 0), 0u) << raw.requestID.value_or("none");
  const auto document = tools.submitDocument("-x", "document", {"copies=2"}, file);
  ASSERT_TRUE(document.accepted()) << document.run.standardError;
  // Asks for all jobs, since either may have finished by now.
  const auto jobs = platform::printJobs(platform::PrintJobScope::all, "-x");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].queue, "-x");
  EXPECT_EQ(jobs[1].queue, "-x");
  EXPECT_TRUE(platform::printJobs(platform::PrintJobScope::all, "x").empty());

  ASSERT_TRUE(tools.setQueueDefaults("-x", {{"Note", "dash"}}).succeeded());
  for (const auto& [queue, note] : {std::pair{"-x", "dash"}, std::pair{"x", ""}}) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue, nullptr);
    ASSERT_NE(dest, nullptr) << queue;
    const char* value = cupsGetOption("Note", dest->num_options, dest->options);
    // cupsGetOption returns null for an option that is not set. Read as an empty string, it shows
    // that the default set on "-x" did not reach "x".
    EXPECT_EQ(std::string(value ? value : ""), note) << queue;
    cupsFreeDests(1, dest);
  }

  const fs::path ppd = testsupport::fixturesDir() / "print/ppd/velinor-keep.ppd";
  ASSERT_TRUE(tools.run(tools.addQueueRequest("-y", ppd, "file:///dev/null", "")).succeeded());
  ASSERT_TRUE(tools.run(tools.removeQueueRequest("-x")).succeeded());
  std::vector<std::string> queues;
  const auto devices = tools.queueDevices();
  ASSERT_TRUE(devices);
  for (const auto& device : *devices) queues.push_back(device.queue);
  // Sorted so the check does not rest on the order of the listing; a dash sorts before x.
  std::sort(queues.begin(), queues.end());
  EXPECT_EQ(queues, (std::vector<std::string>{"-y", "x"}));
}

}  // namespace
