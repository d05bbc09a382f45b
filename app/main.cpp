#include <cstdio>

int main() {
  std::puts("wirewatch: not assembled yet");
  return 0;
}
