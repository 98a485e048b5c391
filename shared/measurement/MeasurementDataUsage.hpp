#pragma once

namespace shared {

// What a measurement is read for; it selects the averaging path.
enum class MeasurementDataUsage {
  Partitioning,
  Correction,
  v3MultiChannelLinearization,
  v3Encoded,
  TransmissiveCorrection,
  ICCProfiling,
  SorvaneDN86x3,
};

// True for the usages read for a linearization correction.
constexpr bool isForLinearization(MeasurementDataUsage usage) {
  return usage == MeasurementDataUsage::Correction || usage == MeasurementDataUsage::TransmissiveCorrection ||
         usage == MeasurementDataUsage::SorvaneDN86x3;
}

}  // namespace shared
