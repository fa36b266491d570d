"""python -m liquidity_vfi: solve a JSON parameter file, the baseline, and the exit codes for bad input."""

import json
import subprocess
import sys
import warnings

import pytest

import liquidity_vfi as lv
from liquidity_vfi import __main__ as cli
from conftest import assert_same_bits, small


def run(*args, cwd, stdin=None):
    return subprocess.run([sys.executable, "-m", "liquidity_vfi", *args], cwd=cwd, capture_output=True, text=True,
                          timeout=300, input=stdin)


@pytest.mark.filterwarnings("ignore::liquidity_vfi.NotConvergedWarning")
@pytest.mark.parametrize("out", ["solution.npz", "solution.mat"])
def test_an_unconverged_solve_is_written_and_exits_3(out, tmp_path):
    p = small(maxiters=40, recovery_bmax=float("inf"))  # Infinity in JSON
    (tmp_path / "params.json").write_text(json.dumps(p))
    result = run("solve", "params.json", "--out", out, "--threads", "2", cwd=tmp_path)
    assert result.returncode == 3, result.stderr
    assert "Running with CPU device 0 of 1." in result.stdout
    assert f"Solution written to {out} (41 iterations, not converged)." in result.stdout
    assert result.stderr.startswith("warning: runLiquidityVfi:NotConverged: Not converged after 41 iterations")
    assert len(result.stderr.splitlines()) == 1
    assert_same_bits(lv.load_solution(tmp_path / out), lv.solve(p, threads=2))


def test_a_converged_solve_from_standard_input_exits_0(tmp_path):
    p = small()
    result = run("solve", "-", "--out", "s.npz", "--threads", "2", cwd=tmp_path, stdin=json.dumps(p))
    assert result.returncode == 0, result.stderr
    assert result.stderr == "" and "converged)." in result.stdout
    loaded = lv.load_solution(tmp_path / "s.npz")
    assert loaded.converged and loaded.params["gridsize_b"] == 12.0


def test_unknown_keys_are_solved_with_a_warning_when_allowed(tmp_path):
    (tmp_path / "params.json").write_text(json.dumps(small(prob_liqshok=0.1, maxiters=0)))
    result = run("solve", "params.json", "--out", "s.npz", "--allow-unknown", cwd=tmp_path)
    assert result.returncode == 3
    assert ("warning: runLiquidityVfi:UnknownParameter: Unknown parameter prob_liqshok is ignored; did you mean "
            "prob_liqshock?") in result.stderr


def test_baseline_prints_the_calibration_as_json(tmp_path):
    result = run("baseline", cwd=tmp_path)
    assert result.returncode == 0
    assert json.loads(result.stdout) == lv.baseline_parameters()


# (parameter file content or None for no file, extra arguments, exit code, stderr fragment, stdout fragment).
# Nothing is solved for a code of 2: --out and the file are checked first.
BAD_INPUT = [
    (None, [], 2, "error: cannot read params.json: No such file or directory", ""),
    ("{not json", [], 2, "error: params.json is not JSON", ""),
    ("[" * 100000 + "]" * 100000, [], 2, "error: params.json is not JSON", ""),
    ("[1, 2]", [], 2, "error: params.json must hold a JSON object", ""),
    (json.dumps(small(prob_liqshok=0.1)), [], 2,
     "error: params.json: prob_liqshok is no parameter; did you mean prob_liqshock? (--allow-unknown", ""),
    (json.dumps(small()), ["--out", "s.txt"], 2, "error: --out s.txt: a solution file ends in .npz or .mat", ""),
    (json.dumps(small()), ["--out", "missing/s.npz"], 2, "error: cannot write missing/s.npz: No such file", ""),
    (json.dumps(small()), ["--out", "."], 2, "error: --out .: a solution file ends in .npz or .mat", ""),
    (json.dumps(small()), ["--threads", "0"], 2, "--threads 0: an integer from 1 to 1024", ""),
    (json.dumps(small()), ["--threads", "100000"], 2, "--threads 100000: an integer from 1 to 1024", ""),
    (json.dumps(small()), ["--threads", "9" * 400], 2, "an integer from 1 to 1024", ""),
    (json.dumps(small()), ["--device", "x"], 2, "argument --device: invalid float value: 'x'", ""),
    ('{"beta": 0.9}', [], 1, "runLiquidityVfi:ReadParms: Error reading parameters.",
     f"Unable to read parameter {lv._core.parameter_keys()[0]}"),
    (json.dumps(small()).replace('"beta": 0.954', '"beta": 1' + "0" * 400), [], 1,
     "runLiquidityVfi:ReadParms: Error reading parameters.", "Unable to read parameter beta"),
    (json.dumps(small(beta=1)), [], 1, "runLiquidityVfi:SolveModel: Error in SolveModel.", "beta<0 || beta>=1"),
    (json.dumps(small()), ["--device", "1"], 1, "runLiquidityVfi:SolveModel", "only 1 device(s) are available"),
]


@pytest.mark.parametrize("content, extra, code, stderr, stdout", BAD_INPUT)
def test_bad_input_gives_its_exit_code_and_one_line(content, extra, code, stderr, stdout, tmp_path):
    if content is not None:
        (tmp_path / "params.json").write_text(content)
    args = ["solve", "params.json", *extra]
    if "--out" not in extra:
        args += ["--out", "s.npz"]
    result = run(*args, cwd=tmp_path)
    assert result.returncode == code
    assert stderr in result.stderr and stdout in result.stdout
    assert len(result.stderr.splitlines()) == 1, result.stderr
    assert not (tmp_path / "s.npz").exists()
    if code == 2:
        assert "Running with" not in result.stdout


def test_a_solution_that_cannot_be_written_after_the_solve_exits_4(tmp_path, monkeypatch, capsys):
    (tmp_path / "params.json").write_text(json.dumps(small(maxiters=0)))

    def disk_full(solution, path):
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(cli, "save_solution", disk_full)
    code = cli.main(["solve", str(tmp_path / "params.json"), "--out", str(tmp_path / "s.npz")])
    assert code == 4
    assert capsys.readouterr().err.splitlines()[-1] == f"error: cannot write {tmp_path / 's.npz'}: No space left on device"


# The commands on a saved solution: (arguments after the command, exit code, stderr fragment).
ON_A_SOLUTION = [
    (["simulate", "params.json", "s.npz", "--out", "missing/paths.npz"], 2, "error: cannot write missing/paths.npz"),
    (["simulate", "params.json", "s.npz", "--out", "paths.txt"], 2, "--out paths.txt: a paths file ends in"),
    (["simulate", "params.json", "damaged.npz", "--out", "paths.npz"], 2, "error: cannot read the solution damaged"),
    (["simulate", "unknown.json", "s.npz", "--out", "paths.npz"], 2, "prob_liqshok is no parameter"),
    (["moments", "other.json", "s.npz"], 1, "liquidityMoments:NotSolution: Input[1] was solved with other parameters"),
]


@pytest.mark.parametrize("args, code, stderr", ON_A_SOLUTION, ids=lambda v: " ".join(v) if isinstance(v, list) else "")
def test_the_commands_on_a_saved_solution_check_their_input_first(args, code, stderr, tmp_path):
    p = small(maxiters=0)
    (tmp_path / "params.json").write_text(json.dumps(p))
    (tmp_path / "unknown.json").write_text(json.dumps({**p, "prob_liqshok": 0.1}))
    (tmp_path / "other.json").write_text(json.dumps({**p, "beta": 0.95}))
    (tmp_path / "damaged.npz").write_bytes(b"no zip")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lv.NotConvergedWarning)
        lv.save_solution(lv.solve(p, threads=2), tmp_path / "s.npz")
    result = run(*args, cwd=tmp_path)
    assert result.returncode == code, result.stderr
    assert stderr in result.stderr and len(result.stderr.splitlines()) == 1, result.stderr
    assert not (tmp_path / "paths.npz").exists()
