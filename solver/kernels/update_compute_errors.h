// Damped blend of a fresh value into its iterated array at state t, leaving
// the absolute change in the fresh array.
#pragma once

#include "platform/hostdev.h"

LIQ_DEVICE void update_compute_errors(int t, double* old_values, double* new_values, double weight_old);
