#pragma once
// A private CUPS scheduler for one test: its own configuration, spool, logs
// and state in a private temporary folder, listening on a free loopback port
// only. CUPS_SERVER (and CUPS_SERVERROOT, for the client's own files) point
// at it while the rig lives, so the layer and the CUPS tools reach it and
// never the machine's print server. Construction fails the test when cupsd
// cannot be started; nothing is skipped.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class CupsRig {
 public:
  CupsRig();
  ~CupsRig();
  CupsRig(const CupsRig&) = delete;
  CupsRig& operator=(const CupsRig&) = delete;

  int port() const { return port_; }
  std::string server() const;  // "127.0.0.1:port"
  // Where the file: devices write; the jobs' user can write it.
  const std::filesystem::path& outputFolder() const { return output_; }
  const std::filesystem::path& serverRoot() const { return root_; }

  // A queue on a file: device writing outputFolder()/<queue>.out, with a
  // fixture PPD (tests/fixtures/print/ppd/<fixture>) or a server model
  // ("gutenprint.5.3://escp2-r2400/expert"). Returns the output file.
  std::filesystem::path addFileQueue(const std::string& queue, const std::string& fixturePPD,
                                     const std::string& location = "", const std::string& description = "");
  std::filesystem::path addModelQueue(const std::string& queue, const std::string& model);

  // A print server as users meet one: queues described otherwise than they
  // are named, on PPDs of their own drivers. Each device keeps the document
  // as the server received it (the PPD's own filters are left out, so the
  // file is the PDF that was sent), in the file returned.
  struct ServerQueue {
    std::string queue;
    std::string description;
    std::filesystem::path output;
  };
  struct PrintServer {
    // "EpsonP800", described "Epson SureColor P800": Gutenprint's PPD of a
    // photo printer (MediaType, StpQuality, Resolution, ColorModel), borderless.
    ServerQueue photo;
    // "Proofer", described "Proofing Printer, Room 2": a plain PDF printer
    // whose Letter leaves unprintable margins (ImageableArea 18 36 594 756).
    ServerQueue proofer;
    // "Generic", described "Generic PostScript Printer": CUPS's generic
    // PostScript PPD, no media type or colour model, 12-pt margins.
    ServerQueue generic;
  };
  PrintServer addPrintServerQueues();
  // A queue on a socket: device whose loopback sink keeps every connection's
  // bytes in outputFolder()/<queue>-<n>.out. Raw jobs go there: CUPS writes
  // nothing for a raw job on a file: device, where no filter runs.
  std::filesystem::path addRawQueue(const std::string& queue);

  // A raw queue whose device refuses every connection: CUPS aborts its jobs.
  void addRefusingQueue(const std::string& queue);
  // A queue with a fixture PPD on a file: device in a folder that does not
  // exist: the scheduler cannot open it and stops each job.
  void addUnwritableQueue(const std::string& queue, const std::string& fixturePPD);

  // The job's attributes as the scheduler keeps them (Get-Job-Attributes,
  // all of them): name to value, several values joined with ",". Empty when
  // the scheduler knows no such job. requestID as lp gives it ("keep-3").
  std::map<std::string, std::string> jobAttributes(const std::string& requestID) const;
  // The request id of the queue's newest job, or empty.
  std::string lastRequestID(const std::string& queue) const;

  // Runs a CUPS tool against the rig (C locale); fails the test on a nonzero
  // exit unless allowed. Returns standard output.
  std::string tool(const std::string& program, const std::vector<std::string>& arguments,
                   bool allowFailure = false) const;

  // Waits (bounded) until the file exists and has stopped growing.
  bool waitForFile(const std::filesystem::path& path, int seconds = 30) const;

  std::string errorLog() const;

 private:
  struct Sink;
  void start();
  int spawnServer();
  void stop();
  void writeConfiguration();
  void waitUntilReady();

  std::filesystem::path folder_;
  std::filesystem::path root_;
  std::filesystem::path output_;
  int port_ = 0;
  int pid_ = -1;
  std::string previousServer_;
  std::string previousServerRoot_;
  bool hadServer_ = false;
  bool hadServerRoot_ = false;
  std::vector<Sink*> sinks_;
};

}  // namespace testsupport
