"""solve(strategy=...): the robust strategy keeps a converged plain solve bit for bit, a start from a
solved neighbour reaches a fixed point where plain stops, and bad strategy options are refused."""

import pytest

import liquidity_vfi as lv
from conftest import assert_same_bits, small


def test_robust_keeps_a_converged_plain_solve_bit_for_bit():
    p = small()
    plain = lv.solve(p, threads=2)
    robust = lv.solve(p, threads=2, strategy="robust")
    assert_same_bits(plain, robust)
    assert robust.info.strategy == "robust" and robust.info.plain_converged and robust.converged
    assert [step["purpose"] for step in robust.info.route] == ["plain", "check"]


def test_robust_from_a_start_reaches_a_fixed_point_where_plain_stops_on_any_thread_count():
    p0 = small()
    s0 = lv.solve(p0, threads=2)
    p = small(beta=0.955, maxiters=1500)
    with pytest.warns(lv.NotConvergedWarning):
        lv.solve(p, threads=2)
    one = lv.solve(p, threads=1, strategy="robust", start=(p0, s0))
    three = lv.solve(p, threads=3, strategy="robust", start=(p0, s0))
    assert one.converged and not one.info.plain_converged
    assert_same_bits(one, three)
    check = lv.solve(dict(p, maxiters=1), threads=2, initial_guess=one)
    assert check.converged


@pytest.mark.parametrize("kwargs, identifier", [
    ({"strategy": "quick"}, "runLiquidityVfi:Strategy"),
    ({"strategy": 1}, "runLiquidityVfi:Strategy"),
    ({"start": ({}, {})}, "runLiquidityVfi:StartFrom"),
    ({"strategy": "robust", "start": "baseline"}, "runLiquidityVfi:StartFrom"),
    ({"strategy": "fast", "initial_guess": {}}, "runLiquidityVfi:InitialGuess"),
], ids=["unknown name", "not text", "start with plain", "start not a pair", "guess with fast"])
def test_bad_strategy_options_are_refused(kwargs, identifier):
    with pytest.raises(lv.LiquidityVfiError) as e:
        lv.solve(small(), threads=2, **kwargs)
    assert e.value.identifier == identifier
