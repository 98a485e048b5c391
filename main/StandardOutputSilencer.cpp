/*
 * Points descriptor 1 at /dev/null on construction and back on destruction. Both buffers are
 * flushed before each switch, so earlier text still reaches the real output and silenced text does
 * not surface later.
 */
#include "main/StandardOutputSilencer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace tool {
namespace {

void flushBoth() {
  std::cout.flush();
  std::fflush(stdout);
}

}  // namespace

StandardOutputSilencer::StandardOutputSilencer() {
  flushBoth();
  int saved = ::dup(STDOUT_FILENO);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
    // The members stay at -1 on this path, which tells the destructor to restore nothing.
    if (saved >= 0) ::close(saved);
    if (null >= 0) ::close(null);
    return;
  }
  savedDescriptor_ = saved;
  nullDescriptor_ = null;
}

StandardOutputSilencer::~StandardOutputSilencer() {
  if (savedDescriptor_ < 0) return;
  flushBoth();
  ::dup2(savedDescriptor_, STDOUT_FILENO);
  ::close(savedDescriptor_);
  ::close(nullDescriptor_);
}

}  // namespace tool
