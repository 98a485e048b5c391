/*
 * Checks that withQuietStandardOutput hides what its body prints through both C stdio and
 * iostreams, passes the body's result or exception on, and leaves output working afterwards. A
 * capture object redirects the process-wide descriptor 1 to a file, the code under test runs, and
 * finish puts the descriptor back and returns the text.
 */
#include "main/StandardOutputSilencer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TemporaryHome.hpp"

namespace {

// Points descriptor 1 at a file for the test's duration, so what reaches the
// real standard output can be read back.
class CapturedStandardOutput {
 public:
  CapturedStandardOutput() : path_(testsupport::temporaryHome() / "stdout.txt") {
    // Both buffers are emptied before the swap, or text already pending would land in the file.
    std::cout.flush();
    std::fflush(stdout);
    saved_ = ::dup(1);
    FILE* file = std::fopen(path_.c_str(), "w");
    ::dup2(::fileno(file), 1);
    // Closes just the stream's own descriptor; descriptor 1 is a duplicate and keeps the file
    // open.
    std::fclose(file);
  }
  std::string finish() {
    // Flushed while descriptor 1 still points at the file, or the last output would miss it.
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
  int saved_;
};

}  // namespace

TEST(StandardOutputSilencer, DiscardsBothStdioAndIostreamsOnlyInside) {
  CapturedStandardOutput capture;
  std::cout << "before ";
  std::printf("c-before ");
  int result = tool::withQuietStandardOutput([] {
    std::cout << "All Measured CIELab: 1 2 3\n";
    std::printf("reader diagnostics\n");
    return 42;
  });
  std::cout << "after";
  std::printf(" c-after");
  EXPECT_EQ(result, 42);
  EXPECT_EQ(capture.finish(), "before c-before after c-after");
}

TEST(StandardOutputSilencer, RestoresOutputWhenTheBodyThrows) {
  CapturedStandardOutput capture;
  EXPECT_THROW(tool::withQuietStandardOutput([]() -> int {
                 std::cout << "hidden";
                 throw std::runtime_error("reader failed");
               }),
               std::runtime_error);
  std::cout << "visible";
  EXPECT_EQ(capture.finish(), "visible");
}
