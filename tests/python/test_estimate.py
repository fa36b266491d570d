"""Moment matching from Python: the true parameters recovered from their own
exact moments, the same estimate as Octave's and on Dask as in this process,
failures kept as data, Ctrl-C that keeps the trail, and the module's
refusals."""

import subprocess
import sys
import warnings

import numpy as np
import pytest
import scipy.io

import liquidity_vfi as lv
from conftest import octave_small, run_octave, small

BOUNDS = {"reenterprob": (0.035, 0.045), "holding_cost": (0.001, 0.004)}
TRUTH = {"reenterprob": 0.04, "holding_cost": 0.003}
COV = np.diag([0.25, 1e-6, 400.0])


def targets():
    truth = small(**TRUTH)
    m = lv.moments(truth, lv.solve(truth, threads=2))
    return {"default_spell_years": m.default_spell_years, "liquidity_discount": m.liquidity_discount,
            "spread_mean_bp": m.spread_mean_bp}


@pytest.fixture(scope="module")
def serial(tmp_path_factory):
    t = targets()
    est = lv.estimate(small(), BOUNDS, t, data_cov=COV, n_obs=120, threads=2,
                      folder=tmp_path_factory.mktemp("serial"))
    return t, est


def same_bits(a, b):
    return np.asarray(a, float).tobytes() == np.asarray(b, float).tobytes()


def test_recovers_the_truth_and_gives_octaves_estimate_to_the_bit(serial, tmp_path):
    t, est = serial
    assert est.converged, est.message
    for key, value in TRUTH.items():
        assert est.values[key] == pytest.approx(value, rel=1e-6)
        assert est.params[key] == est.values[key] and est.p is est.params
    assert est.objective < 1e-12 and est.targets == t
    assert est.jacobian.shape == (3, 2) and set(est.se) == set(TRUTH) and est.covariance.shape == (2, 2)
    assert list(est.trail.columns[:4]) == ["purpose", "start", "reenterprob", "holding_cost"]
    assert (est.trail.purpose == "search").sum() == est.evaluations
    assert "model - target" in str(est)
    # Octave estimates from the same start with the same rules: every
    # number the same, since both run the same core on the same solver.
    cov = "; ".join(" ".join(repr(float(x)) for x in row) for row in COV)
    names = ", ".join(f"'{k}', {float(v)!r}" for k, v in t.items())
    run_octave(
        octave_small()
        + f"""
        t = struct({names});
        est = estimateLiquidityModel(p, {{'reenterprob', 'holding_cost'}}, [0.035 0.045; 0.001 0.004], t, ...
                                     struct('Display', 0, 'DataCov', [{cov}], 'Observations', 120));
        values = [est.values.reenterprob, est.values.holding_cost];
        objective = est.objective; jacobian = est.jacobian; covariance = est.covariance;
        trail = est.trail.objective; mass = est.trail.mass_tfp_high;
        save('-v7', 'octave.mat', 'values', 'objective', 'jacobian', 'covariance', 'trail', 'mass');
        """,
        cwd=tmp_path,
    )
    octave = scipy.io.loadmat(tmp_path / "octave.mat")
    assert same_bits(octave["values"].ravel(), list(est.values.values()))
    assert same_bits(octave["objective"].ravel(), [est.objective])
    assert same_bits(octave["jacobian"], est.jacobian) and same_bits(octave["trail"].ravel(), est.trail.objective)
    np.testing.assert_allclose(octave["covariance"], est.covariance, rtol=1e-12)
    # Each evaluation keeps the stationary mass at the grids' edges, as the
    # moments of its solve give it.
    assert same_bits(octave["mass"].ravel(), est.trail.mass_tfp_high)
    last = est.trail[est.trail.converged].iloc[-1]
    p = dict(small(), reenterprob=last.reenterprob, holding_cost=last.holding_cost)
    names = ("mass_debt_top", "mass_tfp_low", "mass_tfp_high")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lv.EdgeMassWarning)
        m = lv.moments(p, lv.solve(p, threads=2), threads=2)
    assert [last[k] for k in names] == [getattr(m, k) for k in names]


def test_on_dask_every_search_and_point_is_a_task_with_the_same_result(serial, tmp_path):
    from distributed import Client, LocalCluster

    t, est = serial
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, \
            Client(cluster) as client:
        two = lv.estimate(small(), BOUNDS, t, data_cov=COV, n_obs=120, client=client, starts=2, seed=3,
                          folder=tmp_path)
    # The first search starts where the serial one did and repeats it.
    first = two.trail[two.trail.start == 1]
    assert same_bits(first.objective, est.trail[est.trail.start == 1].objective)
    assert two.start_objectives[0] == est.objective and two.objective == min(two.start_objectives)
    if two.objective == est.objective:
        assert same_bits(two.jacobian, est.jacobian)
    # Each worker wrote its own trail file.
    names = sorted(p.name for p in tmp_path.glob("trail_*.csv"))
    assert names[:2] == ["trail_jacobian_1.csv", "trail_jacobian_2.csv"] and "trail_search_2.csv" in names


def test_evaluations_without_moments_are_kept_and_penalised():
    est = lv.estimate(small(maxiters=50), BOUNDS, targets(), max_evaluations=6, threads=2)
    assert not est.converged and est.message == "not converged: no evaluation gave moments"
    assert not est.trail.converged.any() and est.trail.defaults_per_year.isna().all()
    assert (est.trail.objective[est.trail.purpose == "search"] == 1.0).all()
    assert est.trail.failure.str.startswith("not converged after 51 iterations").all()
    # Each evaluation is a robust solve: the route shows the fallbacks.
    assert est.trail.route.str.contains("2) damping with UpdateWeightOldV", regex=False).all()
    assert np.isnan(est.jacobian).all() and est.se is None


CTRL_C = """
import os, signal, sys, threading
import liquidity_vfi as lv
sys.path.insert(0, {tests!r})
from test_estimate import BOUNDS, targets
from conftest import small
t = targets()
# The third progress line arms a Ctrl-C to this process.
class Lines:
    seen = 0
    def write(self, text):
        if text.startswith("search 1, evaluation 3:"):
            signal.signal(signal.SIGINT, signal.default_int_handler)
            threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT)).start()
        return len(text)
    def flush(self):
        pass
sys.stdout, stdout = Lines(), sys.stdout
try:
    lv.estimate(small(), BOUNDS, t, folder={folder!r}, display=True, threads=1)
except lv.EstimationInterrupted as e:
    sys.stdout = stdout
    print(e.identifier, isinstance(e, KeyboardInterrupt), {folder!r} in e.message, len(e.trail) >= 3)
est = lv.estimate(small(), BOUNDS, t, folder={folder!r}, threads=1)
print("resumed", repr(est.objective))
"""


def test_ctrl_c_keeps_the_trail_and_the_folder_resumes(serial, tmp_path):
    import pathlib

    tests = str(pathlib.Path(__file__).parent)
    script = CTRL_C.format(tests=tests, folder=str(tmp_path))
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert "estimateLiquidityModel:Interrupted True True True" in lines, result.stdout
    assert lines[-1] == f"resumed {serial[1].objective!r}"


# (case, the call in Octave, the same call in Python). Octave sees p and t.
REFUSALS = [
    ("start outside the bounds", "estimateLiquidityModel(p, {'beta'}, [0.96 0.99], t)",
     lambda p, t: lv.estimate(p, {"beta": (0.96, 0.99)}, t)),
    ("unknown key", "estimateLiquidityModel(p, {'bta'}, [0.9 0.99], t)",
     lambda p, t: lv.estimate(p, {"bta": (0.9, 0.99)}, t)),
    ("grid size", "estimateLiquidityModel(p, {'gridsize_b'}, [10 20], t)",
     lambda p, t: lv.estimate(p, {"gridsize_b": (10, 20)}, t)),
    ("reversed bounds", "estimateLiquidityModel(p, {'beta'}, [0.99 0.9], t)",
     lambda p, t: lv.estimate(p, {"beta": (0.99, 0.9)}, t)),
    ("unknown moment", "estimateLiquidityModel(p, {'beta'}, [0.9 0.99], struct('spread_mean', 700))",
     lambda p, t: lv.estimate(p, {"beta": (0.9, 0.99)}, {"spread_mean": 700})),
    ("NaN target", "estimateLiquidityModel(p, {'beta'}, [0.9 0.99], struct('spread_mean_bp', NaN))",
     lambda p, t: lv.estimate(p, {"beta": (0.9, 0.99)}, {"spread_mean_bp": float("nan")})),
    ("too few targets", "estimateLiquidityModel(p, {'beta', 'r'}, [0.9 0.99; 0 0.02], struct('spread_mean_bp', 7))",
     lambda p, t: lv.estimate(p, {"beta": (0.9, 0.99), "r": (0, 0.02)}, {"spread_mean_bp": 7})),
    ("zero target", "estimateLiquidityModel(p, {'beta'}, [0.9 0.99], struct('corr_tb_output', 0))",
     lambda p, t: lv.estimate(p, {"beta": (0.9, 0.99)}, {"corr_tb_output": 0})),
    ("covariance alone", "estimateLiquidityModel(p, {'beta'}, [0.9 0.99], t, struct('DataCov', 1))",
     lambda p, t: lv.estimate(p, {"beta": (0.9, 0.99)}, t, data_cov=[[1]])),
    ("unknown optimizer", "estimateLiquidityModel(p, {'beta'}, [0.9 0.99], t, struct('Optimizer', 'lbfgs'))",
     lambda p, t: lv.estimate(p, {"beta": (0.9, 0.99)}, t, optimizer="lbfgs")),
    ("missing key", "estimateLiquidityModel(rmfield(p, 'r'), {'beta'}, [0.9 0.99], t)",
     lambda p, t: lv.estimate({k: v for k, v in p.items() if k != "r"}, {"beta": (0.9, 0.99)}, t)),
]


def test_refusals_have_the_modules_identifiers(tmp_path):
    p, t = small(), {"spread_mean_bp": 700.0}
    calls = "\n".join(f"try, {call}; disp('none'), catch e, disp(e.identifier), end" for _, call, _ in REFUSALS)
    octave = run_octave(octave_small() + "t = struct('spread_mean_bp', 700);\n" + calls, cwd=tmp_path)
    expected = [line for line in octave.splitlines() if line.startswith("estimateLiquidityModel:")]
    assert len(expected) == len(REFUSALS), octave
    for (case, _, call), identifier in zip(REFUSALS, expected):
        with pytest.raises(lv.LiquidityVfiError) as raised:
            call(p, t)
        assert raised.value.identifier == identifier, case


OCTAVE_CTRL_C = """
more off; page_output_immediately(true);
{setup}
t = struct({targets});
opts = struct('Display', 1, 'Folder', '{folder}');
b = [0.035 0.045; 0.001 0.004];
try
  estimateLiquidityModel(p, {{'reenterprob', 'holding_cost'}}, b, t, opts);
catch err
  printf('CAUGHT %s\\nMESSAGE %s\\n', err.identifier, strtrim(err.message));
end
opts.Display = 0;
est = estimateLiquidityModel(p, {{'reenterprob', 'holding_cost'}}, b, t, opts);
printf('RESUMED %.17g\\n', est.objective);
"""


def test_ctrl_c_in_octave_keeps_the_trail_and_the_folder_resumes(serial, tmp_path):
    import shutil
    import signal
    import time

    from conftest import BUILD, ROOT

    t, est = serial
    targets = ", ".join(f"'{k}', {float(v)!r}" for k, v in t.items())
    script = OCTAVE_CTRL_C.format(setup=octave_small(), targets=targets, folder=tmp_path)
    octave = subprocess.Popen(
        [shutil.which("octave-cli"), "--no-gui", "--norc", "--quiet", "--no-window-system", "--eval",
         f"addpath('{BUILD / 'cpu'}', '{ROOT / 'toolbox'}'); {script}"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    try:
        deadline = time.monotonic() + 120
        for line in octave.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith("search 1, evaluation 3:"):
                octave.send_signal(signal.SIGINT)  # Octave's own handler turns it into the pending request
                break
            assert time.monotonic() < deadline, "\n".join(lines)
        lines += octave.communicate(timeout=120)[0].splitlines()
    finally:
        octave.kill()
    assert "CAUGHT estimateLiquidityModel:Interrupted" in lines, "\n".join(lines)
    message = next(line for line in lines if line.startswith("MESSAGE"))
    assert str(tmp_path) in message and "evaluations done are kept" in message
    # Resumed from the trail, the estimate is the uninterrupted one.
    resumed = [line for line in lines if line.startswith("RESUMED ")]
    assert resumed and float(resumed[0].split()[1]) == est.objective, "\n".join(lines)
