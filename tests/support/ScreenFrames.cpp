/*
 * Asks the X server where a window and its outermost ancestor below the root sit, and sends close
 * requests to the root window. Both public functions share one connection, opened on first use,
 * and wait for each reply before going on. A null reply ends the call with an empty or false
 * result.
 */
#include "tests/support/ScreenFrames.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace testsupport {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Runs the connection attempt once per process, so a failure is remembered too and later calls get
// null without retrying. xcb_connect reports failure through the error check, not a null pointer,
// and even a failed connection has to be disconnected.
xcb_connection_t* connection() {
  static xcb_connection_t* shared = [] {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return static_cast<xcb_connection_t*>(nullptr);
    }
    return c;
  }();
  return shared;
}

}  // namespace

std::optional<ScreenFrame> frameOnScreen(unsigned long window) {
  xcb_connection_t* c = connection();
  if (c == nullptr) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window);
  Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
  if (!geometry) return std::nullopt;
  const xcb_window_t root = geometry->root;
  // Geometry positions are relative to the parent, which may be a frame, so the window's own (0,
  // 0) is translated to the root instead.
  Owned<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr), &std::free);
  if (!at) return std::nullopt;
  ScreenFrame shown;
  shown.content = {at->dst_x, at->dst_y, geometry->width, geometry->height};
  // Up to the child of the root: the frame the window manager put around it.
  xcb_window_t top = id;
  for (int depth = 0; depth < 16; ++depth) {
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr), &std::free);
    if (!tree) return std::nullopt;
    if (tree->parent == root || tree->parent == XCB_WINDOW_NONE) break;
    top = tree->parent;
  }
  shown.framed = top != id;
  Owned<xcb_get_geometry_reply_t> outer(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr), &std::free);
  if (!outer) return std::nullopt;
  // X sizes leave out the border: a width of 800 with a border of 2 covers 804 pixels.
  const int border = outer->border_width;
  shown.frame = {outer->x, outer->y, outer->width + 2 * border, outer->height + 2 * border};
  return shown;
}

bool askWindowManagerToClose(unsigned long window) {
  xcb_connection_t* c = connection();
  if (c == nullptr) return false;
  const char name[] = "_NET_CLOSE_WINDOW";
  Owned<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
  if (!atom) return false;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window);
  message.type = atom->atom;
  message.data.data32[0] = XCB_CURRENT_TIME;
  message.data.data32[1] = 2;  // from a pager or the user's own tools
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  // Sending only queues the event; the flush writes it out. True therefore doesn't mean the window
  // has closed.
  return xcb_flush(c) > 0;
}

}  // namespace testsupport
