"""Two solves of the baseline calibration from two Python threads of one
process, against the same two solves one after the other: the wall seconds of
each way, best of the repeats with the two ways alternating, and their ratio
(0.5 when the two overlap perfectly, 1 when they take turns). The binding
releases the GIL for the solve, so the threads overlap unless the library
serialises them.

    build/venv/bin/python bench/concurrent_solves.py [--passes 200] [--repeats 3] [--threads 1]
"""

import argparse
import threading
import time
import warnings

import liquidity_vfi as lv


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--passes", type=int, default=200, help="passes of each solve (default 200)")
    parser.add_argument("--repeats", type=int, default=3, help="runs of each way (default 3)")
    parser.add_argument("--threads", type=int, default=1, help="OpenMP threads of each solve (default 1)")
    args = parser.parse_args()

    warnings.simplefilter("ignore", lv.NotConvergedWarning)
    params = lv.baseline_parameters()
    # A fixed number of passes: the tolerances are never met.
    params.update(maxiters=args.passes - 1, errtolV=-1.0, errtolQ=-1.0)

    def solve():
        solution = lv.solve(params, threads=args.threads)
        assert solution.iter == args.passes

    in_a_row = together = float("inf")
    for _ in range(args.repeats):
        start = time.perf_counter()
        solve()
        solve()
        in_a_row = min(in_a_row, time.perf_counter() - start)
        start = time.perf_counter()
        threads = [threading.Thread(target=solve) for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        together = min(together, time.perf_counter() - start)
    print(f"threads per solve   {args.threads}")
    print(f"passes per solve    {args.passes}")
    print(f"two in a row        {in_a_row:.3f} s")
    print(f"two together        {together:.3f} s")
    print(f"ratio               {together / in_a_row:.2f}")


if __name__ == "__main__":
    main()
