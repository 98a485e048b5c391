#pragma once
// Balanced partition curves of one curve group made into .quad channel curves
// for a printer: the group's gamma, its blend percentage, each ink's limit and
// cross-over value, and each ink's place in the printer's channel list.
// Balanced curves are lightest ink first; settings are darkest ink first.

#include "VelinorApp/CurveMath/InkList.hpp"
#include "VelinorApp/CurveMath/PrinterModelType.hpp"
#include "VelinorApp/CurveMath/v1SingleInkSlopePartition.hpp"
#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class FinalPartition {
 public:
  using Curves = std::vector<std::vector<double>>;
  using Settings = std::vector<std::shared_ptr<v2InkChannelSettings>>;

  FinalPartition(Curves balancedPartitions, Settings inkSettings, std::optional<PrinterModelType> printerModel,
                 std::optional<InkList> inkList);

  std::optional<PrinterModelType> printerModel;
  std::optional<InkList> inkList;
  Settings inkSettings;
  std::optional<std::vector<v1SingleInkSlopePartition>> rawPartition;
  std::optional<Curves> balancedPartitions;
  std::optional<Curves> finalCurve;
  std::optional<Curves> quadScaleCurves;
  std::optional<Curves> positionedQuadArray;
  double blendPercent = 1.0;
  double gamma = 1.0;
  std::vector<double> inkLimits;
  std::vector<std::string> inkNames;
  std::vector<double> grayValues;

  void update(Curves balancedPartitions, Settings inkSettings, std::optional<PrinterModelType> printerModel,
              std::optional<InkList> inkList);
  // Leaves the derived curves as they were when a step yields nothing.
  void update();
  // Curve i (lightest first) times limit / cross-over value * 655.35, clipped
  // to 0 ... 65535. None when there are fewer settings or limits than curves.
  std::optional<Curves> makeQuadScaleCurves(const Curves& curves) const;
  // One 256-value curve per channel of the printer; zeros where no ink goes.
  Curves positionCurves(const Curves& quadCurves, PrinterModelType printerModel, const InkList& inkList) const;

 private:
  void capture();
};

}  // namespace app
