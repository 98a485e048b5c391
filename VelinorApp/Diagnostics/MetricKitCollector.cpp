/*
 * Builds a crash report for each diagnostic from its payload text plus the application's present
 * state, and passes it to its own disk sink. Logger and context are looked up once per collect
 * call, while breadcrumbs and snapshot are read anew for each diagnostic.
 */
#include "VelinorApp/Diagnostics/MetricKitCollector.hpp"

#include "VelinorApp/Diagnostics/VLNDiagnosticContext.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Text.hpp"

namespace app {

MetricKitCollector::MetricKitCollector() : MetricKitCollector(Environment{}) {}

// The sink is built from environment_, not from the moved-from parameter, so environment_ must
// stay declared before diskSink_. The clock is dereferenced here and must not be null.
MetricKitCollector::MetricKitCollector(Environment environment)
    : environment_(std::move(environment)), diskSink_(environment_.log, *environment_.clock) {}

void MetricKitCollector::collect(const std::vector<MetricKitDiagnosticPayload>& payloads) {
  VLNLog& log = environment_.log ? *environment_.log : VLNLog::shared();
  VLNDiagnosticContext& context = environment_.context ? *environment_.context : VLNDiagnosticContext::shared();
  for (const auto& payload : payloads) {
    for (const auto& diagnostic : payload.crashDiagnostics) {
      CrashReportBundle bundle;
      const auto decoded = platform::decodeUTF8(diagnostic.jsonRepresentation);
      bundle.crashText = decoded.value_or("(MetricKit crash payload not decodable as UTF-8)");
      bundle.appVersion = appVersionString(environment_.build);
      bundle.appBuild = appBuildString(environment_.build);
      bundle.osVersion = osVersionString();
      bundle.breadcrumbs = log.breadcrumbsText(32768);
      bundle.diagnosticContext = context.snapshotText();
      bundle.source = "MetricKit";
      // crashTime is left unset, so the sink's clock dates the file name and the text has no
      // crash-time line.
      diskSink_.write(bundle);
    }
  }
}

}  // namespace app
