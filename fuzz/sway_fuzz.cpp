// sway's answers to get_tree, as anything listening on SWAYSOCK may give them: any bytes, any
// JSON, nodes nested to any depth. Invariant: no crash, no memory fault, no stack
// exhaustion.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "FuzzCheck.h"
#include "qt/desktop/SwayWindows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray tree(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)SwayWindows::Find(tree, 4242, QStringLiteral("Wirewatch"));
  (void)SwayWindows::Find(tree, 0, QString());
  return 0;
}
