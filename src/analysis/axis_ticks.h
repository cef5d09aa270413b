// Tick spacing of chart value axes: steps of 1, 2 or 5 times a power of ten, so that every tick
// value reads round (0, 20000, 40000 rather than 0, 15515.2, 31030.4).
#pragma once

// The smallest round step that cuts span into at most maxSteps steps; 1 when span is not
// positive or not finite.
double RoundTickStep(double span, int maxSteps);
// The first multiple of step at or below value.
double TickFloor(double value, double step);
// The first multiple of step at or above value.
double TickCeil(double value, double step);
