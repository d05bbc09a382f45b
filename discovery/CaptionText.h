#pragma once

#include <string>

// The text from outside that joins the caption of lblType beside the program's own speed text.
class CaptionText {
 public:
  // A connection's name as it may stand in the caption. The name is the system's, or whoever
  // wrote a profile: a bidirectional control in it would reorder the speed text after it
  // ("spbM 0001"), a line break push the speed line out of the label. Controls are removed and
  // each line break becomes a space; a name without either stays byte for byte as it is.
  static std::string PlainName(const std::string& Name);
};
