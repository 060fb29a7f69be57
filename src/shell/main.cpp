// Program entry of Dorvel.
#include "shell/dorvelgame.h"

int main() { return dorvelmain(); }
