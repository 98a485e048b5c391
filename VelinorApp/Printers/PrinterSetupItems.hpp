#pragma once
// What the two printer setup windows' models hand their windows to draw: a
// note in one of four colours, and pop-up items with tags.
#include <string>

namespace app {

enum class NoteTone { secondary, red, orange, green };

struct Note {
  std::string text;
  NoteTone tone = NoteTone::secondary;
  friend bool operator==(const Note&, const Note&) = default;
};

struct PopupItem {
  std::string title;
  int tag = -1;
  bool enabled = true;
  bool separator = false;
  std::string toolTip;
  friend bool operator==(const PopupItem&, const PopupItem&) = default;
};

}  // namespace app
