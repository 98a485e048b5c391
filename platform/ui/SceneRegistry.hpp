#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace platform {

// Stands in for the storyboards: maps a scene name and a controller
// identifier ("v3LinearizationScene" / "Linearization", "PrintLayoutScene" /
// "SheetLayoutViewController") to a factory that makes the controller's
// widget. The identifier may be empty for a scene's initial controller.
// Main thread only.
class SceneRegistry {
 public:
  using Factory = std::function<std::unique_ptr<QWidget>()>;
  static SceneRegistry& shared();

  // Every controller made here carries "scene/identifier" in this property,
  // so an open window can be found by the scene it came from.
  static constexpr const char* sceneProperty = "velinorScene";
  static std::string sceneOf(const QWidget* controller);

  // Replaces an earlier factory of the same name and identifier.
  void registerScene(const std::string& scene, const std::string& identifier, Factory factory);
  bool contains(const std::string& scene, const std::string& identifier) const;
  // Every registered scene as "scene/identifier", sorted.
  std::vector<std::string> registeredScenes() const;
  // A new controller, or null when nothing is registered or the factory gave
  // nothing (the callers then show nothing).
  std::unique_ptr<QWidget> instantiate(const std::string& scene, const std::string& identifier) const;
  // Instantiates and checks the controller's class, as the launchers need.
  template <class Controller>
  std::unique_ptr<Controller> instantiateAs(const std::string& scene, const std::string& identifier) const {
    auto widget = instantiate(scene, identifier);
    if (auto* controller = dynamic_cast<Controller*>(widget.get())) {
      widget.release();
      return std::unique_ptr<Controller>(controller);
    }
    return nullptr;
  }
  void removeAll() { factories_.clear(); }

 private:
  std::map<std::pair<std::string, std::string>, Factory> factories_;
};

}  // namespace platform
