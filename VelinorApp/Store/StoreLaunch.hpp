#pragma once
#include "platform/core/Presenters.hpp"

#include <ostream>
#include <string>

namespace app {

// What the launch does with the shared store: opens Sorvane-DN.sqlite in the
// store folder for the source application. A failure is written as
// "Shared store unavailable: " and the error to `out` and to the log; the
// application then runs without a store. A store this user cannot write is
// said the same way ("Shared store is read-only: ..."). Returns whether the
// store is open.
bool openSharedStoreAtLaunch(const std::string& sourceApp, std::ostream& out);

// The sentence for a read-only store; empty when the store is writable.
std::string readOnlyStoreNotice();

// For the windows that write the store (print layout, print history): the
// first of them to open shows the read-only notice once per launch. Returns
// whether it did.
bool tellReadOnlyStoreOnce(platform::AlertPresenter& alerts);

}  // namespace app
