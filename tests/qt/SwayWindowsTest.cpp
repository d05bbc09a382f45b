/*
 * Feeds SwayWindows::Find canned tree text, so the lookup by pid and title is checked without a
 * running compositor. A table covers hits and misses, and two further calls cover text that is not
 * JSON and a window marked not visible.
 */
#include <gtest/gtest.h>

#include "qt/desktop/SwayWindows.h"
#include "support/QtTestSupport.h"

namespace {

// A get_tree answer cut down to what matters: the output, a tiled window of another program, and
// two floating windows of ours (pid 42), one of them a message box.
const char kTree[] = R"({"id": 1, "name": "root", "nodes": [{"id": 3, "name": "HEADLESS-1",
  "nodes": [{"id": 4, "name": "1", "nodes": [{"id": 7, "pid": 9, "name": "Wirewatch",
    "rect": {"x": 0, "y": 0, "width": 1024, "height": 738}, "deco_rect": {"height": 0}}],
  "floating_nodes": [
    {"id": 11, "pid": 42, "name": "Wirewatch", "visible": true,
     "rect": {"x": 426, "y": 281, "width": 172, "height": 177},
     "deco_rect": {"x": 426, "y": 256, "width": 172, "height": 25}},
    {"id": 12, "pid": 42, "name": "Error", "visible": true,
     "rect": {"x": 10, "y": 20, "width": 30, "height": 40}, "deco_rect": {"height": 25}}]}]}]})";

TEST(SwayWindowsTest, FindsTheWindowOfThisProgramByTitleWithItsTitleBar) {
  struct Case {
    qint64 pid;
    const char* title;
    std::optional<qint64> id;
    QRect outer;
  };
  // The outer rectangle is rect grown upwards by the deco_rect height: 281 - 25 = 256 and 177 + 25
  // = 202 for the first case, 20 - 25 = -5 for the second. The tiled window has a bar of height 0
  // and no "visible" field, yet is found.
  const Case cases[] = {
      {42, "Wirewatch", 11, QRect(426, 256, 172, 202)},
      {42, "Error", 12, QRect(10, -5, 30, 65)},
      {9, "Wirewatch", 7, QRect(0, 0, 1024, 738)},
      {42, "Other", std::nullopt, {}},
      {43, "Wirewatch", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto found = SwayWindows::Find(kTree, c.pid, c.title);
    ASSERT_EQ(found.has_value(), c.id.has_value()) << c.pid << " " << c.title;
    // An expected miss has nothing more to compare.
    if (!found) continue;
    EXPECT_EQ(found->id, *c.id) << c.title;
    EXPECT_EQ(found->outer, c.outer) << c.title;
  }
  EXPECT_FALSE(SwayWindows::Find("not json", 42, "Wirewatch"));
  EXPECT_FALSE(SwayWindows::Find(R"({"nodes": [{"pid": 42, "name": "Wirewatch", "visible": false,
    "rect": {}}]})",
                                 42, "Wirewatch"))
      << "a window on a workspace out of sight";
}

}  // namespace
