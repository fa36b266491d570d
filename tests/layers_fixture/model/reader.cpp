// A model file that reaches up into the solver.
#include "platform/console.h"
#include "solver/solve.h"
