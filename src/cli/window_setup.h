// What the windows do to a model before its first run: the drawing places unplaced objects and
// the experiment window adjusts the factor plan. Doing the same keeps smo-run's results equal to
// the window's.
#pragma once

class CQueuingSystem;

// Offers the factor's object the codes its laws allow and keeps the plan's code, request type,
// start and step within them, as the window's factor lists do: an unoffered code becomes the
// first offered one, a channel's request type becomes one the channel accepts, and the start and
// step of the integer factors (devices, queue length) are rounded and kept within their range.
// A plan without a generator, channel or queue as its object is left as it is.
void AdjustFactorAsOnOpening(CQueuingSystem& model);

// Gives every object whose x or y is 0 a position, as the first drawing of an opened model does:
// in object order, x then y, each from the next value r of the random source as trunc(r / 32767 *
// 500). Objects with both coordinates set draw nothing from the random source.
void PlaceUnplacedObjects(CQueuingSystem& model);
