"""policy and distribution from Python against liquidityPolicy and liquidityDistribution in Octave."""

import numpy as np
import pytest
import scipy.io

import liquidity_vfi as lv
from conftest import octave_small, run_octave, small


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and a.tobytes(order="F") == b.tobytes(order="F")


@pytest.fixture(scope="module")
def octave_analysis(tmp_path_factory):
    """Octave's solution of small(), its policy and its distribution, read from .mat files."""
    folder = tmp_path_factory.mktemp("analysis")
    run_octave(
        octave_small()
        + """
        out = runLiquidityVfi(p, 0, 0);
        pol = liquidityPolicy(p, out);
        dist = liquidityDistribution(p, out);
        save('-v7', 'out.mat', '-struct', 'out');
        save('-v7', 'pol.mat', '-struct', 'pol');
        save('-v7', 'dist.mat', '-struct', 'dist');
        """,
        cwd=folder,
    )
    return (lv.load_solution(folder / "out.mat"), scipy.io.loadmat(folder / "pol.mat"),
            scipy.io.loadmat(folder / "dist.mat"))


def test_policy_and_distribution_equal_the_modules_to_the_bit(octave_analysis):
    solution, pol, dist = octave_analysis
    ours = lv.policy(small(), solution)
    for name in lv.Policy.__dataclass_fields__:
        assert same_bits(getattr(ours, name), pol[name]), name
    theirs = lv.distribution(small(), solution)
    assert same_bits(theirs.good, dist["good"]) and same_bits(theirs.in_default, dist["in_default"])
    assert theirs.method == str(dist["method"][0])
    for name in ("iterations", "error_estimate", "tolerance", "recurrent_states", "period"):
        assert getattr(theirs, name) == dist[name][0, 0], name


def test_a_result_of_other_parameters_or_no_result_is_refused(octave_analysis, capsys):
    solution = octave_analysis[0]
    for analyse, module in ((lv.policy, "liquidityPolicy"), (lv.distribution, "liquidityDistribution")):
        with pytest.raises(lv.LiquidityVfiError) as raised:
            analyse(small(gridsize_b=13), solution)
        assert raised.value.identifier == f"{module}:BadSolution"
        assert raised.value.message == "Input[1] is not a runLiquidityVfi result of these parameters."
        assert "Field CVD of the result has 120 elements; the grids of the parameters give 130" in capsys.readouterr().out
        with pytest.raises(lv.LiquidityVfiError) as raised:
            analyse(small(), [1, 2])
        assert (raised.value.identifier, raised.value.message) == (f"{module}:InputNotStruc",
                                                                    "Input[1] must be a structure.")


def test_an_unconverged_solution_is_analysed_with_a_warning():
    out = lv.solve(small(maxiters=40), threads=2)
    with pytest.warns(lv.NotConvergedWarning, match="did not converge") as caught:
        pol = lv.policy(small(maxiters=40), out)
    assert caught[0].message.identifier == "liquidityPolicy:NotConverged"
    with pytest.warns(lv.UnknownParameterWarning) as caught:
        lv.distribution(small(bmx=1), lv.solve(small(), threads=2))
    assert caught[0].message.identifier == "liquidityDistribution:UnknownParameter"
    assert caught[0].filename == __file__  # attributed to the caller's line
    np.testing.assert_allclose(pol.prob.sum(axis=0) + pol.defprob_now, 1, atol=1e-12)
