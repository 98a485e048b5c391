#pragma once
// The printer models QuadToneRIP drives, in their menu order.

namespace app {

enum class PrinterModelType {
  P600,
  P800,
  P700,
  P900,
  P4000,
  P6000,
  P8000,
  P5000,
  P7000,
  P9000,
  x800,
  x880,
  x980,
  x600,
  x900,
  R1800,
  R1900,
  R3000,
  SP1400,
  SP1430,
  P400,
};

}  // namespace app
