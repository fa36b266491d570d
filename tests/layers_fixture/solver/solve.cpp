// A core file that reaches into a host folder.
#include "solver/solve.h"
#include "modules/mex/mex_solution.h"
