"""policy, distribution, simulate and moments from Python against
liquidityPolicy, liquidityDistribution, simulateLiquidityModel and
liquidityMoments in Octave."""

import io
import math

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
    """Octave's solution of small(), its policy, its distribution, its paths and their moments, read from .mat
    files."""
    folder = tmp_path_factory.mktemp("analysis")
    run_octave(
        octave_small()
        + """
        out = runLiquidityVfi(p, 0, 0);
        pol = liquidityPolicy(p, out);
        dist = liquidityDistribution(p, out);
        sim = simulateLiquidityModel(p, out, struct('periods', 40, 'paths', 6, 'burn_in', 10, 'seed', 5, ...
                                                    'initial_iy', 1 + mod(0:5, 5), 'initial_default', mod(0:5, 2) == 1));
        save('-v7', 'out.mat', '-struct', 'out');
        save('-v7', 'sim.mat', '-struct', 'sim');
        save('-v7', 'pol.mat', '-struct', 'pol');
        save('-v7', 'dist.mat', '-struct', 'dist');
        lastwarn('');
        exact = liquidityMoments(p, out);
        [edge_warning, edge_id] = lastwarn();
        mc = liquidityMoments(p, out, simulateLiquidityModel(p, out, struct('periods', 200, 'paths', 20, 'seed', 9)));
        exact_table = printLiquidityMoments(exact, struct('spread_mean_bp', 815, 'corr_tb_output', -0.1));
        mc_table = printLiquidityMoments(mc);
        save('-v7', 'moments.mat', 'exact', 'mc', 'exact_table', 'mc_table', 'edge_warning', 'edge_id');
        """,
        cwd=folder,
    )
    return (lv.load_solution(folder / "out.mat"), scipy.io.loadmat(folder / "pol.mat"),
            scipy.io.loadmat(folder / "dist.mat"), scipy.io.loadmat(folder / "sim.mat"),
            scipy.io.loadmat(folder / "moments.mat", squeeze_me=True, struct_as_record=False))


def test_policy_and_distribution_equal_the_modules_to_the_bit(octave_analysis):
    solution, pol, dist, _, _ = octave_analysis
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
    with pytest.warns(lv.NotConvergedWarning, match="Not converged after 41"):
        out = lv.solve(small(maxiters=40), threads=2)
    with pytest.warns(lv.NotConvergedWarning, match="did not converge") as caught:
        pol = lv.policy(small(maxiters=40), out)
    assert caught[0].message.identifier == "liquidityPolicy:NotConverged"
    with pytest.warns(lv.UnknownParameterWarning) as caught:
        lv.distribution(small(bmx=1), lv.solve(small(), threads=2))
    assert caught[0].message.identifier == "liquidityDistribution:UnknownParameter"
    assert caught[0].filename == __file__  # attributed to the caller's line
    np.testing.assert_allclose(pol.prob.sum(axis=0) + pol.defprob_now, 1, atol=1e-12)


def test_simulated_paths_equal_the_modules_to_the_bit(octave_analysis):
    solution, _, _, sim, _ = octave_analysis
    ours = lv.simulate(small(), solution, periods=40, paths=6, burn_in=10, seed=5,
                       initial_iy=1 + np.arange(6) % 5, initial_default=np.arange(6) % 2 == 1)
    for name in lv.Paths.__dataclass_fields__:
        theirs = sim[name]
        if theirs.dtype == bool:
            assert getattr(ours, name).dtype == bool and np.array_equal(getattr(ours, name), theirs), name
        else:
            assert same_bits(getattr(ours, name), theirs), name


# (options in Octave, the same in Python)
BAD_OPTIONS = [
    ("struct('periods', 0)", dict(periods=0)),
    ("struct('paths', 2.5)", dict(paths=2.5)),
    ("struct('seed', 'x')", dict(seed="x")),
    ("struct('seed', [])", dict(seed=[])),
    ("struct('burn_in', [1 2])", dict(burn_in=[1, 2])),
    ("struct('paths', 3, 'initial_ib', [1 2])", dict(paths=3, initial_ib=[1, 2])),
    ("struct('initial_iy', 6)", dict(initial_iy=6)),
    ("struct('initial_default', 2)", dict(initial_default=2)),
    ("struct('periods', 1e5, 'paths', 1e4)", dict(periods=1e5, paths=1e4)),
]


def test_bad_options_are_refused_with_the_modules_message(octave_analysis, tmp_path):
    calls = "".join(f"opts{{end + 1}} = {octave};\n" for octave, _ in BAD_OPTIONS)
    printed = run_octave(
        octave_small() + "out = runLiquidityVfi(p, 0, 0); opts = {};\n" + calls
        + """
        for k = 1:numel(opts)
          try
            simulateLiquidityModel(p, out, opts{k});
            error('test:fail', 'option set %d was taken', k);
          catch err
            fprintf('%s\\t%s\\n', err.identifier, strtrim(strrep(err.message, 'simulateLiquidityModel: ', '')));
          end
        end
        """,
        cwd=tmp_path,
    )
    expected = [line.split("\t") for line in printed.splitlines() if "\t" in line]
    solution = octave_analysis[0]
    assert len(expected) == len(BAD_OPTIONS), printed
    for (_, options), (identifier, message) in zip(BAD_OPTIONS, expected):
        with pytest.raises(lv.LiquidityVfiError) as raised:
            lv.simulate(small(), solution, **options)
        assert (raised.value.identifier, raised.value.message) == (identifier, message), options
    with pytest.warns(lv.UnknownParameterWarning, match="Unknown option period is ignored") as caught:
        lv.simulate(small(), solution, period=10, periods=2, paths=1)
    assert caught[0].message.identifier == "simulateLiquidityModel:UnknownOption"


def assert_moments_equal_to_the_bit(ours, theirs):
    for name in lv._core.moment_names():
        for a, b in ((getattr(ours, name), getattr(theirs, name)), (ours.se[name], getattr(theirs.se, name))):
            assert np.float64(a).tobytes() == np.float64(b).tobytes(), f"{name}: {a!r} != {b!r}"
    for name in lv._core.edge_mass_names():
        a, b = getattr(ours, name), getattr(theirs, name)
        assert np.float64(a).tobytes() == np.float64(b).tobytes(), f"{name}: {a!r} != {b!r}"
    assert (ours.source, ours.periods) == (theirs.source, theirs.periods)


def test_moments_and_their_table_equal_liquidityMoments_to_the_bit(octave_analysis):
    solution, _, _, _, mat = octave_analysis
    # small()'s debt grid binds and its five TFP points are coarse: the
    # module's warning, with its text.
    with pytest.warns(lv.EdgeMassWarning) as caught:
        exact = lv.moments(small(), solution)
    assert mat["edge_id"] == "liquidityMoments:EdgeMass" == caught[0].message.identifier
    assert "liquidityMoments: " + str(caught[0].message) == mat["edge_warning"]
    assert caught[0].filename == __file__
    assert_moments_equal_to_the_bit(exact, mat["exact"])
    assert exact.source == "stationary distribution" and exact.periods == math.inf
    assert all(se == 0 for se in exact.se.values())
    mc = lv.moments(small(), solution, lv.simulate(small(), solution, periods=200, paths=20, seed=9))
    assert_moments_equal_to_the_bit(mc, mat["mc"])
    assert mc.source == "paths" and mc.periods == 4000 and all(se > 0 for se in mc.se.values())

    for moments, data, table in ((exact, {"spread_mean_bp": 815, "corr_tb_output": -0.1}, mat["exact_table"]),
                                 (mc, None, mat["mc_table"])):
        printed = io.StringIO()
        lv.print_moments(moments, data, file=printed)
        assert printed.getvalue() == table


# (paths in Octave from sim, the same in Python from a dict d of its fields)
BAD_PATHS = [
    ("rmfield(sim, 'qL')", lambda d: {k: v for k, v in d.items() if k != "qL"}),
    ("setfield(sim, 'in_default', double(sim.in_default))", lambda d: {**d, "in_default": d["in_default"] * 1.0}),
    ("setfield(sim, 'output', single(sim.output))", lambda d: {**d, "output": d["output"].astype(np.float32)}),
    ("setfield(sim, 'debt', sim.debt(:, 1:2))", lambda d: {**d, "debt": d["debt"][:, :2]}),
    ("setfield(sim, 'qH', zeros(4, 3, 2))", lambda d: {**d, "qH": np.zeros((4, 3, 2))}),
    ("3", lambda d: 3),
]


def test_bad_paths_are_refused_with_the_modules_message(octave_analysis, tmp_path):
    calls = "".join(f"bad{{end + 1}} = {octave};\n" for octave, _ in BAD_PATHS)
    printed = run_octave(
        octave_small() + "out = runLiquidityVfi(p, 0, 0); sim = simulateLiquidityModel(p, out, struct('periods', 4, "
        "'paths', 3)); bad = {};\n" + calls
        + """
        for k = 1:numel(bad)
          try
            liquidityMoments(p, out, bad{k});
            error('test:fail', 'paths %d were taken', k);
          catch err
            fprintf('%s\\t%s\\n', err.identifier, strtrim(strrep(err.message, 'liquidityMoments: ', '')));
          end
        end
        """,
        cwd=tmp_path,
    )
    expected = [line.split("\t") for line in printed.splitlines() if "\t" in line]
    assert len(expected) == len(BAD_PATHS), printed
    solution = octave_analysis[0]
    paths = lv.simulate(small(), solution, periods=4, paths=3)
    fields = {name: getattr(paths, name) for name in lv.Paths.__dataclass_fields__}
    for (octave, change), (identifier, message) in zip(BAD_PATHS, expected):
        with pytest.raises(lv.LiquidityVfiError) as raised:
            lv.moments(small(), solution, change(fields))
        assert (raised.value.identifier, raised.value.message) == (identifier, message), octave


def test_moments_of_an_unconverged_solution_warn_and_a_chain_without_one_distribution_is_refused(capsys):
    with pytest.warns(lv.NotConvergedWarning):
        rough = lv.solve(small(maxiters=40), threads=2)
        paths = lv.simulate(small(maxiters=40), rough, periods=5, paths=2)
    with pytest.warns(lv.NotConvergedWarning) as caught:
        lv.moments(small(maxiters=40), rough, paths)
    assert caught[0].message.identifier == "liquidityMoments:NotConverged"
    assert caught[0].filename == __file__
    # Without re-entry every debt point of default is a closed class.
    p = small(reenterprob=0)
    solution = lv.solve(p, threads=2)
    assert solution.converged
    capsys.readouterr()
    with pytest.raises(lv.LiquidityVfiError) as raised:
        lv.moments(p, solution)
    assert raised.value.identifier == "liquidityMoments:NotUnique"
    assert "closed classes of states" in capsys.readouterr().out
