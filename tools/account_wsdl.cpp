// Writes the account service's WSDL, made from the service tables, to the given file or to
// standard output. The checked-in docs/AccountService.wsdl must equal its output (a test checks).
#include <cstdio>
#include <fstream>
#include <iostream>

#include "service/AccountServiceContract.h"

int main(int argc, char** argv) {
  const std::string wsdl = AccountServiceWsdl();
  if (argc < 2) {
    std::cout << wsdl;
    return 0;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << wsdl;
  if (!out) {
    std::fprintf(stderr, "account-wsdl: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
