/*
 * Maps a printer model and a process to the names of the curves to load. lookUp turns the model
 * into one of three groups and the process into a table row, and the cell where they meet holds
 * the starter and test curve names. Only resource touches the disk, to turn such a name into the
 * path of an existing file. The process names appear both in the rows and in processList, and
 * suggestedName depends on the order of that list.
 */
#include "VelinorApp/CurveEditors/StarterCurveTable.hpp"

#include <algorithm>
#include <array>
#include <system_error>

namespace app {

namespace {

// One process with its file names; the outer index of cells is the group, the inner one is 0 for
// the starter and 1 for the test curve.
struct Row {
  const char* process;
  bool photogravure;
  // Starter curve and test (or open-bite) curve per group A, B, C.
  std::array<std::array<const char*, 2>, 3> cells;
};

// Built on the first call and kept for the life of the program, so references to its rows stay
// valid.
const std::array<Row, 7>& rows() {
  static const std::array<Row, 7> table{{
      {"Platinum-Palladium",
       false,
       {{{"x800-x880-standard.quad", "x800-Standard-Blocking-Test-v2.quad"},
         {"P700-standard.quad", "P700-P900-Standard-Blocking-Test.quad"},
         {"P9000-standard.quad", "x900-Standard-Blocking-Test-v2.quad"}}}},
      {"Traditional Cyanotype",
       false,
       {{{"x800-x880-cyanotype.quad", "x800-Standard-Blocking-Test-v2.quad"},
         {"P700-cyanotype.quad", "P700-P900-Cyanotype-Blocking-Test.quad"},
         {"P9000-cyanotype.quad", "x900-Standard-Blocking-Test-v2.quad"}}}},
      {"Gelatin Silver Chloride/Azo/Lupex",
       false,
       {{{"x800-x880-AgCl.quad", "x800-Lodima-Blocking-Test-v2.quad"},
         {"P700-standard.quad", "P700-P900-Lodima-Blocking-Test.quad"},
         {"P9000-AgCl.quad", "x900-Standard-Blocking-Test-v2.quad"}}}},
      {"Gelatin Silver Bromide/MultiGrade",
       false,
       {{{"x800-x880-AgBr.quad", "x800-IlfordMG-Blocking-Test.quad"},
         {"P700-AgBr.quad", "P700-P900-IlfordMG-Blocking-Test.quad"},
         {"x900-AgBr.quad", "x900-IlfordMG-Blocking-Test.quad"}}}},
      {"DTP Photogravure",
       true,
       {{{"gravure-8chan-MK-C-LK.quad", "gravure-8chan-OpenBite-MK-C.quad"},
         {"gravure-Px00-MK-PK-LK.quad", "gravure-Px00-OpenBite-MK-PK.quad"},
         {"gravure-10chan-MK-C-LK.quad", "gravure-10chan-OpenBite-MK-C.quad"}}}},
      {"PZP DTP Photogravure",
       true,
       {{{"gravure-8chan-MK-PK-WtDg.quad", "gravure-8chan-OpenBite-MK-PK.quad"},
         {"gravure-10chan-MK-PK-WtDg.quad", "gravure-Px00-OpenBite-MK-PK.quad"},
         {"gravure-10chan-MK-PK-WtDg.quad", "gravure-10chan-OpenBite-MK-PK.quad"}}}},
      {"Standard Process Curve",
       false,
       {{{"x800-x880-standard.quad", "x800-Standard-Blocking-Test-v2.quad"},
         {"P700-standard.quad", "P700-P900-Standard-Blocking-Test.quad"},
         {"P9000-standard.quad", "x900-Standard-Blocking-Test-v2.quad"}}}},
  }};
  return table;
}

const Row& row(const std::string& process) {
  for (const auto& r : rows())
    if (process == r.process) return r;
  // The last row serves every unknown process, so "Standard Process Curve" has to stay last when
  // rows are added.
  return rows().back();
}

}  // namespace

const std::vector<std::string>& StarterCurveTable::printerModelList() {
  static const std::vector<std::string> list{"P600/P800",         "P700/P900", "x800-x890", "x900",
                                             "P4000/P6000/P8000", "P5000/P7000/P9000"};
  return list;
}

const std::vector<std::string>& StarterCurveTable::processList() {
  static const std::vector<std::string> list{"Platinum-Palladium",
                                             "Traditional Cyanotype",
                                             "Gelatin Silver Chloride/Azo/Lupex",
                                             "Gelatin Silver Bromide/MultiGrade",
                                             "DTP Photogravure",
                                             "PZP DTP Photogravure",
                                             "Standard Process Curve"};
  return list;
}

const std::vector<std::string>& StarterCurveTable::blockingCurves() {
  static const std::vector<std::string> list{
      "x800-IlfordMG-Blocking-Test.quad",      "x800-Carbon-Blocking-Test.quad",
      "x800-Lodima-Blocking-Test-v2.quad",     "x800-Standard-Blocking-Test-v2.quad",
      "x900-Carbon-Blocking-Test.quad",        "x900-Lodima-Blocking-Test-v2.quad",
      "x900-Standard-Blocking-Test-v2.quad",   "x900-IlfordMG-Blocking-Test.quad",
      "P700-P900-Lodima-Blocking-Test.quad",   "P700-P900-IlfordMG-Blocking-Test.quad",
      "P700-P900-Cyanotype-Blocking-Test.quad", "P700-P900-Standard-Blocking-Test.quad"};
  return list;
}

std::vector<std::string> StarterCurveTable::allResources() {
  std::vector<std::string> names = blockingCurves();
  for (const auto& r : rows())
    for (const auto& cell : r.cells)
      for (const char* name : cell) names.emplace_back(name);
  // unique drops only neighbouring duplicates, so the names are sorted first.
  // "x800-x880-standard.quad", for example, stands in two rows.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Takes the whole title as printerModelList spells it: "P600/P800" gives group A, but "P800" alone
// gives none.
std::optional<StarterCurveTable::Group> StarterCurveTable::group(const std::string& model) {
  if (model == "x800-x890" || model == "P600/P800" || model == "P4000/P6000/P8000") return Group::A;
  if (model == "P700/P900") return Group::B;
  if (model == "x900" || model == "P5000/P7000/P9000") return Group::C;
  return std::nullopt;
}

StarterCurveTable::Choice StarterCurveTable::lookUp(const std::string& printerModel, const std::string& process) {
  const auto g = group(printerModel);
  // A model without a group still gets a starter curve, but no test curve, whatever the process
  // is.
  if (!g) return {"x800-x880-standard.quad", std::nullopt, false};
  const Row& r = row(process);
  // The group's enum value is the cell index, so A, B and C must keep the order of the table's
  // columns. "P700/P900" with "Traditional Cyanotype" reads cell 1: "P700-cyanotype.quad" and
  // "P700-P900-Cyanotype-Blocking-Test.quad".
  const auto& cell = r.cells[static_cast<std::size_t>(*g)];
  return {cell[0], std::string(cell[1]), r.photogravure};
}

std::string StarterCurveTable::suggestedName(int processIndex) {
  // The cases follow the positions in processList; a new process in the middle of that list would
  // shift them. Index 6, and any index outside the list, gives "Standard".
  switch (processIndex) {
    case 0: return "PtPd";
    case 1: return "Cyanotype";
    case 2: return "AgCl";
    case 3: return "MG";
    case 4:
    case 5: return "DTP";
    default: return "Standard";
  }
}

std::optional<std::filesystem::path> StarterCurveTable::resource(const std::filesystem::path& folder,
                                                                 const std::string& name) {
  const std::filesystem::path leaf(name);
  // "sub/a.quad" and absolute paths have a parent part and are refused; "." and ".." have none, so
  // they are compared by name.
  if (name.empty() || folder.empty() || leaf.has_parent_path() || name == "." || name == "..") return std::nullopt;
  const auto file = folder / leaf;
  std::error_code error;
  // With the error code a missing or unreadable file gives false instead of an exception.
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file;
}

}  // namespace app
