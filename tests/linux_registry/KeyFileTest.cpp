#include <gtest/gtest.h>

#include <string>

#include "linux/mirror/KeyFile.h"

namespace {

TEST(KeyFileTest, ValuesOfTheirGroupWithEscapesUndone) {
  const KeyFile file = KeyFile::Parse(
      "top=outside any group\n"
      "# [connection]\n"
      "[connection]\n"
      "  id = Office\\sLAN\\\\1 \n"
      "uuid=first\n"
      "uuid=second\n"
      "escapes=\\n\\t\\r\\q\\\n"
      "empty=\n"
      "no equals sign\n"
      "[ipv4\n"
      "method=in a broken group\n"
      "[ipv4]\n"
      "id=not the connection's\n"
      "[connection]\n"
      "type=ethernet");
  struct Case {
    const char* group;
    const char* key;
    std::string value;
  } cases[] = {
      {"connection", "id", "Office LAN\\1"},     // spaces around key and value dropped
      {"connection", "uuid", "first"},           // the first of a key wins
      {"connection", "escapes", "\n\t\r\\q\\"},  // an unknown or cut escape stays as it is
      {"connection", "empty", ""},
      {"connection", "type", "ethernet"},  // a group may come back, a last line lack its newline
      {"ipv4", "id", "not the connection's"},
      {"ipv4", "method", ""},  // "[ipv4" opens no group
      {"", "top", ""},         // nor does the start of the file
      {"connection", "missing", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file.Value(c.group, c.key), c.value) << "[" << c.group << "] " << c.key;
}

TEST(KeyFileTest, AFileThatCannotBeReadHasNoKeys) {
  EXPECT_EQ(KeyFile::Read("/nonexistent/wirewatch.nmconnection").Value("connection", "id"), "");
}

}  // namespace
