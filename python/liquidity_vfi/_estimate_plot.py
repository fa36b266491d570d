"""Identification at a glance: the elasticities of the targeted moments to
each parameter as a heat map, and the profiles of the objective."""

import numpy as np


def plot_identification(est, path=None):
    """The figure of :meth:`Estimate.plot_identification`."""
    import matplotlib

    if path is not None:
        matplotlib.use("Agg", force=False)
    import matplotlib.pyplot as plt

    profiles = list(est.profile.items())
    fig, axes = plt.subplots(1, 1 + len(profiles), figsize=(5.5 + 4.5 * len(profiles), 4.5), squeeze=False)
    ax = axes[0, 0]
    e = est.elasticities
    bound = np.nanmax(np.abs(e)) if np.isfinite(e).any() else 1.0
    image = ax.imshow(e, cmap="RdBu_r", vmin=-bound, vmax=bound, aspect="auto")
    ax.set_xticks(range(len(est.keys)), est.keys, rotation=30, ha="right")
    ax.set_yticks(range(len(est.moment_names)), est.moment_names)
    for i in range(e.shape[0]):
        for j in range(e.shape[1]):
            ax.text(j, i, f"{e[i, j]:.3g}", ha="center", va="center", fontsize=9)
    ax.set_title("d log moment / d log parameter")
    fig.colorbar(image, ax=ax, shrink=0.8)
    for ax, (key, frame) in zip(axes[0, 1:], profiles):
        ok = frame["converged"].to_numpy(bool)
        ax.plot(frame[key][ok], frame["objective"][ok], "o-", color="C0", label="objective")
        for x in frame[key][~ok]:
            ax.axvline(x, color="0.8", lw=3, zorder=0)
        ax.axvline(est.values[key], color="C3", ls="--", label="estimate")
        positive = frame["objective"][ok] > 0
        if positive.all() and positive.any():
            ax.set_yscale("log")
        ax.set_xlabel(key)
        ax.set_title(f"profile of the objective in {key}")
        ax.legend(fontsize=8)
    fig.suptitle(("converged: " if est.converged else "NOT converged: ") + f"objective {est.objective:.4g}")
    fig.tight_layout()
    if path is not None:
        fig.savefig(path, dpi=100)
    return fig
