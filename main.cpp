// Brindlemoor: the program's entry. Everything else lives in the libraries.
#include "shell/mdlmain.h"

int main(int argc, char** argv) { return mdlMain::Run(argc, argv); }
