/*
 * Writes a condition's fields in stored order, putting a star before each whose source is anything
 * but machineRead.
 */
#include "main/commands/ConditionFieldLines.hpp"

#include "main/commands/TextLayout.hpp"

namespace tool {

void printConditionFields(std::ostream& out, const PrintCondition& condition) {
  for (const auto& field : condition.fields) {
    out << "  " << (field.source == PrintCondition::FieldSource::machineRead ? " " : "*") << " "
        << TextLayout::padded(field.label, 20) << " " << field.value << "\n";
  }
}

}  // namespace tool
