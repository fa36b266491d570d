/* Counts the calls of pow, exp and erf that a program makes through the math
 * library, for the cost model in docs/performance.md. Preload it:
 *   gcc -O2 -shared -fPIC -o count_calls.so bench/count_calls.c -ldl
 *   LD_PRELOAD=./count_calls.so build/bench/solve_benchmark baseline 200
 * The counts go to standard error when the program exits. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>

static atomic_long n_pow, n_exp, n_erf;

#define COUNTED(name, count, params, args)                                          \
    double name params                                                              \
    {                                                                               \
        static double(*real) params;                                                \
        if (!real) *(void**)&real = dlsym(RTLD_NEXT, #name);                        \
        atomic_fetch_add_explicit(&count, 1, memory_order_relaxed);                 \
        return real args;                                                           \
    }

COUNTED(pow, n_pow, (double x, double y), (x, y))
COUNTED(exp, n_exp, (double x), (x))
COUNTED(erf, n_erf, (double x), (x))

__attribute__((destructor)) static void report(void)
{
    fprintf(stderr, "calls: pow %ld exp %ld erf %ld\n", atomic_load(&n_pow), atomic_load(&n_exp),
            atomic_load(&n_erf));
}
