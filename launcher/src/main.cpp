/*
 * Hands the process over to orxMain and returns its exit code.
 */
#include "startup.h"

int main(int argc, char** argv) { return orx::orxMain(argc, argv); }
