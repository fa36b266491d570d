"""python -m liquidity_vfi: solve a JSON parameter file, the baseline, and the exit codes for bad input."""

import json
import subprocess
import sys

import pytest

import liquidity_vfi as lv
from conftest import assert_same_bits, small


def run(*args, cwd):
    return subprocess.run([sys.executable, "-m", "liquidity_vfi", *args], cwd=cwd, capture_output=True, text=True,
                          timeout=300)


@pytest.mark.filterwarnings("ignore::liquidity_vfi.NotConvergedWarning")
@pytest.mark.parametrize("out", ["solution.npz", "solution.mat"])
def test_solve_writes_the_solution_of_the_parameter_file(out, tmp_path):
    p = small(maxiters=40, recovery_bmax=float("inf"))  # Infinity in JSON
    (tmp_path / "params.json").write_text(json.dumps(p))
    result = run("solve", "params.json", "--out", out, "--threads", "2", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert "Running with CPU device 0 of 1." in result.stdout
    assert f"Solution written to {out} (41 iterations, not converged)." in result.stdout
    assert "NotConvergedWarning: Not converged after 41 iterations" in result.stderr
    assert_same_bits(lv.load_solution(tmp_path / out), lv.solve(p, threads=2))


def test_baseline_prints_the_calibration_as_json(tmp_path):
    result = run("baseline", cwd=tmp_path)
    assert result.returncode == 0
    assert json.loads(result.stdout) == lv.baseline_parameters()


# (parameter file content or None for no file, extra arguments, exit code, stderr fragment, stdout fragment)
BAD_INPUT = [
    (None, [], 2, "error: cannot read params.json: No such file or directory", ""),
    ("{not json", [], 2, "error: params.json is not JSON", ""),
    ("[1, 2]", [], 2, "error: params.json must hold a JSON object", ""),
    (json.dumps(small()), ["--out", "s.txt"], 2, "a solution file ends in .npz or .mat", ""),
    (json.dumps(small()), ["--threads", "0"], 2, "0 is not a positive integer", ""),
    (json.dumps(small()), ["--out", "missing/s.npz"], 2, "error: cannot write missing/s.npz", ""),
    ('{"beta": 0.9}', [], 1, "runLiquidityVfi:ReadParms: Error reading parameters.",
     f"Unable to read parameter {lv._core.parameter_keys()[0]}\n"),
    (json.dumps(small(beta=1)), [], 1, "runLiquidityVfi:SolveModel: Error in SolveModel.", "beta<0 || beta>=1"),
    (json.dumps(small()), ["--device", "1"], 1, "runLiquidityVfi:SolveModel", "only 1 device(s) are available"),
]


@pytest.mark.parametrize("content, extra, code, stderr, stdout", BAD_INPUT)
def test_bad_input_gives_its_exit_code_and_message(content, extra, code, stderr, stdout, tmp_path):
    if content is not None:
        (tmp_path / "params.json").write_text(content)
    args = ["solve", "params.json", *extra]
    if "--out" not in extra:
        args += ["--out", "s.npz"]
    result = run(*args, cwd=tmp_path)
    assert result.returncode == code
    assert stderr in result.stderr and stdout in result.stdout
    assert not (tmp_path / "s.npz").exists()
