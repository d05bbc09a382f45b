/*
 * Sends the window manager states and hints for a Qt window over the X connection that Qt itself
 * uses. Each public call stops early without that connection; otherwise it takes the native id,
 * looks atoms up by name and flushes what it queued. States go through ChangeStates, which edits a
 * property or sends a message depending on whether the window is visible; type and Motif hints are
 * written straight as properties. Built without XCB, the same methods do nothing and Above gives
 * false.
 */
#include "qt/desktop/X11WindowState.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef WIREWATCH_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Costs a round trip to the server. As only-if-exists is 0, an unknown name is created, so
// XCB_ATOM_NONE means that the request failed, not that the window manager lacks the feature.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  free(reply);
  return atom;
}

std::vector<xcb_atom_t> States(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t property) {
  std::vector<xcb_atom_t> states;
  auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return states;
  // A window without the property answers with type none and format 0, which leaves the list
  // empty.
  if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes are 3 atoms.
    states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
  }
  free(reply);
  return states;
}

xcb_window_t Root(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_geometry_reply_t* reply =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (!reply) return XCB_WINDOW_NONE;
  const xcb_window_t root = reply->root;
  free(reply);
  return root;
}

// Written into the property while the window is unmapped, where the window manager reads it
// when mapping; asked of the window manager while it is mapped.
void ChangeStates(xcb_connection_t* connection, xcb_window_t window, bool mapped,
                  std::initializer_list<const char*> names, bool add) {
  const xcb_atom_t netWmState = Atom(connection, "_NET_WM_STATE");
  if (netWmState == XCB_ATOM_NONE) return;
  std::vector<xcb_atom_t> changed;
  for (const char* name : names)
    if (xcb_atom_t state = Atom(connection, name); state != XCB_ATOM_NONE) changed.push_back(state);
  if (!mapped) {
    std::vector<xcb_atom_t> states = States(connection, window, netWmState);
    // Taking the changed states out first keeps the others and prevents duplicates: adding the two
    // skip states to a list that holds ABOVE gives three entries, and still three when repeated.
    std::erase_if(states, [&](xcb_atom_t s) {
      return std::find(changed.begin(), changed.end(), s) != changed.end();
    });
    if (add) states.insert(states.end(), changed.begin(), changed.end());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
  } else {
    // One message changes two states at most.
    for (size_t i = 0; i < changed.size(); i += 2) {
      xcb_client_message_event_t message{};
      message.response_type = XCB_CLIENT_MESSAGE;
      message.format = 32;
      message.window = window;
      message.type = netWmState;
      message.data.data32[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
      message.data.data32[1] = changed[i];
      // An odd last state travels alone, with 0 for no second one.
      message.data.data32[2] = i + 1 < changed.size() ? changed[i + 1] : 0;
      message.data.data32[3] = 1;  // from a normal application
      // The window manager listens on the root window with these masks; a message sent to the
      // window itself would not reach it.
      xcb_send_event(connection, 0, Root(connection, window),
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&message));
    }
  }
  // XCB only queues requests, so without this they could wait for some later traffic.
  xcb_flush(connection);
}

// Null before the application object exists and on platforms other than X11. Qt owns the
// connection: it must not be closed here.
xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr uint32_t kMwmFuncMove = 4;
constexpr uint32_t kMwmDecorBorder = 2, kMwmDecorTitle = 8;

}  // namespace

void X11WindowState::SkipTaskbarAndPager(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  ChangeStates(connection, static_cast<xcb_window_t>(window.winId()), window.isVisible(),
               {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, true);
}

// True means that the request was sent, not that the window manager granted it.
bool X11WindowState::Above(QWidget& window, bool on) {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  ChangeStates(connection, static_cast<xcb_window_t>(window.winId()), window.isVisible(),
               {"_NET_WM_STATE_ABOVE"}, on);
  return true;
}

void X11WindowState::Utility(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t utility = Atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY");
  if (type != XCB_ATOM_NONE && utility != XCB_ATOM_NONE)
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1,
                        &utility);
  // Done even when the type could not be set; deleting an absent property is harmless.
  xcb_delete_property(connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
  xcb_flush(connection);
}

void X11WindowState::CaptionOnly(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const xcb_atom_t hints = Atom(connection, "_MOTIF_WM_HINTS");
  if (hints == XCB_ATOM_NONE) return;
  // Flags 1 | 2 = 3 make the next two fields count: functions 4, decorations 2 | 8 = 10. The last
  // two stay unflagged and are ignored.
  const uint32_t values[5] = {kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove,
                              kMwmDecorBorder | kMwmDecorTitle, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      hints, hints, 32, 5, values);
  xcb_flush(connection);
}

#else

void X11WindowState::SkipTaskbarAndPager(QWidget&) {}
bool X11WindowState::Above(QWidget&, bool) {
  return false;
}
void X11WindowState::Utility(QWidget&) {}
void X11WindowState::CaptionOnly(QWidget&) {}

#endif
