#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shared {
class SorvaneDatabase;
}

namespace tool {

// The ledger's tables are a file format: ledgers written by older tools must
// stay readable, so a schema step is only ever added, never changed.
namespace LedgerSchema {

struct Migration {
  std::int32_t version;
  std::vector<std::string> statements;
};

// The four steps in ascending order; PRAGMA user_version holds the last one run.
const std::vector<Migration>& migrations();
std::int32_t currentVersion();

// Brings the schema to the newest version, one immediate transaction per step.
// A ledger from a newer tool is left as it is. Throws the database layer's
// migrationFailed error naming the step that failed.
void migrate(shared::SorvaneDatabase& database);

}  // namespace LedgerSchema
}  // namespace tool
