"""What policy, distribution, simulate and moments refuse before they compute anything, and what they take:
the parameter checks, finite arrays, one solver pass within ten times the tolerances, and the parameters a
Solution carries."""

import warnings

import numpy as np
import pytest

import liquidity_vfi as lv
from conftest import small


@pytest.fixture(scope="module")
def solved():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lv.NotConvergedWarning)
        out = lv.solve(small(), threads=2)
        rough = lv.solve(small(maxiters=300), threads=2)
    return out, rough, lv.simulate(small(), out, periods=5, paths=2)


CALLS = [
    ("liquidityPolicy", lambda p, r, sim: lv.policy(p, r)),
    ("liquidityDistribution", lambda p, r, sim: lv.distribution(p, r)),
    ("simulateLiquidityModel", lambda p, r, sim: lv.simulate(p, r, periods=5, paths=2)),
    ("liquidityMoments", lambda p, r, sim: lv.moments(p, r)),
    ("liquidityMoments", lambda p, r, sim: lv.moments(p, r, sim)),
]


def with_element(solution, name, index, value):
    fields = solution.fields()
    fields[name] = fields[name].copy()
    fields[name][index] = value
    return fields


# (case, parameters, the result of (converged, rough), mnemonic, a fragment of the message or the console).
# Results given as their fields alone are checked by the pass; Solutions by their parameters first.
REFUSED = [
    ("beta 2", small(beta=2), lambda out, rough: out, "CheckParms", "warning: beta<0 || beta>=1."),
    ("beta NaN", small(beta=float("nan")), lambda out, rough: out.fields(), "CheckParms", "beta is not a number"),
    ("msd_mstd -1", small(msd_mstd=-1), lambda out, rough: out.fields(), "CheckParms", "msd_mstd <= 0"),
    ("rra -3", small(rra=-3), lambda out, rough: out.fields(), "CheckParms", "rra<=0 or rra==1"),
    ("NaN in CVND", small(), lambda out, rough: with_element(out, "CVND", 6, np.nan), "BadSolution",
     "Field CVND of the result holds NaN at element 7"),
    ("infinity in qH_ND", small(), lambda out, rough: with_element(out, "qH_ND", 2, np.inf), "BadSolution",
     "Field qH_ND of the result holds an infinity at element 3"),
    ("r 0.02", small(r=0.02), lambda out, rough: out.fields(), "NotSolution",
     "one pass of the solver from it changes qH_ND by"),
    ("rra 5", small(rra=5), lambda out, rough: out.fields(), "NotSolution", "changes CVND by"),
    ("bmax 2", small(bmax=2), lambda out, rough: out.fields(), "NotSolution", "more than 10 times the larger of"),
    ("rra 5, unconverged", small(rra=5, maxiters=300), lambda out, rough: rough.fields(), "NotSolution",
     "changes CVD by"),
    ("a Solution of prob_liqshock 0.05 for 0.051", small(prob_liqshock=0.051), lambda out, rough: out,
     "NotSolution", "Input[1] was solved with other parameters: prob_liqshock is 0.051 here and 0.05 in the"),
    ("a Solution of 12 debt points for 13", small(gridsize_b=13), lambda out, rough: out, "NotSolution",
     "gridsize_b is 13.0 here and 12.0 in the solution."),
]


@pytest.mark.filterwarnings("ignore::liquidity_vfi.NotConvergedWarning")
@pytest.mark.parametrize("module, call", CALLS, ids=["policy", "distribution", "simulate", "moments", "path moments"])
@pytest.mark.parametrize("case, params, result, mnemonic, why", REFUSED, ids=[c[0] for c in REFUSED])
def test_what_is_not_a_solution_of_the_parameters_is_refused(module, call, case, params, result, mnemonic, why,
                                                            solved, capsys):
    out, rough, sim = solved
    with pytest.raises(lv.LiquidityVfiError) as raised:
        call(params, result(out, rough), sim)
    assert raised.value.identifier == f"{module}:{mnemonic}"
    assert why in raised.value.message + capsys.readouterr().out


@pytest.mark.parametrize("module, call", CALLS, ids=["policy", "distribution", "simulate", "moments", "path moments"])
def test_other_iteration_settings_and_an_unconverged_own_result_are_taken(module, call, solved, capsys):
    out, rough, sim = solved
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        # The small grid's mass at the top debt point is not what is tested here.
        warnings.simplefilter("ignore", lv.EdgeMassWarning)
        call(small(maxiters=7, errtolQ=1e-5, UpdateWeightOldV=[0.3, 0.2]), out, sim)
    assert capsys.readouterr().out == ""
    with pytest.warns(lv.NotConvergedWarning) as caught:
        call(small(maxiters=300), rough, sim)
    assert caught[0].message.identifier == f"{module}:NotConverged"
