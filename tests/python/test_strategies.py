"""solve(strategy=...): the robust strategy keeps a converged plain solve bit for bit, reaches a fixed point
where plain stops (through the damping portfolio, from a start, or by going on from a schedule's solve that ran out
of passes) with the same bits on any thread count, and bad strategy
options are refused with the core's messages; the fast strategy is the plain solve."""

import pytest

import liquidity_vfi as lv
from conftest import assert_same_bits, small


def test_robust_keeps_a_converged_plain_solve_bit_for_bit_and_fast_is_plain():
    p = small()
    plain = lv.solve(p, threads=2)
    robust = lv.solve(p, threads=2, strategy="robust")
    assert_same_bits(plain, robust)
    assert robust.info.strategy == "robust" and robust.info.plain_converged and robust.converged
    assert [step["purpose"] for step in robust.info.route] == ["plain", "check"]
    assert set(robust.info.route[0]) == {"purpose", "moved", "start", "iterations", "converged", "seconds"}
    assert robust.info.route[0]["iterations"] == plain.iter
    fast = lv.solve(p, threads=2, strategy="fast", initial_guess=plain)
    assert fast.info.strategy == "fast" and fast.iter <= 2
    assert_same_bits(fast, lv.solve(p, threads=2, initial_guess=plain))


@pytest.mark.parametrize("p, start, route", [
    (small(beta=0.955, maxiters=1800), None, ["plain", "damping", "check"]),
    (small(beta=0.955, maxiters=1500), small(), ["plain", "continuation", "check"]),
    (small(maxiters=1000), None, ["plain"] + ["damping"] * 4 + ["going on", "check"]),
], ids=["through the portfolio", "from a start", "going on"])
def test_robust_reaches_a_fixed_point_where_plain_stops_on_any_thread_count(p, start, route):
    with pytest.warns(lv.NotConvergedWarning):
        lv.solve(p, threads=2)
    given = None if start is None else (start, lv.solve(start, threads=2))
    one = lv.solve(p, threads=1, strategy="robust", start=given)
    three = lv.solve(p, threads=3, strategy="robust", start=given)
    assert one.converged and not one.info.plain_converged
    assert [step["purpose"] for step in one.info.route] == route
    assert_same_bits(one, three)
    check = lv.solve(dict(p, maxiters=1), threads=2, initial_guess=one)
    assert check.converged


def test_robust_without_a_fixed_point_warns_with_what_it_tried():
    p = small(maxiters=300)
    with pytest.warns(lv.NotConvergedWarning) as caught:
        robust = lv.solve(p, threads=2, strategy="robust")
    assert not robust.converged
    message = str(caught[0].message)
    assert message.startswith("Not converged after 301 iterations (maxiters = 300): ")
    assert (" The robust strategy tried: 1) plain from zero, 301 passes, not converged; 2) damping with "
            "UpdateWeightOldV [0.5 0.5], UpdateWeightOldQ [0.9 0.7], UpdateWeightOldDefProb [0.9 0.7] from zero, ") in message
    assert (") going on with UpdateWeightOldV [0.5 0.5], UpdateWeightOldQ [0.7 0.7], UpdateWeightOldDefProb [0.7 0.7] "
            "from step 2, ") in message


@pytest.mark.parametrize("kwargs, identifier, message", [
    ({"strategy": "quick"}, "runLiquidityVfi:Strategy", "strategy must be 'plain', 'robust' or 'fast'."),
    ({"strategy": 1}, "runLiquidityVfi:Strategy", "strategy must be 'plain', 'robust' or 'fast'."),
    ({"start": ({}, {})}, "runLiquidityVfi:StartFrom",
     "start is the start of the robust strategy (strategy); the plain and fast strategies start from initial_guess."),
    ({"strategy": "fast", "start": ({}, {})}, "runLiquidityVfi:StartFrom",
     "start is the start of the robust strategy (strategy); the plain and fast strategies start from initial_guess."),
    ({"strategy": "robust", "start": "baseline"}, "runLiquidityVfi:StartFrom",
     "start must hold a calibration of the same grid and its solution: start=(params0, solution0)."),
    ({"strategy": "robust", "initial_guess": {}}, "runLiquidityVfi:InitialGuess",
     "initial_guess starts the plain and fast strategies; give the robust strategy a start as "
     "start=(params0, solution0)."),
], ids=["unknown name", "not text", "start with plain", "start with fast", "start not a pair", "guess with robust"])
def test_bad_strategy_options_are_refused(kwargs, identifier, message):
    with pytest.raises(lv.LiquidityVfiError) as e:
        lv.solve(small(), threads=2, **kwargs)
    assert (e.value.identifier, e.value.message) == (identifier, message)
