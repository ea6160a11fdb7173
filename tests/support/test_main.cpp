// main() of every test program: messages go to the recorder instead of a modal box.
#include "support.h"

int main(int argc, char** argv) {
  host::SetMessageSink(
      [](const char* text, const char* caption, long icon, void*) {
        testing_support::Messages().push_back({text, caption, icon});
      },
      nullptr);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
