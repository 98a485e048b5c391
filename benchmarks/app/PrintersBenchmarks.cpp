// The printer directory and the SorvaneRIP folders on their large inputs:
// printer-menu entries with the PPD table built afresh (50 queues of a
// private cupsd), an ICC scan of 1000 files, and one profile-table reload
// (the part of the setup window's 5-second re-check that runs on the main
// thread) over 200 profiles.
#include <benchmark/benchmark.h>

#include "VelinorApp/Printers/ICCProfileInfo.hpp"
#include "VelinorApp/Printers/PrinterDirectory.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstalledProfile.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#ifdef VELINOR_BENCHMARK_CUPS_RIG
#include "tests/support/CupsRig.hpp"
#endif

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes a small PPD whose names come from n, so no two files of a run describe the same model.
// The stream closes when the function returns, so the file is complete before a caller hands it
// on.
void writePPD(const fs::path& path, int n) {
  std::ofstream out(path);
  out << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
      << "*PCFileName: \"B" << n << ".PPD\"\n*Manufacturer: \"Velinor\"\n*Product: \"(Bench)\"\n"
      << "*ModelName: \"Bench " << n << "\"\n*ShortNickName: \"Bench " << n << "\"\n"
      << "*NickName: \"Bench Printer " << n << " 1.0\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
      << "*ColorDevice: True\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
      << "*cupsVersion: 2.4\n*cupsFilter2: \"application/pdf application/octet-stream 0 gziptoany\"\n"
      << "*% " << (n % 3 == 0 ? "rastertosorvane" : "plain") << "\n";
  // Every third file names the raster filter: n = 0, 3, ..., 198 makes 67 of 200. Only this line
  // declares it as a filter, since the earlier "*%" line carrying the same word is a PPD comment.
  if (n % 3 == 0) out << "*cupsFilter: \"application/vnd.cups-raster 0 rastertosorvane\"\n";
  out << "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: Letter\n"
      << "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
      << "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: Letter\n"
      << "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
      << "*DefaultImageableArea: Letter\n*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
      << "*DefaultPaperDimension: Letter\n*PaperDimension Letter/US Letter: \"612 792\"\n";
  // Comment lines that add length without options, so reading a whole file costs more than reading
  // its header.
  for (int i = 0; i < 400; ++i) out << "*% option group filler " << i << "\n";
}

#ifdef VELINOR_BENCHMARK_CUPS_RIG
// Builds a private cupsd with 50 queues, points the driver roots at its PPD folder and times the
// entry list. Setup and teardown stay outside the loop, so only dropping the probe's table and
// listing the entries are timed.
void BM_PrinterMenuEntries(benchmark::State& state) {
  testsupport::CupsRig rig;
  const fs::path folder = platform::makePrivateTemporaryDirectory("bench-ppd");
  // 200 PPDs, 50 of them behind queues.
  for (int n = 0; n < 200; ++n) writePPD(folder / ("bench" + std::to_string(n) + ".ppd"), n);
  // Queue n takes PPD 4n, so Q49 uses bench196.ppd. 4n is a multiple of 3 only when n is, which
  // gives 17 of the 50 queues the raster filter. The -E after -p enables the queue and lets it
  // accept jobs.
  for (int n = 0; n < 50; ++n)
    rig.tool("/usr/sbin/lpadmin", {"-p", "Q" + std::to_string(n), "-v", "file:///dev/null", "-P",
                                   (folder / ("bench" + std::to_string(n * 4) + ".ppd")).string(), "-D",
                                   "Printer " + std::to_string(n), "-E"});
  // Starts from a copy of the current roots, so the folders not named here keep their values.
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  platform::DriverRoots::setCurrent(roots);
  std::size_t count = 0;
  for (auto _ : state) {
    app::PPDFilterProbe::forget();  // the table build is part of each run
    count = app::PrinterDirectory::entries(state.range(0) != 0).size();
    benchmark::DoNotOptimize(count);
  }
  state.counters["entries"] = static_cast<double>(count);
  // The roots are set through static calls and would outlast this function, leaving the next
  // benchmark pointed at a folder that is gone.
  platform::DriverRoots::reset();
  fs::remove_all(folder);
}
BENCHMARK(BM_PrinterMenuEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// Spreads 1000 copies of two fixture profiles over 20 subfolders of 50 files each and times the
// scan for printer profiles across them.
void BM_ICCScan(benchmark::State& state) {
  const fs::path folder = platform::makePrivateTemporaryDirectory("bench-icc");
  const fs::path fixture = fs::path(VELINOR_FIXTURES_DIR) / "sorvanerip/icc";
  for (int n = 0; n < 1000; ++n) {
    // One file in four is a monitor profile: 250 against 750 printer ones. As 4 divides 20, the
    // monitor files fill maker0, 4, 8, 12 and 16 alone, and the other 15 folders hold only printer
    // profiles.
    const char* source = n % 4 == 0 ? "monitor-rgb.icc" : "printer-rgb.icc";
    const fs::path sub = folder / ("maker" + std::to_string(n % 20));
    fs::create_directories(sub);
    fs::copy_file(fixture / source, sub / ("Paper " + std::to_string(n) + ".icc"));
  }
  auto roots = platform::DriverRoots::current();
  roots.localColorProfiles = folder;
  // This folder is never created, which keeps the profiles in the user's own folder out of the
  // count.
  roots.userColorProfiles = folder / "none";
  platform::DriverRoots::setCurrent(roots);
  for (auto _ : state) benchmark::DoNotOptimize(app::ICCProfileInfo::installedPrinterProfiles());
  platform::DriverRoots::reset();
  fs::remove_all(folder);
}
BENCHMARK(BM_ICCScan)->Unit(benchmark::kMillisecond);

// Fills one queue's curves folder with 200 profiles, a list of skipped ones and a stamp file, then
// times reading the table back.
void BM_ProfileTableReload(benchmark::State& state) {
  const fs::path root = platform::makePrivateTemporaryDirectory("bench-curves");
  auto roots = platform::DriverRoots::current();
  roots.sorvaneRIP = root;
  platform::DriverRoots::setCurrent(roots);
  // The root is replaced before the queue is asked for its curves folder. Both dereferences need a
  // value, so the PPD text must carry a driver id.
  const auto queue = *app::SorvaneRIPQueue::fromPPDText("*PPD\n*SorvaneDriverId: \"escp2-p900\"\n", "SorvaneP900");
  const fs::path folder = *queue.curvesFolderURL();
  fs::create_directories(folder);
  std::ofstream skipped(folder / ".profiles-skipped");
  for (int n = 0; n < 200; ++n) {
    const std::string name = "Profile" + std::to_string(n) + ".sch";
    std::ofstream(folder / name) << "{}";
    // Lists 20 of the 200 as skipped, one per line: name, modification stamp, reason, split by
    // tabs. The temporary stream above has closed by now, so the stamp is that of the finished
    // file.
    if (n % 10 == 0) skipped << name << "\t" << *app::SorvaneRIPInstalledProfile::modificationStamp(folder / name) << "\treason\n";
  }
  // Flushes the list before the timed reads; left open, its last lines could still sit in the
  // buffer.
  skipped.close();
  // Created empty and after the profiles, so it is no older than they are.
  std::ofstream(folder / ".profiles-stamp") << "";
  for (auto _ : state) benchmark::DoNotOptimize(app::SorvaneRIPInstalledProfile::installedProfiles(queue));
  platform::DriverRoots::reset();
  fs::remove_all(root);
}
BENCHMARK(BM_ProfileTableReload)->Unit(benchmark::kMillisecond);

}  // namespace
