/*
 * Passes both arguments to InkComponent; the channels keep their zero-filled defaults.
 */
#include "VelinorApp/CurveFiles/EmptyInkComponent.hpp"

namespace app {

EmptyInkComponent::EmptyInkComponent(const nlohmann::json& json, const std::string& path) : InkComponent(json, path) {}

}  // namespace app
