#pragma once
// A layout window on a private CUPS rig: the driver roots point at the rig's
// PPDs (and a profile folder), alerts are scripted, and what the window's
// statics keep is put back afterwards.
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sheettest {

struct RigLayoutWindow : ::testing::Test {
  testsupport::CupsRig rig;
  platform::ScriptedPresenter presenter;
  app::SorvaneFeatureSet saved = app::SorvaneFeatureSet::current();
  std::unique_ptr<app::SheetLayoutViewController> controller;

  // Before the queues are added; printer profiles come from `profiles` only.
  void pointRootsAtRig(const std::filesystem::path& profiles) {
    auto roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = rig.serverRoot() / "ppd";
    roots.userColorProfiles = profiles;
    roots.localColorProfiles = testsupport::temporaryHome() / "no-local-icc";
    platform::DriverRoots::setCurrent(roots);
    forgetPrinters();
  }
  // A loaded, shown window; `prepare` runs before it loads.
  void open(const std::function<void(app::SheetLayoutViewController&)>& prepare = {}) {
    platform::setDefaultPresenters(&presenter, &presenter);
    controller = std::make_unique<app::SheetLayoutViewController>();
    if (prepare) prepare(*controller);
    controller->loadViewIfNeeded();
    controller->resize(1280, 820);
    controller->show();
    platform::TestHarness::pump();
  }
  void TearDown() override {
    for (const auto& line : presenter.unexpected()) ADD_FAILURE() << line;
    controller.reset();
    app::SheetLayoutViewController::sharedPrintInfo() = {};
    app::SorvaneFeatureSet::current() = saved;
    platform::setDefaultPresenters(nullptr, nullptr);
    platform::DriverRoots::reset();
    forgetPrinters();
  }
  app::SheetViewModel& model() { return controller->sheetView()->model(); }
  const app::SheetLayout& layout() { return model().document().layout; }

 private:
  static void forgetPrinters() {
    app::PPDFilterProbe::forget();
    app::MediaPresetCapture::forgetAllPrinters();
    app::SheetLayoutViewController::forgetInstalledPrinterProfiles();
  }
};

}  // namespace sheettest
