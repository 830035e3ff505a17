// The entry of the rule test programs: no toolkit GUI at all, so a rule that
// reaches a widget fails their build.
#include "support/test_run.h"

#include <QCoreApplication>

int main(int argc, char** argv) { return testrun::Run<QCoreApplication>(argc, argv); }
