%LIQUIDITYDISTRIBUTION Exact stationary distribution of a solved model.
%   DIST = LIQUIDITYDISTRIBUTION(P, OUT) builds the finite Markov chain of
%   the solution OUT of runLiquidityVfi (parameter structure P) over
%   standing, TFP, mpr and debt, and returns its stationary distribution.
%   In good standing the borrower moves to each debt choice with the
%   probability of its intervals of the m shock (liquidityPolicy) and
%   defaults with probability defprob_now; in default it re-enters with
%   probability reenterprob at the written-down debt point, otherwise it
%   keeps its debt; TFP and mpr move by the physical prob_y and prob_mpr.
%
%   The chain is checked to have exactly one closed class of states (its
%   stationary distribution is then unique); the distribution is found by
%   iterating the chain from an uneven distribution on that class until
%   the estimated L1 distance from the limit is at most 1e-12. A chain that
%   would need more than 100,000 iterations (one that is nearly
%   decomposable) is solved directly by sparse LU instead, when its matrix
%   has at most 4 million entries.
%
%   Output DIST, a structure:
%     good              nb x nmpr x ny  probability of each state in good
%                                       standing (debt, mpr, TFP)
%     in_default        nb x nmpr x ny  probability of each state in default
%     method            'iteration' or 'sparse LU'
%     iterations        iterations of the chain that were made
%     error_estimate    estimated L1 distance from the exact distribution
%     tolerance         the tolerance on it, 1e-12
%     recurrent_states  number of states (of both standings) in the closed
%                       class
%     period            period of the closed class (1: aperiodic; a
%                       periodic class is iterated as (I + P)/2)
%   sum(DIST.good(:)) + sum(DIST.in_default(:)) is 1. A state in good
%   standing here is the state at the start of a period, before m is drawn.
%
%   Errors (identifier, message, when):
%     liquidityDistribution:nrhs, liquidityDistribution:nlhs
%         "Correct format: dist = liquidityDistribution(parm_struc, out)"
%     liquidityDistribution:InputNotStruc, liquidityDistribution:ReadParms,
%     liquidityDistribution:CheckParms, liquidityDistribution:BadSolution,
%     liquidityDistribution:NotSolution, liquidityDistribution:Policy
%         as for liquidityPolicy.
%     liquidityDistribution:Interrupted  Ctrl-C: the chain is iterated
%         asking before every iteration, and the call stops at once,
%         having released everything.
%     liquidityDistribution:NotUnique  "The chain of the solved model has
%         no unique stationary distribution.": it has several closed
%         classes; the console line before names two states in different
%         ones.
%     liquidityDistribution:NotFound   "Error computing the stationary
%         distribution.": the policy is not a number in some state (a
%         solution holding NaN), the iteration did not reach the tolerance,
%         or memory ran out (printed).
%
%   Warnings: liquidityDistribution:NotConverged and
%   liquidityDistribution:UnknownParameter, as for liquidityPolicy.
%
%   Example:
%       dist = liquidityDistribution(p, out);
%       plot(sum(sum(dist.good, 3), 2));   % distribution of debt in good standing
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also LIQUIDITYPOLICY, LIQUIDITYMOMENTS, RUNLIQUIDITYVFI.
