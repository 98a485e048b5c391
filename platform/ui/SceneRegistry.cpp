/*
 * Maps pairs of scene and identifier to factories and stamps each widget it makes with the pair it
 * came from. That stamp is what sceneOf() reads back later.
 */
#include "platform/ui/SceneRegistry.hpp"

#include <QWidget>

namespace platform {

SceneRegistry& SceneRegistry::shared() {
  static SceneRegistry* registry = new SceneRegistry;
  return *registry;
}

void SceneRegistry::registerScene(const std::string& scene, const std::string& identifier, Factory factory) {
  factories_[{scene, identifier}] = std::move(factory);
}

bool SceneRegistry::contains(const std::string& scene, const std::string& identifier) const {
  return factories_.count({scene, identifier}) != 0;
}

// The map orders by scene and then identifier, which gives the sorted result.
std::vector<std::string> SceneRegistry::registeredScenes() const {
  std::vector<std::string> scenes;
  for (const auto& entry : factories_) scenes.push_back(entry.first.first + "/" + entry.first.second);
  return scenes;
}

// Gives an empty string for null and for a widget not made by instantiate().
std::string SceneRegistry::sceneOf(const QWidget* controller) {
  return controller ? controller->property(sceneProperty).toString().toStdString() : std::string();
}

std::unique_ptr<QWidget> SceneRegistry::instantiate(const std::string& scene, const std::string& identifier) const {
  auto it = factories_.find({scene, identifier});
  // An empty factory can be registered and contains() then reports it, but calling it would throw,
  // so it yields null here.
  if (it == factories_.end() || !it->second) return nullptr;
  auto widget = it->second();
  if (widget) widget->setProperty(sceneProperty, QString::fromStdString(scene + "/" + identifier));
  return widget;
}

}  // namespace platform
