// The speed table of `make bench`: the engine on M/M/1 against two hand-written references and
// the cost per event of the growing model shapes, all measured interleaved in one run.
#pragma once

// Prints the table to stdout after `rounds` interleaved rounds (medians are reported).
void PrintSpeedTable(int rounds);
