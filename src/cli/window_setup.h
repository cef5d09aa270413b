// What the experiment window does to a model before its first run: it adjusts the factor plan.
// Doing the same keeps smo-run's results equal to the window's. (Unplaced objects are placed
// by PlaceUnplacedObjects of files/model_file.h, which the program calls on opening too.)
#pragma once

class CQueuingSystem;

// Offers the factor's object the codes its laws allow and keeps the plan's code, request type,
// start and step within them, as the window's factor lists do: an unoffered code becomes the
// first offered one, a channel's request type becomes one the channel accepts, and the start and
// step of the integer factors (devices, queue length) are rounded and kept within their range.
// A plan without a generator, channel or queue as its object is left as it is.
void AdjustFactorAsOnOpening(CQueuingSystem& model);
