// wm_ask close WINDOW | wm_ask show-desktop on|off: asks what a window manager or a panel asks,
// with the client message that each sends: a close request to a window (WM_DELETE_WINDOW), so
// that the program sees an ordinary close request; the desktop shown or given back
// (_NET_SHOWING_DESKTOP to the root window), as a panel's "show desktop" button does.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

xcb_client_message_event_t Message(xcb_window_t window, xcb_atom_t type, uint32_t first) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  event.data.data32[0] = first;
  return event;
}

int Usage() {
  std::fprintf(stderr, "usage: wm_ask close WINDOW | wm_ask show-desktop on|off\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const bool close = std::strcmp(argv[1], "close") == 0;
  const bool showDesktop = std::strcmp(argv[1], "show-desktop") == 0;
  if (!close && !showDesktop) return Usage();
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "wm_ask: cannot open the display\n");
    return 1;
  }
  if (close) {
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
    xcb_client_message_event_t event =
        Message(window, Atom(c, "WM_PROTOCOLS"), Atom(c, "WM_DELETE_WINDOW"));
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  } else {
    // To the root window, where the window manager listens for the requests of its clients.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_client_message_event_t event =
        Message(root, Atom(c, "_NET_SHOWING_DESKTOP"), std::strcmp(argv[2], "on") == 0 ? 1 : 0);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }
  // A round trip before leaving: a client that closes its connection with the request still
  // unread by the server can have the request thrown away, and the request is then lost.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  return 0;
}
