#pragma once
// Turns crash diagnostics into crash reports. Linux has no MetricKit: the
// payloads are our own records (each crash diagnostic's JSON as bytes), and
// nothing in the application makes or feeds a collector.

#include <cstdint>
#include <vector>

#include "VelinorApp/Diagnostics/BuildInfo.hpp"
#include "VelinorApp/Diagnostics/DiskSink.hpp"

namespace app {

class VLNDiagnosticContext;
class VLNLog;

struct MetricKitCrashDiagnostic {
  std::vector<std::uint8_t> jsonRepresentation;
};

struct MetricKitDiagnosticPayload {
  std::vector<MetricKitCrashDiagnostic> crashDiagnostics;
};

struct MetricKitMetricPayload {};

class MetricKitCollector {
 public:
  struct Environment {
    VLNLog* log = nullptr;                   // VLNLog::shared() when null
    VLNDiagnosticContext* context = nullptr;  // VLNDiagnosticContext::shared() when null
    BuildInfo build = BuildInfo::current();
    const platform::Clock* clock = &platform::Clock::system();
  };

  MetricKitCollector();
  explicit MetricKitCollector(Environment environment);

  void didReceiveMetricPayloads(const std::vector<MetricKitMetricPayload>&) {}
  void didReceiveDiagnosticPayloads(const std::vector<MetricKitDiagnosticPayload>& payloads) { collect(payloads); }

  // One report per crash diagnostic, in order: its JSON as the crash text
  // (a placeholder when it is not UTF-8), the versions, the last 32768
  // bytes of breadcrumbs and the context snapshot, source "MetricKit",
  // dated by the time of collection. Waits on the logger's queue and then on
  // the context's, never holding both.
  void collect(const std::vector<MetricKitDiagnosticPayload>& payloads);

 private:
  Environment environment_;
  DiskSink diskSink_;
};

}  // namespace app
