#include "graph/clsLineGraph.h"

// Not drawn yet.
void clsLineGraph::Draw() {}
