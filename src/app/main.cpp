/*
 * Passes the command line to FieldappMain; main yields 0 once it returns.
 */
#include "app/Entry.h"

int main(int argc, char* argv[]) {
  FieldappMain(argc, argv);
}
