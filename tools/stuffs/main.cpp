// The `stuffs` archive tool: list, extract, pack and check "Stuffs32" archives.
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return stuffs::run(args, std::cout, std::cerr);
}
