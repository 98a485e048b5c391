#pragma once
#include "VelinorApp/PrintQueue/PrintHistoryModel.hpp"

#include <filesystem>
#include <functional>

class QWidget;

namespace app {

// What a print history window reaches outside itself.
struct PrintHistoryEnvironment {
  PrintHistoryModel::DatabaseSource database;
  bool batchQueue = false;
  PrintHistoryModel::Links links;
  std::function<void(QWidget* window)> exportHistory;
  std::function<void(QWidget* window)> importHistory;
  std::function<void(const std::filesystem::path&)> revealFile;

  // The running application's: the shared store, the file manager, the
  // launcher's export and import, the queue window for Add to Queue.
  static PrintHistoryEnvironment application();
};

}  // namespace app
