#pragma once
// The channel layouts of the printers QuadToneRIP drives: marker lines as a
// .quad writes them ("# K Curve"), the names the ink menus show, and the
// header line of each layout. A new InkList holds the standard tables.
#include <string>
#include <vector>

namespace app {

struct InkList {
  std::vector<std::string> currentInkNameList;
  std::vector<std::string> currentInkChannelList;
  std::vector<std::string> inkListfor4Ink;
  std::vector<std::string> inkListfor6Ink;
  std::vector<std::string> inkListfor7Ink;
  std::vector<std::string> inkListfor8Ink;
  std::vector<std::string> inkListfor10Ink;
  std::vector<std::string> inkListforPro10Ink;
  std::vector<std::string> inkListforR1800;
  std::vector<std::string> inkNamesforR1800;
  std::vector<std::string> inkNamesfor4Ink;
  std::vector<std::string> inkNamesfor6Ink;
  std::vector<std::string> inkNamesfor7Ink;
  std::vector<std::string> inkNamesfor8Ink;
  std::vector<std::string> inkNamesfor10Ink;
  std::vector<std::string> inkNamesforPro10Ink;
  std::string headerInfoFor4Ink;
  std::string headerInfoFor6Ink;
  std::string headerInfoFor7Ink;
  std::string headerInfoFor8Ink;
  std::string headerInfoforR1800;
  std::string headerInfoFor10Ink;
  std::string headerInfoForPro10Ink;

  // A copy of the standard tables, which are built once.
  InkList();

  // The header of the layout whose marker list equals the channels exactly
  // (order and letter case included); the 8-ink header for any other list.
  std::string quadHeader(const std::vector<std::string>& inkChannels) const;

  // The marker list of a printer group named with "-" between models
  // ("P600-P800"); the 8-ink layout for any other name.
  std::vector<std::string> inkList(const std::string& printerModel) const;

 private:
  struct EmptyTag {};
  explicit InkList(EmptyTag) {}
};

}  // namespace app
