// main() of every test program: messages go to the recorder instead of a modal box.
#include "support.h"

int main(int argc, char** argv) {
  testing_support::RecordMessages();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
