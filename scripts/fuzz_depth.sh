#!/usr/bin/env bash
# Runs the fuzz targets of a Clang build (libFuzzer, ASan and UBSan; the
# recipe is in docs/architecture.md) to a number of inputs each, over the seeds
# their ctest command makes, and records every target's figures in
# docs/fuzz-depth.md from that run's own output. Rows of targets not run this
# time keep what the table had.
#   scripts/fuzz_depth.sh [-b build-fuzz] [-n 1000000] [-j 3] [-f workers] [-t seconds] [-o table] [-d] [target...]
# -d prints each target's command and runs nothing; -o writes another table.
# -f runs each target in libFuzzer's fork mode with that many worker processes
# (for targets too slow for one process); the count is of all workers' inputs.
# With no target named, every target of the label "fuzz" runs, in ctest's order.
# Each run's output is in <build>/fuzz-depth/<target>.log; an input that stops
# a run is kept beside it as <target>-crash-<sha1> (or -leak-, -oom-, -timeout-).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
runs=1000000
jobs=3
workers=0
timeout=60
dry=0
table=$PWD/docs/fuzz-depth.md
while getopts b:n:j:f:t:o:d opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    f) workers=$OPTARG ;;
    t) timeout=$OPTARG ;;
    d) dry=1 ;;
    o) table=$(realpath -m "$OPTARG") ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

out=$(cd "$build" && pwd)/fuzz-depth
mkdir -p "$out"
scratch=${TMPDIR:-/tmp}
if [[ -d /dev/shm && -w /dev/shm ]]; then
  scratch=/dev/shm
fi

# "<target>\t<command as JSON>" for each fuzz test of the build, in ctest's order.
list=$out/targets.tsv
ctest --test-dir "$build" -L fuzz --show-only=json-v1 | python3 -c '
import json, os, sys
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    # bash <script> <binary> <mode> <runs> ...: the mode tells the engine.
    if len(cmd) < 5 or not cmd[1].endswith(".sh") or cmd[3] not in ("libfuzzer", "driver"):
        continue
    print(os.path.basename(cmd[2]), json.dumps(cmd), sep="\t")
' >"$list"
if grep -q $'\t.*"driver"' "$list"; then
  echo "fuzz_depth: $build is not a libFuzzer (Clang) build" >&2
  exit 2
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cut -f1 "$list")
fi
for t in "${targets[@]}"; do
  if ! cut -f1 "$list" | grep -qx "$t"; then
    echo "fuzz_depth: no fuzz test runs $t" >&2
    exit 2
  fi
done

# Rewrites the table: rows of the logs named, the old row or "not run" for the rest.
update_table() {
  python3 - "$table" "$list" "$runs" "$workers" "$@" <<'PY'
import datetime, os, re, sys

table, listing, runs, workers, logs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:]
names = [line.split("\t", 1)[0] for line in open(listing) if line.strip()]

rows = {}
tail = []  # what follows the table (the findings and their mends) is kept as written
if os.path.exists(table):
    seen_table = False
    for line in open(table):
        m = re.match(r"\| `([^`]+)` \|", line)
        if m:
            rows[m.group(1)] = line.rstrip("\n")
        if line.startswith("|"):
            seen_table = True
        elif seen_table and (tail or line.strip()):
            tail.append(line.rstrip("\n"))


def figures(log, name):
    text = open(log, errors="replace").read()
    inputs = None
    m = re.search(r"stat::number_of_executed_units: (\d+)", text)
    if m:
        inputs = int(m.group(1))
    m = re.search(r"^Done (\d+) runs in (\d+) second", text, re.M)
    if m:
        inputs = int(m.group(1))
    cov = re.findall(r"\bcov: (\d+)", text)
    ft = re.findall(r"\bft: (\d+)", text)
    # Fork mode: the parent sums its workers' counts in its "#N: cov:" lines
    # and says when it has enough; a worker's own log, printed after a crash,
    # has smaller figures of its own.
    if re.search(r"^INFO: -fork=\d+", text, re.M):
        parent = re.findall(r"^#(\d+): cov: (\d+) ft: (\d+)", text, re.M)
        done = re.findall(r"^INFO: fuzzed for (\d+) iterations", text, re.M)
        inputs = int(done[-1]) if done else (int(parent[-1][0]) if parent else 0)
        cov = [row[1] for row in parent]
        ft = [row[2] for row in parent]
    if inputs is None:
        counts = re.findall(r"^#(\d+):?\s", text, re.M)
        inputs = int(counts[-1]) if counts else 0
    secs = re.search(r"^Done \d+ runs in (\d+) second", text, re.M) or \
        re.search(r"^INFO: exiting: 0 time: (\d+)s", text, re.M)
    findings = []
    for pat in (r"^SUMMARY: (\w+Sanitizer: .*)$", r"^\S*?:\d+:\d+: (runtime error: .*)$",
                r"^==\d+== ?ERROR: (libFuzzer: .*)$", r"^ERROR: (libFuzzer: .*)$"):
        for f in re.findall(pat, text, re.M):
            f = f.strip()
            if f not in findings:
                findings.append(f)
    # Fork mode goes on past its workers' timeouts and running out of memory
    # and only counts them: a count above zero is a finding all the same.
    m = re.findall(r"oom/timeout/crash: (\d+)/(\d+)/(\d+)", text)
    if m:
        for count, what in zip(m[-1], ("out-of-memory", "timeout", "crash")):
            if int(count):
                findings.append("libFuzzer: %s %s in the workers (inputs kept as `%s-%s-*`)" % (
                    count, what + ("s" if int(count) > 1 else ""), name, {"out-of-memory": "oom"}.get(what, what)))
    units = re.findall(r"Test unit written to (\S+)", text)
    if findings:
        what = "; ".join(findings)
        if units:
            what += " (input: " + ", ".join("`" + os.path.basename(u) + "`" for u in units) + ")"
    elif secs:
        what = "none"
    else:
        what = "run did not finish"
    return inputs, cov[-1] if cov else "-", ft[-1] if ft else "-", what, secs.group(1) if secs else "-"


today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
for log in logs:
    name = os.path.basename(log)[: -len(".log")]
    inputs, cov, ft, what, secs = figures(log, name)
    mark = "" if inputs >= runs else " (short of %d)" % runs
    run = today if not workers else "%s, %d workers" % (today, workers)
    rows[name] = "| `%s` | %d%s | %s | %s | %s | %s | %s |" % (
        name, inputs, mark, cov, ft, secs, what.replace("|", "\\|"), run)

lines = [
    "# Fuzz depth",
    "",
    "Each fuzz target run by libFuzzer in the Clang build with ASan and UBSan",
    "(`-malloc_limit_mb=256`, UBSan stopping at its first report), over the seeds",
    "its ctest command makes. `scripts/fuzz_depth.sh` writes this table from each",
    "run's own output: inputs executed, edges covered (libFuzzer's `cov:`), features",
    "(`ft:`), seconds, and what the run found. A finding is mended in the reader with a",
    "unit test of the input beside the reader's other tests, and the input joins the",
    "target's seeds. Rows of targets not run in a later pass keep their figures.",
    "A run whose Run cell names workers used libFuzzer's fork mode (`-f`): its",
    "inputs are the sum of all its workers' inputs.",
    "",
    "| Target | Inputs | Edges (cov) | Features (ft) | Seconds | Findings | Run |",
    "| --- | --- | --- | --- | --- | --- | --- |",
]
for name in names:
    lines.append(rows.pop(name, "| `%s` | not run | - | - | - | - | - |" % name))
lines += [rows[k] for k in sorted(rows)]  # targets since removed keep their row
if tail:
    lines += [""] + tail
tmp = table + ".tmp"
with open(tmp, "w") as f:
    f.write("\n".join(lines) + "\n")
os.replace(tmp, table)
PY
}

# One target: its ctest command with the input count replaced, libFuzzer's
# extra flags passed through the environment the corpus scripts read.
run_one() {
  local name=$1 log=$out/$1.log
  local -a cmd
  mapfile -t cmd < <(grep -P "^\Q$name\E\t" "$list" | cut -f2 | python3 -c '
import json, sys
for a in json.loads(sys.stdin.read()):
    print(a)
')
  cmd[4]=$runs
  if ((dry)); then
    echo "$name: ${cmd[*]}"
    return
  fi
  echo "fuzz_depth: $(date -u +%T) $name started" >&2
  local fork=
  if ((workers)); then
    fork="-fork=$workers "
  fi
  # UBSan stops at its first report so that libFuzzer keeps the input. The
  # targets write each input to a scratch file: memory-backed where there is one.
  # The synthesizer library's OpenMP pool would otherwise start a spinning
  # thread per core in every worker.
  OMP_NUM_THREADS=1 TMPDIR=$scratch KLANGOR_LIBFUZZER_ARGS="$fork-malloc_limit_mb=256 -timeout=$timeout -print_final_stats=1 -artifact_prefix=$out/$name-" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    "${cmd[@]}" >"$log" 2>&1 || true
  (
    flock 9
    update_table "$log"
  ) 9>"$out/table.lock"
  echo "fuzz_depth: $(date -u +%T) $name ended: $(grep -E '^\| `'"$name"'`' "$table")" >&2
}

running=0
for t in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait
