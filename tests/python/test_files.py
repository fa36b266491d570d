"""Solutions saved as .npz and .mat and read back; damaged files and failed saves."""

import dataclasses
import os
import random
import warnings

import numpy as np
import pytest
import scipy.io

import liquidity_vfi as lv
from conftest import assert_same_bits, small


# A plain solve's route holds one solve, a robust one's several (MATLAB reads
# one record back as a structure, several as a structure array).
@pytest.fixture(scope="module", params=["plain", "robust"])
def solution(request):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lv.NotConvergedWarning)
        return lv.solve(small(maxiters=40), threads=2, strategy=request.param)


def same_info(a, b):
    x, y = dataclasses.asdict(a), dataclasses.asdict(b)
    assert x.pop("error_history").tobytes() == y.pop("error_history").tobytes()
    assert x == y


@pytest.mark.parametrize("suffix", [".npz", ".mat", ".MAT"])
def test_a_saved_solution_loads_back_to_the_bit_with_its_parameters_and_record(solution, suffix, tmp_path):
    path = tmp_path / f"solution{suffix}"
    lv.save_solution(solution, path)
    loaded = lv.load_solution(path)
    assert_same_bits(loaded, solution)
    assert loaded.params == solution.params and loaded.params["gridsize_b"] == 12.0
    same_info(loaded.info, solution.info)
    assert loaded.converged is False
    umask = os.umask(0)
    os.umask(umask)
    assert os.stat(path).st_mode & 0o777 == 0o666 & ~umask
    assert os.listdir(tmp_path) == [path.name]


def test_the_mat_file_holds_the_modules_double_columns_and_the_solve_beside_them(solution, tmp_path):
    lv.save_solution(solution, tmp_path / "s.mat")
    data = scipy.io.loadmat(tmp_path / "s.mat")
    assert [k for k in data if not k.startswith("__")] == [*solution.fields(), "params", "info"]
    assert data["iter"].dtype == np.float64 and data["iter"].shape == (1, 1)
    assert data["qH_ND"].shape == (solution.qH_ND.size, 1)
    # A structure the modules' help calls: out.params holds the keys of p.
    assert data["params"]["UpdateWeightOldQ"][0, 0].ravel().tolist() == [0.9, 0.8]


def test_a_file_of_the_modules_fields_alone_loads_without_parameters(solution, tmp_path):
    np.savez(tmp_path / "fields.npz", **solution.fields())
    loaded = lv.load_solution(tmp_path / "fields.npz")
    assert_same_bits(loaded, solution)
    assert loaded.params is None and loaded.info is None and loaded.converged is None


def _changed(solution, **fields):
    values = solution.fields()
    values.update(fields)
    return values


# (case, the fields written, what the message says)
BAD_FIELDS = [
    ("missing", lambda s: {k: v for k, v in s.fields().items() if k != "defthresh"}, "lacks defthresh"),
    ("complex", lambda s: _changed(s, qH_ND=s.qH_ND + 1j), "field qH_ND is complex"),
    ("text", lambda s: _changed(s, grid_mpr=np.array(["a", "b"])), "field grid_mpr holds <U1 values"),
    ("a matrix", lambda s: _changed(s, CVD=s.CVD.reshape(12, 10)), "field CVD is a 12x10 array"),
    ("short", lambda s: _changed(s, CVND=s.CVND[:-1]), "field CVND has 119 elements; the grids of the file give 120"),
    ("states off the grids", lambda s: _changed(s, **{k: s.fields()[k][:7] for k in lv._solver.STATE_FIELDS}),
     "7 states do not fit 5 TFP and 2 mpr points"),
    ("NaN", lambda s: _changed(s, CVND=np.where(np.arange(120) == 7, np.nan, s.CVND)), "field CVND holds NaN"),
    ("infinite grid", lambda s: _changed(s, grid_y_d=np.full(5, np.inf)), "field grid_y_d holds NaN or an infinity"),
    ("choice off the grid", lambda s: _changed(s, idx_bchoice=s.idx_bchoice + 0.5), "no debt index"),
    ("two iteration counts", lambda s: _changed(s, iter=np.array([1.0, 2.0])), "field iter has 2 elements"),
    ("negative change", lambda s: _changed(s, err_CVD=-1.0), "field err_CVD is -1"),
]


@pytest.mark.parametrize("case, fields, why", BAD_FIELDS, ids=[c for c, _, _ in BAD_FIELDS])
@pytest.mark.parametrize("suffix", [".npz", ".mat"])
def test_files_that_hold_no_usable_solution_are_refused_naming_the_field(solution, case, fields, why, suffix,
                                                                          tmp_path):
    path = tmp_path / f"bad{suffix}"
    values = fields(solution)
    if suffix == ".npz":
        np.savez(path, **values)
    else:
        scipy.io.savemat(path, values)
    with pytest.raises(lv.SolutionFileError, match=why.replace("(", r"\(")) as raised:
        lv.load_solution(path)
    assert str(raised.value).startswith(str(path))


def test_files_that_cannot_be_read_raise_the_one_error(tmp_path):
    (tmp_path / "text.npz").write_text("not a zip")
    (tmp_path / "text.mat").write_text("not a MAT file")
    for path, why in ((tmp_path / "missing.npz", "cannot read it: No such file"),
                      (tmp_path / "text.npz", "cannot read it as a .npz file"),
                      (tmp_path / "text.mat", "cannot read it as a .mat file"),
                      (tmp_path / "s.json", r"ends in \.npz or \.mat")):
        with pytest.raises(lv.SolutionFileError, match=why):
            lv.load_solution(path)


@pytest.mark.parametrize("suffix", [".npz", ".mat"])
def test_a_damaged_file_is_refused_or_loads_to_the_same_bits(solution, suffix, tmp_path):
    good = tmp_path / f"good{suffix}"
    lv.save_solution(solution, good)
    data = good.read_bytes()
    rng = random.Random(21)
    refused = 0
    for k in range(60):
        damaged = bytearray(data)
        for _ in range(rng.randint(1, 4)):
            at = rng.randrange(len(damaged))
            damaged[at] ^= 1 << rng.randrange(8)
        path = tmp_path / f"damaged_{k}{suffix}"
        path.write_bytes(bytes(damaged))
        try:
            loaded = lv.load_solution(path)
        except lv.SolutionFileError:
            refused += 1
            continue
        assert_same_bits(loaded, solution)
        assert loaded.params == solution.params
    assert refused > 30  # the header's text is the only part a flip may leave unread


def test_solutions_that_would_make_no_loadable_file_are_not_written(solution, tmp_path):
    path = tmp_path / "s.npz"
    lv.save_solution(solution, path)
    before = path.read_bytes()
    for broken in (dataclasses.replace(solution, defthresh=None),
                   dataclasses.replace(solution, qH_ND=np.full_like(solution.qH_ND, np.nan))):
        with pytest.raises(lv.SolutionFileError, match="not written"):
            lv.save_solution(broken, path)
    with pytest.raises(lv.SolutionFileError, match=r"ends in \.npz or \.mat"):
        lv.save_solution(solution, tmp_path / "s.json")
    assert path.read_bytes() == before and os.listdir(tmp_path) == ["s.npz"]


@pytest.mark.parametrize("suffix, writer", [(".npz", "numpy.savez"), (".mat", "scipy.io.savemat")])
def test_a_save_that_fails_midway_keeps_the_earlier_file(solution, suffix, writer, tmp_path, monkeypatch):
    path = tmp_path / f"s{suffix}"
    lv.save_solution(solution, path)
    before = path.read_bytes()

    def disk_full(f, *args, **kwargs):
        f.write(b"half a file")
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(writer, disk_full)
    with pytest.raises(OSError, match="No space left"):
        lv.save_solution(solution, path)
    assert path.read_bytes() == before and os.listdir(tmp_path) == [path.name]
