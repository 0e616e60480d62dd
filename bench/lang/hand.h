// hand.h — the functions of work.tbas written by hand in C++ on the run-time,
// as the game's own code is: the yardstick of the compiled ones.
#pragma once

#include <tarnex/tarnex.h>

namespace hand {

double Sieve(double n);
double Grid(double w, double h);
double Crunch(double n);
__TARNEX__::WyStr Join(double n);

}  // namespace hand
