#pragma once
// Gold on its way into a character's purse or bank. Every payment the game
// makes (a sale, a named character's pay, looted gold, a withdrawal, a
// price given back) reckons the new sum here, so that one the field cannot
// hold is refused alike everywhere: the overflow error, carrying words the
// player understands, before anything of the payment has changed.
#include "model/bmerror.h"
#include "model/numeric.h"

namespace purse {

// What the player is told of a payment that would carry a purse or the
// bank past what it holds.
const QString& FullWords();

// The overflow error of such a payment, told in those words wherever it is
// reported.
BMError Full();

// A sum of gold as a purse or the bank keeps it (whole, half to even);
// Full() when it does not fit their 32 bits.
Int32 Amount(double gold);

// What holds `held` gold holds after `gold` more (a negative amount takes);
// Full() when the result does not fit.
Int32 Plus(Int32 held, double gold);

}  // namespace purse
