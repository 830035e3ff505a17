#pragma once
// The program's version, three numbers taken from the build.
#include <QString>

namespace appversion {
int Major();
int Minor();
int Revision();
// "major.minor.revision", each a plain decimal number.
QString Text();
}  // namespace appversion
