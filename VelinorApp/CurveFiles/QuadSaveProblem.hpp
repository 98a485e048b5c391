#pragma once
// Why curves cannot be saved as a .quad. Each case carries what its message
// needs; the texts are QuadDataFile's inkChannelProblems and fixAdvice.
#include <string>
#include <vector>

namespace app {

struct QuadSaveProblem {
  enum class Kind { channelsMissing, channelIncomplete, inkedChannelsDropped, unknownInks, inksNotOnPrinter, noInkChannels };
  Kind kind = Kind::noInkChannels;
  // channelsMissing: header count, curve count. inkedChannelsDropped: curve
  // count, header count, dropped. channelIncomplete: value count.
  int headerCount = 0;
  int curveCount = 0;
  int droppedCount = 0;
  int valueCount = 0;
  std::string channelName;               // channelIncomplete
  std::vector<std::string> names;        // unknownInks; inksNotOnPrinter: the curve's inks
  std::vector<std::string> printerInks;  // inksNotOnPrinter

  static QuadSaveProblem channelsMissing(int header, int curves) {
    QuadSaveProblem p;
    p.kind = Kind::channelsMissing;
    p.headerCount = header;
    p.curveCount = curves;
    return p;
  }
  static QuadSaveProblem channelIncomplete(std::string name, int values) {
    QuadSaveProblem p;
    p.kind = Kind::channelIncomplete;
    p.channelName = std::move(name);
    p.valueCount = values;
    return p;
  }
  static QuadSaveProblem inkedChannelsDropped(int curves, int header, int dropped) {
    QuadSaveProblem p;
    p.kind = Kind::inkedChannelsDropped;
    p.curveCount = curves;
    p.headerCount = header;
    p.droppedCount = dropped;
    return p;
  }
  static QuadSaveProblem unknownInks(std::vector<std::string> names) {
    QuadSaveProblem p;
    p.kind = Kind::unknownInks;
    p.names = std::move(names);
    return p;
  }
  static QuadSaveProblem inksNotOnPrinter(std::vector<std::string> curveInks, std::vector<std::string> printer) {
    QuadSaveProblem p;
    p.kind = Kind::inksNotOnPrinter;
    p.names = std::move(curveInks);
    p.printerInks = std::move(printer);
    return p;
  }
  static QuadSaveProblem noInkChannels() { return QuadSaveProblem(); }

  // The alert's message text.
  std::string title() const;

  bool operator==(const QuadSaveProblem&) const = default;
};

}  // namespace app
