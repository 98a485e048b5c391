#pragma once
#include <filesystem>

namespace testsupport {

// The HOME of the running test. Every test gets a fresh one, with
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR below it, so no
// test sees another's files or the developer's own settings. It is also the
// working folder while the test runs.
std::filesystem::path temporaryHome();

// Installs the listener that makes a fresh HOME before each test and removes it
// after. Called by the test mains.
void installTemporaryHomes();

// The committed fixtures folder.
std::filesystem::path fixturesDir();

}  // namespace testsupport
