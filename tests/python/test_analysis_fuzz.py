"""A seeded table of bad inputs through policy, distribution, simulate and moments: parameters the solver
refuses, results holding a NaN or an infinity, and results of other models. Each is refused with one of the
module's identifiers; only parameters of the very model solved give a result."""

import contextlib
import io
import random
import warnings

import numpy as np
import pytest

import liquidity_vfi as lv
from conftest import small

# Keys that steer the iteration rather than define the model.
ITERATION_KEYS = {"maxiters", "errtolV", "errtolQ", "NumUpdateRegimes", "UpdateRegimeIter", "UpdateWeightOldV",
                  "UpdateWeightOldQ", "UpdateWeightOldDefProb"}
ODD = [float("nan"), float("inf"), -float("inf"), 1e300, -1.0, 0.0, 1e9, 0.5, 2.0, 5.0, "0.5", None, True,
       0.5 + 0.5j, [0.5, 0.5, 0.5]]
OTHER_MODELS = [dict(bmax=2), dict(r=0.02), dict(rra=5), dict(beta=0.96), dict(holding_cost=0.01),
                dict(reenterprob=0.1)]
STATE = ["CVD", "CVND", "qH_ND", "qL_ND", "qH_D", "qL_D", "defprob"]
CALLS = [lambda p, s: lv.policy(p, s), lambda p, s: lv.distribution(p, s),
         lambda p, s: lv.simulate(p, s, periods=10, paths=3, burn_in=2), lambda p, s: lv.moments(p, s)]


def quiet(f, *args, **kwargs):
    with contextlib.redirect_stdout(io.StringIO()), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return f(*args, **kwargs)


def solver_refuses(p, key):
    # One pass is enough to tell, unless the iteration limit is the key given.
    try:
        quiet(lv.solve, p if key == "maxiters" else {**p, "maxiters": 0}, threads=2)
        return False
    except lv.LiquidityVfiError:
        return True


@pytest.fixture(scope="module")
def solutions():
    return quiet(lv.solve, small(), threads=2), [quiet(lv.solve, small(**c), threads=2) for c in OTHER_MODELS]


def cases(seed, count, out, others):
    """(description, parameters, result, refused) with `refused` the mnemonics it may get, or None for a result.

    A changed key is given with `out` itself, which carries the parameters it was solved with.
    """
    rng = random.Random(seed)
    base = small()
    for _ in range(count):
        kind = rng.randrange(3)
        if kind == 0:
            key = rng.choice(list(base))
            value = rng.choice(ODD)
            p = {**base, key: value}
            if solver_refuses(p, key):
                yield f"{key} = {value!r}", p, out, {"ReadParms", "CheckParms"}
            elif key in ITERATION_KEYS or np.array_equal(np.asarray(value, dtype=float), base[key]):
                yield f"{key} = {value!r}", p, out, None
            else:
                yield f"{key} = {value!r}", p, out, {"NotSolution", "BadSolution"}
        elif kind == 1:
            name = rng.choice(STATE)
            fields = out.fields()
            fields[name] = fields[name].copy()
            fields[name][rng.randrange(fields[name].size)] = rng.choice([np.nan, np.inf, -np.inf])
            yield f"a non-finite {name}", base, fields, {"BadSolution"}
        else:
            k = rng.randrange(len(others))
            given = rng.choice([others[k], others[k].fields()])  # with its parameters, or the fields alone
            yield f"the solution of {OTHER_MODELS[k]}", base, given, {"NotSolution", "BadSolution"}


def test_every_bad_input_is_refused_with_a_documented_identifier(solutions):
    out, others = solutions
    tally = {"refused": 0, "result": 0}
    for description, p, result, refused in cases(2112, 150, out, others):
        for call in CALLS:
            try:
                quiet(call, p, result)
                outcome = None
            except lv.LiquidityVfiError as e:
                outcome = e.identifier.split(":")[1]
            if refused is None:
                assert outcome is None, f"{description}: refused with {outcome}"
                tally["result"] += 1
            else:
                assert outcome in refused, f"{description}: {outcome or 'a result'}"
                tally["refused"] += 1
    assert tally["refused"] > 400 and tally["result"] > 0, tally
