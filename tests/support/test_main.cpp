// The entry of the test programs whose tests open windows.
#include "support/test_run.h"

#include <QApplication>

int main(int argc, char** argv) { return testrun::Run<QApplication>(argc, argv); }
