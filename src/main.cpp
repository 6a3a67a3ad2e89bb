// tirax: Green's functions of a layered viscoelastic half-space under gravity.
#include <iostream>

#include "common/error.hpp"

int main() {
  try {
    return 0;
  } catch (const tirax::TiraxError& e) {
    std::cout << e.what() << std::endl;
    return 1;
  }
}
