#include "model/bonus.h"

// The record is header-only; this unit keeps the class's home in the library.
