// mwc-gen: deterministic random graphs with vertex weights, written in the
// solver's input format or as the binary graph file, held in memory or
// streamed in bounded memory. See README.md beside this file.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <exception>
#include <sys/stat.h>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef MWC_GEN_BINARY_FILE
#include "binary_output.hpp"
#endif
#include "edge_stream.hpp"
#include "models.hpp"
#include "rng.hpp"
#include "sample.hpp"
#include "text_output.hpp"
#include "weights.hpp"
#include "io/numbers.h"
#include "driver/signals.h"
#include "io/output_file.h"

namespace {

using namespace mwcgen;

// At most 30, so that one shifted left by the scale fits a 32-bit vertex count and the pair count,
// just under 2^59, fits 64 bits.
constexpr int kMaxScale = 30;

// Above this many edges asked for, the edges are streamed unless --in-memory
// says otherwise: held in memory they would take 8 GB and more.
constexpr std::uint64_t kStreamAbove = std::uint64_t{1} << 28;
// Streamed, M edges are drawn whatever the number of pairs; this keeps every
// count and file offset far from overflowing.
constexpr std::uint64_t kMostStreamed = std::uint64_t{1} << 48;

const char* const kHelp =
    "usage: mwc-gen MODEL ARGS... [options]\n"
    "\n"
    "models:\n"
    "  uniform N M              M distinct edges chosen uniformly (G(n,m))\n"
    "  powerlaw N M EXPONENT    Chung-Lu graph with power-law degrees, about M edges\n"
    "  rmat SCALE M A B C       R-MAT on 2^SCALE vertices (D = 1-A-B-C), about M edges\n"
    "\n"
    "options:\n"
    "  -o, --output FILE        write the graph to FILE (default: standard output)\n"
    "  --to text|binary         the solver's format, or the binary graph file (needs\n"
    "                           -o FILE); default: binary for a FILE named *.mwcb\n"
    "  --seed S                 seed, 0..2^64-1 (default 1)\n"
    "  --weights mod200|unit    vertex i weighs (i mod 200) + 1 (default), or 1\n"
    "  --plant K                add a clique on K vertices chosen at random\n"
    "  --clique-out FILE        write the planted clique to FILE: a line \"K WEIGHT\",\n"
    "                           then its vertices, one a line, ascending\n"
    "  --stream                 draw the edges in parallel in bounded memory (the\n"
    "                           default when M is above 268435456): exactly M edges\n"
    "                           drawn with replacement, so an edge may be written\n"
    "                           twice (the solver's format allows it), written in\n"
    "                           the order drawn; not the graph --in-memory gives\n"
    "  --in-memory              hold the edges in memory, distinct and sorted (the\n"
    "                           default up to M = 268435456)\n"
    "  --threads T              threads, 1 to 256 (default: one per core)\n"
    "  --memory LIMIT           bytes the binary file's writer may use, with an\n"
    "                           optional K, M or G suffix (default 1700M, or 4 per\n"
    "                           vertex and 256M when that is more)\n"
    "  -h, --help               show this help\n"
    "\n"
    "In memory, loops are never written and repeated edges are merged; edges are\n"
    "written sorted by (U, V) with U < V. Streamed, a loop is drawn again and each\n"
    "edge is written with U < V. The binary file's lists are sorted. Equal seeds\n"
    "and arguments give equal output, whatever --threads and --memory.\n";

// Carries a bad-argument message up to run, which prints it and returns 2. It does not derive from
// std::exception, so the handlers in main would not catch it: code that throws it has to be called
// from inside run's try block.
struct UsageError {
    std::string message;
};

[[noreturn]] void usage_error(const std::string& message) { throw UsageError{message}; }

// Both bounds are inclusive. The parse result is tested before v is compared, so an overflowing
// number is reported as above hi without relying on v: "--threads 300" and a 30-digit thread count
// both get the "at most 256" message.
std::uint64_t parse_uint(const std::string& s, const char* what, std::uint64_t lo, std::uint64_t hi) {
    std::uint64_t v = 0;
    const Uint_parse got = parse_uint64(s, v);
    if (got == Uint_parse::not_number || got == Uint_parse::negative)
        usage_error(std::string(what) + " must be a non-negative integer, got '" + s + "'");
    if (got == Uint_parse::overflow || v > hi)
        usage_error(std::string(what) + " must be at most " + std::to_string(hi) + ", got " + s);
    if (v < lo) usage_error(std::string(what) + " must be at least " + std::to_string(lo) + ", got " + s);
    return v;
}

double parse_real(const std::string& s, const char* what) {
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    // strtod stops at the first character it cannot use, so end must reach the full length of s:
    // "2.5x" is refused. errno is cleared beforehand because strtod sets it only on failure;
    // ERANGE then catches values too small for a double as well as values too large.
    const double v = std::strtod(begin, &end);
    if (s.empty() || end != begin + s.size() || errno == ERANGE || !std::isfinite(v))
        usage_error(std::string(what) + " must be a finite number, got '" + s + "'");
    return v;
}

// LIMIT: digits with an optional K, M or G (powers of 1024).
std::uint64_t parse_bytes(const std::string& s, const char* what) {
    std::string digits = s;
    std::uint64_t unit = 1;
    if (!digits.empty()) {
        const char last = digits.back();
        // The shift is the power of two of the suffix, 0 when there is none. "1700M" leaves the
        // digits "1700" and the unit 2^20, giving 1782579200 bytes. A bare "M" leaves no digits
        // for the parser.
        const int shift = last == 'K' || last == 'k' ? 10 : last == 'M' || last == 'm' ? 20 : last == 'G' || last == 'g' ? 30 : 0;
        if (shift > 0) {
            unit = std::uint64_t{1} << shift;
            digits.pop_back();
        }
    }
    std::uint64_t v = 0;
    const Uint_parse got = parse_uint64(digits, v);
    if (got != Uint_parse::ok && got != Uint_parse::overflow)
        usage_error(std::string(what) + " must be a byte count with an optional K, M or G, got '" + s + "'");
    // The limit of 2^50 bytes is divided by the unit instead of multiplying v first, so the
    // product below cannot overflow. With G the largest accepted number is 1048576.
    if (got == Uint_parse::overflow || v > (std::uint64_t{1} << 50) / unit)
        usage_error(std::string(what) + " is too large, got " + s);
    return v * unit;
}

enum class Mode { automatic, stream, in_memory };
enum class Format { automatic, text, binary };

// What the command line says, before the model is known. Values that need the vertex count are
// checked later by generate, once the model's arguments have been read.
struct Options {
    std::vector<std::string> args;  // model name and its arguments
    std::uint64_t seed = 1;
    bool unit_weights = false;
    bool plant = false;
    // Kept as text because its upper bound is the number of vertices, which check_rest knows and
    // the option loop does not.
    std::string plant_k;
    std::string output = "-";
    std::string clique_output;
    Format to = Format::automatic;
    Mode mode = Mode::automatic;
    unsigned threads = 0;      // 0: one per core
    std::uint64_t memory = 0;  // 0: the default
    bool help = false;
};

// A leading '-' followed by a digit or '.' is a (negative) number, not an option.
bool looks_like_option(const std::string& a) {
    // The length test keeps a lone "-" an ordinary argument and makes a[1] valid to read. "-0.5"
    // goes to the model, whose own range check then refuses it with a clearer message than
    // "unknown option".
    return a.size() > 1 && a[0] == '-' && !(a[1] == '.' || (a[1] >= '0' && a[1] <= '9'));
}

// Collects options and model arguments in any order. An option given twice keeps its last value,
// except that --stream and --in-memory may not be mixed. Model arguments are only gathered here,
// and their count and ranges are checked in generate.
Options parse_command_line(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!looks_like_option(a)) {
            o.args.push_back(a);
            continue;
        }
        std::string value;
        bool has_value = false;
        const std::size_t eq = a.find('=');
        // Only long options are split at '=': "--seed=5" becomes the name "--seed" and the value
        // "5", while "-o=x" stays whole and ends as an unknown option.
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
            has_value = true;
        }
        // Yields the text after '=' or else consumes the next argument by advancing i, so a branch
        // must call it just once. The next argument is taken even if it begins with '-': this lets
        // "-o -" name standard output and sends "--seed -5" to parse_uint, which refuses the sign.
        auto take = [&]() -> std::string {
            if (has_value) return value;
            if (i + 1 >= argc) usage_error("option " + a + " needs a value");
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-o" || a == "--output") {
            o.output = take();
            if (o.output.empty()) usage_error("option " + a + " needs a file name");
        } else if (a == "--seed") {
            o.seed = parse_uint(take(), "--seed", 0, UINT64_MAX);
        } else if (a == "--weights") {
            const std::string w = take();
            if (w == "mod200")
                o.unit_weights = false;
            else if (w == "unit")
                o.unit_weights = true;
            else
                usage_error("--weights must be mod200 or unit, got '" + w + "'");
        } else if (a == "--plant") {
            o.plant = true;
            o.plant_k = take();
        } else if (a == "--to") {
            const std::string t = take();
            if (t == "text")
                o.to = Format::text;
            else if (t == "binary")
                o.to = Format::binary;
            else
                usage_error("--to must be text or binary, got '" + t + "'");
        } else if (a == "--stream" || a == "--in-memory") {
            if (has_value) usage_error("option " + a + " takes no value");
            const Mode m = a == "--stream" ? Mode::stream : Mode::in_memory;
            // Repeating the same mode is accepted; only a change from one to the other is an
            // error.
            if (o.mode != Mode::automatic && o.mode != m) usage_error("--stream and --in-memory exclude each other");
            o.mode = m;
        } else if (a == "--threads") {
            o.threads = static_cast<unsigned>(parse_uint(take(), "--threads", 1, 256));
        } else if (a == "--memory") {
            // "--memory 0" gives the same value as leaving the option out, and so selects the
            // default.
            o.memory = parse_bytes(take(), "--memory");
        } else if (a == "--clique-out") {
            o.clique_output = take();
            if (o.clique_output.empty()) usage_error("option --clique-out needs a file name");
        } else {
            usage_error("unknown option '" + a + "'");
        }
    }
    return o;
}

// The count includes the model name, so "uniform N M" is 3. args must not be empty, since the
// message quotes args[0].
void expect_args(const Options& o, std::size_t count, const char* form) {
    if (o.args.size() != count)
        usage_error(std::string(o.args.size() < count ? "too few" : "too many") + " arguments for model " +
                    o.args[0] + " (expected: " + form + ")");
}

// What generate hands to run. Either edges or stream is filled, as streamed tells; run then wraps
// an in-memory list in a stream too, so the writers see one kind of source.
struct Result {
    std::uint32_t n = 0;
    bool streamed = false;
    std::vector<std::uint64_t> edges;  // in memory
    Edge_stream stream;                // streamed
    // 0-based and ascending; empty without --plant or with K = 0.
    std::vector<std::uint32_t> clique;
    bool binary = false;
    std::uint64_t memory = 0;  // for the binary file's writer
};

std::string u64s(std::uint64_t x) { return std::to_string(x); }

void note(const std::string& s) { std::fprintf(stderr, "mwc-gen: note: %s\n", s.c_str()); }

bool ends_with(const std::string& s, const char* tail) {
    const std::size_t k = std::strlen(tail);
    return s.size() >= k && s.compare(s.size() - k, k, tail) == 0;
}

// Parses the model arguments, then draws the graph (in memory) or sets up
// its stream.
Result generate(const Options& o) {
    if (o.args.empty()) usage_error("no model given");
    const std::string& model = o.args[0];
    Result r;
    // One generator serves the graph first and the clique after it. Adding, removing or reordering
    // draws changes the output for a given seed.
    Rng rng(o.seed);
    SampleStats stats;
    std::uint64_t m = 0;

    // An explicit --to wins over the file name: "--to text -o g.mwcb" writes text.
    r.binary = o.to == Format::binary || (o.to == Format::automatic && ends_with(o.output, ".mwcb"));
    if (r.binary && o.output == "-") usage_error("the binary graph file needs a named output: -o FILE");
#ifndef MWC_GEN_BINARY_FILE
    if (r.binary) usage_error("this mwc-gen was built without zlib: it cannot write the binary graph file");
#endif

    // In memory, M is clamped to the number of vertex pairs; streamed, it is
    // lowered only where there is no pair at all.
    auto clamp_m = [&](std::uint64_t want) {
        // Reads r.n and r.streamed, so check_rest must have run before. In memory, "uniform 4 10"
        // has 6 pairs and asks for 6 edges, with a note. Streamed, 10 is kept because edges may
        // repeat, but a single vertex has no pair and M becomes 0.
        const std::uint64_t most = pair_count(r.n);
        if (want <= most || (r.streamed && most > 0)) return want;
        note("M = " + u64s(want) + " exceeds the " + u64s(most) + " vertex pairs; asking for " + u64s(most));
        return most;
    };

    // What the model's arguments alone do not tell: the mode, --plant K, --memory.
    std::uint64_t plant_k = 0;
    auto check_rest = [&](std::uint64_t want) {
        // Needs r.n, so each model sets it before calling check_rest. The bound also keeps the
        // later cast to 32 bits exact and meets the k <= n condition of choose_vertices.
        if (o.plant) plant_k = parse_uint(o.plant_k, "--plant K", 0, r.n);
        if (!o.clique_output.empty() && !o.plant) usage_error("--clique-out needs --plant");
        if (o.mode == Mode::automatic) {
            const std::uint64_t most = pair_count(r.n);
            // The choice rests on the edges that can exist, not on M alone: 1000 vertices have
            // 499500 pairs, so even M = 10^12 stays in memory and is clamped afterwards.
            r.streamed = (want < most ? want : most) > kStreamAbove;
            if (r.streamed)
                note("M = " + u64s(want) + " is above " + u64s(kStreamAbove) +
                     ": the edges are streamed, drawn with replacement (--stream); --in-memory keeps them distinct");
        } else {
            r.streamed = o.mode == Mode::stream;
        }
        // Tested on the M asked for, before any clamping. In memory the pair count is the only
        // limit.
        if (r.streamed && want > kMostStreamed)
            usage_error("M must be at most " + u64s(kMostStreamed) + " when streamed, got " + u64s(want));
#ifdef MWC_GEN_BINARY_FILE
        if (o.memory != 0 && o.memory < least_binary_memory(r.n))
            usage_error("--memory must be at least " + u64s(least_binary_memory(r.n)) + " bytes for " + u64s(r.n) +
                        " vertices");
        // The per-vertex figure overtakes 1700M once there are more than 361 * 2^20, about 378
        // million, vertices. The product is taken in 64 bits because four times a 32-bit count may
        // not fit in 32.
        const std::uint64_t by_default = std::uint64_t{1700} << 20, per_vertex = 4 * std::uint64_t{r.n} + (256 << 20);
        r.memory = o.memory != 0 ? o.memory : by_default > per_vertex ? by_default : per_vertex;
#endif
    };

    if (model == "uniform") {
        expect_args(o, 3, "uniform N M");
        r.n = static_cast<std::uint32_t>(parse_uint(o.args[1], "N", 1, kMaxVertexCount));
        const std::uint64_t want = parse_uint(o.args[2], "M", 0, UINT64_MAX);
        // The order matters: check_rest settles r.streamed, clamp_m depends on it, and only then
        // is anything drawn. The other two models follow the same sequence.
        check_rest(want);
        m = clamp_m(want);
        if (r.streamed)
            r.stream = Edge_stream::uniform(r.n, m, rng);
        else
            r.edges = gen_uniform(r.n, m, rng);
    } else if (model == "powerlaw") {
        expect_args(o, 4, "powerlaw N M EXPONENT");
        r.n = static_cast<std::uint32_t>(parse_uint(o.args[1], "N", 1, kMaxVertexCount));
        const std::uint64_t want = parse_uint(o.args[2], "M", 0, UINT64_MAX);
        const double exponent = parse_real(o.args[3], "EXPONENT");
        // The generator divides by EXPONENT - 1, so 1 itself would divide by zero and smaller
        // values would turn the weights into growing ones.
        if (!(exponent > 1.0)) usage_error("EXPONENT must be greater than 1, got " + o.args[3]);
        check_rest(want);
        m = clamp_m(want);
        if (r.streamed)
            r.stream = Edge_stream::powerlaw(r.n, m, exponent, rng);
        else
            r.edges = gen_powerlaw(r.n, m, exponent, rng, &stats);
    } else if (model == "rmat") {
        expect_args(o, 6, "rmat SCALE M A B C");
        const int scale = static_cast<int>(parse_uint(o.args[1], "SCALE", 0, kMaxScale));
        r.n = std::uint32_t{1} << scale;
        const std::uint64_t want = parse_uint(o.args[2], "M", 0, UINT64_MAX);
        const double a = parse_real(o.args[3], "A"), b = parse_real(o.args[4], "B"),
                     c = parse_real(o.args[5], "C");
        for (const double p : {a, b, c})
            if (p < 0.0 || p > 1.0) usage_error("A, B and C must lie in [0, 1]");
        // The slack admits decimal fractions that should add up to 1 but whose sum as doubles
        // lands just above it. gen_rmat caps its thresholds at 2^32, so such an excess does no
        // harm there.
        if (a + b + c > 1.0 + 1e-9) usage_error("A + B + C must be at most 1");
        check_rest(want);
        m = clamp_m(want);
        if (r.streamed)
            r.stream = Edge_stream::rmat(scale, m, a, b, c, rng);
        else
            r.edges = gen_rmat(scale, m, a, b, c, rng, &stats);
    } else {
        usage_error("unknown model '" + model + "' (models: uniform, powerlaw, rmat)");
    }

    // A streamed loop is drawn again until it is an edge, which takes 1 / (1 - p) draws on
    // average: 100 at p = 0.99, and without end at p = 1, as for rmat with A = 1. In memory the
    // sampler can stop short instead, which the saturated note below reports.
    if (r.streamed && r.stream.loop_chance() > 0.99)
        usage_error("this model draws a loop more than 99 times in 100, too many to stream its edges (--in-memory "
                    "can write it)");
    if (stats.saturated)
        note("the model gave only " + u64s(r.edges.size()) + " distinct edges of the " + u64s(m) +
             " asked for");
    // Planted after the model's draws, so the graph underneath is the same with and without
    // --plant. The clique's edges come on top of M: in memory those already present are merged.
    if (o.plant) {
        r.clique = choose_vertices(r.n, static_cast<std::uint32_t>(plant_k), rng);
        if (r.streamed)
            r.stream.plant(r.clique);
        else
            add_clique(r.edges, r.clique);
    }
    return r;
}

// Opens path ("-": standard output) and hands it to body(out, error),
// which returns false with error set for a failure that is not a write's;
// then commits. A regular file is replaced only once it is complete; on a
// failure the target is left as it was (io/output_file.h). Returns false
// after printing one line.
template <class Body>
bool write_output(const std::string& path, Body body) {
    Output_file out(&program_files());
    std::string error;
    bool ok = out.open(path, {}, error);
    // A body that returns false short-circuits the commit, so its partial output never takes the
    // place of the target.
    if (ok) ok = body(out, error) && out.commit(error);
    if (!ok) std::fprintf(stderr, "mwc-gen: %s\n", error.c_str());
    return ok;
}

// Writes path through body(Writer&), as write_output.
template <class Body>
bool write_file(const std::string& path, Body body) {
    return write_output(path, [&](Output_file& out, std::string&) {
        Writer w(out);
        body(w);
        // Has to come before the return, since write_output commits straight afterwards and text
        // still in the writer's buffer would be missing from the file.
        w.flush();
        return true;
    });
}

// Whether two output paths ("-": standard output) name one file: the same
// path, the same regular file (device and inode, as an output that is an
// input is found; standard output redirected to the other included), or,
// for files not created yet, the same name in the same folder. Written one
// after the other, the second would replace the first.
bool same_output(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::string unused;
    // The check takes an output and a list of inputs, so one of the two paths plays the input.
    // When b is standard output the roles are swapped, which puts "-" in the output's place.
    if (b == "-" ? !output_is_not_an_input(b, {a}, unused) : !output_is_not_an_input(a, {b}, unused)) return true;
    if (a == "-" || b == "-") return false;
    struct stat st;
    // If either path exists, the check above has already decided. Comparing names is left for two
    // files that are both still to be created and so have no inode.
    if (stat(a.c_str(), &st) == 0 || stat(b.c_str(), &st) == 0) return false;
    auto where = [](const std::string& path) {
        // Resolves only the folder, because the file itself does not exist yet. In the folder
        // /tmp, "g.txt" and "./g.txt" both become "/tmp/g.txt". A path such as "/g.txt" has its
        // slash at position 0 and needs "/" as folder, not an empty string.
        const std::size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        // Given a null buffer, realpath allocates the result, which is why it is freed below. A
        // folder that cannot be resolved yields an empty string, and the last line does not count
        // that as a match.
        char* real = realpath(folder.c_str(), nullptr);
        if (!real) return std::string();
        std::string at = std::string(real) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
        std::free(real);
        return at;
    };
    const std::string wa = where(a);
    return !wa.empty() && wa == where(b);
}

// Returns the exit status: 0 on success, 2 for a usage error, 1 for refused or failed output. The
// graph is written first and the clique only if that succeeded, so a failure on the clique leaves
// a finished graph behind.
int run(int argc, char** argv) {
    Options o;
    Result r;
    try {
        o = parse_command_line(argc, argv);
        if (o.help) {
            return write_file("-", [](Writer& w) { w.put(kHelp); }) ? 0 : 1;
        }
        // Done before generate, so that a clash is refused before time is spent drawing and before
        // either file is opened.
        if (!o.clique_output.empty() && same_output(o.output, o.clique_output)) {
            if (o.output == "-" && o.clique_output == "-")
                std::fputs("mwc-gen: the graph and the clique would both go to standard output: refusing to write both\n",
                           stderr);
            else
                std::fprintf(stderr,
                             "mwc-gen: the clique output %s is the same file as the graph output %s: refusing to write both\n",
                             o.clique_output == "-" ? "standard output" : escaped_name(o.clique_output).c_str(),
                             o.output == "-" ? "standard output" : escaped_name(o.output).c_str());
            return 1;
        }
        r = generate(o);
    } catch (const UsageError& e) {
        // the message quotes arguments as they were typed
        std::fprintf(stderr, "mwc-gen: %s (see mwc-gen --help)\n", escaped_name(e.message).c_str());
        return 2;
    }

    const bool unit = o.unit_weights;
    // From here on both modes look alike to the writers. The list is passed by address and r
    // outlives the writing below.
    if (!r.streamed) r.stream = Edge_stream::from_list(r.n, &r.edges);
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the floor of 1.
    // The ceiling of 256 is the one --threads has.
    const unsigned threads = o.threads != 0 ? o.threads : std::min(256u, std::max(1u, std::thread::hardware_concurrency()));
    const bool graph_ok = write_output(o.output, [&](Output_file& out, std::string& error) {
#ifdef MWC_GEN_BINARY_FILE
        if (r.binary) {
            Binary_options b;
            b.threads = threads;
            b.unit_weights = unit;
            b.memory = r.memory;
            return write_binary(r.stream, b, out, error);
        }
#endif
        (void)error;
        // Only text gets this far: in a build without the binary writer, generate has already
        // refused a binary request.
        Text_options t;
        t.threads = threads;
        t.unit_weights = unit;
        write_text(r.stream, t, out);
        return true;
    });
    if (!graph_ok) return 1;
    if (!o.clique_output.empty()) {
        std::uint64_t total = 0;
        // Weights and written numbers use 1-based vertices, the clique holds 0-based ones. With
        // mod200 the clique {0, 199} becomes vertices 1 and 200, weighing 2 and 1, so the file
        // starts with "2 3". The sum is 64-bit, as many vertices of weight up to 200 can pass
        // 2^32.
        for (const std::uint32_t v : r.clique) total += weight_of(std::uint64_t{v} + 1, unit);
        const bool ok = write_file(o.clique_output, [&](Writer& w) {
            w.put_u64(r.clique.size());
            w.put(' ');
            w.put_u64(total);
            w.put('\n');
            for (const std::uint32_t v : r.clique) {
                w.put_u64(std::uint64_t{v} + 1);
                w.put('\n');
            }
        });
        if (!ok) return 1;
    }
    return 0;
}

}  // namespace

// The signal setup comes before run, which may open an output at once. Both memory failures are
// caught ahead of std::exception, their base class, which would otherwise take them. A vector
// asked for more than its maximum size throws length_error, not bad_alloc, so the two share one
// message.
int main(int argc, char** argv) {
    install_cleanup_signals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("mwc-gen: out of memory\n", stderr);
    } catch (const std::length_error&) {
        std::fputs("mwc-gen: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mwc-gen: %s\n", e.what());
    }
    return 1;
}
