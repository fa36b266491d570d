/*
 * Keeps evaluations as lines of CSV files in one folder and finds them again, so that a later run
 * need not solve a stored point. TrailFile appends a flushed line per evaluation; ReadTrails
 * gathers the folder's files into a TrailCache, which is searched by parameter vector. The header,
 * the lines of append and the cell positions in read_file describe one layout and must change
 * together.
 */
#include "analysis/estimation_trail.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The same text is written to a new file and compared on reading, so a change of a key, of the
// keys' order or of a moment name makes older files refused.
std::string header(const EstimationProblem& problem)
{
    std::string h = "purpose,start";
    for (const std::string& key : problem.keys) h += "," + key;
    for (const char* name : kMomentNames) h += std::string(",") + name;
    for (const char* name : kEdgeMassNames) h += std::string(",") + name;
    return h + ",objective,converged,seconds,route,failure";
}

// Text fields keep to one cell of one line.
std::string cell(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (c == ',') c = ';';
        else if (c == '\n' || c == '\r') c = ' ';
    return s;
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string c;
    while (std::getline(in, c, ',')) cells.push_back(c);
    // getline gives no cell after a final comma: "a,b," yields two, and this adds the empty third.
    // An evaluation with moments has an empty failure, so its line ends this way.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

// The whole text must be a number: "0.5x" and an empty cell fail. strtod also accepts the nan that
// printf writes for missing moments.
bool parse(const std::string& text, double& x)
{
    char* end = nullptr;
    x = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0;
}

int read_file(const fs::path& path, const EstimationProblem& problem, TrailCache& cache, Refusal& why)
{
    std::ifstream in(path);
    std::string line;
    const std::string expected = header(problem);
    if (!std::getline(in, line)) return 0;  // created, nothing written yet
    if (line != expected) {
        why.mnemonic = "TrailMismatch";
        why.message = "The trail " + path.string() + " belongs to another estimation (its columns are not " +
                      "those of these keys): use another Folder.";
        return 1;
    }
    const size_t n = problem.keys.size();
    // Two cells come before the values and five after the masses; with n = 2 keys the values are
    // c[2] and c[3] and the moments start at c[4]. A wrong count makes ok false, which keeps the
    // reads below from indexing past the end.
    const size_t columns = 2 + n + kMoments + kEdgeMasses + 5;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> c = split(line);
        Evaluation e;
        bool ok = c.size() == columns;
        double x = 0;
        if (ok) {
            e.purpose = c[0];
            ok = parse(c[1], x);
            e.start = static_cast<int>(x);
        }
        for (size_t k = 0; ok && k < n; ++k) {
            ok = parse(c[2 + k], x);
            e.values.push_back(x);
        }
        for (size_t i = 0; ok && i < static_cast<size_t>(kMoments); ++i) ok = parse(c[2 + n + i], e.moments[i]);
        const size_t m = n + kMoments;
        for (size_t i = 0; ok && i < static_cast<size_t>(kEdgeMasses); ++i) ok = parse(c[2 + m + i], e.edge_mass[i]);
        const size_t rest = m + kEdgeMasses;
        if (ok) ok = parse(c[2 + rest], e.objective) && parse(c[3 + rest], x);
        e.converged = x != 0;
        if (ok) ok = parse(c[4 + rest], e.seconds);
        if (!ok) {
            // A line cut short by a stop while it was written; the rest is kept.
            if (in.peek() == std::char_traits<char>::eof()) break;
            why.mnemonic = "Trail";
            why.message = "The trail " + path.string() + " holds a line that cannot be read: " + line;
            return 1;
        }
        e.route = c[5 + rest];
        e.failure = c[6 + rest];
        cache.evaluations.push_back(std::move(e));
    }
    return 0;
}

}  // namespace

// Exact equality works because append writes 17 significant digits, which give back the same
// double. The pointer is into the vector and lasts until that changes.
const Evaluation* TrailCache::find(const std::vector<double>& values) const
{
    for (const Evaluation& e : evaluations)
        if (e.values == values) return &e;
    return nullptr;
}

int ReadTrails(const std::string& folder, const EstimationProblem& problem, TrailCache& cache, Refusal& why)
{
    cache.evaluations.clear();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return 0;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("trail_", 0) == 0 && entry.path().extension() == ".csv") files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting settles which of two equal points find returns. The
    // order is by text, so trail_search_10 comes before trail_search_2.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
        if (read_file(f, problem, cache, why)) return 1;
    return 0;
}

TrailFile::~TrailFile()
{
    if (file_) std::fclose(file_);
}

int TrailFile::open(const std::string& folder, const std::string& tag, const EstimationProblem& problem,
                    Refusal& why)
{
    std::error_code error;
    // An error here is not reported at once: without the folder, fopen fails below and gives the
    // refusal.
    fs::create_directories(folder, error);
    const fs::path path = fs::path(folder) / ("trail_" + tag + ".csv");
    const bool fresh = !fs::exists(path, error) || fs::file_size(path, error) == 0;
    file_ = std::fopen(path.string().c_str(), "a");
    if (!file_) {
        why.mnemonic = "Trail";
        why.message = "Unable to write the trail " + path.string() + ".";
        return 1;
    }
    if (fresh) std::fprintf(file_, "%s\n", header(problem).c_str());
    std::fflush(file_);
    return 0;
}

void TrailFile::append(const Evaluation& e)
{
    if (!file_) return;
    std::fprintf(file_, "%s,%d", cell(e.purpose).c_str(), e.start);
    for (double v : e.values) std::fprintf(file_, ",%.17g", v);
    for (double m : e.moments) std::fprintf(file_, ",%.17g", m);
    for (double m : e.edge_mass) std::fprintf(file_, ",%.17g", m);
    std::fprintf(file_, ",%.17g,%d,%.17g,%s,%s\n", e.objective, e.converged ? 1 : 0, e.seconds, cell(e.route).c_str(),
                 cell(e.failure).c_str());
    // Flushed line by line, so a finished evaluation has left the program's buffer before the next
    // solve begins.
    std::fflush(file_);
}
