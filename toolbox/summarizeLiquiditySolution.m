function s = summarizeLiquiditySolution(out, p, info)
%SUMMARIZELIQUIDITYSOLUTION Print and return the economic summary of a solve.
%   S = SUMMARIZELIQUIDITYSOLUTION(OUT, P) prints a summary of the result OUT
%   of runLiquidityVfi solved with the parameter structure P and returns the
%   printed numbers in S. The profiles are taken at the low (first), median
%   and high (last) TFP point, all at the middle mpr point ceil(nmpr/2) (of
%   an even grid the lower of the two middle points).
%   S = SUMMARIZELIQUIDITYSOLUTION(OUT, P, INFO) also prints, from the
%   second output INFO of runLiquidityVfi, why the solve stopped, where the
%   last iteration changed most and whether the errors cycle.
%
%   Printed, in this order:
%     - iterations, the seven final errors and whether the solve converged
%       by the solver's own test (price and default-probability errors
%       within errtolQ, value-function errors within errtolV; a NaN error
%       is not converged), in capitals when it did not;
%     - with INFO: the stop reason, the quantity farthest from its
%       tolerance with the state where it changed most and the number of
%       states above the tolerance, and the period of a cycle;
%     - the high-valuation price qH_ND at zero debt against the risk-free
%       price (M+(1-M)z)/(M+r), M = debt_m, z = debt_z;
%     - the debt level at which the next-period default probability first
%       exceeds 1%, 10% and max_def_prob ("none on the grid" when it never
%       does);
%     - the annualised spread of qH_ND, in basis points, at five debt levels
%       from 0 to bmax (Inf where the price is not positive);
%     - the share of states with no feasible debt choice and the share whose
%       debt policy is the top of the grid;
%     - the stationary mass at the edges of the grids (liquidityMoments: the
%       share of periods at the top debt point and at the lowest and highest
%       TFP point), with a warning line for each edge above 1%: the debt
%       grid binds (raise bmax) or the TFP grid is too narrow. A state
%       choosing bmax that the distribution never visits binds nothing, so
%       the judgement rests on the mass. When the moments cannot be found
%       (a chain without a unique distribution, a result liquidityMoments
%       refuses) the line says why and judges nothing.
%
%   Inputs:
%     OUT  result structure of runLiquidityVfi
%     P    the parameter structure of the solve
%
%   Output S, a structure with
%     iter, errors          iteration count; the seven final errors by name
%     err_Q, err_V          largest price/default-probability error and
%                           largest value-function error (NaN if any is)
%     converged             true when err_Q <= errtolQ and err_V <= errtolV
%     stop_reason           with INFO: 'converged' or 'maxiters'
%     cycle_period          with INFO: the period of the errors' cycle, 0
%                           when they do not cycle
%     q_riskfree            risk-free price of the bond
%     tfp_label, tfp_index  {'low','median','high'} and their TFP indices
%     y_level               output at those TFP points
%     mpr_index, mpr_level  the middle mpr point and its value
%     qH_ND_zero_debt       1 x 3 qH_ND at zero debt at the three TFP points
%     defprob_levels        [0.01 0.10 max_def_prob]
%     debt_at_defprob       3 x 3 debt level (row: TFP point, column: level)
%                           where defprob first exceeds the level; NaN if never
%     spread_debt           1 x 5 debt levels of the spread table
%     spread_bp             3 x 5 annualised spreads of qH_ND in basis points
%     n_states              number of states
%     share_infeasible      share of states with idx_bchoice = -1
%     share_at_bmax         share of states whose debt policy is the last
%                           debt grid point
%     mass_debt_top, mass_tfp_low, mass_tfp_high
%                           the stationary mass at the edges of the grids
%                           (liquidityMoments); NaN when it cannot be found
%     edge_mass_note        '' or why the edge masses cannot be found
%     debt_grid_binds       true when mass_debt_top exceeds 1%
%
%   Example:
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 50);
%       s = summarizeLiquiditySolution(out, p);
%       s.debt_at_defprob(2, :)    % median TFP
%       [out, info] = runLiquidityVfi(p, 0, 0, struct());
%       summarizeLiquiditySolution(out, p, info);
%
%   See also LIQUIDITYSOLUTIONARRAYS, PLOTLIQUIDITYSOLUTION, RUNLIQUIDITYVFI.

a = liquiditySolutionArrays(out, p);

errNames = {'qH_ND', 'qL_ND', 'qH_D', 'qL_D', 'defprob', 'CVD', 'CVND'};
for k = 1:numel(errNames)
  s.errors.(errNames{k}) = out.(['err_' errNames{k}]);
end
s.iter = out.iter;
s.err_Q = a.err_Q;
s.err_V = a.err_V;
s.converged = a.converged;
if nargin >= 3
  s.stop_reason = info.stop_reason;
  s.cycle_period = info.cycle.period;
end

s.q_riskfree = a.q_riskfree;
s.tfp_label = {'low', 'median', 'high'};
s.tfp_index = a.tfp_profile;
s.y_level = a.grid_y_nd(s.tfp_index)';
s.mpr_index = a.mpr_profile;
s.mpr_level = a.grid_mpr(s.mpr_index);
s.qH_ND_zero_debt = reshape(a.qH_ND(1, s.mpr_index, s.tfp_index), 1, 3);

s.defprob_levels = [0.01, 0.10, p.max_def_prob];
s.debt_at_defprob = NaN(3, 3);
for t = 1:3
  dp = a.defprob(:, s.mpr_index, s.tfp_index(t));
  for l = 1:3
    ib = find(dp > s.defprob_levels(l), 1);
    if ~isempty(ib)
      s.debt_at_defprob(t, l) = a.grid_b(ib);
    end
  end
end

spreadIdx = unique(round(linspace(1, a.nb, 5)));
s.spread_debt = a.grid_b(spreadIdx)';
s.spread_bp = zeros(3, numel(spreadIdx));
for t = 1:3
  s.spread_bp(t, :) = a.spreadH_ND(spreadIdx, s.mpr_index, s.tfp_index(t))';
end

s.n_states = a.n;
s.share_infeasible = mean(a.idx_bchoice(:) == -1);
s.share_at_bmax = mean(a.idx_bchoice(:) == a.nb - 1);

fprintf('Solution summary: %d TFP x %d mpr x %d debt points = %d states\n', ...
        a.ny, a.nmpr, a.nb, a.n);
if s.converged
  verdict = 'converged';
else
  verdict = 'NOT converged';
end
fprintf('Iterations: %d, %s (price errors %g vs errtolQ %g, value errors %g vs errtolV %g)\n', ...
        s.iter, verdict, s.err_Q, p.errtolQ, s.err_V, p.errtolV);
fprintf('Final errors:');
for k = 1:numel(errNames)
  fprintf(' %s %g', errNames{k}, s.errors.(errNames{k}));
end
fprintf('\n');
if nargin >= 3
  printStop(info, p);
end

fprintf('Profiles at mpr point %d of %d (mpr = %g) and TFP points low/median/high (output %s)\n', ...
        s.mpr_index, a.nmpr, s.mpr_level, strtrim(sprintf('%.4g ', s.y_level)));
fprintf('Risk-free price (M+(1-M)z)/(M+r): %.6f\n', s.q_riskfree);
fprintf('qH_ND at zero debt:');
for t = 1:3
  fprintf(' %s %.6f (%.4f of risk-free)', s.tfp_label{t}, ...
          s.qH_ND_zero_debt(t), s.qH_ND_zero_debt(t) / s.q_riskfree);
end
fprintf('\n');

fprintf('Debt where the next-period default probability first exceeds:\n');
fprintf('  %-8s%18s%18s%18s\n', 'TFP', ...
        sprintf('%g%%', 100 * s.defprob_levels(1)), ...
        sprintf('%g%%', 100 * s.defprob_levels(2)), ...
        sprintf('%g%% (cap)', 100 * s.defprob_levels(3)));
for t = 1:3
  fprintf('  %-8s', s.tfp_label{t});
  for l = 1:3
    if isnan(s.debt_at_defprob(t, l))
      fprintf('%18s', 'none on the grid');
    else
      fprintf('%18.4f', s.debt_at_defprob(t, l));
    end
  end
  fprintf('\n');
end

fprintf('Annualised spread of qH_ND over the risk-free rate (basis points) at debt:\n');
fprintf('  %-8s%s\n', 'TFP', sprintf('%12.4f', s.spread_debt));
for t = 1:3
  fprintf('  %-8s%s\n', s.tfp_label{t}, sprintf('%12.1f', s.spread_bp(t, :)));
end

fprintf('States with no feasible debt choice: %.2f%% (%d of %d)\n', ...
        100 * s.share_infeasible, round(s.share_infeasible * a.n), a.n);
fprintf('States choosing the top of the debt grid: %.2f%% (%d of %d)\n', ...
        100 * s.share_at_bmax, round(s.share_at_bmax * a.n), a.n);
s = edgeMasses(s, out, p);
end

function s = edgeMasses(s, out, p)
% The masses and the text of their warning come from liquidityMoments; its
% console lines are held back, and its warning is printed here as a line of
% the summary.
names = {'mass_debt_top', 'mass_tfp_low', 'mass_tfp_high'};
for k = 1:numel(names)
  s.(names{k}) = NaN;
end
s.edge_mass_note = '';
state = [warning('on', 'liquidityMoments:EdgeMass'), warning('off', 'liquidityMoments:NotConverged')];
restore = onCleanup(@() warning(state));
lastwarn('');
try
  evalc('m = liquidityMoments(p, out);');
  for k = 1:numel(names)
    s.(names{k}) = m.(names{k});
  end
catch err
  if ~isempty(strfind(err.identifier, ':Interrupted'))
    rethrow(err);
  end
  % Without the "module: " Octave puts before a MEX module's message.
  s.edge_mass_note = sprintf('%s: %s', err.identifier, regexprep(strtrim(err.message), '^liquidityMoments: ', ''));
end
[text, id] = lastwarn();
clear restore;
s.debt_grid_binds = s.mass_debt_top > 0.01;
if ~isempty(s.edge_mass_note)
  fprintf('Stationary mass at the grid edges: not available (%s)\n', s.edge_mass_note);
  return;
end
fprintf('Stationary mass at the top debt point: %.2f%%; at the lowest and highest TFP point: %.2f%%, %.2f%%\n', ...
        100 * s.mass_debt_top, 100 * s.mass_tfp_low, 100 * s.mass_tfp_high);
if strcmp(id, 'liquidityMoments:EdgeMass')
  fprintf('warning: %s\n', regexprep(text, '^liquidityMoments: ', ''));
end
end

function printStop(info, p)
if strcmp(info.stop_reason, 'maxiters')
  reason = sprintf('the iteration limit (maxiters = %d)', p.maxiters);
else
  reason = info.stop_reason;
end
c = info.largest_change.(info.farthest);
fprintf(['Stopped: %s after %d iterations in %.1f s; farthest from its tolerance: %s, ' ...
         'largest change %g at debt %g (mpr point %d, TFP point %d), %d states above the tolerance\n'], ...
        reason, info.iterations, info.seconds, info.farthest, c.change, c.debt, c.mpr_index, ...
        c.tfp_index, c.above_tolerance);
if info.cycle.found
  fprintf('The errors repeat with period %d over the last %d iterations: more iterations will not help\n', ...
          info.cycle.period, info.cycle.window);
end
end
