"""Python against the Octave modules: the same solution to the bit, the same
refusals, the same baseline, and .mat files that cross in both directions."""

import warnings

import numpy as np
import pytest
import scipy.io

import liquidity_vfi as lv
from conftest import assert_same_bits, octave_small, run_octave, small


def test_python_and_octave_solve_to_the_same_bits_and_exchange_mat_files(tmp_path):
    ours = lv.solve(small(), threads=2)
    lv.save_solution(ours, tmp_path / "python.mat")
    # Octave solves the same calibration, loads Python's file with `load` and
    # compares it field by field, class, size and bits; then saves its own.
    run_octave(
        octave_small()
        + """
        [out, info] = runLiquidityVfi(p, 0, 0, struct());
        history = info.error_history;
        save('-v7', 'info.mat', 'history');
        py = load('python.mat');
        % Beside the module's fields, the parameters and the record of the solve.
        assert(isequal(fieldnames(rmfield(py, {'params', 'info'})), fieldnames(out)));
        assert(py.params.beta == p.beta && strcmp(py.info.stop_reason, info.stop_reason));
        for f = fieldnames(out)'
          a = py.(f{1}); b = out.(f{1});
          assert(isa(a, 'double') && isreal(a) && isequal(size(a), size(b)), f{1});
          assert(isequal(typecast(a, 'uint64'), typecast(b, 'uint64')), '%s differs', f{1});
        end
        save('-v7', 'octave.mat', '-struct', 'out');
        """,
        cwd=tmp_path,
    )
    assert ours.converged  # so every pass of the solve is compared
    assert_same_bits(lv.load_solution(tmp_path / "octave.mat"), ours)
    history = scipy.io.loadmat(tmp_path / "info.mat")["history"]
    assert ours.info.error_history.tobytes() == np.ascontiguousarray(history).tobytes()


# The plain solve stops at maxiters; the portfolio's first schedule reaches a fixed point, or (1,001
# passes) no schedule does and going on from one of them does, or (301 passes) nothing does, the
# anchor's solve included.
@pytest.mark.parametrize("changes, converged", [(dict(beta=0.955, maxiters=1800), True), (dict(maxiters=1000), True),
                                                (dict(beta=0.955, maxiters=300), False)],
                         ids=["through the damping portfolio", "going on", "to the anchor"])
def test_a_robust_solve_gives_the_same_bits_and_route_in_octave(tmp_path, changes, converged):
    p = small(**changes)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lv.NotConvergedWarning)
        ours = lv.solve(p, threads=2, strategy="robust")
    assert ours.converged == converged and not ours.info.plain_converged
    assert (ours.info.route[-1]["purpose"] == "anchor") != converged
    printed = run_octave(
        octave_small("".join(f"p.{k} = {v!r}; " for k, v in changes.items()))
        + """
        [out, info] = runLiquidityVfi(p, 0, 0, struct('Strategy', 'robust'));
        save('-v7', 'octave.mat', '-struct', 'out');
        for k = 1:numel(info.route)
          fprintf('%s %d %d\\n', info.route(k).purpose, info.route(k).iterations, info.route(k).converged);
        end
        """,
        cwd=tmp_path,
    )
    assert_same_bits(lv.load_solution(tmp_path / "octave.mat"), ours)
    route = [f"{s['purpose']} {s['iterations']} {int(s['converged'])}" for s in ours.info.route]
    assert printed.split("\n")[-len(route) - 1:-1] == route


def test_baseline_parameters_agree_with_the_m_file(tmp_path):
    printed = run_octave(
        "p = baseline_parameters(); for f = fieldnames(p)', fprintf('%s %s\\n', f{1}, sprintf('%.17g ', p.(f{1}))); end",
        cwd=tmp_path,
    )
    octave = {}
    for line in printed.splitlines():
        key, *values = line.split()
        octave[key] = [float(v) for v in values]
    ours = lv.baseline_parameters()
    assert list(ours) == list(octave)
    assert {k: list(np.atleast_1d(v)) for k, v in ours.items()} == octave
    assert sorted(ours) == sorted(lv._core.parameter_keys())


# (case, the call in Octave, the same call in Python): the same malformed input
# of each module. Both see p = small() and out, its solution.
REFUSALS = [
    ("not a structure", "runLiquidityVfi(1, 0, 0)", lambda p, out: lv.solve(1)),
    ("device not a number", "runLiquidityVfi(p, 'x', 0)", lambda p, out: lv.solve(p, "x")),
    ("display not a number", "runLiquidityVfi(p, 0, 'x')", lambda p, out: lv.solve(p, 0, "x")),
    ("complex device", "runLiquidityVfi(p, 1i, 0)", lambda p, out: lv.solve(p, 1j)),
    ("device of two elements", "runLiquidityVfi(p, [0 0], 0)", lambda p, out: lv.solve(p, [0, 0])),
    ("display of no element", "runLiquidityVfi(p, 0, [])", lambda p, out: lv.solve(p, 0, [])),
    ("absent device", "runLiquidityVfi(p, 1, 0)", lambda p, out: lv.solve(p, 1)),
    ("missing key", "runLiquidityVfi(rmfield(p, 'beta'), 0, 0)",
     lambda p, out: lv.solve({k: v for k, v in p.items() if k != "beta"})),
    ("vector for a scalar", "runLiquidityVfi(setfield(p, 'beta', [0.9 0.9]), 0, 0)",
     lambda p, out: lv.solve({**p, "beta": [0.9, 0.9]})),
    ("text value", "runLiquidityVfi(setfield(p, 'beta', 'x'), 0, 0)", lambda p, out: lv.solve({**p, "beta": "x"})),
    ("complex value", "runLiquidityVfi(setfield(p, 'beta', 0.9 + 1i), 0, 0)",
     lambda p, out: lv.solve({**p, "beta": 0.9 + 1j})),
    ("empty value", "runLiquidityVfi(setfield(p, 'beta', []), 0, 0)", lambda p, out: lv.solve({**p, "beta": []})),
    ("implausible value", "runLiquidityVfi(setfield(p, 'beta', 1), 0, 0)", lambda p, out: lv.solve({**p, "beta": 1})),
    ("not a number", "runLiquidityVfi(setfield(p, 'r', NaN), 0, 0)", lambda p, out: lv.solve({**p, "r": float("nan")})),
    ("grid beyond the solver's", "runLiquidityVfi(setfield(p, 'gridsize_tfp', 300), 0, 0)",
     lambda p, out: lv.solve({**p, "gridsize_tfp": 300})),
    ("per-regime array too short", "runLiquidityVfi(setfield(p, 'UpdateWeightOldQ', 0.9), 0, 0)",
     lambda p, out: lv.solve({**p, "UpdateWeightOldQ": 0.9})),
    ("grids: not a structure", "inspectLiquidityGrids(1)", lambda p, out: lv.inspect_grids(1)),
    ("policy: parameters not a structure", "liquidityPolicy(1, struct())", lambda p, out: lv.policy(1, {})),
    ("policy: result not a structure", "liquidityPolicy(p, 1)", lambda p, out: lv.policy(p, 1)),
    ("policy: missing key", "liquidityPolicy(rmfield(p, 'beta'), out)",
     lambda p, out: lv.policy({k: v for k, v in p.items() if k != "beta"}, out)),
    # The structure alone, as Octave has it: a Solution also carries its
    # parameters, which Python compares first.
    ("policy: result of other grids", "liquidityPolicy(setfield(p, 'gridsize_b', 13), out)",
     lambda p, out: lv.policy({**p, "gridsize_b": 13}, out.fields())),
    ("distribution: parameters not a structure", "liquidityDistribution(1, struct())",
     lambda p, out: lv.distribution(1, {})),
    ("distribution: result without a field", "liquidityDistribution(p, rmfield(out, 'CVD'))",
     lambda p, out: lv.distribution(p, {k: v for k, v in out.fields().items() if k != "CVD"})),
    ("moments: parameters not a structure", "liquidityMoments(1, struct())", lambda p, out: lv.moments(1, {})),
    ("moments: paths not a structure", "liquidityMoments(p, out, 1)", lambda p, out: lv.moments(p, out, 1)),
    ("moments: paths without a field", "liquidityMoments(p, out, struct('in_default', true))",
     lambda p, out: lv.moments(p, out, {"in_default": np.array([[True]])})),
    ("simulate: parameters not a structure", "simulateLiquidityModel(1, struct())",
     lambda p, out: lv.simulate(1, {})),
    ("simulate: option out of its range", "simulateLiquidityModel(p, out, struct('periods', 0))",
     lambda p, out: lv.simulate(p, out, periods=0)),
    ("simulate: option not a number", "simulateLiquidityModel(p, out, struct('seed', 'x'))",
     lambda p, out: lv.simulate(p, out, seed="x")),
    ("simulate: start beyond the grid", "simulateLiquidityModel(p, out, struct('initial_iy', 6))",
     lambda p, out: lv.simulate(p, out, initial_iy=6)),
    ("moments: unknown detrending",
     "liquidityMoments(p, out, simulateLiquidityModel(p, out, struct('periods', 4, 'paths', 2)), struct('detrend', 'bk'))",
     lambda p, out: lv.moments(p, out, lv.simulate(p, out, periods=4, paths=2), detrend="bk")),
    ("moments: sample length as text",
     "liquidityMoments(p, out, simulateLiquidityModel(p, out, struct('periods', 4, 'paths', 2)), struct('sample_length', 'x'))",
     lambda p, out: lv.moments(p, out, lv.simulate(p, out, periods=4, paths=2), sample_length="x")),
    ("event study: window out of range",
     "liquidityEventStudy(p, out, simulateLiquidityModel(p, out, struct('periods', 4, 'paths', 2)), 1001)",
     lambda p, out: lv.event_study(p, out, lv.simulate(p, out, periods=4, paths=2), 1001)),
    ("event study: window not a number",
     "liquidityEventStudy(p, out, simulateLiquidityModel(p, out, struct('periods', 4, 'paths', 2)), 'x')",
     lambda p, out: lv.event_study(p, out, lv.simulate(p, out, periods=4, paths=2), "x")),
    ("event study: paths not a structure", "liquidityEventStudy(p, out, 1, 2)",
     lambda p, out: lv.event_study(p, out, 1, 2)),
    ("event study: paths without a field", "liquidityEventStudy(p, out, struct('in_default', true), 2)",
     lambda p, out: lv.event_study(p, out, {"in_default": np.array([[True]])}, 2)),
    ("decomposition: parameters not a structure", "liquiditySpreadDecomposition(1, struct())",
     lambda p, out: lv.spread_decomposition(1, {})),
    ("decomposition: result of other grids", "liquiditySpreadDecomposition(setfield(p, 'gridsize_b', 13), out)",
     lambda p, out: lv.spread_decomposition({**p, "gridsize_b": 13}, out.fields())),
]


def _without_module_prefix(message, identifier):
    # Octave puts "<module>: " before the text a MEX module raises.
    return message.strip().removeprefix(identifier.split(":")[0] + ": ")


@pytest.fixture(scope="module")
def solved():
    return lv.solve(small(), threads=2)


@pytest.fixture(scope="module")
def octave_refusals(tmp_path_factory):
    """identifier, message and console of each refusal in Octave, from one octave-cli run."""
    calls = "".join(f"calls{{end + 1}} = '{call.replace(chr(39), chr(39) * 2)}';\n" for _, call, _ in REFUSALS)
    printed = run_octave(
        octave_small()
        + "evalc('out = runLiquidityVfi(p, 0, 0);');\n"
        + "calls = {};\n" + calls
        + """
        for k = 1:numel(calls)
          err = [];
          console = evalc('try, out = eval(calls{k}); catch err, end');
          assert(~isempty(err), calls{k});
          fprintf('%s\\t%s\\t%s\\n', err.identifier, strrep(err.message, "\\n", '\\n'), strrep(console, "\\n", '\\n'));
        end
        """,
        cwd=tmp_path_factory.mktemp("octave"),
    )
    lines = printed.splitlines()
    assert len(lines) == len(REFUSALS), printed
    return {case: line.split("\t") for (case, _, _), line in zip(REFUSALS, lines)}


@pytest.mark.parametrize("case, call", [(case, call) for case, _, call in REFUSALS], ids=[c for c, _, _ in REFUSALS])
def test_refusals_carry_the_modules_identifier_message_and_console(case, call, octave_refusals, solved, capsys):
    identifier, message, console = octave_refusals[case]
    capsys.readouterr()
    with pytest.raises(lv.LiquidityVfiError) as raised:
        call(small(), solved)
    assert raised.value.identifier == identifier
    assert raised.value.message == _without_module_prefix(message.replace("\\n", "\n"), identifier)
    assert capsys.readouterr().out == console.replace("\\n", "\n")
