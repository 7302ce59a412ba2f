// The parameter registry: the host addresses parameters by index, the effect
// by fixed id; this table joins the two.
#pragma once

#include <map>

// Fixed id -> host index of every parameter the effect added. Written only
// during parameter set-up; afterwards interface commands and render threads
// read it at once without a lock, so a lookup never adds an entry.
extern std::map<int, int> paramIdToIndex;

// Empties the registry before a parameter set-up fills it again.
void clearParams();

// Records id at the next index: the first id recorded gets index 1, since
// index 0 is the host's input layer.
void addParam(int id);

// The same, into a registry being built; a parameter set-up builds its own
// and publishes it when it ends.
void addParamTo(std::map<int, int>& registry, int id);

// Makes registry the parameter registry. A registry that already holds the
// same entries is left alone, so a repeated set-up (one per effect instance)
// writes nothing under render threads that read it.
void publishParams(const std::map<int, int>& registry);

// The index recorded for id; 0 (the input layer's) for an id never recorded.
int getParamIndexFromId(int id);

// Throws std::logic_error unless the registry holds numParams - 1 ids (the
// host counts the input layer, which is never recorded).
void verifyNumParams(int numParams);
